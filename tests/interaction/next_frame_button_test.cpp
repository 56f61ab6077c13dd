// The floating next button follows the announced hotspot through the camera in use; the animation
// references put their parts on the drilling layers.
#include <gtest/gtest.h>

#include "app/scene_controller.h"
#include "ar/ar_controller_events.h"
#include "engine/render/camera.h"
#include "interaction/next_frame_button.h"
#include "interaction/screen_point.h"
#include "tests/interaction/interaction_fixture.h"

using namespace trephine;
using trephine::testing::InteractionTest;

namespace {

class NextButtonTest : public InteractionTest {
  protected:
    NextButtonTest() {
        scene = CreateObject("SceneController")->AddComponent<SceneController>();
        mainCamera = MakeCamera("MainCamera", {0, 0, -10});
        mainCamera->object().tag = "MainCamera";
        arCamera = MakeCamera("ArCamera", {3, 0, -6});
        hotspot = CreateObject("Hotspot");
        hotspot->transform().SetPosition({1, 0.5f, 2});
        SceneObject* canvas = FindObject("Canvas");
        SceneObject* b = CreateObject("NextFrameButton", canvas);
        b->AddComponent<RectTransform>()->SetFixed({0.5f, 0.5f}, {0, 0}, {160, 80});
        next = b->AddComponent<NextFrameButton>();
        next->image = b->AddComponent<Image>();
        next->button = b->AddComponent<Button>();
    }
    Camera* MakeCamera(const std::string& name, Vector3 at) {
        SceneObject* o = CreateObject(name);
        o->transform().SetPosition(at);
        return o->AddComponent<Camera>();
    }
    Vector3 ButtonOnScreen() const { return ScreenPositionOf(next->object()); }
    static void ExpectNear(Vector3 a, Vector3 b) {
        EXPECT_NEAR(a.x, b.x, 0.05f);
        EXPECT_NEAR(a.y, b.y, 0.05f);
    }

    SceneController* scene = nullptr;
    Camera *mainCamera = nullptr, *arCamera = nullptr;
    SceneObject* hotspot = nullptr;
    NextFrameButton* next = nullptr;
};

TEST_F(NextButtonTest, SitsAtTheScreenOriginUntilAHotspotIsAnnouncedThenFollowsIt) {
    Frames(2);
    EXPECT_EQ(next->currentCamera, mainCamera);  // none set: the main camera
    ExpectNear(ButtonOnScreen(), {0, 0, 0});
    scene->OnTimeStampChange.Raise(hotspot);
    // The jump happens in the same frame as the announcement (the UI pass lays it out later on).
    Vector3 seen = mainCamera->WorldToScreenPoint(hotspot->transform().position());
    ExpectNear(next->transform().localPosition(), ScreenPointToLocal(next->object(), seen));
    Frames(1);
    ExpectNear(ButtonOnScreen(), seen);
    EXPECT_NEAR(next->transform().localPosition().z, 12, 1e-4);  // depth in front of the camera
    hotspot->transform().SetPosition({-2, -1, 0});
    Frames(1);
    ExpectNear(ButtonOnScreen(), mainCamera->WorldToScreenPoint({-2, -1, 0}));
    scene->OnTimeStampChange.Raise(nullptr);
    Frames(1);
    ExpectNear(ButtonOnScreen(), {0, 0, 0});
}

TEST_F(NextButtonTest, FollowsTheHotspotThroughTheCameraTheArControllerAnnounces) {
    Frames(2);
    scene->OnTimeStampChange.Raise(hotspot);
    ArController::OnCameraChange.Raise(arCamera);
    Frames(1);
    EXPECT_EQ(next->currentCamera, arCamera);
    Vector3 seen = arCamera->WorldToScreenPoint(hotspot->transform().position());
    ASSERT_NE(seen, mainCamera->WorldToScreenPoint(hotspot->transform().position()));
    ExpectNear(ButtonOnScreen(), seen);
}

TEST_F(NextButtonTest, WhenTheModelIsPlacedThePictureBlinksForATenthOfASecond) {
    Frames(2);
    next->button->SetInteractable(false);
    next->OnModelPlaced();
    EXPECT_FALSE(next->image->enabled());
    Seconds(0.05);
    EXPECT_FALSE(next->image->enabled());
    Seconds(0.1);
    EXPECT_TRUE(next->image->enabled());
    EXPECT_TRUE(next->button->interactable());
}

TEST_F(NextButtonTest, ControllersCreatedAfterTheStartAreNotFollowed) {
    Frames(2);
    auto* later = CreateObject("Later")->AddComponent<SceneController>();
    later->OnTimeStampChange.Raise(hotspot);
    Frames(1);
    EXPECT_FALSE(next->target);
    EXPECT_EQ(next->sceneControllers, (std::vector<SceneController*>{scene}));
}

TEST(AnimationReferencesMarkers, PutTheDrillablePartAndTheEffectOnTheirLayers) {
    trephine::Engine engine;
    SceneObject* model = CreateObject("Model");
    auto* refs = model->AddComponent<AnimationReferences>();
    refs->DrillableObj = CreateObject("Bone", model);
    refs->DrillFXObj = CreateObject("Dust", model);
    auto* bare = CreateObject("Other")->AddComponent<AnimationReferences>();  // nothing set
    engine.RunFrames(1);
    EXPECT_EQ(refs->DrillableObj->layer(), 8);
    EXPECT_EQ(refs->DrillFXObj->layer(), 9);
    EXPECT_EQ(model->layer(), 0);
    EXPECT_TRUE(bare->labels.empty());
}

}  // namespace
