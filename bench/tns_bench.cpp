// Frame cost of the endoscope step ("TNS_Step02") on the software rasteriser at 1280x720: the
// approach held at the sellar floor, drawn with the endoscope's second camera off and on,
// alternating in the same run so both see the same machine. Reported: the median frame of each,
// their ratio (the target is at most 1.6), the triangles each view draws (the anatomy's budget is
// 300,000 a view) and the heap allocations of a steady frame (engine step and drawing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "bench/support/counting_allocator.h"
#include "desktop/gl.h"
#include "desktop/runtime.h"
#include "desktop/scene_renderer.h"
#include "desktop/ui_renderer.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "modules/transsphenoidal/tns_animation_controller.h"
#include "modules/transsphenoidal/tns_step02.h"
#include "scenes/scenes.h"

using namespace trephine;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 300;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_EndoscopeStepBothViews(benchmark::State& state) {
    const auto dataDir = std::filesystem::temp_directory_path() / "trephine-tns-bench";
    std::filesystem::create_directories(dataDir);
    std::string error;
    Config::Get().Clear();
    Config::Get().LoadFile(TREPHINE_SOURCE_DIR "/config/trephine.json", &error);
    Config::Get().Set("dataDir", dataDir.string());
    RegisterAllScenes();
    Engine engine;
    engine.application().screenWidth = kWidth;
    engine.application().screenHeight = kHeight;
    Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
    Resources::SetGeneratedRoot(TREPHINE_GENERATED_DIR);
    desktop::Runtime runtime;
    if (!runtime.OpenOffscreen(kWidth, kHeight, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    auto ui = desktop::InstallUiRenderer(runtime, engine);
    if (!engine.LoadSceneNow("TNS_Step02")) {
        state.SkipWithError("cannot load TNS_Step02");
        return;
    }
    for (int i = 0; i < 90; ++i) engine.Step(1.0 / 60.0);
    auto* step = FindObjectOfType<TNS_Step02>();
    auto* anim = FindObjectOfType<TNS_AnimationController>();
    if (!step || !anim || !anim->Slider_Animation || !step->Toggle_Camera) {
        state.SkipWithError("the endoscope step is not complete");
        return;
    }
    anim->Slider_Animation->SetValue(30);  // the sellar floor
    auto settle = [&](bool second) {
        step->Toggle_Camera->SetIsOn(second);
        for (int i = 0; i < 10; ++i) {
            engine.Step(1.0 / 60.0);
            runtime.Render();
        }
        desktop::gl::Finish();
    };
    auto frame = [&](std::vector<double>& out, std::int64_t& triangles) {
        bench::ArmAllocationCounter(true);
        auto start = std::chrono::steady_clock::now();
        engine.Step(1.0 / 60.0);
        runtime.Render();
        desktop::gl::Finish();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bench::ArmAllocationCounter(false);
        out.push_back(seconds);
        triangles = runtime.sceneRenderer().stats().triangles;
        return seconds;
    };

    std::vector<double> off, on;
    std::int64_t mainTriangles = 0, bothTriangles = 0;
    off.reserve(kFrames);
    on.reserve(kFrames);
    settle(false);
    settle(true);
    bench::ResetAllocationCount();
    int n = 0;
    // Blocks of ten frames each way, so a slow stretch of the machine falls on both.
    for (auto _ : state) {
        const bool second = (n / 10) % 2 == 1;
        if (n % 10 == 0) {
            bench::ArmAllocationCounter(false);
            step->Toggle_Camera->SetIsOn(second);
            engine.Step(1.0 / 60.0);  // the switch itself is not a steady frame
            runtime.Render();
            desktop::gl::Finish();
        }
        state.SetIterationTime(second ? frame(on, bothTriangles) : frame(off, mainTriangles));
        ++n;
    }
    const double medianOff = Median(off), medianOn = Median(on);
    state.counters["median_off_ms"] = medianOff * 1e3;
    state.counters["median_on_ms"] = medianOn * 1e3;
    state.counters["ratio_on_off"] = medianOff > 0 ? medianOn / medianOff : 0;
    state.counters["main_view_triangles"] = static_cast<double>(mainTriangles);
    state.counters["endoscope_view_triangles"] = static_cast<double>(bothTriangles - mainTriangles);
    state.counters["allocs_per_frame"] = static_cast<double>(bench::AllocationCount()) /
                                         std::max<std::size_t>(1, off.size() + on.size());
}

}  // namespace

BENCHMARK(BM_EndoscopeStepBothViews)
    ->Iterations(2 * kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
