// Frame cost of the desktop renderer on the software rasteriser (Mesa llvmpipe, offscreen) for
// a head-model scene: ~40 meshes, ~200k triangles, 1280x720, a see-through skin over opaque
// bone, alone and under a step screen's UI (top bar, buttons, a wrapped paragraph, a slider).
// References in the same run: a frame that only clears, and a copy of the same vertex arrays.
// Reported per frame: median, p90, p99 frame time, the renderer's CPU time outside the GL driver
// (scene walk, culling, sorting, and the UI's quad building), and heap allocations in steady
// state.
// The six craniotomy steps (Pterional, right side) are measured in the same run against the
// head-model scene: the load of each (the load request to its first frame drawn), then its
// frames once it has settled, with the triangles the renderer drew in the last one. As in the
// app, the scanned head is read and cut on a worker at start-up (`prepare_ms`, the wait for it:
// the whole preparation in a run's first step, nothing after), before the step is opened;
// BM_HeadModelPrepare measures that preparation alone, cold.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "bench/support/counting_allocator.h"
#include "catalog/data_service.h"
#include "desktop/gl.h"
#include "desktop/runtime.h"
#include "desktop/ui_renderer.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "scenes/models/head_model.h"
#include "scenes/scenes.h"
#include "scenes/ui_builder.h"

using namespace trephine;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 300;

struct HeadScene {
    std::vector<std::shared_ptr<Mesh>> meshes;

    explicit HeadScene(bool withModels) {
        auto* cam = CreateObject("Main Camera");
        cam->tag = "MainCamera";
        cam->transform().SetPosition({1.5f, 0.6f, -4.5f});
        cam->transform().LookAt({0, 0, 0});
        auto* camera = cam->AddComponent<Camera>();
        camera->clearFlags = Camera::ClearFlags::SolidColor;
        camera->SetFieldOfView(40);
        CreateObject("Sun")->AddComponent<Light>()->transform().SetEulerAngles({40, -30, 0});
        if (!withModels) return;
        auto bone = std::make_shared<Material>("Bone", Color{0.89f, 0.85f, 0.76f, 1});
        auto ghost = std::make_shared<Material>("Skin", Color{0.95f, 0.7f, 0.6f, 0.3f},
                                                Material::RenderMode::Transparent);
        // 39 bone pieces on a shell around the head, 5120 triangles each, and one skin.
        for (int i = 0; i < 40; ++i) {
            bool skin = i == 39;
            auto mesh = skin ? Primitives::CreateEllipsoid({1.1f, 1.3f, 1.25f}, 80, 32)
                             : Primitives::CreateEllipsoid({0.35f, 0.3f, 0.32f}, 80, 32);
            meshes.push_back(mesh);
            auto* o = CreateObject("Piece");
            float a = i * 0.61f, b = (i % 7) * 0.45f - 1.3f;
            if (!skin)
                o->transform().SetPosition({std::cos(a) * 0.8f, b * 0.7f, std::sin(a) * 0.8f});
            o->AddComponent<MeshFilter>()->sharedMesh = mesh;
            o->AddComponent<MeshRenderer>()->SetSharedMaterial(skin ? ghost : bone);
        }
    }
    std::int64_t triangles() const {
        std::int64_t n = 0;
        for (const auto& m : meshes) n += m->triangleCount();
        return n;
    }
};

