// The login screen: drives the dashboard's three account panels (login, registration, profile).
// It reads and checks the form fields, calls the account manager, guards every service call with
// a 13-second timer on the simulated clock, builds the interest toggles from the service's
// preference list, and tells the dashboard when the user has signed in or may have a new name.
// Form problems go out through IError to the error display; the active form (registration or
// profile) goes to the country field through OnFlowChange.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "account/country_selection.h"
#include "account/error_controller.h"
#include "app/debug_controller.h"
#include "engine/routine/routine.h"
#include "engine/routine/task.h"
#include "engine/ui/dropdown.h"
#include "webclient/records.h"

namespace trephine {

class Button;
class CloseButton;
class InputField;
class Text;
class Toggle;
class ObjectTemplate;

// One preference toggle and the code it stands for.
struct PreferenceReference {
    Toggle* toggle = nullptr;
    std::string value;
};

// A place where preference toggles are built; the profile panel's is named "Edit".
struct PreferenceHotspot {
    std::string _name;
    SceneObject* parent = nullptr;
    std::vector<PreferenceReference> references;
};

class Login : public Component, public IError, public IDebug {
  public:
    // Login panel
    SceneObject* LoginParent = nullptr;
    InputField* InputField_LogEmail = nullptr;
    InputField* InputField_LogPWD = nullptr;
    Toggle* toggle_ShowLoginPassword = nullptr;
    Button* Button_Login = nullptr;
    Button* Button_SkipLogin = nullptr;
    Button* Button_OpenRegistration = nullptr;
    // Registration panel
    SceneObject* RegistrationParent = nullptr;
    InputField* InputField_RegName = nullptr;
    InputField* InputField_RegLastname = nullptr;
    InputField* InputField_email = nullptr;
    InputField* InputField_RegPWD = nullptr;
    InputField* InputField_confirm = nullptr;
    InputField* InputField_Position = nullptr;
    InputField* InputField_Country = nullptr;
    Toggle* toggle_ShowRegPassword = nullptr;
    Button* Button_Register = nullptr;
    // Profile panel
    SceneObject* EditParent = nullptr;
    InputField* Edit_Firstname = nullptr;
    InputField* Edit_LastName = nullptr;
    InputField* Edit_Email = nullptr;
    InputField* Edit_Country = nullptr;
    InputField* Edit_Position = nullptr;
    Text* Edit_OC = nullptr;
    Button* Button_edit_submit = nullptr;
    CloseButton* Edit_Close = nullptr;
    Text* Text_ProfileSaved = nullptr;  // on the dashboard: says a profile edit was saved
    // The dashboard's top menu. The scene lists every entry: 0 support (the dashboard's), 1 log
    // out, 2 profile, 3 sign in, and last a resting entry the menu returns to. The menu offers
    // those that apply: log out and profile to a signed-in user, sign in to a signed-out one.
    Dropdown* topMenu = nullptr;
    enum MenuEntry { kSupport = 0, kLogOut = 1, kProfile = 2, kSignIn = 3 };
    // Preference toggles
    const ObjectTemplate* preferenceTemplate = nullptr;  // a Toggle with a child Text label
    std::vector<PreferenceHotspot> preferenceHotspots;

    // Run-time state
    DebugController* debugController = nullptr;
    std::optional<User> onlineUser;
    std::vector<std::string> interest;  // chosen preference codes, shared by both forms
    std::vector<Ref<SceneObject>> createdToggles;
    RoutineHandle activeRoutine;  // the timer started last

    // Events (IError and IDebug come with the contracts)
    Event<> OnLoginFinished;
    Event<> OnNameChanged;
    Event<CountrySelection::State> OnFlowChange;

    static constexpr double kTimeout = 13.0;  // seconds a service call may take
    static constexpr std::size_t kMinPassword = 8, kMaxPassword = 36;  // UTF-16 units
    static constexpr const char* kProfileSavedMessage = "Your profile has been saved.";
    static constexpr double kProfileSavedSeconds = 6.0;

    // Operations
    Task<void> LookingForUser();
    Task<void> UserLogin();
    Task<void> RegisterUser();
    Task<void> EditUser();
    void OpenEdit();
    void CreatePreferenceToggle();
    void CompleteRegistration();
    void OnEditComplete();
    Routine TimeOutLogin();
    Routine TimeOutRegister();
    Routine TimeOutEdit();

    void Start() override;
    void OnDisable() override;

  private:
    bool Online() const;
    void OnServiceError();
    void SetInteractable(Button* button, bool value);
    void OnTopMenu(int entry);
    void ReturnTopMenuToRest();
    void OfferTopMenuFor(bool signedIn);
    Task<void> FetchUserAtStart();
    Task<void> FinishSignInFromElsewhere();
    void ReloadScene();
    Task<void> LoginPressed();
    Task<void> RegisterPressed();
    Task<void> EditSubmitPressed();
    Task<void> OpenProfileFromMenu();
    static void ShowPassword(InputField* field, bool visible);
    Routine ShowProfileSaved();
    RoutineHandle savedNotice_;

    std::vector<Dropdown::OptionData> menuEntries_;  // every entry, as the scene lists them
    std::vector<int> offeredEntries_;                // the entry of each option offered
    Task<void> ownSignIn_;     // the sign-in this screen's UserLogin asked for last
    SubscriptionSet subs_;     // widgets and the debug overlay: they end with the scene
    SubscriptionSet manager_;  // the account manager's events, which outlive the scene
};

}  // namespace trephine
