// The keyboard as a desktop user drives the app, through the automation driver's `key` command
// (the same handler the window's key events go through): Tab order and Enter in the account
// forms, Escape on pop-ups and while editing, Ctrl+Q with and without a module's confirmation.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "catalog/savings_controller.h"
#include "desktop/url_opener.h"
#include "engine/platform/application.h"
#include "engine/ui/event_system.h"
#include "engine/ui/selectable.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Runs short key scripts against the dashboard or a craniotomy module, then checks what they left
// behind: the focused object, how often a button fired, the active scene and the application's
// quit flag. The first fixture loads the dashboard with the disclaimer already accepted and hands
// out press counters that live as long as the fixture. The second routes opened addresses to a
// desktop opener that fails, then runs frames until the resulting notice appears.
class KeyboardScripts : public AppTest {
  protected:
    void SetUp() override {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Frames(2);
    }
    // Gives an empty string when nothing is selected, so a test can compare against "" to check
    // that focus was dropped.
    std::string Focused() {
        SceneObject* o = EventSystem::current().currentSelectedGameObject();
        return o ? o->name() : "";
    }
    // Counts the presses of a button, however they come.
    int* CountPresses(const std::string& name) {
        auto* button = FindObject(name)->GetComponent<Button>();
        // Shared between the click handler and counts_, so the raw pointer returned stays valid
        // until the fixture is destroyed.
        auto count = std::make_shared<int>(0);
        subs_.push_back(button->onClick.Subscribe([count] { ++*count; }));
        counts_.push_back(count);
        return count.get();
    }
    // ASSERT_EQ returns only from this helper, so after a failed script the calling test still
    // goes on to its next line.
    void Run(const std::string& script) { ASSERT_EQ(RunScript(script), 0) << scriptErrors; }

  private:
    std::vector<Subscription> subs_;
    std::vector<std::shared_ptr<int>> counts_;
};

TEST_F(KeyboardScripts, TabWalksTheSignInFieldsBothWaysAndEnterSignsIn) {
    int* signIns = CountPresses("Button_Login");
    Run("frames 40\nkey Tab");
    EXPECT_EQ(Focused(), "Login_Username");
    Run("key Tab");
    EXPECT_EQ(Focused(), "Login_Password");
    Run("key Tab");
    EXPECT_EQ(Focused(), "Login_Username");  // wraps round
    Run("key Shift+Tab");
    EXPECT_EQ(Focused(), "Login_Password");
    EXPECT_EQ(*signIns, 0);
    // Focus is on the password field here, so Enter reaches the button's onClick without the
    // button being selected, and focus is cleared afterwards.
    Run("key Enter");
    EXPECT_EQ(*signIns, 1);
    EXPECT_EQ(Focused(), "");
}

TEST_F(KeyboardScripts, TheRegistrationFormTakesTheKeysFromTheSignInBeneathIt) {
    int* registrations = CountPresses("Button_Register");
    int* signIns = CountPresses("Button_Login");
    Run("frames 40\nclick Button_OpenRegistration\nframes 5\nkey Tab");
    EXPECT_EQ(Focused(), "Register_Username");
    // The stops after Register_Username, in Tab order; the loop ends on Register_Country, which is
    // why Shift+Tab then lands on InputField_Position.
    const char* order[] = {"InputField_RegLastname",   "Register_Mail",       "Register_Password",
                           "Register_ConfirmPassword", "InputField_Position", "Register_Country"};
    for (const char* next : order) {
        Run("key Tab");
        EXPECT_EQ(Focused(), next);
    }
    Run("key Shift+Tab");
    EXPECT_EQ(Focused(), "InputField_Position");
    Run("key Enter");
    EXPECT_EQ(*registrations, 1);
    // The sign-in form is still loaded underneath, so a zero count shows that Enter reached the
    // upper form alone.
    EXPECT_EQ(*signIns, 0);

    // Escape while editing gives up the edit and leaves the panel open; then it closes it.
    Run(R"(
type Register_Mail a@b.c
key Escape
expect-active RegistrationParent true
key Escape
expect-active RegistrationParent false
)");
}

