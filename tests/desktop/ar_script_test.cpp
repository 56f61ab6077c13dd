// Automation scripts drive AR on the simulated back-end: the module screen's AR toggle takes a
// craniotomy step into AR, a drag on the room's table places the head there and lifting locks
// it; markers are put in view, made limited and taken away; AR made unavailable; and the AR
// commands' arguments are checked before anything runs.
#include <gtest/gtest.h>

#include "ar/ar_controller.h"
#include "desktop/script.h"
#include "engine/ar/ar_service.h"
#include "engine/ar/simulated_ar.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "interaction/next_frame_button.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class ArScripts : public AppTest {};

TEST_F(ArScripts, TheArToggleTakesAStepIntoArWhereADragPlacesTheHeadOnTheTableAndLocksIt) {
    // Each pass starts its own session, so the second step does not depend on what the first one
    // left behind.
    for (const char* step : {"NS_Craniotomies_Step01", "NS_Craniotomies_Step04"}) {
        SCOPED_TRACE(step);
        StartCraniotomySession("Pterional", false);
        ASSERT_EQ(RunScript(std::string("load ") + step +
                            "\nseconds 1.5\ntoggle Toggle_AR on\nseconds 1.5\n"),
                  0)
            << scriptErrors;
        auto* ar = FindObjectOfType<ArController>();
        ASSERT_NE(ar, nullptr);
        EXPECT_EQ(ar->currentState, ArController::State::On);
        SceneObject* root = FindObject("ArModelRoot");
        ASSERT_NE(root, nullptr);
        // Turning AR on leaves the model root scaled to zero, so the head has no size until the
        // drag places it.
        EXPECT_EQ(root->transform().localScale(), Vector3::zero());
        // The drag needs screen coordinates, so the table's centre is projected through the AR
        // camera instead of being written as fixed pixels. It then moves 10 pixels sideways in 0.3
        // seconds, and the 0.2 seconds after it leave frames for the lifted finger to take effect.
        Vector3 table = ar->ArCamera->WorldToScreenPoint(SimulatedArService::kTableCentre);
        std::string drag = "drag " + std::to_string(table.x) + " " + std::to_string(table.y) + " " +
                           std::to_string(table.x + 10) + " " + std::to_string(table.y) +
                           " 0.3\nseconds 0.2\n";
        ASSERT_EQ(RunScript(drag), 0) << scriptErrors;
        // Only the height is compared: the drag ends 10 pixels beside the projected centre, so x
        // and z need not match it.
        EXPECT_NEAR(root->transform().position().y, SimulatedArService::kTableHeight, 1e-3f);
        EXPECT_TRUE(ar->isLocked) << "the finger was lifted after the placement";
        // A step without the floating button skips these checks instead of failing.
        if (auto* next = FindObjectOfType<NextFrameButton>()) {
            EXPECT_EQ(next->currentCamera, ar->ArCamera) << "the button projects through AR";
            EXPECT_TRUE(next->image->enabled()) << "its blink on placement is over";
        }
        ASSERT_EQ(RunScript("expect-active Text_ArHint false\ntoggle Toggle_AR off\nseconds 0.5\n"),
                  0)
            << scriptErrors;
        // Leaving AR must undo the placement: the root returns from the table to the origin.
        EXPECT_EQ(root->transform().position(), Vector3::zero());
        EXPECT_EQ(ar->currentState, ArController::State::Off);
    }
}

TEST_F(ArScripts, MarkersAndAvailabilityFollowTheScript) {
    std::vector<TrackedImagesChanged> reports;
    // The callback writes to reports by reference, so reports is declared first and outlives sub.
    auto sub = ArSystem::Of(*engine).service().OnTrackedImagesChanged.Subscribe(
        [&](const TrackedImagesChanged& c) { reports.push_back(c); });
    ArSystem::Of(*engine).service().CheckAvailability();
    // Runs one frame between the availability check and the start of the session.
    ASSERT_EQ(RunScript("frames 1\n"), 0);
    ArSystem::Of(*engine).service().StartSession();
    ASSERT_EQ(RunScript("ar-marker \"AR Aneurysm_Pterional\" 0 -0.1 0.5 10 20 0\n"), 0)
        << scriptErrors;
    ASSERT_FALSE(reports.empty());
    // The marker's arrival must be in the very first report. The later checks read the last report
    // instead, since others may have come in between.
    EXPECT_EQ(reports.front().added.at(0).referenceName, "AR Aneurysm_Pterional");
    ASSERT_EQ(RunScript("ar-limited \"AR Aneurysm_Pterional\"\n"), 0) << scriptErrors;
    EXPECT_EQ(reports.back().updated.at(0).trackingState, TrackingState::Limited);
    ASSERT_EQ(RunScript("ar-marker \"AR Aneurysm_Pterional\" none\n"), 0) << scriptErrors;
    EXPECT_EQ(reports.back().removed.size(), 1u);
    // The second number of ar-camera is the height, read back below as position.y = 1.6. The pose
    // is checked after AR became unsupported, so losing AR must not reset it.
    ASSERT_EQ(RunScript("ar-camera 0 1.6 -0.5 20 30\nar-available false\n"), 0) << scriptErrors;
    EXPECT_EQ(ArSystem::Of(*engine).service().state(), ArSessionState::Unsupported);
    EXPECT_NEAR(ArSystem::Of(*engine).service().cameraPose().position.y, 1.6f, 1e-5f);
}

// Needs no app fixture, because the scripts are only parsed and never run.
TEST(ArScriptParse, ArCommandsWithBadArgumentsFailBeforeAnythingRuns) {
    struct Case {
        const char* script;
        bool ok;
    };
    // A marker takes a name and either six numbers or "none", so five numbers, a non-number in
    // sixth place and a bare name all fail. The camera takes five numbers, so four fail.
    for (const Case& c : {Case{"ar-marker Box 0 0 0.5 0 0 0", true},
                          Case{"ar-marker \"AR Aneurysm_Pterional\" none", true},
                          Case{"ar-marker Box 0 0 0.5 0 0", false},
                          Case{"ar-marker Box 0 0 0.5 0 0 x", false}, Case{"ar-marker Box", false},
                          Case{"ar-available maybe", false}, Case{"ar-camera 0 1 0 0", false},
                          Case{"ar-limited", false}, Case{"ar-wait Box 5", true}}) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(ParseScript(std::string(c.script) + "\n").ok(), c.ok);
    }
}

}  // namespace
