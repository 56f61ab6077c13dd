// A steady frame of the poster and of the suture pad with their model tracked on the simulated
// back-end (the marker reported every frame, the model following it, the pad's video playing),
// against the frame of an empty scene on the same engine: the frame should allocate nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "ar/sutures_controller.h"
#include "bench/support/counting_allocator.h"
#include "engine/ar/simulated_ar.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/video/video_player.h"
#include "scenes/scenes.h"

using namespace trephine;

namespace {

constexpr double kFrame = 1.0 / 60.0;

// The engine on the real content with every scene registered, `scene` loaded and `marker` put
// in view once the scene has settled.
struct World {
    LogCapture quiet;
    Engine engine;
    World(const char* scene, const char* marker, float distance) {
        Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
        Resources::SetGeneratedRoot(TREPHINE_GENERATED_DIR);
        RegisterAllScenes();
        engine.LoadSceneNow(scene);
        engine.RunSeconds(1.0, kFrame);
        if (!marker) return;
        auto& room = dynamic_cast<SimulatedArService&>(ArSystem::Of(engine).service());
        room.PlaceMarker(marker, {{0, 0, distance}, Quaternion::identity()});
        Settle(120);
    }
    // Frames with every video decoder caught up, as a real-time run would see them.
    void Settle(int frames) {
        for (int i = 0; i < frames; ++i) {
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (!VideoPlayer::AllDecodersSettled() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            engine.Step(kFrame);
        }
    }
};

void Measure(benchmark::State& state, World& world) {
    bench::ResetAllocationCount();
    std::uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The decoder works on its own thread; the frame is measured once it has caught up.
        while (!VideoPlayer::AllDecodersSettled()) std::this_thread::yield();
        state.ResumeTiming();
        bench::ArmAllocationCounter(true);
        world.engine.Step(kFrame);
        bench::ArmAllocationCounter(false);
        ++frames;
    }
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::AllocationCount()) / static_cast<double>(frames ? frames : 1);
}

void BM_EmptySceneFrame(benchmark::State& state) {
    Registry::Get().RegisterScene("Bench empty", [](Scene&) {});
    World world("Bench empty", nullptr, 0);
    Measure(state, world);
}
BENCHMARK(BM_EmptySceneFrame)->Unit(benchmark::kMicrosecond);

void BM_PosterTrackedFrame(benchmark::State& state) {
    World world("NS_Poster", "Poster_SkullBase", 0.5f);
    if (!FindObject("Poster_SkullBase") || !FindObject("Poster_SkullBase")->activeSelf()) {
        state.SkipWithError("the poster model is not shown");
        return;
    }
    Measure(state, world);
}
BENCHMARK(BM_PosterTrackedFrame)->Unit(benchmark::kMicrosecond);

void BM_SuturePadTrackedFrame(benchmark::State& state) {
    World world("NS_Sutures", "Suture_Pad", 0.3f);
    auto* controller = FindObjectOfType<SuturesController>();
    if (!controller || !controller->currentPlayer || !controller->currentPlayer->isPlaying()) {
        state.SkipWithError("the pad's video is not playing");
        return;
    }
    Measure(state, world);
    state.counters["video_playing"] = controller->currentPlayer->isPlaying() ? 1 : 0;
}
// Within the clip's first step (5.5 s), so the video plays throughout.
BENCHMARK(BM_SuturePadTrackedFrame)->Unit(benchmark::kMicrosecond)->Iterations(180);

}  // namespace

BENCHMARK_MAIN();
