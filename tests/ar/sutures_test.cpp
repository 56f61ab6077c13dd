// The suture pad on the simulated back-end with a generated clip: the pad shown on its marker
// and following it, the video stopping at each step's time, the time bar's ticks (a second pad
// adding its own), the release of the time slider on whole seconds, a pad without steps playing
// to its end, the slider at 0 rewinding the steps, the transparency keeping the video's colour,
// a model without its reference shown but left alone, and limited tracking ignored.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "ar/sutures_controller.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/simulated_ar.h"
#include "engine/input/input.h"
#include "engine/render/material.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "engine/video/video_player.h"
#include "tests/support/counter_clip.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// The constructor registers the scene under this name and then loads it by the same name, so both
// uses must share one constant.
constexpr const char* kScene = "Suture pad under test";
// Both the bar's size and the expected tick positions come from this value, so changing it cannot
// put them out of step.
constexpr float kBarWidth = 800;

// Steps of the pads under test, by template.
std::vector<SuturesSteps> StepsOf(const std::string& pad) {
    // 12.9 lies just under a whole second on purpose: a release at 12.7 cut down to 12 is still
    // before this step, while rounding to 13 would skip it.
    if (pad == "Steps") return {{"First", 1.0f}, {"Second", 12.9f}, {"Third", 14.0f}};
    if (pad == "Other") return {{"Only", 4.0f}};
    return {};
}

// Builds one pad on the given root. Each call makes its own Material, so a transparency change on
// one pad cannot show up on another.
void BuildPad(SceneObject& root, const std::string& pad) {
    auto* reference = root.AddComponent<SutureReference>();
    auto* player = root.AddComponent<VideoPlayer>();
    // Named without folder root or extension: the file is Videos/Counter.mp4 under the folder that
    // the constructor passes to SetGeneratedRoot.
    player->clip = "Videos/Counter";
    player->audio = false;
    reference->videoPlayer = player;
    // Three different colour channels, so a test that reads them back notices a channel that was
    // swapped or reset.
    reference->videoMaterial = std::make_shared<Material>("Video", Color{0.8f, 0.6f, 0.4f, 1},
                                                          Material::RenderMode::Transparent);
    reference->steps = StepsOf(pad);
}

// Fixture that makes the clip once for the suite and a fresh scene for each test. A test puts
// markers into room(), runs frames with Step and reads the outcome from tracking and controller,
// both found after the scene is loaded.
class SuturesTest : public EngineTest {
  protected:
    // Runs once before the first test, so the clip is generated a single time; the tests share the
    // file through the static folder_.
    static void SetUpTestSuite() {
        folder_ = TemporaryFolder("suture-pad");
        std::filesystem::create_directories(folder_ + "/Videos");
        CounterClip clip;
        clip.frames = 400;  // 16 s at 25 frames a second
        // One keyframe for each second of the clip, so a seek has at most about a second of frames
        // to decode.
        clip.keyframeInterval = 25;
        MakeCounterClip(folder_ + "/Videos/Counter.mp4", clip);
    }

