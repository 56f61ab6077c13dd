// The settings store service: what a fresh install reads, the rules of each saved value, values
// across a restart of the app, and the long-lived service's single instance.
#include "catalog/savings_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "account/server_manager.h"
#include "engine/core/config.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/memory_keyring.h"

using namespace trephine;
using trephine::testing::EngineTest;
namespace fs = std::filesystem;

namespace {

using SavingType = SavingsController::SavingType;

// A fresh engine, the app's default settings, and the store's folder in a temporary directory.
class SavingsTest : public EngineTest {
  protected:
    // The configuration is shared by the whole process, so its values are copied before anything
    // changes and put back by the destructor. No service is made here; a test's first access opens
    // the store, once the folder and keyring are in place.
    SavingsTest() {
        saved = Config::Get().values();
        std::string error;
        EXPECT_TRUE(Config::Get().LoadFile(trephine::testing::SourceDir() + "/config/trephine.json",
                                           &error))
            << error;
        // mkdtemp overwrites the trailing X characters in place, so it needs a writable string and
        // not a literal.
        std::string tmpl = (fs::temp_directory_path() / "trephine-savings-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
        // Set after LoadFile, so the temporary folder stands whatever the settings file contains.
        Config::Get().Set("dataDir", dir.string());
        // Each load creates both services again, which gives the duplicates needed by the test
        // that loads this scene twice.
        Registry::Get().RegisterScene("SavingsTest_Dashboard", [](Scene&) {
            CreateObject("Savings Manager")->AddComponent<SavingsController>();
            CreateObject("Server")->AddComponent<ServerManager>();
        });
        Registry::Get().RegisterScene("SavingsTest_Empty", [](Scene&) {});
        // Must happen before the first access to the store. The keyring member already exists at
        // this point, because member initialisers run before the constructor body.
        engine->application().secretKeyring = keyring;
    }
    // The engine goes first, so no service is left using the folder when it is deleted. Clear then
    // drops the keys this test added, since writing the saved values back would only overwrite
    // keys that existed before.
    ~SavingsTest() override {
        engine.reset();
        fs::remove_all(dir);
        Config::Get().Clear();
        for (const auto& [key, value] : saved.items()) Config::Get().Set(key, value);
    }
    // The app quits and starts again: every object is gone and the services are made anew.
    void Restart() {
        // The old engine is destroyed before the new one is built; a plain assignment would have
        // both alive at once. References to services from before this call dangle afterwards. The
        // new application starts without the test keyring, so it is handed over again.
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->application().secretKeyring = keyring;
    }
    // Looks the service up on each call, so it stays valid across Restart, and makes one if there
    // is none.
    SavingsController& Savings() { return SavingsController::Instance(); }
    // Changes the account manager alone. Nothing reaches the store until a Login saving copies
    // these values.
    void SetCurrentUser(const std::string& email, const std::string& password) {
        ServerManager::Instance().currentUser.email = email;
        ServerManager::Instance().currentUser.password = password;
    }
    // Reads the raw bytes, so a test can search the file as it lies on disk. A file that cannot be
    // opened gives an empty string.
    std::string FileBytes() const {
        std::ifstream in(dir / SavingsController::kFileName, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    nlohmann::json saved;
    fs::path dir;
    // The platform's keyring, which keeps the installation secret across restarts.
    std::shared_ptr<trephine::testing::MemoryKeyring> keyring =
        std::make_shared<trephine::testing::MemoryKeyring>();
};

TEST_F(SavingsTest, AFreshInstallReadsLoggedOutWithNothingStored) {
    SavingsController& s = Savings();
    EXPECT_FALSE(s.GetLogin());
    EXPECT_EQ(s.GetLoginName(), "");
    EXPECT_EQ(s.GetLoginEmail(), "");
    EXPECT_EQ(s.GetLoginPW(), "");
    EXPECT_FALSE(s.GetDisclaimerValue());
    EXPECT_EQ(s.GetBestQuiz(), 0);
    // Opening a store that does not exist yet is normal and must not log anything.
    EXPECT_TRUE(log.entries().empty()) << log.All();
    EXPECT_EQ(SavingsController::StorePath(), (dir / "settings.dat").string());
}

TEST_F(SavingsTest, EveryValueSurvivesARestart) {
    SetCurrentUser("resident@hospital.example", "Sut ure7");
    // SetCurrentUser has to come first, because this call takes the email and password from the
    // account manager at that moment.
    Savings().SetSaving(SavingType::Login, true);
    Savings().SetRegistration("Giulia");
    Savings().SetDisclaimerValueToTrue();
    Savings().SaveQuiz(85);
    Restart();
    SavingsController& s = Savings();
    EXPECT_TRUE(s.GetLogin());
    EXPECT_EQ(s.GetLoginEmail(), "resident@hospital.example");
    EXPECT_EQ(s.GetLoginPW(), "Sut ure7");
    EXPECT_EQ(s.GetLoginName(), "Giulia");
    EXPECT_TRUE(s.GetDisclaimerValue());
    EXPECT_EQ(s.GetBestQuiz(), 85);
    // The password is kept for offline use, but never in the clear.
    EXPECT_EQ(FileBytes().find("Sut ure7"), std::string::npos);
    // An empty file would pass this search too. The values read back after the restart are what
    // show that something was stored.
    EXPECT_EQ(FileBytes().find("resident@"), std::string::npos);
}

TEST_F(SavingsTest, SaveQuizKeepsOnlyAStrictlyBetterPercentage) {
    struct Case {
        int stored, result, expected;
    };
    // Each row is stored, result, expected. An equal score changes nothing, and 101 and -1 are
    // refused for lying outside 0 to 100, so 60 stays in both cases.
    for (auto [stored, result, expected] : std::vector<Case>{{60, 40, 60},
                                                             {60, 60, 60},
                                                             {60, 61, 61},
                                                             {0, 0, 0},
                                                             {0, 100, 100},
                                                             {60, 101, 60},
                                                             {60, -1, 60}}) {
        SCOPED_TRACE(std::to_string(stored) + " then " + std::to_string(result));
        // Without the reset, the best score of the row before would carry over: after the row
        // ending in 100, storing 60 would be ignored and the next row would read 100.
        Savings().ResetQuizValue();
        Savings().SaveQuiz(stored);
        Savings().SaveQuiz(result);
        EXPECT_EQ(Savings().GetBestQuiz(), expected);
    }
    Savings().ResetQuizValue();
    EXPECT_EQ(Savings().GetBestQuiz(), 0);
}

TEST_F(SavingsTest, LoginSavingTakesTheCredentialsOfTheCurrentUserWhateverTheFlag) {
    SetCurrentUser("first@example.org", "pw-one");
    Savings().SetSaving(SavingType::Login, true);
    EXPECT_TRUE(Savings().GetLogin());

    // The account manager's login: the values just accepted overwrite what the flag wrote.
    Savings().SetSaving("Email", "accepted@example.org");
    // Email and password are written one at a time by key, without touching the login flag.
    Savings().SetSaving("Password", "pw-accepted");
    EXPECT_EQ(Savings().GetLoginEmail(), "accepted@example.org");
    EXPECT_EQ(Savings().GetLoginPW(), "pw-accepted");

    // Logging out keeps the account manager's current credentials stored.
    SetCurrentUser("current@example.org", "pw-current");
    // The flag turns false, yet the credentials are copied as they are for true. Logging out
    // therefore does not erase them; ClearData does.
    Savings().SetSaving(SavingType::Login, false);
    EXPECT_FALSE(Savings().GetLogin());
    EXPECT_EQ(Savings().GetLoginEmail(), "current@example.org");
    EXPECT_EQ(Savings().GetLoginPW(), "pw-current");
}

TEST_F(SavingsTest, LoginSavingMakesTheAccountManagerWhenThereIsNone) {
    // Confirms the starting point, so the manager found below can only have been made by the
    // saving itself.
    ASSERT_EQ(ServerManager::Existing(), nullptr);
    Savings().SetSaving(SavingType::Login, true);
    ASSERT_NE(ServerManager::Existing(), nullptr);
    EXPECT_EQ(ServerManager::Existing()->object().name(), "Server");
    EXPECT_TRUE(Savings().GetLogin());
    // The new manager has no user yet, so an empty email is stored while the flag still reads
    // true.
    EXPECT_EQ(Savings().GetLoginEmail(), "");
}

TEST_F(SavingsTest, ClearDataForgetsTheAccountButKeepsNameDisclaimerAndScore) {
    SetCurrentUser("resident@hospital.example", "pw");
    Savings().SetSaving(SavingType::Login, true);
    Savings().SetRegistration("Giulia");
    Savings().SetDisclaimerValueToTrue();
    Savings().SaveQuiz(70);
    Savings().ClearData();
    // Reading after a restart shows that the removal reached the file and not just the values in
    // memory.
    Restart();
    EXPECT_FALSE(Savings().GetLogin());
    EXPECT_EQ(Savings().GetLoginEmail(), "");
    EXPECT_EQ(Savings().GetLoginPW(), "");
    EXPECT_EQ(Savings().GetLoginName(), "Giulia");
    EXPECT_TRUE(Savings().GetDisclaimerValue());
    EXPECT_EQ(Savings().GetBestQuiz(), 70);
}

TEST_F(SavingsTest, TheAccessorMakesOnePersistentSavingsManager) {
    SavingsController& s = Savings();
    EXPECT_EQ(s.object().name(), "Savings Manager");
    EXPECT_EQ(&Savings(), &s);
    ASSERT_TRUE(engine->LoadSceneNow("SavingsTest_Empty"));
    Frames(2);
    EXPECT_EQ(&Savings(), &s);
    EXPECT_EQ(FindObjectsOfType<SavingsController>().size(), 1u);
    // The service can also be found through its interface. The cast gives both sides of the
    // comparison the same pointer type.
    EXPECT_EQ(FindObjectOfType<IGetSaving>(), static_cast<IGetSaving*>(&s));
}

TEST_F(SavingsTest, ADuplicateOpensTheStoreAndThenDestroysItsOwnObject) {
    Savings().SetDisclaimerValueToTrue();
    SavingsController& first = Savings();
    SceneObject* copyObject = CreateObject("Copy");
    auto* copy = copyObject->AddComponent<SavingsController>();
    // The duplicate opens the store before it gives way, so two stores are open on one file for a
    // moment. The last check shows that the first service still reads its value afterwards.
    EXPECT_TRUE(copy->store().initialized());
    EXPECT_TRUE(copyObject->destroyPending());
    Frames(1);
    EXPECT_EQ(FindObject("Copy"), nullptr);
    EXPECT_EQ(&Savings(), &first);
    EXPECT_TRUE(Savings().GetDisclaimerValue());
}

TEST_F(SavingsTest, LoadingTheDashboardTwiceLeavesOneOfEachService) {
    ASSERT_TRUE(engine->LoadSceneNow("SavingsTest_Dashboard"));
    Frames(1);
    SavingsController* savings = SavingsController::Existing();
    ServerManager* server = ServerManager::Existing();
    ASSERT_NE(savings, nullptr);
    ASSERT_NE(server, nullptr);
    // The pointers from the first load are compared after this one: the older services must be the
    // ones that stay, or references held elsewhere would break.
    ASSERT_TRUE(engine->LoadSceneNow("SavingsTest_Dashboard"));
    Frames(2);
    EXPECT_EQ(FindObjectsOfType<SavingsController>(true).size(), 1u);
    EXPECT_EQ(FindObjectsOfType<ServerManager>(true).size(), 1u);
    EXPECT_EQ(SavingsController::Existing(), savings);
    EXPECT_EQ(ServerManager::Existing(), server);
    EXPECT_EQ(server->object().name(), "Server");
}

TEST_F(SavingsTest, TheStoreIsSealedUnderTheSecretInThePlatformsKeyring) {
    SetCurrentUser("resident@hospital.example", "Sut ure7");
    Savings().SetSaving(SavingType::Login, true);
    // Saving has put a secret that can be parsed into the keyring. With a keyring at hand, no key
    // file is written beside the store.
    EXPECT_TRUE(InstallationSecrets::FromText(keyring->text).has_value());
    EXPECT_FALSE(fs::exists(SettingsStore::KeyFilePathFor(SavingsController::StorePath())));
    Restart();
    EXPECT_EQ(Savings().GetLoginPW(), "Sut ure7");

    // Another installation's keyring: the same file and the shipped password read nothing.
    keyring = std::make_shared<trephine::testing::MemoryKeyring>();
    // The member is replaced before Restart, because Restart hands over whatever it holds. With a
    // different secret the existing file cannot be read, and the getters fall back to empty
    // strings.
    keyring->text = InstallationSecrets::ToText(InstallationSecrets::Make());
    Restart();
    EXPECT_EQ(Savings().GetLoginPW(), "");
    EXPECT_EQ(Savings().GetLoginEmail(), "");
}

TEST_F(SavingsTest, NoSecretReachesTheLog) {
    SetCurrentUser("resident@hospital.example", "pw-never-logged");
    Savings().SetSaving(SavingType::Login, true);
    Savings().SaveQuiz(250);  // refused, with a warning
    // One extra byte at the end is enough to make the file count as damaged. The running service
    // has already loaded its values, so the damage is noticed at the next opening.
    std::ofstream(dir / SavingsController::kFileName, std::ios::binary | std::ios::app) << "x";
    Restart();
    // Restart makes no service by itself; this access opens the store and triggers the warning.
    // The log outlives the engine, so the count of 2 covers the refused score before the restart
    // and the damaged file after it.
    Savings();  // the damaged file: one warning
    EXPECT_EQ(log.Count(Log::Level::Warning), 2) << log.All();
    const std::string all = log.All();
    // Covers the keyring's text, the configured password and salt, and the user's own credentials.
    // An empty entry would be found at position 0 and fail, so each one must hold text.
    for (const std::string& secret :
         {keyring->text, Config::Get().GetString("settingsStorePassword"),
          Config::Get().GetString("settingsStoreSalt"), std::string("pw-never-logged"),
          std::string("resident@hospital.example")})
        EXPECT_EQ(all.find(secret), std::string::npos) << "log:\n" << all;
}

}  // namespace
