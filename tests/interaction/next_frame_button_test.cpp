// The floating next button stands beside the announced hotspot, seen through the camera in use,
// inside the free view and clear of the panels; it hides when there is no stage to play or
// something drawn later covers it. The animation references put their parts on the drilling
// layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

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

TEST_F(NextButtonTest, HiddenUntilAHotspotIsAnnouncedThenStandsBesideItAndFollowsIt) {
    Frames(2);
    EXPECT_EQ(next->currentCamera, mainCamera);  // none set: the main camera
    ExpectNear(Vector3{next->pointedAt().x, next->pointedAt().y, 0}, {0, 0, 0});
    EXPECT_FALSE(next->shown()) << "nothing to point at";
    scene->OnTimeStampChange.Raise(hotspot);
    // The jump happens in the same frame as the announcement (the UI pass lays it out later on).
    Vector3 seen = mainCamera->WorldToScreenPoint(hotspot->transform().position());
    Vector2 centre = next->screenRect().center();
    ExpectNear(next->transform().localPosition(),
               ScreenPointToLocal(next->object(), {centre.x, centre.y, seen.z}));
    Frames(1);
    EXPECT_TRUE(next->shown());
    ExpectNear(ButtonOnScreen(), {centre.x, centre.y, 0});
    EXPECT_FALSE(next->screenRect().Contains({seen.x, seen.y})) << "beside the hotspot, not on it";
    EXPECT_NEAR(next->transform().localPosition().z, 12, 1e-4);  // depth in front of the camera
    hotspot->transform().SetPosition({-2, -1, 0});
    Frames(1);
    Vector3 moved = mainCamera->WorldToScreenPoint({-2, -1, 0});
    ExpectNear(Vector3{next->pointedAt().x, next->pointedAt().y, 0}, moved);
    EXPECT_FALSE(next->screenRect().Contains({moved.x, moved.y}));
    scene->OnTimeStampChange.Raise(nullptr);
    Frames(1);
    ExpectNear(Vector3{next->pointedAt().x, next->pointedAt().y, 0}, {0, 0, 0});
    EXPECT_FALSE(next->shown());
}

TEST_F(NextButtonTest, FollowsTheHotspotThroughTheCameraTheArControllerAnnounces) {
    Frames(2);
    scene->OnTimeStampChange.Raise(hotspot);
    ArController::OnCameraChange.Raise(arCamera);
    Frames(1);
    EXPECT_EQ(next->currentCamera, arCamera);
    Vector3 seen = arCamera->WorldToScreenPoint(hotspot->transform().position());
    ASSERT_NE(seen, mainCamera->WorldToScreenPoint(hotspot->transform().position()));
    ExpectNear(Vector3{next->pointedAt().x, next->pointedAt().y, 0}, seen);
    EXPECT_FALSE(next->screenRect().Contains({seen.x, seen.y}));
}

