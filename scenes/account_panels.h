// Scene data of the dashboard's account side: the login, registration and profile panels with
// the top menu, the error display, the country fields, the debug overlay, the offline notice and
// the two connection pop-ups.
//
// Input fields that both the login screen and the error display refer to bear the error
// display's names: Login_Username (the login e-mail), Login_Password, Register_Username (the
// first name), Register_Mail, Register_Password, Register_ConfirmPassword, Register_Country; the
// profile's e-mail is Edit_Email. Every other object bears its field's name; the registration
// and profile panels are RegistrationParent_Panel and EditParent_Panel inside their backdrops.
#pragma once

namespace trephine {

class SceneObject;
class Login;

namespace AccountTemplates {
inline constexpr const char* PreferenceToggle = "UI/PreferenceToggle";
}

void RegisterAccountTemplates();

// Builds everything above under the dashboard's canvas; `topMenuBar` is the bar along the top
// that receives the "topMenu" drop-down and stays usable while a form is open below it. Returns
// the login screen.
Login* BuildAccountPanels(SceneObject* canvas, SceneObject* topMenuBar);

}  // namespace trephine
