// One frame of the AR timeline playing (the slider advanced by the frame time, the clip posed at
// the slider's value, the canvas laid out again for the moving handle, the floating button
// following the hotspot), against one frame of the same scene whose clip is scrubbed straight
// through its player with the timeline closed. Both allocate nothing; what the playing frame costs
// beyond the scrub is the timeline's own work and the relayout of the moving slider.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/scene_controller.h"
#include "ar/ar_animation_controller.h"
#include "ar/ns_box_ar.h"
#include "bench/support/counting_allocator.h"
#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "scenes/ar_timeline_panel.h"
#include "scenes/ui_builder.h"

using namespace trephine;

namespace {

constexpr const char* kAnimation = "BenchTimeline";
constexpr float kStage = 1000;  // seconds to the next stop: every measured frame plays
constexpr int kBones = 40;      // animated parts of the clip

class BenchAr : public SceneAR {};

// The box model: a clip moving kBones parts, the hotspots under "TimeStamp_Main".
SceneObject* MakeModel() {
    SceneObject* root = CreateObject("Box_Bench");
    auto* reference = root->AddComponent<BoxArReference>();
    reference->animationName = kAnimation;
    SceneObject* animation = CreateObject("Root_Animation", root);
    SceneObject* stamps = CreateObject("TimeStamp_Main", animation);
    CreateObject("HS_Start", stamps)->transform().SetLocalPosition({0, 0, 0.5f});
    CreateObject("HS_End", stamps)->transform().SetLocalPosition({0.1f, 0, 0.5f});
    auto clip = std::make_shared<AnimationClip>("Opening");
    for (int i = 0; i < kBones; ++i) {
        std::string name = "Part" + std::to_string(i);
        CreateObject(name, animation);
        clip->AddPositionKey(name, 0, {0, 0, 0});
        clip->AddPositionKey(name, 2 * kStage, {1, static_cast<float>(i), 0});
        clip->AddEulerKey(name, 0, {0, 0, 0});
        clip->AddEulerKey(name, 2 * kStage, {0, 90, 0});
    }
    auto controller = std::make_shared<AnimatorController>();
    controller->AddLayer("Base Layer");
    controller->AddState(0, "Opening", clip);
    animation->AddComponent<Animator>()->SetController(controller);
    reference->Root_Animation = animation;
    return root;
}

struct World {
    Engine engine;
    ARAnimationController* timeline = nullptr;
    SceneObject* model = nullptr;
    World() {
        Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
        engine.application().screenWidth = 1280;
        engine.application().screenHeight = 720;
        auto& data = DataService::Instance();
        std::erase_if(data.Animations, [](const AnimationData& a) { return a.Name == kAnimation; });
        AnimationData record;
        record.Name = kAnimation;
        record.openingValues = {{"Start", 0, "The first stage", "HS_Start"},
                                {"End", kStage, "The last stage", "HS_End"}};
        record.closingValues = {{"Closing", 2 * kStage - 1, "Closing", "HS_Start"}};
        data.Animations.push_back(record);

        SceneObject* cameraObject = CreateObject("MainCamera");
        cameraObject->tag = "MainCamera";
        cameraObject->transform().SetPosition({0, 0, -1});
        auto* camera = cameraObject->AddComponent<Camera>();
        auto* box = CreateObject("NS_BoxAr")->AddComponent<BenchAr>();
        timeline = CreateObject("ARAnimationController")->AddComponent<ARAnimationController>();
        SceneObject* screen =
            &ui_build::MakeRect(ui_build::MakeCanvas("Canvas"), "Screen")->object();
        BuildArTimelinePanel(screen, timeline, camera);
        model = MakeModel();
        engine.RunSeconds(ARAnimationController::kStartDelay + 0.1, 1.0 / 60.0);
        auto* reference = model->GetComponent<BoxArReference>();
        box->OnCraniotomySelected.Raise(model, reference->Root_Animation);
        box->OnSetAnimationView.Raise(true);
        engine.RunFrames(2, 1.0 / 60.0);
    }
    void Play() {
        timeline->Slider_Animation->SetValue(0);
        timeline->button_nextFrame->onClick.Raise();
        engine.RunFrames(2, 1.0 / 60.0);
    }
};

void BM_TimelinePlayingFrame(benchmark::State& state) {
    World world;
    world.Play();
    if (!world.timeline->isAnimationPlaying) {
        state.SkipWithError("the timeline does not play");
        return;
    }
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) {
        if (!world.timeline->isAnimationPlaying) {  // a stop: start the stage again, uncounted
            bench::ArmAllocationCounter(false);
            state.PauseTiming();
            world.Play();
            state.ResumeTiming();
            bench::ArmAllocationCounter(true);
        }
        world.engine.RunFrames(1, 1.0 / 60.0);
    }
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
}
BENCHMARK(BM_TimelinePlayingFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The reference: the same scene, its clip scrubbed straight through the player every frame.
void BM_ClipScrubFrame(benchmark::State& state) {
    World world;
    world.timeline->CloseAnimation();
    auto* player = world.model->GetComponentInChildren<Animator>();
    const std::string opening = "Opening";
    float t = 0;
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) {
        t = t < 0.5f ? t + 1e-4f : 0;
        player->Play(opening, 0, t);
        world.engine.RunFrames(1, 1.0 / 60.0);
    }
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
}
BENCHMARK(BM_ClipScrubFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