TEST_F(KeyboardScripts, EscapeClosesTheTopPopUpAndCtrlQAsksInsideAModule) {
    Run(R"(
load NS_Craniotomies_Step01
seconds 2
click Button_Home
frames 2
expect-active PopUpSceneLoader true
key Escape
expect-active PopUpSceneLoader false
key Ctrl+Q
expect-active PopUpSceneLoader true
expect-text PopUpSceneLoader/txt "Exit this Module?"
)");
    // Ctrl+Q has only raised the question so far; the flag is set once Button_Yes is clicked.
    EXPECT_FALSE(engine->application().quitRequested);
    Run("click PopUpSceneLoader/Button_Yes\nframes 1");
    EXPECT_TRUE(engine->application().quitRequested);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "NS_Craniotomies_Step01");  // quits, no dashboard
}

TEST_F(KeyboardScripts, CtrlQQuitsAtOnceOutsideAModuleAndEndsTheScript) {
    // The expect-scene line would fail if it ran, so a result of 0 shows that the script stopped
    // at the quit.
    ASSERT_EQ(RunScript("key Ctrl+Q\nexpect-scene Nowhere"), 0) << scriptErrors;
    EXPECT_TRUE(engine->application().quitRequested);
}

TEST_F(KeyboardScripts, AnUnknownKeyFailsNamingIt) {
    EXPECT_EQ(RunScript("key Ctrl+Alt+Del"), 1);
    EXPECT_NE(scriptErrors.find("Ctrl+Alt+Del"), std::string::npos) << scriptErrors;
}

}  // namespace

namespace {

class UnopenedLinks : public AppTest {
  protected:
    void SetUp() override {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        engine->application().urlOpener = desktop::OpenInDesktop;
        desktop::WatchUrlOpens(*engine);
        // The standard Unix command false exits at once with a failure status, which stands for an
        // address that could not be opened.
        desktop::SetOpenerProgram("false");  // an opener that finds no browser
        Frames(2);
    }
    // The opener program is not part of the fixture, so it is put back for the tests that follow.
    void TearDown() override { desktop::SetOpenerProgram("xdg-open"); }
    // The opener's exit comes back in real time: frames until the notice is there (bounded).
    SceneObject* AwaitNotice() {
        // At most 400 rounds of 5 ms, about two seconds plus frame time; after that the null
        // result fails the caller's assertion.
        for (int i = 0; i < 400; ++i) {
            if (SceneObject* o = FindObject("PopUpUnopenedLink")) return o;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            Frames(1);
        }
        return nullptr;
    }
};

TEST_F(UnopenedLinks, AnAddressNothingOpensIsShownToCopyAndEscapeClosesIt) {
    const std::string url = "https://example.org/lost-password?user=a";
    Application::OpenURL(url);
    ASSERT_NE(AwaitNotice(), nullptr);
    // Typing leaves the address unchanged. The edit is ended before Escape because Escape during
    // an edit gives up only the edit, as the registration test shows.
    ASSERT_EQ(RunScript(R"(
expect-text PopUpUnopenedLink/Address "https://example.org/lost-password?user=a"
type PopUpUnopenedLink/Address "edited"
expect-text PopUpUnopenedLink/Address "https://example.org/lost-password?user=a"
end-edit PopUpUnopenedLink/Address
key Escape
frames 1
)"),
              0)
        << scriptErrors;
    EXPECT_EQ(FindObject("PopUpUnopenedLink"), nullptr);
}

TEST_F(UnopenedLinks, AnAddressThatIsNotAWebOrMailLinkIsNeitherOpenedNorShown) {
    // A file address, in contrast to the https one above that does bring up the notice.
    Application::OpenURL("file:///etc/passwd");
    Frames(5);
    EXPECT_EQ(FindObject("PopUpUnopenedLink"), nullptr);
}

}  // namespace
