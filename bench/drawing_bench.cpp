// What a drawn note of 100,000 pointer moves costs the exploration step (Pterional, right side,
// 1280 x 720, offscreen on the software rasteriser): the frame's CPU time outside the GL driver
// (the engine's step, the renderer's scene walk, culling, sorting and strip building, the UI's
// quad building) with the note and, in the same run, without it. Three notes:
//   loops    a scribble of small loops across the view, a few pixels a move: what simplification
//            keeps of a real drawing
//   zigzag   every move turns back: nothing can be dropped, all 100,000 points stay
//   growing  the loops note while it is being drawn on, a point a frame
// Reported: the median CPU time outside the driver, its ratio to the frame without a note, the
// points kept, and heap allocations per steady frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "bench/support/counting_allocator.h"
#include "catalog/data_service.h"
#include "desktop/gl.h"
#include "desktop/runtime.h"
#include "desktop/ui_renderer.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/trail_renderer.h"
#include "engine/resources/resources.h"
#include "engine/ui/selectable.h"
#include "scenes/scenes.h"
#include "ui/draw_controller.h"

using namespace trephine;

namespace {

constexpr int kWidth = 1280, kHeight = 720, kFrames = 120, kMoves = 100000;
constexpr double kStep = 1.0 / 60.0;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Screen points of the two scribbles, within the 3D view.
Vector2 Loops(int i) {
    const float t = i * 0.05f;  // about 3 pixels a move on a 60-pixel loop
    return {520 + 240 * (static_cast<float>(i) / kMoves) + 30 * std::cos(t),
            330 + 30 * std::sin(t) + 60 * std::sin(t * 0.013f)};
}
Vector2 Zigzag(int i) {
    return {520 + 240 * (static_cast<float>(i) / kMoves), 330 + ((i % 2) ? 12.0f : -12.0f)};
}

struct Bench {
    Engine engine;
    desktop::Runtime runtime;
    std::shared_ptr<desktop::UiRenderer> ui;
    DrawController* draw = nullptr;

    bool Open(benchmark::State& state) {
        const auto dataDir = std::filesystem::temp_directory_path() / "trephine-drawing-bench";
        std::filesystem::create_directories(dataDir);
        std::string error;
        Config::Get().Clear();
        Config::Get().LoadFile(TREPHINE_SOURCE_DIR "/config/trephine.json", &error);
        Config::Get().Set("dataDir", dataDir.string());
        RegisterAllScenes();
        engine.application().screenWidth = kWidth;
        engine.application().screenHeight = kHeight;
        Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
        Resources::SetGeneratedRoot(TREPHINE_GENERATED_DIR);
        if (!runtime.OpenOffscreen(kWidth, kHeight, &error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        ui = desktop::InstallUiRenderer(runtime, engine);
        DataService::Instance().InitCraniotomy("Pterional");
        DataService::Instance().ChangeSide(false);
        if (!engine.LoadSceneNow("NS_Craniotomies_Step05")) {
            state.SkipWithError("cannot load the exploration step");
            return false;
        }
        engine.RunSeconds(2.5, kStep);  // camera moves, start-up waits, the loading screen gone
        draw = FindObjectOfType<DrawController>();
        auto* toggle = FindObject("Toggle_StartDrawing");
        if (!draw || !toggle) {
            state.SkipWithError("no drawing in the exploration step");
            return false;
        }
        toggle->GetComponent<Toggle>()->SetIsOn(true);
        engine.RunFrames(2, kStep);
        return true;
    }

    // Draws a note through the drawing controller: the finger goes down and moves, so the
    // controller starts the stroke on its plane; the rest of the moves go straight to the
    // stroke's trail at the points of the plane under the finger, as its frames would.
    TrailRenderer* DrawNote(Vector2 (*path)(int), int moves) {
        Input::Simulator().BeginTouch(0, path(0));
        engine.Step(kStep);
        Input::Simulator().MoveTouch(0, path(1));
        engine.Step(kStep);
        if (!draw->Trail) return nullptr;
        auto* trail = draw->Trail->GetComponentInChildren<TrailRenderer>();
        Camera* camera = draw->DrawingCamera();
        for (int i = 2; i < moves; ++i) {
            Vector2 p = path(i);
            Ray ray = camera->ScreenPointToRay({p.x, p.y, 0});
            float enter = 0;
            if (draw->planeObj.Raycast(ray, enter)) trail->AddPosition(ray.GetPoint(enter));
        }
        Input::Simulator().MoveTouch(0, path(moves - 1));
        engine.Step(kStep);
        Input::Simulator().EndTouch(0);
        engine.Step(kStep);
        return trail;
    }

    // One frame: the engine's step and the drawing; returns the CPU time outside the driver.
    double Frame() {
        auto start = std::chrono::steady_clock::now();
        engine.Step(kStep);
        double step =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        runtime.Render();
        desktop::gl::Finish();
        return step + runtime.sceneRenderer().stats().collectSeconds + ui->stats().cpuSeconds;
    }

    double MedianFrames(int n, bool countAllocations, double* allocsPerFrame = nullptr) {
        std::vector<double> cpu;
        cpu.reserve(n);
        for (int i = 0; i < 10; ++i) Frame();
        bench::ResetAllocationCount();
        for (int i = 0; i < n; ++i) {
            bench::ArmAllocationCounter(countAllocations);
            double seconds = Frame();
            bench::ArmAllocationCounter(false);
            cpu.push_back(seconds);
        }
        if (allocsPerFrame) *allocsPerFrame = static_cast<double>(bench::AllocationCount()) / n;
        return Median(cpu);
    }
};

void Measure(benchmark::State& state, Vector2 (*path)(int), bool growing) {
    Bench b;
    if (!b.Open(state)) return;
    for (auto _ : state) {
        // The frame without a note first, then the same scene with it, in the same run.
        const double without = b.MedianFrames(kFrames, false);
        TrailRenderer* trail = b.DrawNote(path, kMoves);
        if (!trail) {
            state.SkipWithError("the note did not start");
            return;
        }
        double allocs = 0;
        double with = 0;
        if (growing) {
            // Drawing on: the tip moves a few pixels a frame along the loops.
            std::vector<double> cpu;
            Camera* camera = b.draw->DrawingCamera();
            for (int i = 0; i < kFrames; ++i) {
                Vector2 p = path(kMoves - 1) + Vector2{3.0f * i / 10, 20 * std::sin(i * 0.2f)};
                Ray ray = camera->ScreenPointToRay({p.x, p.y, 0});
                float enter = 0;
                if (b.draw->planeObj.Raycast(ray, enter))
                    trail->transform().SetPosition(ray.GetPoint(enter));
                cpu.push_back(b.Frame());
            }
            with = Median(cpu);
        } else {
            with = b.MedianFrames(kFrames, true, &allocs);
        }
        state.SetIterationTime(with);
        state.counters["cpu_outside_gl_without_us"] = without * 1e6;
        state.counters["cpu_outside_gl_with_us"] = with * 1e6;
        state.counters["ratio"] = with / without;
        state.counters["points_kept"] = trail->positionCount();
        if (!growing) state.counters["allocs_per_frame"] = allocs;
    }
}

void BM_NoteOfLoops(benchmark::State& state) {
    Measure(state, Loops, false);
}
void BM_NoteOfZigzags(benchmark::State& state) {
    Measure(state, Zigzag, false);
}
void BM_NoteGrowing(benchmark::State& state) {
    Measure(state, Loops, true);
}

}  // namespace

BENCHMARK(BM_NoteOfLoops)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteOfZigzags)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NoteGrowing)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