    // The order matters: the generated root is set before a player can ask for its clip, the
    // templates are registered before the scene's builder looks them up, and the scene has run a
    // frame before its components are searched for.
    SuturesTest() {
        Resources::SetGeneratedRoot(folder_);
        auto& r = Registry::Get();
        // The lambda copies the pointer, which refers to a string literal, so it stays valid after
        // the loop when the template is built later.
        for (const char* pad : {"Steps", "Plain", "Other"})
            r.RegisterTemplate(std::string("SuturesTest/") + pad,
                               [pad](SceneObject& root) { BuildPad(root, pad); });
        // A model with neither reference nor player, for the case where the controller has nothing
        // to take over.
        r.RegisterTemplate("SuturesTest/Bare", [](SceneObject&) {});
        // TickPositions reads a RectTransform from each child of the bar, so the tick template has
        // to bring one.
        r.RegisterTemplate("SuturesTest/Tick",
                           [](SceneObject& root) { root.AddComponent<RectTransform>(); });
        r.RegisterScene(kScene, [](Scene&) {
            SceneObject* rig = CreateObject("Ar_GO");
            CreateObject("ArSession", rig)->AddComponent<ArSession>();
            // The library's names are the ones given to PlaceMarker and used as keys of
            // spawnedModels; they lack the "SuturesTest/" prefix of the templates.
            CreateObject("Images", rig)->AddComponent<ArTrackedImageManager>()->referenceLibrary = {
                {"Steps", 0.1f, ""}, {"Plain", 0.1f, ""}, {"Other", 0.1f, ""}, {"Bare", 0.1f, ""}};
            auto* tracking =
                CreateObject("SuturesImageTracking")->AddComponent<SuturesImageTracking>();
            for (const char* t : {"Steps", "Plain", "Other", "Bare"})
                tracking->placeableModels.push_back(
                    Registry::Get().FindTemplate(std::string("SuturesTest/") + t));
            auto* c = CreateObject("SuturesController")->AddComponent<SuturesController>();
            c->_imageTracking = tracking;
            // Makes a slider on an object of its own and returns a plain pointer; the scene keeps
            // the object.
            auto slider = [](const char* name, float max) {
                SceneObject* o = CreateObject(name);
                o->AddComponent<RectTransform>();
                auto* s = o->AddComponent<Slider>();
                s->SetMaxValue(max);
                return s;
            };
            // The maximum of 1 is only a start value: once the clip is open the tests expect its
            // length, 16, here.
            c->video_Slider = slider("video_Slider", 1);
            c->transparency_Slider = slider("transparency_Slider", 1);
            // Starting at 1 makes a later SetValue(0) a real change, and setting it without
            // notification keeps listeners out of it while the scene is still being built.
            c->transparency_Slider->SetValueWithoutNotify(1);
            SceneObject* canvas = CreateObject("Canvas");
            canvas->AddComponent<RectTransform>();
            canvas->AddComponent<Canvas>();
            SceneObject* bar = CreateObject("TimeMarkersParent", canvas);
            c->TimeMarkersParent = bar->AddComponent<RectTransform>();
            c->TimeMarkersParent->SetFixed({0.5f, 0.5f}, {0, 0}, {kBarWidth, 40});
            c->TimeMarkerTemplate = Registry::Get().FindTemplate("SuturesTest/Tick");
        });
        engine->LoadSceneNow(kScene);
        Frames(1);
        tracking = FindObjectOfType<SuturesImageTracking>();
        controller = FindObjectOfType<SuturesController>();
    }
    // The root is static state that outlives the fixture, so it is set again here rather than left
    // pointing at this suite's folder.
    ~SuturesTest() override { Resources::SetGeneratedRoot(""); }

    // The cast to a reference throws std::bad_cast if another back-end is running, so the test
    // fails there instead of working on the wrong object.
    SimulatedArService& room() {
        return dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service());
    }
    // Frames once the player's decoder has caught up, so the fixed clock never outruns it.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Read again for each frame, because the frame before may have brought in another
            // pad's player. Without a player there is nothing to wait for.
            VideoPlayer* p = controller->currentPlayer;
            // A limit in real time for each frame. When it runs out the frame is run anyway, so a
            // stuck decoder ends in a failed expectation and not in a hanging test.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (p && !p->decoderSettled() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
    }
    // Converts at 60 frames a second, so 1.5 s are 90 frames. Rounding keeps a product just under
    // a whole number from losing a frame.
    void StepSeconds(double s) { Step(static_cast<int>(std::lround(s * 60))); }
    // The pad's marker in view; then frames until its clip is open and playing.
    void ShowPad(const char* name) {
        room().PlaceMarker(name, {{0, 0, 0.4f}, Quaternion::Euler(0, 20, 0)});
        // This first frame lets the controller take up the pad. If currentPlayer is still null
        // afterwards, the loop below ends at once.
        Step(1);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The loop also ends after ten seconds without reporting anything, so it is left to the
        // caller's expectations to notice a clip that never started.
        while (controller->currentPlayer && !controller->isUpdating &&
               std::chrono::steady_clock::now() < deadline)
            Step(1);
    }
    Slider& slider() { return *controller->video_Slider; }
    // The anchored x of the bar's children in child order. The fixture puts nothing else under the
    // bar, so each child is a tick.
    std::vector<float> TickPositions() {
        std::vector<float> out;
        Transform& bar = controller->TimeMarkersParent->transform();
        for (int i = 0; i < bar.childCount(); ++i)
            out.push_back(
                bar.GetChild(i)->object().GetComponent<RectTransform>()->anchoredPosition().x);
        return out;
    }

    // Neither pointer owns its component; both belong to the loaded scene.
    SuturesImageTracking* tracking = nullptr;
    SuturesController* controller = nullptr;
    static std::string folder_;
};
std::string SuturesTest::folder_;