// What a module step puts over its 3D view.
void BuildStepUi() {
    using namespace ui_build;
    SceneObject* canvas = MakeCanvas("Canvas");
    Image* top = MakePanel(canvas, "TopMenu", {0.5f, 1}, {0, -60}, {1920, 120});
    top->rectTransform()->SetAnchors({0, 1}, {1, 1});
    top->rectTransform()->SetSizeDelta({0, 120});
    MakeText(&top->object(), "Text_Step", "<b>Step 3</b>  Patient positioning", {0.5f, 0.5f},
             {0, 0}, {1200, 80}, 44);
    MakeButton(canvas, "Button_Exit", "Exit", {0, 1}, {110, -60}, {180, 80});
    MakeButton(canvas, "Button_Next", "Next", {1, 0}, {-170, 80}, {300, 90}, palette::Accent);
    Image* side = MakePanel(canvas, "Panel_Info", {0, 0.5f}, {300, 0}, {520, 700});
    MakeText(&side->object(), "txt",
             "<b>Pterional craniotomy</b>\nSupine, head rotated 30° to the opposite side, "
             "extended 15° so the malar eminence is the highest point; the <color=#8CD3FF>Mayfield"
             "</color> clamp holds the head with pins behind the hairline.",
             {0.5f, 0.5f}, {0, 0}, {460, 640}, 30, TextAnchor::UpperLeft);
    MakeSlider(canvas, "Slider_Time", {0.5f, 0}, {0, 80}, {900, 50});
    MakeToggle(canvas, "Toggle_Ghost", "Ghost skin", {1, 1}, {-220, -200}, {360, 70}, true);
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

void RunFrames(benchmark::State& state, bool withModels, bool withUi = false) {
    Engine engine;
    desktop::Runtime runtime;
    std::string error;
    if (!runtime.OpenOffscreen(kWidth, kHeight, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    HeadScene scene(withModels);
    std::shared_ptr<desktop::UiRenderer> ui;
    if (withUi) {
        ui = desktop::InstallUiRenderer(runtime, engine);
        BuildStepUi();
    }
    engine.RunFrames(1);
    for (int i = 0; i < 5; ++i) runtime.Render();  // uploads and shader compiles out of the way
    desktop::gl::Finish();

    std::vector<double> frames, outside, uiCpu;
    frames.reserve(kFrames);
    outside.reserve(kFrames);
    bench::ResetAllocationCount();
    for (auto _ : state) {
        bench::ArmAllocationCounter(true);
        auto start = std::chrono::steady_clock::now();
        runtime.Render();
        desktop::gl::Finish();
        auto end = std::chrono::steady_clock::now();
        bench::ArmAllocationCounter(false);
        double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        double uiSeconds = ui ? ui->stats().cpuSeconds : 0.0;
        uiCpu.push_back(uiSeconds);
        outside.push_back(runtime.sceneRenderer().stats().collectSeconds + uiSeconds);
    }
    state.counters["median_ms"] = Percentile(frames, 0.5) * 1e3;
    state.counters["p90_ms"] = Percentile(frames, 0.9) * 1e3;
    state.counters["p99_ms"] = Percentile(frames, 0.99) * 1e3;
    state.counters["cpu_outside_gl_us"] = Percentile(outside, 0.5) * 1e6;
    if (ui) state.counters["ui_cpu_us"] = Percentile(uiCpu, 0.5) * 1e6;
    state.counters["draw_calls"] = runtime.sceneRenderer().stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(scene.triangles());
    state.counters["allocs_per_frame"] =
        static_cast<double>(bench::AllocationCount()) / static_cast<double>(frames.size());
}

void BM_HeadSceneFrame(benchmark::State& state) {
    RunFrames(state, true);
}
void BM_HeadSceneWithUiFrame(benchmark::State& state) {
    RunFrames(state, true, true);
}
void BM_ClearOnlyFrame(benchmark::State& state) {
    RunFrames(state, false);
}

// What moving the scene's vertex data once costs: the floor for any re-upload.
void BM_VertexArrayCopyReference(benchmark::State& state) {
    Engine engine;
    HeadScene scene(true);
    std::size_t bytes = 0;
    for (const auto& m : scene.meshes) bytes += m->vertices().size() * sizeof(Vector3) * 2;
    std::vector<char> dst(bytes);
    for (auto _ : state) {
        char* out = dst.data();
        for (const auto& m : scene.meshes) {
            std::memcpy(out, m->vertices().data(), m->vertices().size() * sizeof(Vector3));
            out += m->vertices().size() * sizeof(Vector3);
            std::memcpy(out, m->normals().data(), m->normals().size() * sizeof(Vector3));
            out += m->normals().size() * sizeof(Vector3);
        }
        benchmark::DoNotOptimize(dst.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// One craniotomy step scene as the module shows it: the session steps 1 to 3 leave, the scene
// loaded and drawn once (the load), two seconds of simulated time for its camera moves and
// start-up waits, then kFrames frames stepped and drawn at 60 Hz.
void BM_CraniotomyStepFrame(benchmark::State& state) {
    static const char* const kSteps[] = {"NS_Craniotomies_Step01", "NS_Craniotomies_Step02",
                                         "NS_Craniotomies_Step03", "NS_Craniotomies_Step04",
                                         "NS_Craniotomies_Step05", "NS_Craniotomies_Step06"};
    const std::string scene = kSteps[state.range(0) - 1];
    const auto dataDir = std::filesystem::temp_directory_path() / "trephine-render-bench";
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
    auto& data = DataService::Instance();
    data.InitCraniotomy("Pterional");
    data.ChangeSide(false);
    // The app prepares the head while the start screen and the dashboard show.
    const auto prepareStart = std::chrono::steady_clock::now();
    models::PrepareHeadModelInBackground(engine);
    while (engine.HasWorkInFlight()) engine.Step(1.0 / 60.0);
    const double prepareSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - prepareStart).count();

    auto loadStart = std::chrono::steady_clock::now();
    if (!engine.LoadSceneNow(scene)) {
        state.SkipWithError(("cannot load " + scene).c_str());
        return;
    }
    engine.Step(1.0 / 60.0);
    // The load in two parts: the scene's build and first step, then the first frame's drawing
    // (which uploads the meshes to a renderer that has not drawn them yet).
    const double buildSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    runtime.Render();
    desktop::gl::Finish();
    const double loadSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - loadStart).count();
    for (int i = 0; i < 120; ++i) {
        engine.Step(1.0 / 60.0);
        if (i % 10 == 0 || i >= 110) runtime.Render();
    }
    desktop::gl::Finish();

    std::vector<double> frames, outside;
    frames.reserve(kFrames);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        engine.Step(1.0 / 60.0);
        runtime.Render();
        desktop::gl::Finish();
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        outside.push_back(runtime.sceneRenderer().stats().collectSeconds + ui->stats().cpuSeconds);
    }
    state.SetLabel(scene);
    state.counters["load_ms"] = loadSeconds * 1e3;
    state.counters["build_ms"] = buildSeconds * 1e3;
    state.counters["prepare_ms"] = prepareSeconds * 1e3;
    state.counters["median_ms"] = Percentile(frames, 0.5) * 1e3;
    state.counters["p90_ms"] = Percentile(frames, 0.9) * 1e3;
    state.counters["cpu_outside_gl_us"] = Percentile(outside, 0.5) * 1e6;
    state.counters["draw_calls"] = runtime.sceneRenderer().stats().drawCalls;
    state.counters["triangles"] = static_cast<double>(runtime.sceneRenderer().stats().triangles);
}

// The scanned head read and cut from cold (the model read again each time), on the calling thread.
void BM_HeadModelPrepare(benchmark::State& state) {
    Engine engine;
    for (auto _ : state) {
        Resources::SetGeneratedRoot("");  // forgets the model read, so the next read is cold
        Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
        Resources::SetGeneratedRoot(TREPHINE_GENERATED_DIR);
        models::PrepareHeadModelInBackground(engine);
        while (engine.HasWorkInFlight()) engine.Step(1.0 / 60.0);
    }
}

}  // namespace

BENCHMARK(BM_HeadModelPrepare)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClearOnlyFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadSceneFrame)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadSceneWithUiFrame)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VertexArrayCopyReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CraniotomyStepFrame)
    ->DenseRange(1, 6)
    ->Iterations(kFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
