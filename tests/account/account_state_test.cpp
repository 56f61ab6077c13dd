// What the account's state is across scenes and restarts, on the real dashboard through the
// automation driver: a sign-in answered after its screen is gone, signing out, names that look
// like markup, and the debug overlay's lines.
#include <gtest/gtest.h>

#include <memory>

#include "account/login.h"
#include "account/server_manager.h"
#include "app/debug_controller.h"
#include "dashboard/ns_dashboard.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "tests/account/account_fixture.h"
#include "tests/account/held_proxy.h"

using namespace trephine;
using trephine::testing::AccountTest;
using trephine::testing::HeldProxy;

namespace {

constexpr const char* kEmail = "elena@clinic.example";
constexpr const char* kPassword = "Aneurysm-clip";

class AccountState : public AccountTest {
  protected:
    // The app talks to the service through a proxy that can hold the user's answers.
    AccountState() : proxy(std::make_unique<HeldProxy>(service->port())) {
        Config::Get().Set("webServiceBaseUrl", "http://127.0.0.1:" + std::to_string(proxy->port()) +
                                                   service::TarvessaService::kApiPath);
    }
    ~AccountState() override {
        engine.reset();
        proxy.reset();
    }

    void Run(const std::string& script) { ASSERT_EQ(RunScript(script), 0) << scriptErrors; }
    std::string Welcome() { return FindObject("currentUser_name")->GetComponent<Text>()->text(); }
    int DashboardLoads() {
        int loads = 0;
        for (const auto& entry : log.entries())
            if (entry.message == "scene loaded: NS_Dashboard") ++loads;
        return loads;
    }
    std::vector<std::string> MenuEntries() {
        std::vector<std::string> texts;
        for (const auto& o : FindObject("topMenu")->GetComponent<Dropdown>()->options())
            texts.push_back(o.text);
        return texts;
    }
    void Start() {
        LoadDashboard();
        Run("seconds 1\n");  // past the dashboard's start and the error display's
    }
    void SignIn(const std::string& email = kEmail, const std::string& password = kPassword) {
        Run("type Login_Username " + email + "\ntype Login_Password " + password +
            "\nclick Button_Login\n");
    }
    bool SignInFinished() {
        Login* login = FindObjectOfType<Login>();
        return login && login->Button_Login->IsInteractable() && ServerManager::Instance().user;
    }
    void ExpectStoredAccount(const char* when) {
        SavingsController& savings = SavingsController::Instance();
        EXPECT_TRUE(savings.GetLogin()) << when;
        EXPECT_EQ(savings.GetLoginEmail(), kEmail) << when;
        EXPECT_EQ(savings.GetLoginPW(), kPassword) << when;
        EXPECT_EQ(ServerManager::Instance().currentUser.email, kEmail) << when;
        EXPECT_EQ(ServerManager::Instance().currentUser.password, kPassword) << when;
    }
    // The dashboard as a signed-in user finds it: no sign-in panel, greeted by name, and the
    // service asked with the stored credentials.
    void ExpectSignedInDashboard(const char* when) {
        ExpectStoredAccount(when);
        EXPECT_FALSE(FindObject("LoginParent")->activeSelf()) << when;
        EXPECT_EQ(Welcome(), "Welcome, <b>Elena</b>") << when;
        ASSERT_TRUE(ServerManager::Instance().user) << when;
        EXPECT_EQ(ServerManager::Instance().user->Email(), kEmail) << when;
        EXPECT_EQ(MenuEntries(),
                  (std::vector<std::string>{"Support", "Log out", "Profile", "Account"}))
            << when;
    }

    // An account signs in, and before the service answers the user taps the craniotomy tile.
    // The click is raised directly and frames are stepped without the driver: the driver lets
    // no simulated time pass while a request is out (for up to seconds of real time), and this
    // request is held on purpose.
    void SignInThenOpenTheModuleBeforeTheAnswer() {
        CreateAccount(kEmail, kPassword, "Elena");
        Start();
        proxy->Hold();
        SignIn();
        ASSERT_TRUE(WaitFor([&] { return proxy->waiting() == 1; }));
        FindObject("Button_NS_Craniotomies")->GetComponent<Button>()->onClick.Raise();
        Frames(2);
        ASSERT_EQ(SceneManager::ActiveSceneName(), "NS_Craniotomies_Step01");
    }