TEST_F(SuturesTest, APadIsShownOnItsMarkerFollowsItAndItsVideoStartsWithTicksAtItsSteps) {
    ShowPad("Steps");
    // at() throws when the marker has no model under its name, which fails the test before the
    // pointer is used.
    SceneObject* pad = tracking->spawnedModels.at("Steps");
    ASSERT_TRUE(pad->activeSelf());
    ASSERT_NE(controller->currentPlayer, nullptr);
    EXPECT_TRUE(controller->currentPlayer->isPlaying()) << controller->currentPlayer->error();
    // 400 frames at 25 a second are 16 seconds, in place of the 1 set by the fixture.
    EXPECT_FLOAT_EQ(slider().maxValue(), 16.0f);
    EXPECT_EQ(controller->nextStep.name, "First");
    const std::vector<float> ticks = TickPositions();
    ASSERT_EQ(ticks.size(), 3u);
    // 800 units over 16 seconds are 50 a second, so the ticks belong at 50, 645 and 700.
    EXPECT_NEAR(ticks[0], kBarWidth / 16.0f * 1.0f, 1e-3f);
    EXPECT_NEAR(ticks[1], kBarWidth / 16.0f * 12.9f, 1e-3f);
    EXPECT_NEAR(ticks[2], kBarWidth / 16.0f * 14.0f, 1e-3f);

    room().PlaceMarker("Steps", {{0.1f, 0, 0.4f}, Quaternion::Euler(0, -30, 0)});
    // Stays empty if no event arrives, so a missing report is told apart from a wrong pose.
    std::optional<Pose> reported;
    // The pad is compared with the pose the event carries, not with the one placed, so the test
    // does not rely on the back-end passing poses on unchanged.
    auto sub = FindObjectOfType<ArTrackedImageManager>()->trackedImagesChanged.Subscribe(
        [&](const TrackedImagesChanged& c) { reported = c.updated.at(0).pose; });
    Step(1);
    ASSERT_TRUE(reported);
    EXPECT_LT(Vector3::Distance(pad->transform().position(), reported->position), 1e-5f);
    EXPECT_LT(Quaternion::Angle(pad->transform().rotation(), reported->rotation), 0.01f);

    tracking->canDetectMarkers = false;  // the lock
    room().PlaceMarker("Steps", {{-0.1f, 0, 0.4f}, Quaternion::identity()});
    Step(1);
    // The subscription still writes to reported, which now holds the new place at x -0.1, while
    // the pad stays near 0.1: about 0.2 apart.
    EXPECT_GT(Vector3::Distance(pad->transform().position(), reported->position), 0.1f);
}

