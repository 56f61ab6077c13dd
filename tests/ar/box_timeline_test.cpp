// The AR timeline on the real training box: every box model's opening (its mini variant's too)
// has its marker record in the catalog, its clip runs past the end of the opening part, and every
// opening marker's hotspot lies under the opening's "TimeStamp_Main"; the opening view plays
// stage by stage with the bones in the common material, and a second box marker mid-animation
// closes the timeline and gives the first model its own materials back.
#include <gtest/gtest.h>

#include "app/scene_names.h"
#include "ar/ar_animation_controller.h"
#include "ar/change_materials.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/ar/simulated_ar.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Open loads the real box scene and must run before the other helpers. One test then only compares
// the spawned models with the catalog; the other shows markers, raises the timeline's buttons and
// lets frames pass, reading the state from the timeline and the bones' renderers.
class BoxTimelineTest : public AppTest {
  protected:
    void Open() {
        DataService::Instance().currentSession.currentArView = Session::ArView::Null;
        ASSERT_TRUE(engine->LoadSceneNow(SceneNames::BoxAR));
        Seconds(1);
        tracking = FindObjectOfType<ImageTracking>();
        ASSERT_NE(tracking, nullptr);
    }
    SimulatedArService& room() {
        return dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service());
    }
    void Show(const std::string& marker) {
        room().PlaceMarker(marker, {{0, -0.05f, 0.7f}, Quaternion::Euler(70, 0, 0)});
        Frames(2);
    }
    // Advances one frame at a time until the timeline stops, or until about 2400 frames have
    // passed with the default of 40 seconds. It returns at once if nothing plays and does not
    // report a timeout, so the caller has to check where the timeline ended.
    void PlayUntilStopped(ARAnimationController* timeline, double maxSeconds = 40) {
        for (double t = 0; t < maxSeconds && timeline->isAnimationPlaying; t += 1.0 / 60) Frames(1);
    }
    ImageTracking* tracking = nullptr;
};

TEST_F(BoxTimelineTest, EveryBoxOpeningHasItsMarkersAndTheirHotspots) {
    Open();
    int openings = 0;
    for (const auto& [name, model] : tracking->spawnedModels) {
        auto* reference = model ? model->GetComponent<BoxArReference>() : nullptr;
        // Models without a box reference are passed over, which is why the openings are counted:
        // the final check keeps the test from passing with nothing examined.
        if (!reference) continue;
        // The scene is fresh and no swap has happened, so the reference still holds the full
        // version's name and root; the variant's pair is taken from miniVersion.
        std::vector<std::pair<std::string, SceneObject*>> variants = {
            {reference->animationName, reference->Root_Animation}};
        if (reference->hasMini)
            variants.push_back(
                {reference->miniVersion.miniAnimationName, reference->miniVersion.Root_Animation});
        for (const auto& [animationName, root] : variants) {
            SCOPED_TRACE(name + ": " + animationName);
            ++openings;
            const AnimationData* record = DataService::Instance().FindAnimation(animationName);
            ASSERT_NE(record, nullptr) << "no marker file for the opening";
            // Two opening markers are the least that gives a stage to play, from the first to the
            // second, as the next test does.
            ASSERT_GE(record->openingValues.size(), 2u);
            ASSERT_FALSE(record->closingValues.empty());
            ASSERT_NE(root, nullptr);
            auto* player = root->GetComponentInChildren<Animator>(true);
            ASSERT_NE(player, nullptr);
            auto clip = OperationField::FirstClip(player);
            ASSERT_NE(clip, nullptr);
            // The first closing marker ends the opening part, and the timeline's slider uses its
            // time as the maximum. A clip shorter than that would leave the end of the slider
            // without any movement to show.
            EXPECT_GE(clip->length(), record->closingValues.front().time);
            SceneObject* stamps = player->object().FindChild("TimeStamp_Main");
            ASSERT_NE(stamps, nullptr);
            for (const AnimationValue& marker : record->openingValues)
                EXPECT_NE(stamps->FindDescendant(marker.objectToInteract), nullptr)
                    << marker.title << ": " << marker.objectToInteract;
        }
    }
    EXPECT_GE(openings, 3) << "Pterional, its mini variant and Retrosigmoid";
}