// Wherever the hotspot shows, the button stands on the side facing the middle of the free view,
// inside it and clear of the panels, leaving the disc around the hotspot uncovered, with its
// leader reaching from its edge towards the hotspot.
TEST_F(NextButtonTest, StandsOnTheMiddlesSideInsideTheViewAndClearOfThePanelsAndTheHotspot) {
    SceneObject* canvas = FindObject("Canvas");
    auto bar = [&](const char* name, Vector2 anchor, Vector2 size) {
        auto* rt = CreateObject(name, canvas)->AddComponent<RectTransform>();
        rt->SetFixed(anchor, {0, 0}, size, anchor);
        next->keepClearOf.push_back(rt);
        return rt;
    };
    bar("Left", {0, 0.5f}, {280, 720});
    bar("Bottom", {0.5f, 0}, {1280, 100});
    next->hotspotRadius = 0.3f;
    SceneObject* leader = CreateObject("Leader", &next->object());
    leader->AddComponent<RectTransform>()->SetFixed({0.5f, 0.5f}, {0, 0}, {0, 0});
    for (int i = 0; i < 30; ++i) {
        auto* dot = CreateObject("Dot", leader);
        dot->AddComponent<RectTransform>()->SetFixed({0.5f, 0.5f}, {0, 0}, {4, 4});
        dot->AddComponent<Image>()->SetRaycastTarget(false);
    }
    next->leader = leader;
    Frames(2);
    const Rect view = next->FreeView();
    EXPECT_GE(view.xMin(), 280);
    EXPECT_GE(view.yMin(), 100);
    // Screen points across the free view: its middle, near each edge and in the corners.
    const Vector2 points[] = {{780, 410}, {300, 410},  {1270, 410}, {780, 110}, {780, 715},
                              {290, 110}, {1275, 715}, {1275, 110}, {300, 715}, {700, 380}};
    scene->OnTimeStampChange.Raise(hotspot);
    for (Vector2 p : points) {
        hotspot->transform().SetPosition(mainCamera->ScreenToWorldPoint({p.x, p.y, 12}));
        Frames(2);
        SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y));
        const Rect r = next->screenRect();
        ExpectNear(Vector3{next->pointedAt().x, next->pointedAt().y, 0}, {p.x, p.y, 0});
        EXPECT_TRUE(next->shown());
        EXPECT_TRUE(r.xMin() >= view.xMin() - 0.5f && r.xMax() <= view.xMax() + 0.5f &&
                    r.yMin() >= view.yMin() - 0.5f && r.yMax() <= view.yMax() + 0.5f)
            << r.x << " " << r.y;
        // The hotspot's disc (0.3 world units at 12 in front of a 60 degree camera) stays clear.
        float disc = Vector2::Distance(p, [&] {
            Vector3 s = mainCamera->WorldToScreenPoint(hotspot->transform().position() +
                                                       Vector3{0.3f, 0, 0});
            return Vector2{s.x, s.y};
        }());
        float dx = std::max({r.xMin() - p.x, 0.0f, p.x - r.xMax()});
        float dy = std::max({r.yMin() - p.y, 0.0f, p.y - r.yMax()});
        EXPECT_GE(std::sqrt(dx * dx + dy * dy), disc);
        Vector2 toMiddle = view.center() - p;
        if (toMiddle.magnitude() > 0.15f * std::min(view.width, view.height))
            EXPECT_GT(Vector2::Dot(r.center() - p, toMiddle), 0) << "on the side facing the middle";
        // The leader's dots run from the button's edge towards the hotspot.
        int dots = 0;
        for (const auto& dot : leader->children()) {
            if (!dot->activeSelf()) continue;
            ++dots;
            Vector2 at = dot->GetComponent<RectTransform>()->screenCenter();
            EXPECT_FALSE(r.Contains(at));
            EXPECT_LT(Vector2::Distance(at, p), Vector2::Distance(r.center(), p));
        }
        EXPECT_GT(dots, 0);
    }
}

// Shown only while there is a stage to play: a hotspot and the button interactable; and never
// under what is drawn after it (a pop-up's shade, a panel), while what lies below it (the bars it
// was made after) does not hide it.
TEST_F(NextButtonTest, HidesWhileNotInteractableAndWhileSomethingDrawnLaterCoversIt) {
    Frames(2);
    scene->OnTimeStampChange.Raise(hotspot);
    Frames(1);
    ASSERT_TRUE(next->shown());
    auto* group = next->object().GetComponent<CanvasGroup>();
    ASSERT_NE(group, nullptr);
    next->button->SetInteractable(false);
    Frames(1);
    EXPECT_FALSE(next->shown());
    EXPECT_EQ(group->alpha(), 0);
    EXPECT_FALSE(group->blocksRaycasts());
    next->button->SetInteractable(true);
    Frames(1);
    EXPECT_TRUE(next->shown());
    EXPECT_EQ(group->alpha(), 1);

    // A panel made before the button lies under it; a pop-up's shade made after covers it.
    SceneObject* canvas = FindObject("Canvas");
    FindObject("Button")->GetComponent<RectTransform>()->SetFixed({0, 0}, {0, 0}, {1280, 720},
                                                                  {0, 0});
    Frames(2);
    EXPECT_TRUE(next->shown());
    SceneObject* popUp = CreateObject("PopUp", canvas);
    popUp->AddComponent<RectTransform>()->Stretch();
    popUp->AddComponent<Image>();
    Frames(2);
    EXPECT_FALSE(next->shown());
    popUp->SetActive(false);
    Frames(2);
    EXPECT_TRUE(next->shown());
    // Behind the camera there is nothing to point at.
    hotspot->transform().SetPosition({0, 0, -20});
    Frames(1);
    EXPECT_FALSE(next->shown());
}

TEST_F(NextButtonTest, TheCaptionNamesTheStageAPressPlays) {
    SceneObject* text = CreateObject("Text", &next->object());
    text->AddComponent<RectTransform>()->Stretch();
    next->label = text->AddComponent<Text>();
    next->ShowStage(2, 7);
    EXPECT_EQ(next->label->text(), "\u2192 2/7");
    next->ShowStage(1, 0);
    EXPECT_EQ(next->label->text(), "\u2192 1");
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