    const std::vector<std::string> kSignedOutMenu{"Support", "Sign in", "Account"};
    std::unique_ptr<HeldProxy> proxy;
};

TEST_F(AccountState, ASignInAnsweredWhileAModuleIsOpenIsKeptAcrossTheReturnAndARestart) {
    SignInThenOpenTheModuleBeforeTheAnswer();
    proxy->LetGo();
    ASSERT_TRUE(WaitFor([&] { return SavingsController::Instance().GetLogin(); }));
    ExpectStoredAccount("answered inside the module");

    Run("load NS_Dashboard\nseconds 1\n");
    ExpectSignedInDashboard("back on the dashboard");

    Restart();
    engine->LoadSceneNow("NS_Dashboard");
    Run("seconds 1\n");
    ExpectSignedInDashboard("after a restart");
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << log.All();
}

TEST_F(AccountState, ASignInAnsweredAfterTheReturnIsShownByTheDashboardThenOpen) {
    SignInThenOpenTheModuleBeforeTheAnswer();
    engine->LoadSceneNow("NS_Dashboard");
    Seconds(1);
    EXPECT_TRUE(FindObject("LoginParent")->activeSelf()) << "no answer yet";
    EXPECT_EQ(MenuEntries(), kSignedOutMenu);
    proxy->LetGo();
    ASSERT_TRUE(WaitFor([&] { return !FindObject("LoginParent")->activeSelf(); }));
    ExpectSignedInDashboard("answered on the new dashboard");
}

TEST_F(AccountState, SignedOutTheDashboardGreetsNoOneAndOffersOnlySigningIn) {
    CreateAccount(kEmail, kPassword, "Elena");
    Start();
    EXPECT_EQ(MenuEntries(), kSignedOutMenu);
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));
    ExpectSignedInDashboard("signed in");

    const int loadsBefore = DashboardLoads();
    Run("select topMenu 1\nframes 2\nseconds 1\n");  // log out: the scene loads again, once
    EXPECT_EQ(DashboardLoads(), loadsBefore + 1);
    ServerManager& manager = ServerManager::Instance();
    EXPECT_FALSE(SavingsController::Instance().GetLogin());
    EXPECT_EQ(SavingsController::Instance().GetLoginEmail(), kEmail) << "kept for the next sign-in";
    EXPECT_EQ(SavingsController::Instance().GetLoginPW(), kPassword);
    EXPECT_FALSE(manager.user);
    EXPECT_EQ(manager.currentUser.name, "");
    EXPECT_EQ(Welcome(), "Welcome");
    EXPECT_TRUE(FindObject("LoginParent")->activeSelf());
    EXPECT_EQ(MenuEntries(), kSignedOutMenu);

    // "Sign in" brings the sign-in panel back in place: no reload.
    Login* login = FindObjectOfType<Login>();
    Run("click Button_SkipLogin\nexpect-active LoginParent false\nselect topMenu 1\n"
        "expect-active LoginParent true\nexpect-text topMenu Account\n");
    EXPECT_EQ(FindObjectOfType<Login>(), login);
    EXPECT_EQ(DashboardLoads(), loadsBefore + 1);

    // Offline too, and after a restart: no name, and no user fetched with the kept credentials.
    engine->application().reachability = NetworkReachability::NotReachable;
    FindObjectOfType<NS_Dashboard>()->SetWelcomeName();
    EXPECT_EQ(Welcome(), "Welcome");
    engine->application().reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    Restart();
    engine->LoadSceneNow("NS_Dashboard");
    Run("seconds 1\n");
    EXPECT_FALSE(ServerManager::Instance().user);
    EXPECT_EQ(Welcome(), "Welcome");
    EXPECT_TRUE(FindObject("LoginParent")->activeSelf());
    EXPECT_EQ(MenuEntries(), kSignedOutMenu);
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << log.All();
}

TEST_F(AccountState, TheWelcomeLineFollowsTheUserWheneverTheServiceAnswers) {
    CreateAccount(kEmail, kPassword, "Elena");
    Start();
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));

    // At the next start the service answers only after the dashboard has started: the name
    // comes with the answer, not with the next scene.
    Restart();
    proxy->Hold();
    engine->LoadSceneNow("NS_Dashboard");
    ASSERT_TRUE(WaitFor([&] { return proxy->waiting() == 1; }));
    Seconds(1);
    EXPECT_FALSE(FindObject("LoginParent")->activeSelf()) << "signed in";
    EXPECT_EQ(Welcome(), "Welcome") << "no answer yet";
    proxy->LetGo();
    ASSERT_TRUE(WaitFor([&] { return Welcome() == "Welcome, <b>Elena</b>"; })) << Welcome();

    // A first name changed in the profile is the one greeted once the service has it.
    Run("select topMenu 2\n");
    ASSERT_TRUE(WaitFor([&] { return FindObject("EditParent")->activeSelf(); }));
    Run("type Edit_Firstname Marta\nclick Button_edit_submit\n");
    ASSERT_TRUE(WaitFor([&] { return Welcome() == "Welcome, <b>Marta</b>"; })) << Welcome();
    EXPECT_EQ(ServerManager::Instance().currentUser.name, "Elena") << "the kept name stays";
}