TEST_F(BoxTimelineTest, TheOpeningPlaysStageByStageAndASecondMarkerClosesIt) {
    Open();
    auto* timeline = FindObjectOfType<ARAnimationController>();
    auto* materials = FindObjectOfType<ChangeMaterials>();
    // Reported as skipped rather than passed when the scene lacks either component.
    if (!timeline || !materials) GTEST_SKIP() << "the box scene has no timeline yet";
    auto* box = FindObjectOfType<NS_BoxAr>();
    Show("Box_Pterional");
    SceneObject* pterional = box->currentSelected;
    ASSERT_NE(pterional, nullptr);
    auto* reference = pterional->GetComponent<BoxArReference>();
    const AnimationData* record = DataService::Instance().FindAnimation("Pterional");
    ASSERT_NE(record, nullptr);
    Renderer* bone = nullptr;
    // Stops at the first skull bone that has a renderer; the pointer stays null if none has one,
    // and the next check catches that.
    for (const auto& child : reference->Root_SkullBones->children())
        if ((bone = child->GetComponent<Renderer>())) break;
    ASSERT_NE(bone, nullptr);
    // Taken before the animation view opens, because the common material replaces it there. The
    // later comparison is by pointer, so an equal copy would not count as restored.
    auto own = bone->sharedMaterial();

    box->Button_Animation->onClick.Raise();
    Frames(1);
    EXPECT_TRUE(timeline->Panel_UI->activeInHierarchy());
    EXPECT_EQ(timeline->timeMarkers.size(), record->openingValues.size());
    EXPECT_FLOAT_EQ(timeline->Slider_Animation->maxValue(), record->closingValues.front().time);
    EXPECT_EQ(timeline->Text_TimeMarkers->text(),
              "\n<b>" + record->openingValues[0].title + "</b>\n\n" +
                  record->openingValues[0].description + "\n\n");
    EXPECT_EQ(bone->sharedMaterial(), materials->toChange);

    timeline->button_nextFrame->onClick.Raise();
    PlayUntilStopped(timeline);
    // One press must play exactly one stage and stop at the second marker. The tolerance of 0.05
    // seconds equals three frames at 60 per second, since playback stops on a frame and not on the
    // exact time.
    EXPECT_NEAR(timeline->Slider_Animation->value(), record->openingValues[1].time, 0.05f);
    EXPECT_TRUE(timeline->button_nextFrame->interactable());
    SceneObject* stamps = reference->Root_Animation->FindChild("TimeStamp_Main");
    ASSERT_NE(stamps, nullptr);
    EXPECT_EQ(timeline->target.get(), stamps->FindChild(record->openingValues[1].objectToInteract));

    timeline->button_nextFrame->onClick.Raise();
    Seconds(1);
    // The second stage must still be running after one second, or the marker change below would
    // not test an interruption.
    ASSERT_TRUE(timeline->isAnimationPlaying);
    room().HideMarker("Box_Pterional");
    Show("Box_Retrosigmoid");
    EXPECT_FALSE(timeline->Panel_UI->activeInHierarchy());
    EXPECT_FALSE(timeline->isAnimationPlaying);
    // The first model is hidden by now, so the materials must be restored even though its view was
    // never left with a button.
    EXPECT_EQ(bone->sharedMaterial(), own) << "the first model has its own materials back";
    const AnimationData* next = DataService::Instance().FindAnimation("Retrosigmoid");
    ASSERT_NE(next, nullptr);
    // Closing the panel is not enough: the timeline must already hold the new model's record and
    // markers, ready for its animation view.
    EXPECT_EQ(timeline->currentAnimation, next);
    EXPECT_EQ(timeline->timeMarkers.size(), next->openingValues.size());
}

}  // namespace
