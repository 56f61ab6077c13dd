// The account manager's operations against the web service and its settings-store writes.
#include "account/server_manager.h"

#include <algorithm>
#include <stdexcept>

#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "webclient/account_names.h"
#include "webclient/tarvessa_api.h"

namespace trephine {

namespace {
constexpr const char* kBaseUrlSetting = "webServiceBaseUrl";
}

ServerManager::ServerManager() {
    std::string baseUrl = Config::Get().GetString(kBaseUrlSetting);
    try {
        api_ = std::make_unique<TarvessaApi>(baseUrl);
    } catch (const std::exception& e) {
        Log::Error(std::string("ServerManager: indirizzo del servizio non valido (") +
                   kBaseUrlSetting + "): " + e.what());
    }
}

ServerManager::~ServerManager() = default;

void ServerManager::Awake() {
    ClaimInstance();
}

void ServerManager::Start() {
    // A duplicate about to be destroyed must not touch the account state.
    if (Existing() != this) return;
    GerUserOffline();
    Launch(GetPreferences(), "GetPreferences");
}

const TarvessaApi& ServerManager::Api() const {
    if (!api_) throw std::runtime_error("the web service address is not set or not valid");
    return *api_;
}

void ServerManager::ReportServiceError(const TarvessaException& e,
                                       ErrorController::ErrorArea from) {
    SplitSpecificError(e.Code(), from);
    OnServerErrorFound.Raise();
}

Task<void> ServerManager::Login(std::string email, std::string password) {
    try {
        user = co_await Api().MeAsync(email, password);
    } catch (const TarvessaException& e) {
        ReportServiceError(e);
        throw;
    }
    // Everything an accepted sign-in changes happens here, in the manager that outlives every
    // scene: the screen that asked may be gone by the time the service answers (the user opened
    // a module meanwhile), and the account must not be left flagged without its credentials.
    SavingsController& savings = SavingsController::Instance();
    // The name kept for another account is not this user's: greet this one by the service's.
    // The same account typed in another case or Unicode form keeps its name.
    if (AccountNames::Key(email) != AccountNames::Key(savings.GetLoginEmail()) ||
        savings.GetLoginName().empty())
        savings.SetRegistration(user->Firstname());
    currentUser.email = email;
    currentUser.password = password;
    currentUser.name = savings.GetLoginName();
    currentUser.modules = std::make_shared<const std::vector<UserModule>>(user->Modules());
    // The login flag writes the stored credentials from currentUser: the values just used.
    savings.SetSaving(SavingsController::SavingType::Login, true);
    OnLoginComplete.Raise();
}

Task<void> ServerManager::GetUserFromServer() {
    const unsigned signOuts = signOuts_;
    User answer = co_await Api().MeAsync(currentUser.email, currentUser.password);
    if (signOuts != signOuts_) co_return;  // signed out meanwhile
    user = std::move(answer);
    if (currentUser.name.empty()) {
        currentUser.name = user->Firstname();
        SavingsController::Instance().SetRegistration(currentUser.name);
    }
    OnUserFetched.Raise();
}

CurrentUser& ServerManager::GerUserOffline() {
    SavingsController& savings = SavingsController::Instance();
    currentUser =
        CurrentUser{savings.GetLoginEmail(), savings.GetLoginName(), nullptr, savings.GetLoginPW()};
    if (user) {
        currentUser.email = user->Email();
        currentUser.modules = std::make_shared<const std::vector<UserModule>>(user->Modules());
    }
    return currentUser;
}

Task<void> ServerManager::Register(Registration registration) {
    try {
        co_await Api().RegisterAsync(registration);
    } catch (const TarvessaException& e) {
        ReportServiceError(e, ErrorController::ErrorArea::Register);
        throw;
    }
    SavingsController::Instance().SetRegistration(registration.Firstname());
    currentUser.name = registration.Firstname();
    OnRegistrationComplete.Raise();
    OnDebugUpdate.Raise(
        "User: " + Text::EscapeMarkup(registration.Email()) + ",\nRegistration Completed!",
        DebugController::Mode::Suppletive);
}

Task<void> ServerManager::EditUser(Edit edit) {
    try {
        co_await Api().EditAsync(edit, currentUser.email, currentUser.password);
    } catch (const TarvessaException& e) {
        ReportServiceError(e);
        throw;
    }
    OnEditComplete.Raise();
    Launch(GetUserFromServer(), "GetUserFromServer");
}

Task<void> ServerManager::GetPreferences() {
    std::vector<Preference> answer = co_await Api().GetPreferencesAsync();
    for (const Preference& p : answer) {
        if (FindPreference(p.Code()))
            throw std::runtime_error("GetPreferences: the code \"" + p.Code() +
                                     "\" is listed twice");
        allPreferences.emplace_back(p.Code(), p.Name());
    }
    OnPreferenceCompleted.Raise();
}

Task<void> ServerManager::GetNews() {
    std::vector<News> answer = co_await Api().GetNewsAsync();
    for (const News& item : answer) OnNewsSent.Raise(item);
}

Task<void> ServerManager::GetBanner() {
    std::vector<Banner> answer = co_await Api().GetBannersAsync();
    for (const Banner& item : answer) OnBannerSent.Raise(item);
}

const std::string* ServerManager::FindPreference(const std::string& code) const {
    auto it = std::find_if(allPreferences.begin(), allPreferences.end(),
                           [&code](const auto& entry) { return entry.first == code; });
    return it == allPreferences.end() ? nullptr : &it->second;
}

void ServerManager::SplitSpecificError(const std::string& errorCode,
                                       ErrorController::ErrorArea from) {
    using Area = ErrorController::ErrorArea;
    using Field = ErrorController::ErrorField;
    Log::Info("Errore del servizio: " + errorCode);
    // The code's usual feedback marks the sign-in panel, which the registration form covers: an
    // address the service refuses while registering is marked on the form's own e-mail field, as
    // the form's own check would.
    if (errorCode == "invalid_email" && from == Area::Register)
        OnErrorSend.Raise(Area::Register, Field::Mail);
    else if (errorCode == "invalid_username" || errorCode == "invalid_email")
        OnErrorSend.Raise(Area::Login, Field::UsernameMatch);
    else if (errorCode == "incorrect_password")
        OnErrorSend.Raise(Area::Login, Field::PasswordNotValid);
    else if (errorCode == "email_exists")
        OnErrorSend.Raise(Area::Register, Field::MailAlreadyExists);
}

void ServerManager::LogOut() {
    // The flag's write keeps the stored credentials: currentUser holds the ones signed in with.
    SavingsController::Instance().SetSaving(SavingsController::SavingType::Login, false);
    user.reset();
    currentUser.name.clear();
    currentUser.modules = nullptr;
    ++signOuts_;
}

bool ServerManager::IsSignedIn() {
    return SavingsController::Instance().GetLogin() && !currentUser.email.empty() &&
           !currentUser.password.empty();
}

void ServerManager::ClearPrefs() {
    SavingsController::Instance().ClearData();
    currentUser.email.clear();
    currentUser.name.clear();
    currentUser.password.clear();
    currentUser.modules = nullptr;
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

}  // namespace trephine
