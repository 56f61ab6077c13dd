// The AR timeline on a small box model: the slider over the opening part, playback from marker to
// marker, scrubbing past several markers, the 98 % rule, a marker swap mid-animation, and models
// the timeline cannot play.
#include "ar/ar_animation_controller.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "ar/ar_craniotomies.h"
#include "ar/ar_reference.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "ar/swap_image_tracking_handler.h"
#include "catalog/catalog_reader.h"
#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/next_frame_button.h"
#include "scenes/ar_timeline_panel.h"
#include "scenes/ui_builder.h"
#include "tests/ar/ar_model_fixture.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;
using trephine::testing::FixtureAr;
using trephine::testing::FixtureCraniotomies;

namespace {

// Names the catalog record, and the test data file with "NS_" before it. Models carry it as
// animationName, which is how the timeline finds their record.
constexpr const char* kAnimation = "TimelineFixture";
// In seconds. The clip moves the flap by the same number of units, so the flap's x can be read
// directly as the clip's time.
constexpr float kClipLength = 10;

// A file that can't be opened gives an empty string here, not an error.
std::string ReadFixture(const std::string& name) {
    std::ifstream in(trephine::testing::SourceDir() + "/tests/ar/data/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds the scene by hand: a camera, the tracker with the swap handler, the timeline with its
// panel, and one box model. The tests then raise the tracker's and the view's events themselves
// and step the frames, while the two subscriptions record the hotspots announced and the titles
// reached.
class ArAnimationControllerTest : public EngineTest {
  protected:
    ArAnimationControllerTest() {
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        data = &DataService::Instance();
        AnimationData record;
        // The returned error is empty on success. The message below dereferences it only when the
        // check fails, so that is valid.
        auto error = CatalogReader::ReadAnimation("NS_" + std::string(kAnimation),
                                                  ReadFixture("NS_TimelineFixture.xml"), record);
        EXPECT_FALSE(error) << *error;
        // The record goes into the shared data service, so the destructor has to take it out
        // again.
        data->Animations.push_back(record);

        SceneObject* cameraObject = CreateObject("MainCamera");
        cameraObject->tag = "MainCamera";
        cameraObject->transform().SetPosition({0, 0, -1});
        camera = cameraObject->AddComponent<Camera>();

        // The tracker and the swap handler stay switched off: the tests raise their events.
        SceneObject* tracking = CreateObject("ImageTracking");
        // Switched off before the components are added, so they never get an active frame of their
        // own.
        tracking->SetActive(false);
        imageTracking = tracking->AddComponent<ImageTracking>();
        swap = tracking->AddComponent<SwapImageTrackingHandler>();
        boxController = CreateObject("NS_BoxAr")->AddComponent<FixtureAr>();

        timeline = CreateObject("ARAnimationController")->AddComponent<ARAnimationController>();
        // The timeline gets its tracker and swap handler before the first frame runs.
        timeline->imageTracking = imageTracking;
        timeline->swapHandler = swap;
        SceneObject* screen =
            &ui_build::MakeRect(ui_build::MakeCanvas("Canvas"), "Screen")->object();
        panel = BuildArTimelinePanel(screen, timeline, camera);
        slider = panel.Slider_Animation;
        next = timeline->button_nextFrame;

        // A null object is recorded as an empty string, so the tests can tell "no hotspot" from no
        // announcement.
        stamps = timeline->OnTimeStampChange.Subscribe(
            [this](SceneObject* o) { announced.push_back(o ? o->name() : std::string()); });
        titles = timeline->OnTimeStampReached.Subscribe(
            [this](const std::string& title) { reached.push_back(title); });
        model = MakeModel("Box_Fixture", kAnimation);
        // Runs just past the controller's start delay, so the tests begin with a timeline that has
        // started.
        Seconds(ARAnimationController::kStartDelay + 0.1);
    }
    ~ArAnimationControllerTest() override {
        // Removes by name and not by position, so it does not matter what a test did to the record
        // or added after it.
        std::erase_if(data->Animations,
                      [](const AnimationData& a) { return a.Name == kAnimation; });
    }

    // A box model: "Root_Animation" with the clip player (its clip moves "Flap" along x by one
    // unit a second) and "TimeStamp_Main" holding the marker hotspots, in front of the camera.
    SceneObject* MakeModel(const std::string& name, const std::string& animationName,
                           const std::string& stampsName = "TimeStamp_Main") {
        SceneObject* root = CreateObject(name);
        auto* reference = root->AddComponent<BoxArReference>();
        reference->animationName = animationName;
        reference->thisType = ArReference::Type::BoxAr;
        SceneObject* animation = CreateObject("Root_Animation", root);
        SceneObject* stamps = CreateObject(stampsName, animation);
        // Raised by 0.1 before each use, so the four hotspots stand at about -0.1, 0, 0.1 and 0.2
        // along x.
        float x = -0.2f;
        for (const char* hotspot : {"HS_Incision", "HS_BurrHole", "HS_Flap", "HS_Closure"})
            CreateObject(hotspot, stamps)->transform().SetLocalPosition({x += 0.1f, 0, 0.5f});
        CreateObject("Flap", animation);
        auto clip = std::make_shared<AnimationClip>("Opening");
        // Two keys, x = 0 at 0 s and x = 10 at 10 s, make the flap's x equal to the time: at 2 s
        // it stands at 2.
        clip->AddPositionKey("Flap", 0, {0, 0, 0});
        clip->AddPositionKey("Flap", kClipLength, {kClipLength, 0, 0});
        auto controller = std::make_shared<AnimatorController>();
        controller->AddLayer("Base Layer");
        controller->AddState(0, "Opening", clip);
        animation->AddComponent<Animator>()->SetController(controller);
        // The reference points at the part with the Animator, not at the model's root.
        reference->Root_Animation = animation;
        return root;
    }

    // The model is shown on its marker and its animation view opened.
    void Track(SceneObject* shown) {
        imageTracking->OnImageObjSpawned.Raise(shown);
        Frames(1);
    }
    void OpenView() {
        boxController->OnSetAnimationView.Raise(true);
        Frames(1);
    }
    // Steps a frame at a time until the timeline stops, for at most about maxSeconds at 60 frames
    // a second. Reaching the limit raises no error, so callers check the slider or the playing
    // flag afterwards.
    void PlayUntilStopped(double maxSeconds = 20) {
        for (double t = 0; t < maxSeconds && timeline->isAnimationPlaying; t += 1.0 / 60) Frames(1);
    }
    RectTransform* timeMarkers(std::size_t i) const {
        return timeline->timeMarkers[i]->GetComponent<RectTransform>();
    }
    // Reads the fixture's first model only; models made inside a test are not measured by it.
    float FlapX() const { return model->FindDescendant("Flap")->transform().localPosition().x; }
    // Screen point for a time on the slider, measured along the handle's parent. With a maximum of
    // 8, 2 s lies a quarter of the way across.
    Vector2 HandleAt(float seconds) const {
        Rect area =
            slider->handleRect->object().parent()->GetComponent<RectTransform>()->screenRect();
        return {area.x + area.width * seconds / slider->maxValue(), area.center().y};
    }

    DataService* data = nullptr;
    Camera* camera = nullptr;
    ImageTracking* imageTracking = nullptr;
    SwapImageTrackingHandler* swap = nullptr;
    FixtureAr* boxController = nullptr;
    ARAnimationController* timeline = nullptr;
    ArTimelinePanel panel;
    Slider* slider = nullptr;
    Button* next = nullptr;
    SceneObject* model = nullptr;
    std::vector<std::string> announced, reached;
    Subscription stamps, titles;
};

TEST_F(ArAnimationControllerTest, ATrackedModelGetsItsFrozenOpeningUnderTheSlider) {
    Track(model);
    EXPECT_EQ(timeline->currentAnimation, data->FindAnimation(kAnimation));
    EXPECT_FLOAT_EQ(slider->maxValue(), 8) << "the opening part ends at the first closing marker";
    EXPECT_FLOAT_EQ(timeline->WholeAnimationLenght, kClipLength);
    // The Animator does not run by itself; the slider's value sets the pose.
    EXPECT_FLOAT_EQ(timeline->currentAnimator->speed, 0);
    ASSERT_EQ(timeline->timeMarkers.size(), 3u);
    // The slider stands at 0, on the first marker, so the next stop is the second one.
    EXPECT_FLOAT_EQ(timeline->nextAnimationValue.time, 2);
    EXPECT_FALSE(next->interactable()) << "nothing plays before the view opens";
    EXPECT_FALSE(panel.Panel_UI->activeSelf());

    OpenView();
    EXPECT_TRUE(panel.Panel_UI->activeSelf());
    EXPECT_TRUE(slider->object().activeSelf());
    // The ticks stand along the parent's width at time / 8 of it.
    Rect along = panel.TimeMarkersParent->screenRect();
    ASSERT_GT(along.width, 0);
    const float times[] = {0, 2, 5};
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(timeMarkers(i)->screenRect().center().x, along.x + along.width * times[i] / 8,
                    0.5f);
    // Opening the view at 0 already counts as standing on the first marker, so its hotspot and
    // title come without a press.
    EXPECT_EQ(announced.back(), "HS_Incision");
    EXPECT_EQ(panel.Text_TimeMarkers->text(), "\n<b>Incision</b>\n\nOpen the skin\n\n");
    EXPECT_EQ(reached, (std::vector<std::string>{"Incision"}));
    EXPECT_EQ(panel.Text_Title->text(), "Incision");
    EXPECT_TRUE(next->interactable());
    EXPECT_TRUE(panel.nextButton->shown()) << "the floating button stands beside the incision";

    // A second model rebuilds the ticks for its own animation.
    SceneObject* other = MakeModel("Box_Other", kAnimation);
    Track(other);
    Frames(1);
    // Three and not six: the ticks of the first model are gone from the list, and from the parent
    // object as well.
    EXPECT_EQ(timeline->timeMarkers.size(), 3u);
    EXPECT_EQ(panel.TimeMarkersParent->object().children().size(), 3u);
}

// The opening is 8 s long with markers at 0, 2 and 5, so three presses play 0 to 2, 2 to 5 and 5
// to 8.
TEST_F(ArAnimationControllerTest, NextPlaysFromMarkerToMarkerAndStopsAtTheEndOfTheOpening) {
    Track(model);
    OpenView();
    next->onClick.Raise();
    EXPECT_TRUE(timeline->isAnimationPlaying);
    EXPECT_FALSE(next->interactable()) << "no second press while it plays";
    PlayUntilStopped();
    // Playback stops on a frame at or just after the marker, never before it, so a small overshoot
    // is allowed.
    EXPECT_GE(slider->value(), 2);
    EXPECT_LT(slider->value(), 2.05f);
    EXPECT_NEAR(FlapX(), slider->value(), 1e-3f) << "the pose follows the slider";
    EXPECT_EQ(announced.back(), "HS_BurrHole");
    EXPECT_TRUE(next->interactable());

    next->onClick.Raise();
    EXPECT_EQ(panel.Text_TimeMarkers->text(), "\nBurr hole\n\nDrill the hole\n\n");
    PlayUntilStopped();
    EXPECT_GE(slider->value(), 5);
    EXPECT_LT(slider->value(), 5.05f);
    EXPECT_EQ(announced.back(), "HS_Flap");

    // After the last marker the stop is the end of the opening part, above 98 %: no hotspot is
    // announced and nothing is left to press.
    next->onClick.Raise();
    EXPECT_FLOAT_EQ(timeline->nextAnimationValue.time, 8);
    // Counted after the press and before the playback, so an announcement on arrival would show as
    // a difference.
    std::size_t before = announced.size();
    PlayUntilStopped();
    Frames(3);
    EXPECT_FALSE(timeline->isAnimationPlaying);
    EXPECT_FLOAT_EQ(slider->value(), 8);
    EXPECT_NEAR(FlapX(), 8, 1e-3f);
    EXPECT_EQ(announced.size(), before);
    EXPECT_FALSE(next->interactable());
    // The titles come in runs that start over at the first marker and grow: Incision, Incision
    // again, then up to Burr hole, then up to Flap. A listener must accept repeats; the last title
    // of a run is the current one.
    EXPECT_EQ(reached, (std::vector<std::string>{"Incision", "Incision", "Incision", "Burr hole",
                                                 "Incision", "Burr hole", "Flap"}));
}

TEST_F(ArAnimationControllerTest, DraggingPastSeveralMarkersReachesEachInOrderOnRelease) {
    Track(model);
    OpenView();
    // Opening the view has already reached the first marker; it is cleared so that only the drag's
    // titles are compared.
    reached.clear();
    auto& sim = Input::Simulator();
    // Presses where the handle stands, at 0, so the drag begins on it.
    sim.MoveMouse(HandleAt(0));
    sim.PressMouseButton(0);
    Frames(1);
    EXPECT_FALSE(next->interactable());
    // The steps cross the marker at 2 between 1.5 and 3, and the one at 5 between 4.5 and 6.
    for (float s : {1.5f, 3.0f, 4.5f, 6.0f}) {
        sim.MoveMouse(HandleAt(s));
        Frames(1);
    }
    float held = slider->value();
    // The mouse works in screen positions, so the value only has to come near 6. Later checks
    // compare with the value actually held.
    EXPECT_NEAR(held, 6, 0.1f);
    EXPECT_NEAR(FlapX(), held, 1e-3f);
    Frames(30);
    EXPECT_FLOAT_EQ(slider->value(), held) << "the handle stays under the finger that holds it";
    EXPECT_TRUE(reached.empty()) << "nothing is reached while scrubbing";

    sim.ReleaseMouseButton(0);
    Frames(1);
    // Released near 6, which is past the markers at 0, 2 and 5, so all three are reached, in order
    // of time.
    EXPECT_EQ(reached, (std::vector<std::string>{"Incision", "Burr hole", "Flap"}));
    EXPECT_EQ(panel.Text_TimeMarkers->text(), "\nFlap\n\nLift the flap\n\n");
    EXPECT_EQ(panel.Text_Title->text(), "Flap");
    // Released, it plays on to the next stop: the end of the opening.
    PlayUntilStopped();
    EXPECT_FLOAT_EQ(slider->value(), 8);
}

// The limit is 98 % of the 8 s opening, or 7.84 s. A stop at 7.5 s lies below it and enables the
// button; one at 7.9 s lies above it and does not.
TEST_F(ArAnimationControllerTest, AStopAboveNinetyEightPercentDoesNotEnableNext) {
    struct Case {
        float markerTime;  // the third marker, the stop after the second
        bool enabled;
    };
    // The fixture's record was added last. The pointer changes the catalog's own entry, which the
    // timeline looks up, and not a copy.
    AnimationData* record = &data->Animations.back();
    for (Case c : {Case{7.5f, true}, Case{7.9f, false}}) {
        SCOPED_TRACE(c.markerTime);
        record->openingValues[2].time = c.markerTime;
        // A new model in each round, tracked after the change, so the timeline is set up again
        // with the new marker time.
        Track(MakeModel("Box_" + std::to_string(c.markerTime), kAnimation));
        OpenView();
        timeline->UpdateUi(2);  // past the second marker: the next stop is the third
        // Puts the slider exactly on the stop without playing up to it, so the arrival is tested
        // by itself.
        slider->SetValue(c.markerTime);
        EXPECT_FALSE(timeline->isAnimationPlaying);
        EXPECT_EQ(next->interactable(), c.enabled);
        // The hotspot follows the same limit as the button: it is announced if and only if the
        // button is enabled.
        EXPECT_EQ(announced.back() == "HS_Flap", c.enabled);
    }
}

TEST_F(ArAnimationControllerTest, AMarkerSwapMidAnimationClosesTheTimeline) {
    // The handler has to know the box model as the one shown before another can take its place.
    swap->OnImageDetected(model);
    Track(model);
    OpenView();
    next->onClick.Raise();
    Seconds(1);
    // Without running playback the swap would not happen in the middle of an animation, and the
    // checks below would prove little.
    ASSERT_TRUE(timeline->isAnimationPlaying);
    // The aneurysm marker comes into view in place of the box's.
    SceneObject* aneurysm = CreateObject("AR Aneurysm_Pterional");
    aneurysm->AddComponent<ArReference>()->thisType = ArReference::Type::Aneurysm;
    // The swap handler hears of the new image first, then the tracker announces the model, and the
    // timeline has to close.
    swap->OnImageDetected(aneurysm);
    Track(aneurysm);
    EXPECT_FALSE(model->activeSelf());
    EXPECT_FALSE(panel.Panel_UI->activeSelf());
    EXPECT_FALSE(slider->object().activeSelf());
    EXPECT_FLOAT_EQ(slider->value(), 0);
    EXPECT_FALSE(timeline->isAnimationSelected);
    EXPECT_FALSE(timeline->isAnimationPlaying);
    EXPECT_FALSE(next->interactable());
    // One more second shows that playback has really ended and was not just hidden with the panel.
    Seconds(1);
    EXPECT_FLOAT_EQ(slider->value(), 0) << "nothing plays on behind the closed panel";

    // The full-screen button and the view switched off close it the same way.
    OpenView();
    EXPECT_TRUE(panel.Panel_UI->activeSelf());
    panel.button_Fullscreen->onClick.Raise();
    EXPECT_FALSE(panel.Panel_UI->activeSelf());
    OpenView();
    boxController->OnSetAnimationView.Raise(false);
    EXPECT_FALSE(panel.Panel_UI->activeSelf());
}

TEST_F(ArAnimationControllerTest, AModelWithoutTimeStampMainKeepsItsHotspotsBelowItsPlayer) {
    // Made like the operation-field models: the hotspots in a part of the model of its own.
    Track(MakeModel("Box_Field", kAnimation, "Pterional_Field"));
    OpenView();
    EXPECT_EQ(announced.back(), "HS_Incision");
    next->onClick.Raise();
    PlayUntilStopped();
    // The second stop finds its hotspot in the renamed part too, not just the first one.
    EXPECT_EQ(announced.back(), "HS_BurrHole");
}

TEST_F(ArAnimationControllerTest, AModelWithSeveralCraniotomiesPlaysTheFirstOnesOpening) {
    SceneObject* aneurysm = CreateObject("AR Aneurysm_Pterional");
    auto* reference = aneurysm->AddComponent<FixtureCraniotomies>();
    reference->thisType = ArReference::Type::Aneurysm;
    reference->animationName = kAnimation;
    // Only the part with the player is taken from each box model; the aneurysm reference lists
    // these parts itself.
    SceneObject* first = MakeModel("First", kAnimation)->FindDescendant("Root_Animation");
    SceneObject* second = MakeModel("Second", kAnimation)->FindDescendant("Root_Animation");
    // The order matters: the timeline takes the first entry, so the second part's Animator must
    // not be chosen.
    reference->parts = {{"Pterional", first}, {"Supraorbital", second}};
    Track(aneurysm);
    EXPECT_EQ(timeline->currentAnimator.get(), first->GetComponent<Animator>());
    EXPECT_EQ(timeline->currentArReference.get(), reference);
    EXPECT_FLOAT_EQ(slider->maxValue(), 8);
}

TEST_F(ArAnimationControllerTest, ModelsTheTimelineCannotPlayLeaveItAsItWas) {
    Track(model);
    // Kept so that the model without a reference can be shown to change nothing.
    const AnimationData* playing = timeline->currentAnimation;
    // A model without a reference, and a box model whose animation the catalog lacks.
    Track(CreateObject("NoReference"));
    EXPECT_EQ(timeline->currentAnimation, playing);
    SceneObject* unknown = MakeModel("Box_Unknown", "NoSuchAnimation");
    Track(unknown);
    EXPECT_TRUE(log.Contains("NoSuchAnimation"));
    // Unlike a model without a reference, one with an unknown animation clears the current record
    // and its ticks.
    EXPECT_EQ(timeline->currentAnimation, nullptr);
    EXPECT_TRUE(timeline->timeMarkers.empty());
    OpenView();
    // Pressing with no animation loaded must neither crash nor announce a marker.
    next->onClick.Raise();
    Seconds(1);
    EXPECT_EQ(announced.back(), "") << "no marker, no hotspot";
    // A model without a clip player.
    SceneObject* still = MakeModel("Box_Still", kAnimation);
    // The Animator is removed and a frame run before the model is tracked, so the timeline meets a
    // model whose record is found but which has no player.
    Destroy(still->FindDescendant("Root_Animation")->GetComponent<Animator>());
    Frames(1);
    Track(still);
    OpenView();
    next->onClick.Raise();
    Seconds(1);
    EXPECT_TRUE(log.Contains("nessun Animator"));
}

}  // namespace
