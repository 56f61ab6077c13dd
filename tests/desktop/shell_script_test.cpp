// End-to-end runs of the UI shell through the automation driver, on the simulated clock.
#include <gtest/gtest.h>

#include "app/scene_controller.h"
#include "engine/ui/rect_transform.h"
#include "catalog/data_service.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "tests/support/app_fixture.h"
#include "ui/pop_ups.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Adds nothing to AppTest; it gives these tests a suite name of their own.
class ShellScripts : public AppTest {};

TEST_F(ShellScripts, DisclaimerIsShownOnAFreshInstallAcceptedOnceAndNeverAgain) {
    ASSERT_EQ(RunScript(R"(
load NS_Start
frames 3
expect-scene NS_Dashboard
expect-active PopUpDisclaimer true
# the confirm button waits for the check box
expect-active PopUpDisclaimer/Button_Yes false
toggle PopUpDisclaimer/toggle on
expect-active PopUpDisclaimer/Button_Yes true
toggle PopUpDisclaimer/toggle off
expect-active PopUpDisclaimer/Button_Yes false
toggle PopUpDisclaimer/toggle on
click PopUpDisclaimer/Button_Yes
expect-active PopUpDisclaimer false
)"),
              0)
        << scriptErrors;

    // The acceptance has to outlast the first run: after the restart the pop-up must be inactive
    // without the check box being touched again.
    Restart();
    ASSERT_EQ(RunScript("load NS_Dashboard\nframes 2\nexpect-active PopUpDisclaimer false\n"), 0) << scriptErrors;
}

TEST_F(ShellScripts, ModuleExitGoesBackToTheDashboardAndClearsTheCurrentLesson) {
    // A fresh install shows the disclaimer over the dashboard, so the script accepts it before it
    // goes on to the module button.
    ASSERT_EQ(RunScript("load NS_Dashboard\nframes 2\ntoggle PopUpDisclaimer/toggle on\nclick PopUpDisclaimer/Button_Yes\n"
                        "seconds 0.6\ntoggle Toggle_Section_Modules on\nclick Button_NS_Craniotomies\nframes 2\n"
                        "expect-scene NS_Craniotomies_Step01\nseconds 1.5\n"),
              0)
        << scriptErrors;
    auto& session = DataService::Instance().currentSession;
    // A missing craniotomy reads as an empty name, so the check fails with a message instead of
    // dereferencing null.
    EXPECT_EQ(session.Craniotomy ? session.Craniotomy->name : "", "Pterional");  // opened on its own
    int lesson = 0;
    // Any non-null address will do, because the test only checks that the pointer is cleared. It
    // does not point to a real lesson, so nothing may read through it while the script runs.
    session.bookmark.currentLesson = reinterpret_cast<OverviewLesson*>(&lesson);
    // Closing the pop-up must leave the module open, which the second click on Button_Home relies
    // on; only Button_Yes leads back to the dashboard.
    ASSERT_EQ(RunScript(R"(
click Button_Home
expect-active PopUpSceneLoader true
expect-text PopUpSceneLoader/txt Exit this Module?
click PopUpSceneLoader/Button_Close
expect-active PopUpSceneLoader false
click Button_Home
click PopUpSceneLoader/Button_Yes
frames 1
expect-scene NS_Dashboard
)"),
              0)
        << scriptErrors;
    EXPECT_EQ(DataService::Instance().currentSession.bookmark.currentLesson, nullptr);
}

// A module scene whose controller asks for the next scene when told to.
class TestStepController : public SceneController {};

