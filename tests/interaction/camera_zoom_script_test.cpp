// The orbit camera's wheel zoom in the real module scenes, driven as a user would: notches move
// by small steps and, however many there are, no camera on the rig comes close enough for its
// near plane to cut into the model ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "catalog/data_service.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "interaction/camera_controller.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class CameraZoomScripts : public AppTest {
  protected:
    static float Depth(const CameraController& rig) {
        return Vector3::Distance(rig.MainCamera->transform().position(),
                                 rig.CameraDummy->transform().position());
    }
    static float NearestNearPlane(const CameraController& rig) {
        float nearest = 0;
        for (const Camera* c : rig.MainCamera->object().GetComponentsInChildren<Camera>())
            nearest = std::max(nearest, c->nearClipPlane);
        return nearest;
    }
};

TEST_F(CameraZoomScripts, ManyWheelNotchesStopShortOfTheModelInSmallSteps) {
    auto& data = DataService::Instance();
    data.currentSession.Craniotomy = data.GetSpecificType("Pterional", DataType::Genre::Craniotomy);
    data.currentSession.Roi = data.Rois.front().get();
    data.currentSession.Position = data.Positions.front().get();
    for (const char* scene : {"NS_Craniotomies_Step05", "NS_Craniotomies_Step03"}) {
        ASSERT_EQ(RunScript(std::string("load ") + scene + "\nseconds 1.5\n"), 0) << scriptErrors;
        auto* rig = FindObjectOfType<CameraController>();
        ASSERT_NE(rig, nullptr) << scene;
        // The pointer over the middle of the view, off every panel.
        Input::Simulator().MoveMouse({640, 400});
        engine->RunFrames(1);
        const float start = Depth(*rig);
        float depth = start;
        for (int notch = 0; notch < 40; ++notch) {
            ASSERT_EQ(RunScript("wheel 1\nframes 1\n"), 0) << scriptErrors;
            const float now = Depth(*rig);
            EXPECT_LE(depth - now, 0.1f * depth + 1e-4f) << scene << " notch " << notch;
            depth = now;
        }
        EXPECT_LT(depth, 0.8f * start) << scene << ": the wheel zooms in";
        EXPECT_GE(rig->SurfaceDistanceAhead(), NearestNearPlane(*rig)) << scene;
    }
}

}  // namespace
