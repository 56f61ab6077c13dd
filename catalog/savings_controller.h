// The settings store service: the few values that must survive a restart of the app (the login
// and its credentials, the user's first name, the accepted disclaimer, the best quiz score).
//
// Index
//   IGetSaving         the login query other components depend on
//   SavingsController  the long-lived service over the encrypted settings store
#pragma once
#include <string>

#include "app/singleton.h"
#include "engine/platform/settings_store.h"

namespace trephine {

class IGetSaving {
  public:
    virtual ~IGetSaving() = default;
    virtual bool GetLogin() = 0;  // true while a user is logged in
};

// A long-lived service (created as "Savings Manager") that keeps nothing of its own: every read and
// write goes straight to the encrypted store. Where the store's file lives is the setting
// "dataDir" (the folder; empty or missing: DefaultDataDir()); the file in it is kFileName. Its key
// comes from the installation secret in the application's keyring (or the key file beside it);
// the settings "settingsStorePassword" and "settingsStoreSalt" only open a file sealed before.
class SavingsController : public SingletonComponent<SavingsController>, public IGetSaving {
  public:
    static constexpr const char* kCreatedObjectName = "Savings Manager";
    static constexpr const char* kFileName = "settings.dat";

    enum class SavingType { Login = 0 };

    // Lifecycle: the store is initialised first, in every copy, then the instance is claimed.
    void Awake() override;
    void Initialize();               // (re)opens the store in the configured folder
    static std::string StorePath();  // the file the store uses under the current settings

    // Login and credentials
    bool GetLogin() override;     // "isLogged" is not 0
    std::string GetLoginName();   // "Username"
    std::string GetLoginEmail();  // "Email"
    std::string GetLoginPW();     // "Password"
    // Login: "isLogged" = value, then "Password" and "Email" from the account manager's current
    // user, whatever value is.
    void SetSaving(SavingType type, bool value);
    void SetSaving(const std::string& key, const std::string& value);  // any text key
    void SetRegistration(const std::string& FirstName);                // "Username"
    void ClearData();  // empties "Password" and "Email", "isLogged" = 0; nothing else changes

    // Disclaimer
    bool GetDisclaimerValue();        // "DisclaimerRead" is not 0
    void SetDisclaimerValueToTrue();  // "DisclaimerRead" = 1

    // Quiz score, in percent
    int GetBestQuiz();          // "Aneurysm_Quiz"
    void SaveQuiz(int result);  // stored only when strictly better; outside 0..100 refused
    void ResetQuizValue();      // "Aneurysm_Quiz" = 0

    const SettingsStore& store() const { return store_; }

  private:
    SettingsStore store_;
};

}  // namespace trephine