TEST_F(SuturesTest, TheVideoStopsAtEachStepAndGoesOnWhenTheSliderMoves) {
    ShowPad("Steps");
    // Half a second past the first step, so a video that failed to stop would show about 1.5
    // instead of 1.
    StepSeconds(1.5);
    EXPECT_FALSE(controller->currentPlayer->isPlaying()) << "stopped at the first step";
    EXPECT_FALSE(controller->isUpdating);
    EXPECT_NEAR(slider().value(), 1.0f, 0.05f);
    EXPECT_EQ(controller->nextStep.name, "Second");
    const float held = slider().value();
    StepSeconds(0.5);
    EXPECT_FLOAT_EQ(slider().value(), held) << "it waits for the user";
    // A pause keeps the frame, whereas a stop would go back to frame 0.
    EXPECT_NE(controller->currentPlayer->frame(), 0) << "paused on the step, not rewound";

    slider().SetValue(10.0f);  // moved on: the video goes on from there
    Step(2);
    EXPECT_TRUE(controller->currentPlayer->isPlaying());
    EXPECT_NEAR(controller->currentPlayer->time(), 10.0, 0.2);
    // From 10 this reaches 13.5 at most: past the step at 12.9 but short of the one at 14, so only
    // one stop can occur.
    StepSeconds(3.5);
    EXPECT_FALSE(controller->currentPlayer->isPlaying()) << "stopped at the second step";
    EXPECT_NEAR(slider().value(), 12.9f, 0.05f);
    EXPECT_EQ(controller->nextStep.name, "Third");
}

