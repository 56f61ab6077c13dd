// A steady frame of the training-box scene with its model tracked on the simulated back-end
// (the marker moving a little every frame, so the model follows it), in each of the three views,
// against a frame of the same engine with an empty scene (the reference, same run). Target: the
// box frame allocates nothing.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/scene_names.h"
#include "ar/ns_box_ar.h"
#include "bench/support/counting_allocator.h"
#include "engine/ar/simulated_ar.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "scenes/scenes.h"

using namespace trephine;

namespace {

struct World {
    Engine engine;
    NS_BoxAr* box = nullptr;
    int frame = 0;
    explicit World(const char* scene) {
        Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
        Resources::SetGeneratedRoot(TREPHINE_GENERATED_DIR);
        RegisterAllScenes();
        if (!scene) {
            Registry::Get().RegisterScene("BoxArBenchEmpty", [](Scene&) { CreateObject("Empty"); });
            engine.LoadSceneNow("BoxArBenchEmpty");
            return;
        }
        engine.LoadSceneNow(scene);
        engine.RunFrames(60, 1.0 / 60.0);
        Track();
        engine.RunFrames(10, 1.0 / 60.0);
        box = FindObjectOfType<NS_BoxAr>();
    }
    void Track() {
        auto& room = dynamic_cast<SimulatedArService&>(ArSystem::Of(engine).service());
        const float sway = 0.01f * std::sin(0.1f * static_cast<float>(frame++));
        room.PlaceMarker("Box_Pterional", {{sway, -0.05f, 0.7f}, Quaternion::Euler(70, 0, 0)});
    }
    void Frame() {
        if (box) Track();
        engine.RunFrames(1, 1.0 / 60.0);
    }
};

void Measure(benchmark::State& state, World& world) {
    for (int i = 0; i < 30; ++i) world.Frame();  // the view's first frames (tweens, layout)
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) world.Frame();
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
    state.counters["allocations/frame"] =
        static_cast<double>(bench::AllocationCount()) / static_cast<double>(state.iterations());
}

void BM_BoxArTrackedFrame(benchmark::State& state) {
    World world(SceneNames::BoxAR);
    if (!world.box || !world.box->reference) {
        state.SkipWithError("no box model shown");
        return;
    }
    Button* views[] = {world.box->Button_Skin, world.box->Button_Bones,
                       world.box->Button_Animation};
    views[state.range(0)]->onClick.Raise();
    Measure(state, world);
}
BENCHMARK(BM_BoxArTrackedFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The reference: a frame of the same engine with nothing in it.
void BM_EmptyFrame(benchmark::State& state) {
    World world(nullptr);
    Measure(state, world);
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
