// The settings store service: the keys of the saved values and the rules for writing them.
#include "catalog/savings_controller.h"

#include <filesystem>

#include "account/server_manager.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace trephine {

namespace {
// These names are the keys of values that outlive a run. Renaming one leaves whatever was saved
// under the old name unread.
constexpr const char* kIsLogged = "isLogged";
constexpr const char* kEmail = "Email";
constexpr const char* kPassword = "Password";
constexpr const char* kUsername = "Username";
constexpr const char* kDisclaimerRead = "DisclaimerRead";
constexpr const char* kBestQuiz = "Aneurysm_Quiz";
}  // namespace

void SavingsController::Awake() {
    Initialize();
    ClaimInstance();
}

std::string SavingsController::StorePath() {
    std::string dir = Config::Get().GetString("dataDir");
    if (dir.empty()) dir = DefaultDataDir();
    return (std::filesystem::path(dir) / kFileName).string();
}

void SavingsController::Initialize() {
    const Config& config = Config::Get();
    SettingsKeySources sources;
    // Works without an engine as well: the keyring source then keeps its default. The pointer is
    // borrowed, and the application goes on owning the keyring.
    if (Engine* engine = Engine::CurrentOrNull())
        sources.keyring = engine->application().secretKeyring.get();
    sources.legacyPassword = config.GetString("settingsStorePassword");
    sources.legacySalt = config.GetString("settingsStoreSalt");
    store_.Initialize(StorePath(), sources);
}

bool SavingsController::GetLogin() {
    return store_.GetInt(kIsLogged) != 0;
}
std::string SavingsController::GetLoginName() {
    return store_.GetString(kUsername);
}
std::string SavingsController::GetLoginEmail() {
    return store_.GetString(kEmail);
}
std::string SavingsController::GetLoginPW() {
    return store_.GetString(kPassword);
}

void SavingsController::SetSaving(SavingType type, bool value) {
    switch (type) {
        case SavingType::Login: {
            store_.SetInt(kIsLogged, value ? 1 : 0);
            const CurrentUser& user = ServerManager::Instance().currentUser;
            // Both credentials are copied even when value is false, so SetSaving(Login, false)
            // does not empty them; ClearData does that. The account manager's currentUser must be
            // up to date before this call.
            store_.SetString(kPassword, user.password);
            store_.SetString(kEmail, user.email);
            break;
        }
    }
}

void SavingsController::SetSaving(const std::string& key, const std::string& value) {
    // The key is not checked against the names above: passing "Email" here overwrites the login's
    // address.
    store_.SetString(key, value);
}

void SavingsController::SetRegistration(const std::string& FirstName) {
    store_.SetString(kUsername, FirstName);
}

void SavingsController::ClearData() {
    // The credentials are overwritten with empty text and the first name stays, so GetLoginName
    // still answers after this call.
    store_.SetString(kPassword, "");
    store_.SetString(kEmail, "");
    store_.SetInt(kIsLogged, 0);
}

bool SavingsController::GetDisclaimerValue() {
    return store_.GetInt(kDisclaimerRead) != 0;
}
void SavingsController::SetDisclaimerValueToTrue() {
    store_.SetInt(kDisclaimerRead, 1);
}

int SavingsController::GetBestQuiz() {
    return store_.GetInt(kBestQuiz);
}

void SavingsController::SaveQuiz(int result) {
    // A percentage out of range would stand as an unbeatable best score for good.
    if (result < 0 || result > 100) {
        Log::Warning("SaveQuiz: result " + std::to_string(result) +
                     " is not a percentage; not saved");
        return;
    }
    // With 60 stored, a result of 60 writes nothing and 75 replaces it.
    if (result > GetBestQuiz()) store_.SetInt(kBestQuiz, result);
}

void SavingsController::ResetQuizValue() {
    // Written straight to the store, because SaveQuiz would refuse a value below the current best.
    // After it, a result from 1 upwards counts as better again.
    store_.SetInt(kBestQuiz, 0);
}

}  // namespace trephine
