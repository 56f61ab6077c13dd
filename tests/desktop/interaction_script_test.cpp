// End to end on the demo module: the automation driver's drag, pinch and wheel orbit and zoom the
// camera around the model, two fingers pan it, and full screen shifts the image; the pose is
// checked after each step against the demo's camera profile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "interaction/camera_controller.h"
#include "scenes/module_scene.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class InteractionScripts : public AppTest {
  protected:
    CameraController* rig() { return FindObjectOfType<CameraController>(); }
    float CameraZ() { return rig()->MainCamera->transform().localPosition().z; }
    Vector3 PivotEuler() { return rig()->CameraDummy->transform().localEulerAngles(); }
};

TEST_F(InteractionScripts, DragPinchWheelAndTwoFingersOrbitZoomAndPanTheDemoModel) {
    const CameraData data = DefaultModuleCameraData();
    const float frame = 1.0f / 60;
    ASSERT_EQ(RunScript(R"(
load NS_ModuleDemo
seconds 1.5
expect-scene NS_ModuleDemo
expect-active Panel_Left true
)"),
              0)
        << scriptErrors;
    // Landscape screen: the camera starts 1.3 units in front of the pivot, inside the profile's range.
    EXPECT_NEAR(CameraZ(), -1.3f, 1e-5);
    EXPECT_FALSE(rig()->isTweening);

    // 100 pixels to the right: yaw by 100 * rotSpeed * frame time.
    ASSERT_EQ(RunScript("drag 900 460 1000 460 0.5\n"), 0) << scriptErrors;
    float yaw = 100 * data.rotSpeed * frame;
    EXPECT_NEAR(rig()->NextRot.x, yaw, 1e-3);
    EXPECT_NEAR(PivotEuler().y, std::fmod(yaw + 360, 360.0f), 1e-3);
    EXPECT_NEAR(PivotEuler().x, 0, 1e-3);

    // Upwards: pitch, through the same gain.
    ASSERT_EQ(RunScript("drag 1000 300 1000 360 0.5\n"), 0) << scriptErrors;
    float pitch = 60 * data.rotSpeed * frame;
    EXPECT_NEAR(rig()->NextRot.y, pitch, 1e-3);

    // Fingers coming together by 200 pixels: half of it, through distSpeed, moves the camera.
    ASSERT_EQ(RunScript("pinch 800 420 300 100 0.5\n"), 0) << scriptErrors;
    float z = -1.3f + (-200 * 0.5f) * data.distSpeed * frame;
    EXPECT_NEAR(CameraZ(), z, 1e-3);
    // One wheel notch: 0.1 * 300, at most a tenth of the way to the pivot.
    ASSERT_EQ(RunScript("wheel 1\n"), 0) << scriptErrors;
    z += std::min(30 * data.distSpeed * frame, data.maxZoomStepShare * -z);
    EXPECT_NEAR(CameraZ(), z, 1e-3);
    EXPECT_NEAR(rig()->currZoomFactor, -z / data.maxCameraDist, 1e-4);

    // Two fingers the same way, 4 pixels a frame for 10 frames: the pivot pans on its own x axis.
    Vector3 before = rig()->CameraDummy->transform().position();
    auto& sim = Input::Simulator();
    sim.BeginTouch(0, {700, 420});
    sim.BeginTouch(1, {900, 420});
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
        sim.MoveTouch(0, {700.0f + 4 * i, 420});
        sim.MoveTouch(1, {900.0f + 4 * i, 420});
        Frames(1);
    }
    sim.EndTouch(0);
    sim.EndTouch(1);
    Frames(1);
    float step = 2 * data.panSpeed * frame * rig()->currZoomFactor;
    Vector3 expected = before + rig()->CameraDummy->transform().right() * (10 * step);
    Vector3 now = rig()->CameraDummy->transform().position();
    EXPECT_NEAR(now.x, expected.x, 1e-4);
    EXPECT_NEAR(now.y, expected.y, 1e-4);
    EXPECT_NEAR(now.z, expected.z, 1e-4);
    EXPECT_NEAR(CameraZ(), z, 1e-3);  // the pan changed no distance

    // Full screen: the panels slide away, the image shifts, the pose stays.
    Quaternion pose = rig()->CameraDummy->transform().rotation();
    ASSERT_EQ(RunScript(R"(
click Button_EnterFullscreen
seconds 1.1
expect-active Button_ExitFullscreen true
)"),
              0)
        << scriptErrors;
    Camera* camera = rig()->MainCamera;
    EXPECT_NEAR(camera->lensShift.y, -0.25f, 1e-5);
    EXPECT_EQ(rig()->CameraDummy->transform().rotation(), pose);
    // Where the left panel was, a drag now turns the model.
    ASSERT_EQ(RunScript("drag 150 400 250 400 0.5\n"), 0) << scriptErrors;
    EXPECT_NEAR(rig()->NextRot.x, 2 * yaw, 1e-3);
    ASSERT_EQ(RunScript(R"(
click Button_ExitFullscreen
seconds 1.1
expect-active Button_ExitFullscreen false
)"),
              0)
        << scriptErrors;
    EXPECT_NEAR(camera->lensShift.y, -0.45f, 1e-5);
    // Back in the normal layout the left panel catches the same drag.
    ASSERT_EQ(RunScript("drag 150 400 250 400 0.5\n"), 0) << scriptErrors;
    EXPECT_NEAR(rig()->NextRot.x, 2 * yaw, 1e-3);
}

TEST_F(InteractionScripts, TheDemoMarkerBringsTheNextButtonOverTheModelAndNextTurnsTheView) {
    ASSERT_EQ(RunScript("load NS_ModuleDemo\nseconds 1.7\n"), 0) << scriptErrors;
    SceneObject* marker = FindObject("Hotspot_Pterion");
    ASSERT_NE(marker, nullptr);
    Vector3 seen = rig()->MainCamera->WorldToScreenPoint(marker->transform().position());
    ASSERT_EQ(RunScript("click NextFrameButton\nseconds 0.9\n"), 0) << scriptErrors;
    EXPECT_GT(seen.z, 0);
    EXPECT_NEAR(PivotEuler().y, 120, 1e-2);
    EXPECT_NEAR(rig()->NextRot.x, 120, 1e-2);
    EXPECT_NEAR(rig()->NextRot.y, -15, 1e-2);
}

}  // namespace
