// The UI pass on a canvas of 1,000 widgets: a frame in which nothing changed must allocate nothing
// and lay nothing out, and hit-testing a pointer must cost at most twice a plain loop over the
// same rectangles (measured in the same run, reported as the "ratio" counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>

#include "bench/support/counting_allocator.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

using namespace trephine;

namespace {

constexpr int kWidgets = 1000;

// A canvas with kWidgets buttons (an Image each, and a Text label inside), in rows of a scroll-free
// grid, as the module screens build them.
struct Scene1000 {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<Rect> rects;  // the buttons' screen rects, topmost first, for the reference loop

    Scene1000() {
        engine->application().screenWidth = 1920;
        engine->application().screenHeight = 1080;
        SceneObject* root = CreateObject("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        SceneObject* grid = CreateObject("Grid", root);
        grid->AddComponent<RectTransform>()->Stretch();
        for (int i = 0; i < kWidgets; ++i) {
            int col = i % 40, row = i / 40;
            SceneObject* b = CreateObject("Button" + std::to_string(i), grid);
            b->AddComponent<RectTransform>()->SetFixed({0, 0}, {col * 48.0f, row * 43.0f}, {44, 40},
                                                       {0, 0});
            auto* img = b->AddComponent<Image>();
            b->AddComponent<Button>()->targetGraphic = img;
            SceneObject* label = CreateObject("Text", b);
            label->AddComponent<RectTransform>()->Stretch();
            auto* t = label->AddComponent<Text>();
            t->SetText("<b>" + std::to_string(i) + "</b>");
            t->SetRaycastTarget(false);
        }
        engine->RunFrames(3);
        for (const auto& h : UiSystem::Current().hitList()) rects.push_back(h.rect);
    }
};

void BM_UnchangedFrame(benchmark::State& state) {
    Scene1000 s;
    auto& ui = UiSystem::Current();
    // The mouse hovers a widget the whole time, so pointer routing runs every frame.
    Input::Simulator().MoveMouse({500, 300});
    s.engine->RunFrames(3);
    std::uint64_t passes = ui.layoutPasses();
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) s.engine->Step(1.0 / 60);
    bench::ArmAllocationCounter(false);
    std::uint64_t allocations = bench::AllocationCount();
    std::uint64_t relayouts = ui.layoutPasses() - passes;
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["layoutPasses"] = static_cast<double>(relayouts);
    state.counters["widgets"] = kWidgets;
    if (allocations != 0) state.SkipWithError("an unchanged frame allocated");
    if (relayouts != 0) state.SkipWithError("an unchanged frame laid the canvas out again");
}
BENCHMARK(BM_UnchangedFrame)->Unit(benchmark::kMicrosecond);

// One changed widget per frame, for scale: what a full layout pass costs.
void BM_FrameWithOneChange(benchmark::State& state) {
    Scene1000 s;
    auto* rt = FindObject("Button500")->GetComponent<RectTransform>();
    float x = 0;
    for (auto _ : state) {
        rt->SetAnchoredPosition({x += 1, 100});
        s.engine->Step(1.0 / 60);
    }
}
BENCHMARK(BM_FrameWithOneChange)->Unit(benchmark::kMicrosecond);

std::vector<Vector2> Points(int n) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> x(0, 1920), y(0, 1080);
    std::vector<Vector2> p(n);
    for (auto& v : p) v = {x(rng), y(rng)};
    return p;
}

int PlainLoop(const std::vector<Rect>& rects, Vector2 p) {
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const Rect& r = rects[i];
        if (p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height)
            return static_cast<int>(i);
    }
    return -1;
}

void BM_HitTestReferenceLoop(benchmark::State& state) {
    Scene1000 s;
    auto points = Points(1024);
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(PlainLoop(s.rects, points[k++ & 1023]));
}
BENCHMARK(BM_HitTestReferenceLoop);

void BM_HitTestEventSystem(benchmark::State& state) {
    Scene1000 s;
    auto points = Points(1024);
    auto& es = EventSystem::current();
    std::size_t k = 0;
    for (auto _ : state) benchmark::DoNotOptimize(es.Raycast(points[k++ & 1023]));
}
BENCHMARK(BM_HitTestEventSystem);

// Both in one loop, alternating, so the ratio compares like with like on this machine.
void BM_HitTestRatio(benchmark::State& state) {
    Scene1000 s;
    auto points = Points(1024);
    auto& es = EventSystem::current();
    using Clock = std::chrono::steady_clock;
    double ours = 0, reference = 0;
    int agree = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        Graphic* hit = nullptr;
        for (const auto& p : points) benchmark::DoNotOptimize(hit = es.Raycast(p));
        auto t1 = Clock::now();
        int idx = -1;
        for (const auto& p : points) benchmark::DoNotOptimize(idx = PlainLoop(s.rects, p));
        auto t2 = Clock::now();
        ours += std::chrono::duration<double>(t1 - t0).count();
        reference += std::chrono::duration<double>(t2 - t1).count();
        agree += (hit != nullptr) == (idx >= 0);
    }
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["ns_per_raycast"] =
        ours * 1e9 / (static_cast<double>(state.iterations()) * points.size());
    state.counters["ns_per_plain"] =
        reference * 1e9 / (static_cast<double>(state.iterations()) * points.size());
    if (reference > 0 && ours / reference > 2.0)
        state.SkipWithError("hit-testing costs more than twice the plain loop");
    if (agree != static_cast<int>(state.iterations()))
        state.SkipWithError("the two loops disagree");
}
BENCHMARK(BM_HitTestRatio)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
