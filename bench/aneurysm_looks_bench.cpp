// The aneurysm case view's two looks on the software rasteriser (Mesa llvmpipe, offscreen,
// 1280x720): a case shown in the MR look, then frames that each switch every case's renderer to
// the other look and the camera's background with it, against steady frames of the same view.
// Reported: median and p99 of the switching frame and of the steady frame (step and draw), and
// the heap allocations per switching frame after the first switch (none expected: a switch
// swaps two shared materials and a colour).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "bench/support/counting_allocator.h"
#include "desktop/gl.h"
#include "desktop/runtime.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "scenes/models/aneurysm_model.h"

using namespace trephine;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 200;

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

void BM_AneurysmLookFrame(benchmark::State& state) {
    const bool switching = state.range(0) != 0;
    Engine engine;
    Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
    Resources::SetGeneratedRoot(TREPHINE_GENERATED_DIR);
    desktop::Runtime runtime;
    std::string error;
    if (!runtime.OpenOffscreen(kWidth, kHeight, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    models::AneurysmModel model = models::BuildAneurysmModel(CreateObject("Root"));
    for (const auto& child : model.head.headRig->children())
        child->SetActive(child.get() == model.root_PossibleAneurysm);
    const auto& shown = model.cases.front();
    shown.target->SetActive(true);
    auto* cam = CreateObject("Main Camera");
    cam->transform().SetPosition(shown.pivot->transform().position() +
                                 Vector3{0.03f, 0.06f, 0.12f});
    cam->transform().LookAt(shown.pivot->transform().position());
    Camera* camera = cam->AddComponent<Camera>();
    camera->clearFlags = Camera::ClearFlags::SolidColor;
    camera->nearClipPlane = 0.01f;
    camera->SetFieldOfView(35);
    bool angio = false;
    auto look = [&](bool a) {
        for (const auto& c : model.cases)
            c.renderer->SetSharedMaterial(a ? c.angiography : model.risonanza);
        camera->backgroundColor = a ? model.colorCamAngiography : model.colorCamRisonanza;
    };
    // Both looks drawn once: the first switch is the one allowed to allocate.
    for (int i = 0; i < 4; ++i) {
        look(angio = !angio);
        engine.Step(1.0 / 60.0);
        runtime.Render();
    }
    desktop::gl::Finish();

    std::vector<double> frames;
    frames.reserve(kFrames);
    bench::ResetAllocationCount();
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        bench::ArmAllocationCounter(true);
        if (switching) look(angio = !angio);
        bench::ArmAllocationCounter(false);
        engine.Step(1.0 / 60.0);
        runtime.Render();
        desktop::gl::Finish();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
    }
    state.SetLabel(switching ? "switching every frame" : "steady");
    state.counters["median_ms"] = Percentile(frames, 0.5) * 1e3;
    state.counters["p99_ms"] = Percentile(frames, 0.99) * 1e3;
    state.counters["switch_allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount()) / static_cast<double>(frames.size());
    state.counters["triangles"] = static_cast<double>(runtime.sceneRenderer().stats().triangles);
}

}  // namespace

BENCHMARK(BM_AneurysmLookFrame)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
