// The dashboard's greeting and its reaction to a stored sign-in, on the real dashboard scene.
#include <gtest/gtest.h>

#include "account/server_manager.h"
#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class Dashboard : public AppTest {
  protected:
    Dashboard() {
        // No web service answers here: every fetch fails at once.
        Config::Get().Set("webServiceBaseUrl",
                          "http://127.0.0.1:9/wp-json/plugin-tarvessa-api/v1/");
    }
    std::string Welcome() { return FindObject("currentUser_name")->GetComponent<Text>()->text(); }
    void StoreSignIn(const std::string& firstName) {
        Frames(1);
        auto& savings = SavingsController::Instance();
        savings.SetRegistration(firstName);
        ServerManager::Instance().currentUser.email = "chiara@clinic.example";
        ServerManager::Instance().currentUser.password = "Secret123";
        savings.SetSaving(SavingsController::SavingType::Login, true);
        Restart();
    }
};

TEST_F(Dashboard, OfflineRestartGreetsWithTheStoredFirstNameAndHidesTheLoginPanel) {
    StoreSignIn("Chiara");
    engine->application().reachability = NetworkReachability::NotReachable;
    engine->LoadSceneNow("NS_Dashboard");
    Frames(2);
    EXPECT_TRUE(FindObject("LoginParent")->activeSelf());  // the start waits half a second
    Seconds(0.6);
    EXPECT_FALSE(FindObject("LoginParent")->activeSelf());
    EXPECT_EQ(Welcome(), "Welcome, <b>Chiara</b>");
}

TEST_F(Dashboard, WithoutAStoredNameOrAFetchedUserTheGreetingIsPlain) {
    StoreSignIn("");
    engine->application().reachability = NetworkReachability::NotReachable;
    engine->LoadSceneNow("NS_Dashboard");
    Seconds(0.7);
    EXPECT_EQ(Welcome(), "Welcome");

    // Online, the stored name is not used: only a user fetched from the service is greeted.
    StoreSignIn("Chiara");
    engine->application().reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    engine->LoadSceneNow("NS_Dashboard");
    Seconds(0.7);
    EXPECT_EQ(Welcome(), "Welcome");
}

TEST_F(Dashboard, OfflineAStoredNameGreetsOnlyWhileSignedInAndShowsAsTyped) {
    struct Case {
        const char* name;
        bool signedIn;
        const char* welcome;
    };
    const Case cases[] = {
        {"Chiara", false, "Welcome"},  // signed out (or the account cleared): no one's name
        {"<i>Chiara</i>", true, "Welcome, <b><lt>i>Chiara<lt>/i></b>"},
    };
    for (const Case& c : cases) {
        StoreSignIn(c.name);
        if (!c.signedIn) {
            Frames(1);
            SavingsController::Instance().SetSaving(SavingsController::SavingType::Login, false);
            Restart();
        }
        engine->application().reachability = NetworkReachability::NotReachable;
        engine->LoadSceneNow("NS_Dashboard");
        Seconds(0.7);
        EXPECT_EQ(Welcome(), c.welcome) << c.name;
        EXPECT_EQ(FindObject("LoginParent")->activeSelf(), !c.signedIn) << c.name;
    }
}

TEST_F(Dashboard, SignedOutTheLoginPanelStaysAndTheSupportEntryOpensTheMail) {
    engine->LoadSceneNow("NS_Dashboard");
    Seconds(0.7);
    EXPECT_TRUE(FindObject("LoginParent")->activeSelf());
    // The menu is locked until the profile fetch succeeds (none answers here): choose in code.
    auto* menu = FindObject("topMenu")->GetComponent<Dropdown>();
    menu->SetValue(0);
    EXPECT_EQ(menu->value(),
              static_cast<int>(menu->options().size()) - 1);  // back to the last entry
    ASSERT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back(),
              "mailto:" + Config::Get().GetString("supportMail"));
}

}  // namespace
