// The dashboard's account panels through the automation driver, without a web service: the
// offline notice and locks frame by frame, and the panel controls that need no answer.
#include <gtest/gtest.h>

#include "catalog/savings_controller.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class AccountScripts : public AppTest {
  protected:
    // Each test starts from the loaded dashboard. The disclaimer value is set before the two
    // frames run, so they already see it.
    void SetUp() override {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Frames(2);
    }
};

// Every change of reachability gets a single frame before the check, so a notice that reacts later
// than that fails. The second round shows the notice can return, and the five idle frames that it
// stays up while offline.
TEST_F(AccountScripts, TheOfflineNoticeFollowsReachabilityFrameByFrame) {
    ASSERT_EQ(RunScript(R"(
expect-active CheckForConnection/root false
online false
frames 1
expect-active CheckForConnection/root true
online true
frames 1
expect-active CheckForConnection/root false
online false
frames 1
expect-active CheckForConnection/root true
frames 5
expect-active CheckForConnection/root true
online true
frames 1
expect-active CheckForConnection/root false
)"),
              0)
        << scriptErrors;
}

TEST_F(AccountScripts, GoingOfflineClosesAndLocksTheTopMenu) {
    ASSERT_EQ(RunScript(R"(
expect-text topMenu Account
click topMenu
expect-active "Dropdown List" true
online false
frames 1
expect-interactable topMenu false
online true
frames 1
expect-interactable topMenu true
)"),
              0)
        << scriptErrors;
    // Checked after the connection is back, so unlocking the menu must not bring the list back
    // either.
    EXPECT_EQ(FindObject("Dropdown List"), nullptr);
}

// The mask has one asterisk per character, space included: "secret words" gives twelve. Masking
// again after the reveal must bring the same twelve back.
TEST_F(AccountScripts, PasswordsShowOnRequestAndSkippingHidesTheLoginPanel) {
    ASSERT_EQ(RunScript(R"(
expect-active LoginParent true
expect-active RegistrationParent false
expect-active EditParent false
type Login_Password "secret words"
expect-text Login_Password/Text ************
toggle toggle_ShowLoginPassword on
expect-text Login_Password/Text "secret words"
toggle toggle_ShowLoginPassword off
expect-text Login_Password/Text ************
click Button_SkipLogin
expect-active LoginParent false
)"),
              0)
        << scriptErrors;
}

}  // namespace
