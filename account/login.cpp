// The login screen's flows: sign-in, registration, profile edit, the top menu and the interest
// toggles, each service call bounded by its own timer.
#include "account/login.h"

#include <algorithm>

#include "account/check_for_web_error.h"
#include "account/form_text.h"
#include "account/server_manager.h"
#include "catalog/savings_controller.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "ui/pop_up.h"
#include "webclient/account_names.h"

namespace trephine {

namespace {
using Area = ErrorController::ErrorArea;
using Field = ErrorController::ErrorField;
using Mode = DebugController::Mode;

std::string TextOf(const InputField* field) {
    return field ? field->text() : std::string();
}
void SetTextOf(InputField* field, const std::string& text) {
    if (field) field->SetText(text);
}
void SetActive(SceneObject* o, bool value) {
    if (o) o->SetActive(value);
}

// A problem the registration form finds by itself: the field it marks and why.
struct FormProblem {
    Field field;
    const char* why;
};

// Every check of the registration form, in the order the form reports them; all problems at
// once, so that a form sent half-filled marks every field that needs the user at the first try.
std::vector<FormProblem> RegistrationProblems(const std::string& email, const std::string& password,
                                              const std::string& confirm) {
    std::vector<FormProblem> problems;
    if (password != confirm)
        problems.push_back({Field::Password, ErrorController::kPasswordsDifferMessage});
    if (email.empty())
        problems.push_back({Field::Mail, ErrorController::kMailMissingMessage});
    else if (!AccountNames::UsableForSignIn(email))
        problems.push_back({Field::Mail, ErrorController::kMailColonMessage});
    else if (!CheckForWebError::IsEmailValid(email))
        problems.push_back({Field::Mail, ErrorController::kMailInvalidMessage});
    std::size_t length = FormText::Utf16Length(password);
    if (length < Login::kMinPassword || length > Login::kMaxPassword)
        problems.push_back({Field::Password, ErrorController::kPasswordLengthMessage});
    return problems;
}

// A failed flow is reported to the user by the error display or by its timer; the log gets the
// reason for developers (service messages never carry the password).
void LogFailure(const char* what, const std::exception& e) {
    Log::Info(std::string(what) + ": " + e.what());
}
}  // namespace

// ---- lifecycle ------------------------------------------------------------------------------

void Login::Start() {
    Launch(FetchUserAtStart(), "LookingForUser");
    SetActive(RegistrationParent, false);
    SetActive(EditParent, false);

    debugController = FindObjectOfType<DebugController>();
    if (debugController)
        subs_ += debugController->OnConnectionStatus.Subscribe([this](bool online) {
            if (!topMenu) return;
            topMenu->SetInteractable(online);
            if (!online) topMenu->Hide();
        });

    ServerManager& manager = ServerManager::Instance();
    manager_ += manager.OnPreferenceCompleted.Subscribe([this] { CreatePreferenceToggle(); });
    manager_ += manager.OnRegistrationComplete.Subscribe([this] { CompleteRegistration(); });
    manager_ += manager.OnEditComplete.Subscribe([this] { OnEditComplete(); });
    manager_ += manager.OnErrorSend.Subscribe([this](Area, Field) { OnServiceError(); });
    // A sign-in asked for on an earlier copy of this scene can be answered while this one is
    // open: the account is already stored, this screen only has to show it.
    manager_ += manager.OnLoginComplete.Subscribe([this] {
        if (ownSignIn_.valid() && !ownSignIn_.IsCompleted()) return;  // UserLogin goes on
        Launch(FinishSignInFromElsewhere(), "FinishSignIn");
    });

    for (InputField* field :
         {InputField_LogPWD, InputField_LogEmail, InputField_confirm, InputField_RegPWD})
        if (field)
            subs_ += field->onValueChanged.Subscribe(
                [this](const std::string&) { OnErrorFinish.Raise(); });

    if (toggle_ShowLoginPassword)
        subs_ += toggle_ShowLoginPassword->onValueChanged.Subscribe(
            [this](bool on) { ShowPassword(InputField_LogPWD, on); });
    if (toggle_ShowRegPassword)
        subs_ += toggle_ShowRegPassword->onValueChanged.Subscribe([this](bool on) {
            ShowPassword(InputField_RegPWD, on);
            ShowPassword(InputField_confirm, on);
        });

    if (Edit_Close)
        subs_ += Edit_Close->OnEditClose.Subscribe([this] {
            if (topMenu) topMenu->SetInteractable(true);
        });

    if (Button_Login)
        subs_ += Button_Login->onClick.Subscribe([this] { Launch(LoginPressed(), "Login"); });
    if (Button_SkipLogin)
        subs_ += Button_SkipLogin->onClick.Subscribe([this] { SetActive(LoginParent, false); });
    if (Button_OpenRegistration)
        subs_ += Button_OpenRegistration->onClick.Subscribe([this] {
            if (!Online()) {
                OnErrorSend.Raise(Area::Login, Field::Connection);
                return;
            }
            OnFlowChange.Raise(CountrySelection::State::Register);
            SetActive(RegistrationParent, true);
            if (createdToggles.empty()) CreatePreferenceToggle();
        });
    if (Button_Register)
        subs_ +=
            Button_Register->onClick.Subscribe([this] { Launch(RegisterPressed(), "Register"); });
    if (Button_edit_submit)
        subs_ += Button_edit_submit->onClick.Subscribe(
            [this] { Launch(EditSubmitPressed(), "EditSubmit"); });
    if (topMenu) {
        menuEntries_ = topMenu->options();
        OfferTopMenuFor(manager.IsSignedIn());
        subs_ += topMenu->onValueChanged.Subscribe([this](int offered) {
            if (offered >= 0 && offered < static_cast<int>(offeredEntries_.size()))
                OnTopMenu(offeredEntries_[offered]);
        });
    }
    if (InputField_email)
        subs_ += InputField_email->onEndEdit.Subscribe([this](const std::string& text) {
            InputField_email->SetText(AccountNames::LowerCase(text));
        });
}

void Login::OnDisable() {
    manager_.Clear();
}

// ---- controls -------------------------------------------------------------------------------

bool Login::Online() const {
    if (debugController) return debugController->CheckForConnection();
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

void Login::SetInteractable(Button* button, bool value) {
    if (button) button->SetInteractable(value);
}

void Login::ShowPassword(InputField* field, bool visible) {
    if (!field) return;
    field->SetContentType(visible ? InputField::ContentType::Standard
                                  : InputField::ContentType::Password);
    field->ForceLabelUpdate();
}

void Login::OnServiceError() {
    if (activeRoutine) StopRoutine(activeRoutine);
    SetInteractable(Button_Login, true);
    SetInteractable(Button_Register, true);
    SetInteractable(Button_edit_submit, true);
}

Task<void> Login::LoginPressed() {
    if (!Online()) {
        OnErrorSend.Raise(Area::Login, Field::Connection);
        co_return;
    }
    try {
        co_await UserLogin();
    } catch (const std::exception& e) {
        LogFailure("Login non riuscito", e);
    }
}

Task<void> Login::RegisterPressed() {
    if (!Online()) {
        // The registration panel covers the sign-in panel's message: it says so itself.
        OnErrorSend.Raise(Area::Login, Field::Connection);
        OnErrorExplain.Raise(Area::Register, ErrorController::kConnectionMessage);
        co_return;
    }
    SetInteractable(Button_Register, false);
    try {
        co_await RegisterUser();
        // Only a finished flow gives the button back here; a failure leaves that to the service
        // error or to the timer, whichever reports it.
        SetInteractable(Button_Register, true);
    } catch (const std::exception& e) {
        LogFailure("Registrazione non riuscita", e);
    }
}

Task<void> Login::EditSubmitPressed() {
    if (!Online()) {
        // Nothing is sent offline; the panel says why the button did nothing.
        OnErrorExplain.Raise(Area::Edit, ErrorController::kConnectionMessage);
        co_return;
    }
    SetInteractable(Button_edit_submit, false);
    try {
        co_await LookingForUser();
    } catch (const std::exception& e) {
        // Nothing was sent and no edit timer runs yet to give the button back: without it the
        // profile could not be saved again in this scene.
        SetInteractable(Button_edit_submit, true);
        LogFailure("Modifica del profilo non riuscita", e);
        co_return;
    }
    try {
        co_await EditUser();
        SetInteractable(Button_edit_submit, true);
        if (topMenu) topMenu->SetInteractable(true);
    } catch (const std::exception& e) {
        LogFailure("Modifica del profilo non riuscita", e);
    }
}

void Login::ReloadScene() {
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void Login::OfferTopMenuFor(bool signedIn) {
    if (!topMenu || menuEntries_.empty()) return;
    const int rest = static_cast<int>(menuEntries_.size()) - 1;
    offeredEntries_.clear();
    for (int entry = 0; entry <= rest; ++entry) {
        if (entry != rest && (entry == kLogOut || entry == kProfile) && !signedIn) continue;
        if (entry != rest && entry == kSignIn && signedIn) continue;
        offeredEntries_.push_back(entry);
    }
    // A list left open would keep the rows of the entries offered before, each row now choosing
    // the entry at its place in the new offer (an open "Sign in" row would log out): it closes.
    if (topMenu->IsExpanded()) topMenu->Hide();
    std::vector<Dropdown::OptionData> offered;
    for (int entry : offeredEntries_) offered.push_back(menuEntries_[entry]);
    topMenu->SetOptions(std::move(offered));
    ReturnTopMenuToRest();
}

void Login::ReturnTopMenuToRest() {
    if (topMenu && !topMenu->options().empty())
        topMenu->SetValueWithoutNotify(static_cast<int>(topMenu->options().size()) - 1);
}

void Login::OnTopMenu(int entry) {
    switch (entry) {
        case kLogOut:
            ServerManager::Instance().LogOut();
            ReloadScene();
            ReturnTopMenuToRest();
            break;
        case kProfile:
            Launch(OpenProfileFromMenu(), "OpenProfile");
            break;
        case kSignIn:
            SetActive(LoginParent, true);
            ReturnTopMenuToRest();
            break;
        default:
            ReturnTopMenuToRest();
            break;
    }
}

Task<void> Login::OpenProfileFromMenu() {
    // Without a signed-in user there is no profile to open: the sign-in panel is what applies.
    if (!ServerManager::Instance().IsSignedIn()) {
        SetActive(LoginParent, true);
        ReturnTopMenuToRest();
        co_return;
    }
    if (topMenu) topMenu->SetInteractable(false);
    try {
        co_await LookingForUser();
    } catch (const std::exception& e) {
        // The menu stays locked until the debug overlay next reports the connection.
        LogFailure("Apertura del profilo non riuscita", e);
        co_return;
    }
    if (createdToggles.empty()) CreatePreferenceToggle();
    OpenEdit();
    ReturnTopMenuToRest();
}

// ---- flows ----------------------------------------------------------------------------------

Task<void> Login::FetchUserAtStart() {
    // A user who cannot be fetched at start (no service, a changed password) is an expected
    // state, not a fault: the screens show the user offline.
    try {
        co_await LookingForUser();
    } catch (const std::exception& e) {
        LogFailure("Utente non recuperato all'avvio", e);
    }
}

Task<void> Login::LookingForUser() {
    if (Application::internetReachability() == NetworkReachability::NotReachable) co_return;
    ServerManager& manager = ServerManager::Instance();
    // Signed out is signed out: the credentials kept for the next sign-in fetch no one.
    if (!manager.IsSignedIn()) co_return;
    co_await manager.GetUserFromServer();
    onlineUser = manager.user;
}

Task<void> Login::UserLogin() {
    OnErrorFinish.Raise();
    SetInteractable(Button_Login, false);
    std::string email = TextOf(InputField_LogEmail);
    std::string password = FormText::RemoveSpaces(TextOf(InputField_LogPWD));
    OnDebugUpdate.Raise("Getting User...", Mode::Additive);
    activeRoutine = StartRoutine(TimeOutLogin());

    ServerManager& manager = ServerManager::Instance();
    ownSignIn_ = manager.Login(email, password);
    co_await ownSignIn_;  // the manager has stored the account and its credentials
    OfferTopMenuFor(true);
    co_await manager.GetUserFromServer();

    OnLoginFinished.Raise();
    StopRoutine(activeRoutine);
    SetInteractable(Button_Login, true);
}

Task<void> Login::FinishSignInFromElsewhere() {
    OfferTopMenuFor(true);
    ServerManager& manager = ServerManager::Instance();
    // As after this screen's own sign-in, a user who cannot be fetched leaves the account stored
    // and the dashboard untold.
    try {
        co_await manager.GetUserFromServer();
    } catch (const std::exception& e) {
        LogFailure("Utente non recuperato dopo l'accesso", e);
        co_return;
    }
    onlineUser = manager.user;
    OnLoginFinished.Raise();
}

Task<void> Login::RegisterUser() {
    OnErrorFinish.Raise();
    std::string firstname = TextOf(InputField_RegName);
    std::string lastname = TextOf(InputField_RegLastname);
    std::string position = TextOf(InputField_Position);
    std::string country = TextOf(InputField_Country);
    // Lower-cased here too: the field itself is lower-cased only when its editing ends.
    std::string email = AccountNames::LowerCase(TextOf(InputField_email));
    std::string password = FormText::RemoveSpaces(TextOf(InputField_RegPWD));
    std::string confirm = FormText::RemoveSpaces(TextOf(InputField_confirm));
    Registration registration(password, firstname, lastname, country, email, position, interest);

    std::vector<FormProblem> problems = RegistrationProblems(email, password, confirm);
    if (!problems.empty()) {
        std::string why;
        for (const FormProblem& problem : problems) {
            OnErrorSend.Raise(Area::Register, problem.field);
            why += (why.empty() ? "" : "\n") + std::string(problem.why);
        }
        OnErrorExplain.Raise(Area::Register, why);
        co_return;
    }

    activeRoutine = StartRoutine(TimeOutRegister());
    co_await ServerManager::Instance().Register(registration);

    SavingsController::Instance().SetRegistration(firstname);
    SetTextOf(InputField_LogEmail, email);
    SetTextOf(InputField_LogPWD, password);
    StopRoutine(activeRoutine);
    OnNameChanged.Raise();
    co_await UserLogin();
}

Task<void> Login::EditUser() {
    OnErrorFinish.Raise();
    std::string firstname = TextOf(Edit_Firstname);
    std::string lastname = TextOf(Edit_LastName);
    std::string email = TextOf(Edit_Email);
    std::string position = TextOf(Edit_Position);
    std::string country = TextOf(Edit_Country);
    Edit edit(firstname, lastname, country, position, interest);

    if (!CheckForWebError::IsEmailValid(email)) {
        OnErrorSend.Raise(Area::Edit, Field::Mail);
        OnErrorExplain.Raise(Area::Edit, email.empty() ? ErrorController::kMailMissingMessage
                                                       : ErrorController::kMailInvalidMessage);
        co_return;
    }
    activeRoutine = StartRoutine(TimeOutEdit());
    co_await ServerManager::Instance().EditUser(edit);

    OnNameChanged.Raise();
    interest.clear();
    StopRoutine(activeRoutine);
}

void Login::OpenEdit() {
    OnFlowChange.Raise(CountrySelection::State::Edit);
    if (!onlineUser) {
        SetActive(LoginParent, true);
        return;
    }
    SetActive(EditParent, true);
    SetTextOf(Edit_Firstname, onlineUser->Firstname());
    SetTextOf(Edit_LastName, onlineUser->Lastname());
    SetTextOf(Edit_Email, onlineUser->Email());
    SetTextOf(Edit_Country, onlineUser->Country());
    SetTextOf(Edit_Position, onlineUser->Position());
    if (Edit_OC) Edit_OC->SetText("");

    for (const std::string& code : onlineUser->Interests()) {
        for (PreferenceHotspot& hotspot : preferenceHotspots) {
            if (hotspot._name != "Edit") continue;
            for (PreferenceReference& ref : hotspot.references)
                if (ref.value == code && ref.toggle) ref.toggle->SetIsOn(true);
            if (std::find(interest.begin(), interest.end(), code) == interest.end())
                interest.push_back(code);
        }
    }
}

void Login::CreatePreferenceToggle() {
    if (!preferenceTemplate) return;
    const auto& preferences = ServerManager::Instance().allPreferences;
    for (PreferenceHotspot& hotspot : preferenceHotspots) {
        for (const auto& [code, name] : preferences) {
            SceneObject* copy = Instantiate(*preferenceTemplate, hotspot.parent);
            copy->SetName("TogglePreference_" + name);
            if (Text* label = copy->GetComponentInChildren<Text>(true))
                label->SetText(Text::EscapeMarkup(name));  // the service's text, shown as sent
            Toggle* toggle = copy->GetComponentInChildren<Toggle>(true);
            if (toggle)
                subs_ += toggle->onValueChanged.Subscribe([this, code = code](bool on) {
                    auto it = std::find(interest.begin(), interest.end(), code);
                    if (on && it == interest.end()) interest.push_back(code);
                    if (!on && it != interest.end()) interest.erase(it);
                });
            hotspot.references.push_back({toggle, code});
            createdToggles.emplace_back(copy);
        }
    }
}

void Login::CompleteRegistration() {
    SetActive(RegistrationParent, false);
    interest.clear();
}

void Login::OnEditComplete() {
    SetActive(EditParent, false);
    // The panel closes on success, so the confirmation stands outside it for a while.
    if (!Text_ProfileSaved) return;
    if (savedNotice_) StopRoutine(savedNotice_);
    savedNotice_ = StartRoutine(ShowProfileSaved());
}

Routine Login::ShowProfileSaved() {
    Text_ProfileSaved->SetText(kProfileSavedMessage);
    co_await Wait::Seconds(kProfileSavedSeconds);
    Text_ProfileSaved->SetText("");
}

// ---- timers ---------------------------------------------------------------------------------

Routine Login::TimeOutLogin() {
    co_await Wait::Seconds(kTimeout);
    OnErrorSend.Raise(Area::Login, Field::Password);
    SetInteractable(Button_Login, true);
}

// The registration and profile timers report in the sign-in panel's area; the panel the user
// is looking at repeats its message.
Routine Login::TimeOutRegister() {
    co_await Wait::Seconds(kTimeout);
    OnErrorSend.Raise(Area::Login, Field::Password);
    OnErrorExplain.Raise(Area::Register, ErrorController::kServerMessage);
    SetInteractable(Button_Register, true);
}

Routine Login::TimeOutEdit() {
    co_await Wait::Seconds(kTimeout);
    OnErrorSend.Raise(Area::Login, Field::Password);
    OnErrorExplain.Raise(Area::Edit, ErrorController::kServerMessage);
    SetInteractable(Button_edit_submit, true);
}

}  // namespace trephine