TEST_F(AccountState, AMenuOpenWhenTheSignInIsAnsweredOffersNoStaleEntry) {
    CreateAccount(kEmail, kPassword, "Elena");
    Start();
    proxy->Hold();
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return proxy->waiting() == 1; }));
    // The user opens the account menu while waiting: its rows are the signed-out entries.
    Dropdown* menu = FindObject("topMenu")->GetComponent<Dropdown>();
    menu->Show();
    ASSERT_TRUE(menu->IsExpanded());
    proxy->LetGo();
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));
    // Its second row said "Sign in" and would now choose "Log out": the list is closed instead.
    EXPECT_FALSE(menu->IsExpanded());
    EXPECT_EQ(MenuEntries(),
              (std::vector<std::string>{"Support", "Log out", "Profile", "Account"}));
}

TEST_F(AccountState, AnotherAccountSignedInAfterALogOutIsGreetedByItsOwnName) {
    CreateAccount(kEmail, kPassword, "Elena");
    CreateAccount("marco@clinic.example", "Burr-hole-22", "Marco");
    Start();
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));
    Run("select topMenu 1\nframes 2\nseconds 1\n");
    SignIn("marco@clinic.example", "Burr-hole-22");
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));
    EXPECT_EQ(ServerManager::Instance().currentUser.name, "Marco");
    EXPECT_EQ(SavingsController::Instance().GetLoginName(), "Marco");
    engine->application().reachability = NetworkReachability::NotReachable;
    FindObjectOfType<NS_Dashboard>()->SetWelcomeName();
    EXPECT_EQ(Welcome(), "Welcome, <b>Marco</b>");
}

TEST_F(AccountState, AFirstStartAndAStartWithoutTheServiceLogNoError) {
    Start();
    EXPECT_EQ(proxy->waiting(), 0);
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << log.All();

    // Signed in, but the service is gone at the next start: the failed fetch is information.
    CreateAccount(kEmail, kPassword, "Elena");
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));
    Restart();
    StopService();
    engine->LoadSceneNow("NS_Dashboard");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Utente non recuperato"); }));
    for (const auto& entry : log.entries())
        if (entry.level == Log::Level::Error)
            EXPECT_EQ(entry.message.find("LookingForUser"), std::string::npos) << entry.message;
    Run("seconds 1\n");
    EXPECT_FALSE(FindObject("LoginParent")->activeSelf()) << "still signed in";
    EXPECT_EQ(Welcome(), "Welcome");
}

TEST_F(AccountState, AStoredFlagWithoutCredentialsStartsSignedOut) {
    // What an interrupted sign-in left behind before the account manager finished it itself.
    engine->LoadSceneNow("NS_Dashboard");
    Frames(1);
    SavingsController::Instance().SetDisclaimerValueToTrue();
    SavingsController::Instance().SetSaving(SavingsController::SavingType::Login, true);
    Restart();
    engine->LoadSceneNow("NS_Dashboard");
    Run("seconds 1\n");
    EXPECT_FALSE(SavingsController::Instance().GetLogin());
    EXPECT_TRUE(FindObject("LoginParent")->activeSelf());
    EXPECT_EQ(MenuEntries(), kSignedOutMenu);
    EXPECT_EQ(proxy->waiting(), 0);
}

TEST_F(AccountState, ANameWithMarkupIsShownAsTyped) {
    const std::string name = "</b><color=#FF0000><size=200>X";
    CreateAccount(kEmail, kPassword, name);
    Start();
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));
    Text* welcome = FindObject("currentUser_name")->GetComponent<Text>();
    EXPECT_EQ(welcome->text(), "Welcome, <b>" + Text::EscapeMarkup(name) + "</b>");
    EXPECT_EQ(welcome->plainText(), "Welcome, " + name);
    // The same from the name kept offline.
    engine->application().reachability = NetworkReachability::NotReachable;
    FindObjectOfType<NS_Dashboard>()->SetWelcomeName();
    EXPECT_EQ(welcome->plainText(), "Welcome, " + name);
}

TEST_F(AccountState, DebugLinesAreKeptButShownOnlyWhenAskedFor) {
    CreateAccount(kEmail, kPassword, "Elena");
    Start();
    SignIn();
    ASSERT_TRUE(WaitFor([&] { return SignInFinished(); }));
    Text* lines = FindObject("Text_Debug")->GetComponent<Text>();
    EXPECT_EQ(lines->text(), "Getting User...\n");
    EXPECT_FALSE(lines->enabled());

    Config::Get().Set(DebugController::kShowSetting, true);  // what --debug sets
    Run("load NS_Dashboard\nframes 2\n");
    EXPECT_TRUE(FindObject("Text_Debug")->GetComponent<Text>()->enabled());
}

}  // namespace
