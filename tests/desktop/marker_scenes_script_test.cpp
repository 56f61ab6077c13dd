// The poster and the suture pad end to end through the automation driver on the simulated
// back-end: each opened from the dashboard, a marker put in view, the screen used as a user
// would, and back to the dashboard.
#include <gtest/gtest.h>

#include <filesystem>

#include "ar/image_ui_controller.h"
#include "ar/sutures_controller.h"
#include "engine/render/material.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "engine/video/video_player.h"
#include "tests/support/app_fixture.h"
#include "tests/support/counter_clip.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class MarkerScenes : public AppTest {};

constexpr const char* kFromDashboard = R"(load NS_Dashboard
frames 2
toggle PopUpDisclaimer/toggle on
click PopUpDisclaimer/Button_Yes
seconds 0.6
toggle Toggle_Section_AR on
)";

TEST_F(MarkerScenes, ThePosterShowsEachPictureInItsThreeViewsAndGoesBackToTheDashboard) {
    const std::string script = std::string(kFromDashboard) + R"(click Button_PosterAr
seconds 1.5
expect-scene NS_Poster
expect-active Panel_ARHelp true
expect-active Panel_Icons false
ar-camera 0 1.35 0 0 0
ar-marker Poster_SkullBase 0 0 0.5 0 0 0
seconds 0.3
expect-active Poster_SkullBase true
expect-active Panel_ARHelp false
expect-text Text_Title "<b>The skull base from above</b>"
expect-active Poster_SkullBase/LabelView true
expect-active "Poster_SkullBase/LabelView/Sella turcica" true
toggle toShowMesh on
expect-active Poster_SkullBase/MeshView true
expect-active Poster_SkullBase/LabelView false
toggle toShowMesh off
expect-active Poster_SkullBase/MeshView true
toggle toShowVeinsOverlay on
expect-active Poster_SkullBase/OverlayView true
expect-active Poster_SkullBase/OverlayView/DuralSinuses true
ar-marker Poster_SkullBase none
ar-marker Poster_Ventricles 0 0 0.5 0 0 0
seconds 0.3
expect-active Poster_SkullBase false
expect-active Poster_Ventricles/OverlayView true
select HamburgerMenu 0
expect-active panel_Credits true
click Button_CloseCredits
expect-active panel_Credits false
select HamburgerMenu 1
expect-active panel_Bibliography true
click Button_CloseBibliography
select HamburgerMenu 3
seconds 0.5
expect-scene NS_Dashboard
)";
    ASSERT_EQ(RunScript(script), 0) << scriptErrors;
}

TEST_F(MarkerScenes, TheSuturePadPlaysItsVideoToTheFirstStitchAndGoesBackToTheDashboard) {
    // A generated stand-in of the clip's length: the build's own clip is not made in every tree
    // (not where the desktop runtime is left out), and the steps are what is checked here.
    const std::string folder = trephine::testing::TemporaryFolder("suture-pad-script");
    std::filesystem::create_directories(folder + "/Videos");
    trephine::testing::CounterClip clip;
    clip.frames = 575;  // 23 s at 25 frames a second
    clip.keyframeInterval = 25;
    trephine::testing::MakeCounterClip(folder + "/Videos/Sutures_Interrupted.mp4", clip);
    Resources::SetGeneratedRoot(folder);
    const std::string script = std::string(kFromDashboard) + R"(click Button_Sutures
seconds 1.5
expect-scene NS_Sutures
expect-active Panel_ARHelp true
ar-camera 0 1.3 0 0 0
ar-marker Suture_Pad 0 0 0.3 0 -20 0
seconds 7
expect-active Suture_Pad true
expect-active Panel_ARHelp false
slide transparency_Slider 0.5
)";
    ASSERT_EQ(RunScript(script), 0) << scriptErrors;
    auto* controller = FindObjectOfType<SuturesController>();
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->currentPlayer, nullptr);
    EXPECT_FALSE(controller->currentPlayer->hasError()) << controller->currentPlayer->error();
    EXPECT_FALSE(controller->currentPlayer->isPlaying()) << "stopped at the first stitch";
    EXPECT_NEAR(controller->video_Slider->value(), 5.3f, 0.1f);
    EXPECT_EQ(controller->TimeMarkersParent->transform().childCount(), 5);
    EXPECT_NEAR(controller->currentReference->videoMaterial->GetColor("_BaseColor").a, 0.5f, 0.05f);

    ASSERT_EQ(RunScript("slide video_Slider 9\nseconds 1\nclick Button_Back\nseconds 0.5\n"
                        "expect-scene NS_Dashboard\n"),
              0)
        << scriptErrors;
    Resources::SetGeneratedRoot(trephine::testing::GeneratedDir());
}

}  // namespace
