// The dashboard's account panels, laid out on the 1920 x 1080 reference canvas.
#include "scenes/account_panels.h"

#include "account/connectivity.h"
#include "account/country_selection.h"
#include "account/error_controller.h"
#include "account/login.h"
#include "app/debug_controller.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/form.h"
#include "engine/ui/rect_transform.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "ui/pop_up.h"

namespace trephine {

using namespace ui_build;

namespace {

constexpr Color kErrorFace{1.0f, 0.80f, 0.80f, 1};
constexpr Color kNoticeFace{0.55f, 0.12f, 0.12f, 0.96f};
// With the 85 unit row step used in the forms below, a 70 high field leaves a 15 unit gap: rows at
// -150 and -235 end at -185 and start at -200.
constexpr Vector2 kFieldSize{620, 70};
constexpr Vector2 kCentre{0.5f, 0.5f};
// Anchored to the top centre of its parent, an element takes y as a distance downwards, so the
// forms below use negative values that grow with each row, and x = 0 is the middle of the panel.
constexpr Vector2 kTop{0.5f, 1};

// A preference toggle: the toggle on the copy's root, so a copy is addressed by its own name.
void BuildPreferenceToggle(SceneObject& root) {
    // The row is as wide as the columns MakeToggleColumn makes. Its box is 48 * 0.8 = 38.4 square,
    // centred at x = 23.2, so it starts 4 in from the left edge; the label, 560 wide and centred
    // at 338.4, runs from 58.4 to 618.4 and so stays inside the 620.
    const Vector2 size{620, 48};
    auto* rt = root.AddComponent<RectTransform>();
    rt->SetFixed({0, 1}, {0, 0}, size, {0, 1});
    // The clear image shows nothing but gives the whole row a surface for the pointer, not just
    // the small box.
    AddImage(&root, Color::clear());
    auto* toggle = root.AddComponent<Toggle>();
    float box = size.y * 0.8f;
    Image* boxImage =
        MakePanel(&root, "Background", {0, 0.5f}, {box / 2 + 4, 0}, {box, box}, palette::FieldFace);
    toggle->targetGraphic = boxImage;
    Image* check = MakePanel(&boxImage->object(), "Checkmark", kCentre, {0, 0},
                             {box * 0.6f, box * 0.6f}, palette::Accent);
    // The checkmark lies on top of the box, so it must not take the pointer away from what is
    // under it.
    check->SetRaycastTarget(false);
    toggle->graphic = check;
    MakeText(&root, "Label", "", {0, 0.5f}, {box + 20 + 280, 0}, {560, size.y}, 24,
             TextAnchor::MiddleLeft);
    // Sets the off state after the checkmark is assigned, and without raising a change event, so
    // making a copy does not look like a user's choice.
    toggle->SetIsOnWithoutNotify(false);
}

constexpr Color kBackdrop{0.06f, 0.09f, 0.14f, 1};  // the dashboard's own background
constexpr Color kMessageColor{1.0f, 0.55f, 0.55f, 1};

// A modal form: an opaque backdrop over everything below the top bar (the sign-in panel and the
// module tiles are neither seen nor reachable behind it) holding the form's panel. The backdrop
// bears the form's name, so showing and hiding it shows and hides the whole.
SceneObject* MakeModal(SceneObject* parent, const std::string& name, float topBarHeight,
                       Vector2 size) {
    SceneObject* holder = CreateObject(name, parent);
    holder->AddComponent<RectTransform>()->Stretch(0, 0, 0, topBarHeight);
    AddImage(holder, kBackdrop);
    // Returns the inner panel, to which the form's fields are added, and not the backdrop. Callers
    // reach the backdrop through parent(); hiding just the returned panel would leave the opaque
    // backdrop covering the screen.
    return &MakePanel(holder, name + "_Panel", kCentre, {0, 0}, size, palette::Panel)->object();
}

SceneObject* MakeToggleColumn(SceneObject* panel, const std::string& name, Vector2 position,
                              Vector2 size) {
    MakeText(panel, name + "_Title", "Your interests", kTop, {position.x, position.y + 40},
             {size.x, 50}, 30, TextAnchor::MiddleLeft, palette::TextDim);
    // `position` is the middle of the column's top edge, while the rect is placed by its centre,
    // hence the half height. With y = -190 and a height of 460 the centre is at -420 and the
    // column runs from -190 to -650; the title sits 40 above the top edge.
    RectTransform* column =
        MakeFixedRect(panel, name, kTop, {position.x, position.y - size.y / 2}, size);
    auto* layout = column->object().AddComponent<VerticalLayoutGroup>();
    // Rows of 48 with 6 between them: eight take 8 * 48 + 7 * 6 = 426 of the 460 high columns used
    // below, a ninth would need 480.
    layout->SetSpacing(6);
    // The layout only places the rows. Their size comes from the toggle template itself, so a
    // change of row height belongs in BuildPreferenceToggle.
    layout->SetChildControl(false, false);
    layout->SetChildForceExpand(false, false);
    return &column->object();
}

Dropdown* MakeTopMenu(SceneObject* bar) {
    SceneObject* o = &MakeFixedRect(bar, "topMenu", {1, 0.5f}, {-220, 0}, {360, 80})->object();
    Image* face = AddImage(o, palette::ButtonFace);
    auto* menu = o->AddComponent<Dropdown>();
    menu->targetGraphic = face;
    RectTransform* caption = MakeRect(o, "Label");
    caption->Stretch(16, 4, 16, 4);
    auto* text = caption->object().AddComponent<Text>();
    text->SetFontSize(32);
    text->alignment = TextAnchor::MiddleCenter;
    text->SetColor(palette::TextLight);
    // The caption covers most of the button face, so it lets the pointer through to the drop-down.
    text->SetRaycastTarget(false);
    menu->captionText = text;
    UseDarkList(menu);
    // 0 support mail (the dashboard's), 1 log out, 2 profile, 3 sign in, and the resting entry;
    // the login screen offers those that apply to the user.
    menu->AddOptions({"Support", "Log out", "Profile", "Sign in", "Account"});
    // Index 4 is "Account", the fifth option, so the options must be added first. Setting it
    // without notification keeps the build from counting as a menu choice. A new option inserted
    // before it would shift this index and the numbers listed above.
    menu->SetValueWithoutNotify(4);
    return menu;
}

}  // namespace

void RegisterAccountTemplates() {
    // Has to run before BuildAccountPanels, which looks the template up by this name once, while
    // building.
    Registry::Get().RegisterTemplate(AccountTemplates::PreferenceToggle, BuildPreferenceToggle);
}

Login* BuildAccountPanels(SceneObject* canvas, SceneObject* topMenuBar) {
    using CT = InputField::ContentType;
    // Made without a parent, so hiding the login, registration or profile panel does not
    // deactivate the Login component that refers to them. It comes first because each section
    // below fills in some of its fields.
    auto* login = CreateObject("Login")->AddComponent<Login>();
    login->preferenceTemplate = Registry::Get().FindTemplate(AccountTemplates::PreferenceToggle);
    login->topMenu = MakeTopMenu(topMenuBar);
    // sizeDelta gives the bar's height only as long as its anchors are not stretched vertically.
    // The value is read once, so the form backdrops do not follow a later change of the bar.
    const float topBarHeight = topMenuBar->GetComponent<RectTransform>()->sizeDelta().y;

    // ---- login panel: a column on the right, leaving the modules in the centre usable
    const Vector2 loginField{540, 70};
    // Centred 640 right of the middle and 600 wide, the panel covers x from 340 to 940 of the 960
    // units in the right half, which leaves 20 at the screen's edge.
    Image* loginPanel =
        MakePanel(canvas, "LoginParent", kCentre, {640, -40}, {600, 860}, palette::Panel);
    SceneObject* lp = &loginPanel->object();
    login->LoginParent = lp;
    MakeText(lp, "Text_LoginTitle", "<b>Sign in</b>", kTop, {0, -60}, {540, 70}, 44);
    login->InputField_LogEmail =
        MakeInputField(lp, "Login_Username", "E-mail address", kTop, {0, -160}, loginField);
    login->InputField_LogPWD =
        MakeInputField(lp, "Login_Password", "Password", kTop, {0, -250}, loginField, CT::Password);
    login->toggle_ShowLoginPassword =
        MakeToggle(lp, "toggle_ShowLoginPassword", "Show password", kTop, {0, -320}, {540, 50});
    Text* loginMessage = MakeText(lp, "TexT_Login", "", kTop, {0, -405}, {560, 100}, 24,
                                  TextAnchor::MiddleCenter, kMessageColor);
    login->Button_Login =
        MakeButton(lp, "Button_Login", "Sign in", kTop, {0, -510}, {540, 90}, palette::Accent);
    login->Button_OpenRegistration =
        MakeButton(lp, "Button_OpenRegistration", "Create an account", kTop, {0, -610}, {540, 76});
    // Shares a row with "Not now": the two cover -270 to -4 and 4 to 270, together the 540 width
    // of the buttons above. Login has no field set for this button; it is handed to the connection
    // controller below.
    Button* forgot =
        MakeButton(lp, "Button_ForgotPassword", "Forgot password?", kTop, {-137, -700}, {266, 60});
    login->Button_SkipLogin =
        MakeButton(lp, "Button_SkipLogin", "Not now", kTop, {137, -700}, {266, 60});
    lp->AddComponent<Form>()->submitButton = login->Button_Login;
    Text* connectionText = MakeText(lp, "Text_Connection", "", kTop, {0, -790}, {560, 60}, 28);
    // This component holds the same button objects as Login, so both can act on them; replacing a
    // button means updating both.
    auto* connection = lp->AddComponent<ConnectionController>();
    connection->createAccount = login->Button_OpenRegistration;
    connection->login = login->Button_Login;
    connection->forgotPass = forgot;
    connection->connectionText = connectionText;

    // Under the welcome line, beneath the forms: the profile panel closes when an edit is saved,
    // and this says so.
    login->Text_ProfileSaved =
        MakeText(canvas, "Text_ProfileSaved", "", kTop, {0, -300}, {1000, 60}, 32,
                 TextAnchor::MiddleCenter, Color{0.55f, 0.90f, 0.60f, 1});

    // ---- registration panel
    SceneObject* rp = MakeModal(canvas, "RegistrationParent", topBarHeight, {1500, 920});
    // The backdrop, not the panel, is what gets shown and hidden.
    login->RegistrationParent = rp->parent();
    MakeText(rp, "Text_RegisterTitle", "<b>Create your account</b>", kTop, {0, -55}, {1300, 70},
             44);
    // Column centres, used by the profile panel too. With 620 wide fields the columns cover -670
    // to -50 and 50 to 670, inside the panel's 750 to either side.
    const float left = -360, right = 360;
    login->InputField_RegName =
        MakeInputField(rp, "Register_Username", "First name", kTop, {left, -150}, kFieldSize);
    login->InputField_RegLastname =
        MakeInputField(rp, "InputField_RegLastname", "Last name", kTop, {left, -235}, kFieldSize);
    login->InputField_email =
        MakeInputField(rp, "Register_Mail", "E-mail address", kTop, {left, -320}, kFieldSize);
    // The length range is placeholder text; editing it here changes no check.
    login->InputField_RegPWD =
        MakeInputField(rp, "Register_Password", "Password (8 to 36 characters)", kTop, {left, -405},
                       kFieldSize, CT::Password);
    login->InputField_confirm = MakeInputField(rp, "Register_ConfirmPassword", "Password again",
                                               kTop, {left, -490}, kFieldSize, CT::Password);
    login->toggle_ShowRegPassword =
        MakeToggle(rp, "toggle_ShowRegPassword", "Show passwords", kTop, {left, -555}, {620, 46});
    login->InputField_Position =
        MakeInputField(rp, "InputField_Position", "Position", kTop, {left, -630}, kFieldSize);
    login->InputField_Country =
        MakeInputField(rp, "Register_Country", "Country", kTop, {left, -715}, kFieldSize);
    Text* registerSuggestion = MakeText(rp, "Register_AC", "", kTop, {left, -772}, {620, 40}, 26,
                                        TextAnchor::MiddleLeft, palette::TextDim);
    SceneObject* regToggles =
        MakeToggleColumn(rp, "Preferences_Register", {right, -190}, {620, 460});
    // Up to three lines: every problem of a half-filled form at once.
    Text* registerMessage = MakeText(rp, "Text_RegisterError", "", kTop, {right, -700}, {640, 112},
                                     26, TextAnchor::MiddleCenter, kMessageColor);
    login->Button_Register = MakeButton(rp, "Button_Register", "Register", kTop, {right, -815},
                                        {420, 90}, palette::Accent);
    Button* closeRegistration =
        MakeButton(rp, "Button_CloseRegistration", "Back", kTop, {660, -55}, {140, 70});
    auto* regClose = closeRegistration->object().AddComponent<CloseButton>();
    regClose->button = closeRegistration;
    regClose->toClose = login->RegistrationParent;
    // The column holds no toggles yet. Login receives it here, next to the preferenceTemplate set
    // above, with an empty third member; the "Edit" entry follows the same pattern.
    login->preferenceHotspots.push_back({"Register", regToggles, {}});
    auto* regForm = rp->AddComponent<Form>();
    regForm->submitButton = login->Button_Register;
    // The Back button is also the form's cancel button, so both ways out go through the one
    // CloseButton.
    regForm->cancelButton = closeRegistration;

    // ---- profile panel
    SceneObject* ep = MakeModal(canvas, "EditParent", topBarHeight, {1500, 860});
    login->EditParent = ep->parent();
    MakeText(ep, "Text_EditTitle", "<b>Your profile</b>", kTop, {0, -55}, {1300, 70}, 44);
    login->Edit_Firstname =
        MakeInputField(ep, "Edit_Firstname", "First name", kTop, {left, -150}, kFieldSize);
    login->Edit_LastName =
        MakeInputField(ep, "Edit_LastName", "Last name", kTop, {left, -235}, kFieldSize);
    login->Edit_Email =
        MakeInputField(ep, "Edit_Email", "E-mail address", kTop, {left, -320}, kFieldSize);
    login->Edit_Position =
        MakeInputField(ep, "Edit_Position", "Position", kTop, {left, -405}, kFieldSize);
    login->Edit_Country =
        MakeInputField(ep, "Edit_Country", "Country", kTop, {left, -490}, kFieldSize);
    Text* editSuggestion = MakeText(ep, "Edit_AC", "", kTop, {left, -547}, {620, 40}, 26,
                                    TextAnchor::MiddleLeft, palette::TextDim);
    login->Edit_OC = MakeText(ep, "Edit_OC", "", kTop, {left, -620}, {620, 60}, 26);
    SceneObject* editToggles = MakeToggleColumn(ep, "Preferences_Edit", {right, -190}, {620, 460});
    Text* editMessage = MakeText(ep, "Text_EditError", "", kTop, {right, -695}, {640, 100}, 26,
                                 TextAnchor::MiddleCenter, kMessageColor);
    login->Button_edit_submit = MakeButton(ep, "Button_edit_submit", "Save", kTop, {right, -790},
                                           {420, 90}, palette::Accent);
    Button* closeEdit = MakeButton(ep, "Edit_Close", "Close", kTop, {660, -55}, {140, 70});
    // Login keeps this CloseButton component, whereas the registration panel's stays local to this
    // function.
    login->Edit_Close = closeEdit->object().AddComponent<CloseButton>();
    login->Edit_Close->button = closeEdit;
    login->Edit_Close->toClose = login->EditParent;
    login->preferenceHotspots.push_back({"Edit", editToggles, {}});
    auto* editForm = ep->AddComponent<Form>();
    editForm->submitButton = login->Button_edit_submit;
    editForm->cancelButton = closeEdit;

    // ---- error display
    auto* errors = CreateObject("ErrorController")->AddComponent<ErrorController>();
    // The two looks differ only in colour: the ordinary field face and a pale red one.
    errors->startingImage = {"", palette::FieldFace};
    errors->errorImage = {"", kErrorFace};
    // Copies pointers out of Login as they are now, so this block and the country block must come
    // after the panels; moved above them they would copy fields not yet assigned.
    errors->Login_Username = login->InputField_LogEmail;
    errors->Login_Password = login->InputField_LogPWD;
    errors->TexT_Login = loginMessage;
    errors->Register_Mail = login->InputField_email;
    errors->Register_Password = login->InputField_RegPWD;
    errors->Register_ConfirmPassword = login->InputField_confirm;
    errors->Register_Country = login->InputField_Country;
    errors->Register_Username = login->InputField_RegName;
    errors->Text_RegisterError = registerMessage;
    errors->Edit_Mail = login->Edit_Email;
    errors->Edit_Country = login->Edit_Country;  // the profile has no password field
    errors->Text_EditError = editMessage;

    // ---- country fields
    auto* countries = CreateObject("CountrySelection")->AddComponent<CountrySelection>();
    // Each country field goes with the suggestion line placed just beneath it in its own form, so
    // the two pairs must not be crossed.
    countries->Register_Selection = login->InputField_Country;
    countries->Edit_Selection = login->Edit_Country;
    countries->Register_AC = registerSuggestion;
    countries->Edit_AC = editSuggestion;
    countries->login = login;

    // ---- debug overlay
    auto* debug = CreateObject("DebugController")->AddComponent<DebugController>();
    debug->debugTexT = MakeText(canvas, "Text_Debug", "", {0, 0}, {310, 70}, {600, 120}, 20,
                                TextAnchor::LowerLeft, palette::TextDim);

    // ---- offline notice, with the connection pop-up behind its help button
    SceneObject* noticeHolder = CreateObject("CheckForConnection", canvas);
    noticeHolder->AddComponent<RectTransform>()->Stretch();
    // The component sits on the holder, which stays active, while only `root` is switched off
    // further down. Were it on `root`, hiding the strip would deactivate the component as well.
    auto* notice = noticeHolder->AddComponent<CheckForConnection>();
    Image* root = MakePanel(noticeHolder, "root", kTop, {0, -170}, {1920, 90}, kNoticeFace);
    root->rectTransform()->SetAnchors({0, 1}, {1, 1});
    // With anchors at both sides, the width here is added to the parent's. Zero makes the strip
    // exactly as wide as the canvas; the 1920 given to MakePanel would make it 3840 on the
    // reference canvas.
    root->rectTransform()->SetSizeDelta({0, 90});
    MakeText(&root->object(), "Text_Notice",
             "No internet connection: signing in and the news need the internet.", {0, 0.5f},
             {560, 0}, {1040, 80}, 30, TextAnchor::MiddleLeft);
    notice->root = &root->object();
    // The field is called `close`, but the button reads "Retry".
    notice->close = MakeButton(&root->object(), "close", "Retry", {1, 0.5f}, {-130, 0}, {200, 70});
    Button* help = MakeButton(&root->object(), "Button_ConnectionHelp", "Help", {1, 0.5f},
                              {-350, 0}, {200, 70});
    root->object().SetActive(false);

    // The pop-up's holder hangs from the canvas and not from the notice strip, so hiding the strip
    // does not deactivate it. The help button reaches it through the hotspot's `behaviour`
    // pointer.
    SceneObject* lostHolder = CreateObject("Hotspot_ConnectionLost", canvas);
    lostHolder->AddComponent<RectTransform>()->Stretch();
    auto* lost = lostHolder->AddComponent<PopUpConnectionLost>();
    lost->template_ = Registry::Get().FindTemplate(ShellTemplates::PopUpPanel);
    help->object().AddComponent<PopUpButton>();
    help->object().AddComponent<PopUpHotspot>()->behaviour = lost;

    // The quiz entry pairs this one with its own IPopUp source.
    SceneObject* wifiHolder = CreateObject("Hotspot_NoWifi", canvas);
    wifiHolder->AddComponent<RectTransform>()->Stretch();
    wifiHolder->AddComponent<PopUpNoWifi>()->template_ =
        Registry::Get().FindTemplate(ShellTemplates::PopUpPanel);
    return login;
}

}  // namespace trephine
