// The account manager: the one long-lived component that owns the user's account state and talks
// to the web service. It signs in, fetches the signed-in user, registers, edits the profile, loads
// the interest preferences and passes news and banners on; it keeps the credentials in the
// settings store so that the user stays signed in across runs, and turns the service's error
// codes into form feedback. It never touches a screen: screens call it and listen to its events.
//
// It is found in the loaded scenes or created as "Server", kept across scene loads; any later
// copy destroys its own object.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "account/current_user.h"
#include "account/error_controller.h"
#include "app/debug_controller.h"
#include "app/singleton.h"
#include "engine/routine/task.h"
#include "webclient/errors.h"
#include "webclient/records.h"

namespace trephine {

class TarvessaApi;

class ServerManager : public SingletonComponent<ServerManager>, public IError, public IDebug {
  public:
    static constexpr const char* kCreatedObjectName = "Server";

    // The web-service client on the setting "webServiceBaseUrl"; null when that is not a usable
    // address (every operation then fails with std::runtime_error, logged once here).
    ServerManager();
    ~ServerManager() override;

    // Fields
    std::optional<User> user;  // the last user fetched from the service
    CurrentUser currentUser;   // the user as the app knows it, online or offline
    // Preference code to name, in the order the service listed them.
    std::vector<std::pair<std::string, std::string>> allPreferences;

    // Events (IError's OnErrorSend and IDebug's OnDebugUpdate come with the contracts)
    Event<> OnServerErrorFound;
    Event<const News&> OnNewsSent;
    Event<const Banner&> OnBannerSent;
    Event<> OnLoginComplete;  // the service accepted a sign-in, now stored (whoever asked)
    Event<> OnUserFetched;    // `user` holds the service's latest answer for the signed-in user
    Event<> OnRegistrationComplete;
    Event<> OnEditComplete;
    Event<> OnPreferenceCompleted;

    // Account operations. Each fails its task with the error that ended it; a service error is
    // first turned into form feedback and OnServerErrorFound.
    Task<void> Login(std::string email, std::string password);
    Task<void> GetUserFromServer();
    CurrentUser& GerUserOffline();  // currentUser rebuilt from the settings store
    Task<void> Register(Registration registration);
    Task<void> EditUser(Edit edit);
    Task<void> GetPreferences();
    Task<void> GetNews();
    Task<void> GetBanner();

    // Service code to form feedback; `from` is the form the failed operation came from.
    void SplitSpecificError(const std::string& errorCode,
                            ErrorController::ErrorArea from = ErrorController::ErrorArea::Login);
    void ClearPrefs();  // forgets the account and reloads the current scene

    // Signing out: the login flag goes, and with it the fetched user and the name greeted; the
    // stored e-mail address and password stay for the next sign-in. The caller reloads the scene.
    void LogOut();
    // True while a user is signed in: the stored login flag, with credentials to sign in with.
    bool IsSignedIn();

    const TarvessaApi* api() const { return api_.get(); }
    // The preference name for a code, or null.
    const std::string* FindPreference(const std::string& code) const;

    void Awake() override;
    void Start() override;

  private:
    const TarvessaApi& Api() const;
    void ReportServiceError(const TarvessaException& e,
                            ErrorController::ErrorArea from = ErrorController::ErrorArea::Login);
    std::unique_ptr<TarvessaApi> api_;
    // Counts sign-outs, so that a user fetch answered after one is not kept.
    unsigned signOuts_ = 0;
};

}  // namespace trephine