TEST_F(ShellScripts, SceneChangeRunsThroughTheLoadingScreen) {
    // Both scenes are built by the same function, so the active scene's name is what tells them
    // apart below.
    for (const char* name : {"Test_StepA", "Test_StepB"}) {
        Registry::Get().RegisterScene(name, [](Scene&) {
            auto* controller = CreateObject("Controller")->AddComponent<TestStepController>();
            SceneObject* canvas = CreateObject("Canvas");
            canvas->AddComponent<RectTransform>();
            canvas->AddComponent<Canvas>();
            AddModuleShell(canvas, controller);
        });
    }
    engine->LoadSceneNow("Test_StepA");
    Seconds(1.5);  // the opening fade is over and its screen gone
    // With no loading screen left from the opening, the one found after the event must come from
    // the scene change.
    EXPECT_EQ(FindObject("LoadingScreen"), nullptr);

    FindObjectOfType<TestStepController>()->OnChangeScene.Raise("Test_StepB");
    Frames(1);
    SceneObject* screen = FindObject("LoadingScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->activeInHierarchy());
    // The old scene must still be active after one frame and 1.0 s, and the new one after another
    // 0.2 s, which puts the switch about 1.0 to 1.2 s after the event.
    Seconds(1.0);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Test_StepA");
    Seconds(0.2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "Test_StepB");
    // The new scene opens under a loading screen that fades away and is gone 1.1 s later.
    EXPECT_NE(FindObject("LoadingScreen"), nullptr);
    Seconds(1.2);
    EXPECT_EQ(FindObject("LoadingScreen"), nullptr);
}

TEST_F(ShellScripts, SlideReachesAValueUnderTheHandleAsWellAsOneAlongTheTrack) {
    Registry::Get().RegisterScene("Test_Slider", [](Scene&) {
        ui_build::MakeSlider(ui_build::MakeCanvas("Canvas"), "Slider_Test", {0.5f, 0.5f}, {0, 0}, {1000, 100}, 0, 10);
    });
    // The first case is a long move along the track. The others end at most 0.4 from where they
    // start, on a slider 1000 wide with a range of 10, so the target is no more than 40 units away
    // and lies under the handle.
    struct Case {
        float from, to;
    } cases[] = {{5, 8}, {5, 5.4f}, {5, 4.6f}, {0, 0.3f}, {10, 9.8f}};
    for (const auto& c : cases) {
        // The scene is loaded anew for each case, and the slider is looked up after that, so no
        // pointer from the previous load is used.
        ASSERT_EQ(RunScript("load Test_Slider\nframes 1\n"), 0) << scriptErrors;
        auto* slider = FindObject("Slider_Test")->GetComponent<Slider>();
        slider->SetValue(c.from);
        ASSERT_EQ(RunScript("slide Slider_Test " + std::to_string(c.to) + "\n"), 0) << scriptErrors;
        // The tolerance is well below the shortest move, 10 to 9.8, so a slider that stayed put
        // would fail.
        EXPECT_NEAR(slider->value(), c.to, 0.02f) << "from " << c.from;
    }
}

TEST_F(ShellScripts, PointerCommandsOnAHiddenWidgetFailInsteadOfPressingWhereItWas) {
    Registry::Get().RegisterScene("Test_Hidden", [](Scene&) {
        SceneObject* canvas = ui_build::MakeCanvas("Canvas");
        // What lies under the hidden button's last place would take a press meant for it.
        ui_build::MakeButton(canvas, "Button_Below", "Below", {0.5f, 0.5f}, {0, 0}, {1920, 1080});
        ui_build::MakeButton(canvas, "Button_Hidden", "Hidden", {0.5f, 0.5f}, {0, 0}, {300, 100});
    });
    // Counts over both verbs and is checked once after the loop: neither may reach the button
    // below.
    int clicks = 0;
    for (const char* verb : {"click", "press"}) {
        ASSERT_EQ(RunScript("load Test_Hidden\nframes 1\n"), 0) << scriptErrors;
        // The subscription is held in a named variable so that it lasts until the script of this
        // round has run.
        Subscription counting =
            FindObject("Button_Below")->GetComponent<Button>()->onClick.Subscribe([&] { ++clicks; });
        FindObject("Button_Hidden")->SetActive(false);
        // The release is there for the press verb: if the press had landed on Button_Below,
        // letting go there would complete a click and be counted.
        EXPECT_EQ(RunScript(std::string(verb) + " Button_Hidden\nrelease Button_Below\n"), 1) << verb;
        EXPECT_NE(scriptErrors.find("Canvas/Button_Hidden active"), std::string::npos) << scriptErrors;
        EXPECT_NE(scriptErrors.find("found:    inactive (self false)"), std::string::npos) << scriptErrors;
    }
    EXPECT_EQ(clicks, 0);
}

TEST_F(ShellScripts, ClickLabelSkipsButtonsThatCannotTakeTheClick) {
    Registry::Get().RegisterScene("Test_Labels", [](Scene&) {
        SceneObject* canvas = ui_build::MakeCanvas("Canvas");
        const char* names[] = {"Button_Off", "Button_Locked", "Button_Open", "Button_Later"};
        // The buttons stand side by side at x = -600, -200, 200 and 600, so none covers another.
        // Their labels carry bold tags, yet the script asks for plain "Next".
        for (int i = 0; i < 4; ++i)
            ui_build::MakeButton(canvas, names[i], "<b>Next</b>", {0.5f, 0.5f},
                                 {-600.0f + 400 * i, 0}, {300, 100});
    });
    ASSERT_EQ(RunScript("load Test_Labels\nframes 1\n"), 0) << scriptErrors;
    // The first two buttons are ruled out in different ways, one by disabling the component and
    // one by making it not interactable.
    FindObject("Button_Off")->GetComponent<Button>()->SetEnabled(false);
    FindObject("Button_Locked")->GetComponent<Button>()->SetInteractable(false);
    // Declared before the subscriptions, whose handlers hold a reference to it, so it is destroyed
    // after them.
    std::vector<std::string> clicked;
    SubscriptionSet subs;
    for (Button* b : FindObjectsOfType<Button>())
        subs += b->onClick.Subscribe([&clicked, b] { clicked.push_back(b->object().name()); });
    ASSERT_EQ(RunScript("click-label Next\n"), 0) << scriptErrors;
    // Comparing the whole list also shows that Button_Later, which could take the click too, was
    // left alone: the first usable match gets the only click.
    EXPECT_EQ(clicked, std::vector<std::string>{"Button_Open"});
}

TEST_F(ShellScripts, ScriptFailuresNameTheLineAndWhatWasFound) {
    EXPECT_EQ(RunScript("load NS_Dashboard\nframes 1\nexpect-text currentUser_name Hello\n"), 1);
    // The error gives the line number within the script and repeats the command, followed by the
    // text the object really had.
    EXPECT_NE(scriptErrors.find("line 3: expect-text currentUser_name Hello"), std::string::npos) << scriptErrors;
    EXPECT_NE(scriptErrors.find("found:    \"Welcome\""), std::string::npos) << scriptErrors;
    EXPECT_EQ(RunScript("click NoSuchButton\n"), 1);
    EXPECT_NE(scriptErrors.find("no object matches \"NoSuchButton\""), std::string::npos);
    EXPECT_EQ(RunScript("load NoSuchScene\n"), 1);
    // The app under test has no renderer, so a screenshot command fails the script rather than
    // being passed over.
    EXPECT_EQ(RunScript("screenshot /tmp/x.png\n"), 1);
    EXPECT_NE(scriptErrors.find("no renderer"), std::string::npos);
}

}  // namespace