TEST_F(SuturesTest, ReleasingTheSliderAt12_7SetsTheVideoTo12AndTheNextStopToTheFirstStepAfter) {
    ShowPad("Steps");
    // Set without notification, so PointerUp alone has to move the video.
    slider().SetValueWithoutNotify(12.7f);
    controller->PointerUp();
    EXPECT_DOUBLE_EQ(controller->currentPlayer->time(), 12.0);
    EXPECT_EQ(controller->nextStep.name, "Second");
    EXPECT_FLOAT_EQ(controller->nextStep.frameToStop, 12.9f);
    EXPECT_TRUE(controller->currentPlayer->isPlaying());

    struct Case {
        float value;
        const char* next;
    };
    // The values around the steps: a step exactly at the value still counts as the next one (1.0
    // gives "First"), and a value past the last step gives the end.
    for (const Case& c : {Case{0.5f, "First"}, Case{1.0f, "First"}, Case{13.0f, "Third"},
                          Case{14.5f, SuturesController::kEnd}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(controller->SetNextStep(c.value).name, c.next);
    }
    EXPECT_FLOAT_EQ(controller->SetNextStep(15).frameToStop, 400.0f) << "the clip's frame count";
}

TEST_F(SuturesTest, ThePadWithoutStepsPlaysToItsEnd) {
    ShowPad("Plain");
    EXPECT_EQ(controller->nextStep.name, SuturesController::kEnd);
    // The end stop holds the frame count, 400, while the slider counts seconds up to 16, so
    // playback cannot run into it as it does into a step.
    EXPECT_GT(controller->nextStep.frameToStop, slider().maxValue())
        << "the end stop lies beyond the slider's range";
    EXPECT_TRUE(TickPositions().empty());
    // Long enough to pass 1 and 4 seconds, where the first stops of the other two pads lie.
    StepSeconds(8);
    EXPECT_TRUE(controller->currentPlayer->isPlaying());
    EXPECT_NEAR(slider().value(), 8.0f, 0.1f);
}

TEST_F(SuturesTest, TheSliderAtZeroRewindsTheStepsAndStopsTheVideo) {
    ShowPad("Steps");
    StepSeconds(1.5);  // at the first step
    ASSERT_EQ(controller->nextStep.name, "Second");
    // SetValue notifies, unlike the call used for the release test, so the controller reacts at
    // once and no frame is needed before the checks.
    slider().SetValue(0);
    EXPECT_EQ(controller->nextStep.name, "First");
    EXPECT_FALSE(controller->isUpdating);
    EXPECT_FALSE(controller->currentPlayer->isPlaying());
    EXPECT_DOUBLE_EQ(controller->currentPlayer->time(), 0.0);
}

TEST_F(SuturesTest, TransparencyZeroHidesTheVideoAndKeepsItsColour) {
    ShowPad("Steps");
    auto material =
        tracking->spawnedModels.at("Steps")->GetComponent<SutureReference>()->videoMaterial;
    controller->transparency_Slider->SetValue(0);
    Color c = material->GetColor("_BaseColor");
    EXPECT_FLOAT_EQ(c.a, 0);
    EXPECT_FLOAT_EQ(c.r, 0.8f);
    EXPECT_FLOAT_EQ(c.g, 0.6f);
    EXPECT_FLOAT_EQ(c.b, 0.4f);
    // Going back up from 0 shows that the colour was not lost while the video was invisible.
    controller->transparency_Slider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(material->GetColor("_BaseColor").a, 0.5f);
    EXPECT_FLOAT_EQ(material->GetColor("_BaseColor").r, 0.8f);
}

TEST_F(SuturesTest, ThePadFoundAgainAfterItWasLostGoesOnWithoutNewTicks) {
    ShowPad("Steps");
    // Stays short of the step at 1 second, so the video is still playing when the marker
    // disappears.
    StepSeconds(0.5);
    room().HideMarker("Steps");
    Step(10);
    room().PlaceMarker("Steps", {{0.05f, 0, 0.4f}, Quaternion::identity()});
    Step(1);
    EXPECT_EQ(TickPositions().size(), 3u);
    // A video started over would be near 0 after the single frame since the marker came back.
    EXPECT_GT(controller->video_Slider->value(), 0.5f) << "the video was not started over";
    EXPECT_TRUE(tracking->spawnedModels.at("Steps")->activeSelf());
}

TEST_F(SuturesTest, TheDesktopsDebugKeyShowsTheDebugPadAndPlaysItsVideo) {
    SceneObject* debug = Instantiate("SuturesTest/Steps");
    // Hidden first, so only the key can have made it active. No marker is placed either, so the
    // reference checked below can come only from this pad.
    debug->SetActive(false);
    tracking->debugSpawn = debug;
    Input::Simulator().TypeText("P");
    Step(1);
    EXPECT_TRUE(debug->activeSelf());
    EXPECT_EQ(controller->currentReference, debug->GetComponent<SutureReference>());
}

TEST_F(SuturesTest, ASecondPadHidesTheFirstAndAddsItsTicksToTheBar) {
    ShowPad("Steps");
    room().HideMarker("Steps");
    ShowPad("Other");
    EXPECT_FALSE(tracking->spawnedModels.at("Steps")->activeSelf());
    EXPECT_TRUE(tracking->spawnedModels.at("Other")->activeSelf());
    EXPECT_EQ(controller->currentReference,
              tracking->spawnedModels.at("Other")->GetComponent<SutureReference>());
    // Three ticks from the first pad and one from the second.
    EXPECT_EQ(TickPositions().size(), 4u) << "the first pad's ticks stay";
    EXPECT_EQ(controller->nextStep.name, "Only");
}

TEST_F(SuturesTest, AModelWithoutItsReferenceIsShownButNotTakenOverAndLimitedReportsAreIgnored) {
    ShowPad("Steps");
    SutureReference* playing = controller->currentReference;
    room().HideMarker("Steps");
    room().PlaceMarker("Bare", {{0, 0, 0.4f}, Quaternion::identity()});
    Step(2);
    EXPECT_TRUE(tracking->spawnedModels.at("Bare")->activeSelf());
    EXPECT_EQ(controller->currentReference, playing) << "no video to take over";

    room().PlaceMarker("Plain", {{0, 0, 0.4f}, Quaternion::identity()});
    // Limited before any frame has run, so the marker is not seen with full tracking first.
    room().LimitMarker("Plain");
    Step(3);
    // at() finds the model although it was never shown, so models exist before their marker is
    // tracked.
    EXPECT_FALSE(tracking->spawnedModels.at("Plain")->activeSelf());
}

}  // namespace
