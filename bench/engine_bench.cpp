// The frame loop's own cost: one frame over 10,000 live components with an empty Update against
// a plain loop of 10,000 virtual calls, and the allocations of a steady-state frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/counting_allocator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

using namespace trephine;

namespace {

constexpr int kComponents = 10000;

struct Empty : Component {
    void Update() override { benchmark::ClobberMemory(); }
};

struct Base {
    virtual ~Base() = default;
    virtual void Update() = 0;
};
// Out of line, as the engine's calls are: otherwise the compiler sees the one concrete type and
// inlines the call, and the reference stops being a loop of virtual calls.
struct Derived : Base {
    __attribute__((noinline)) void Update() override { benchmark::ClobberMemory(); }
};

void BM_PlainVirtualLoop(benchmark::State& state) {
    std::vector<std::unique_ptr<Base>> objects;
    for (int i = 0; i < kComponents; ++i) objects.push_back(std::make_unique<Derived>());
    for (auto _ : state)
        for (auto& o : objects) {
            Base* b = o.get();
            benchmark::DoNotOptimize(b);  // keep the call virtual
            b->Update();
        }
}
BENCHMARK(BM_PlainVirtualLoop);

void BM_FrameOverComponents(benchmark::State& state) {
    LogCapture quiet;
    Engine engine;
    // Spread over objects the way a scene is: a few components per object, some nesting.
    for (int i = 0; i < kComponents / 4; ++i) {
        SceneObject* o = CreateObject("Object");
        for (int k = 0; k < 4; ++k) o->AddComponent<Empty>();
    }
    engine.RunFrames(3);  // Starts done: steady state from here
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    std::uint64_t frames = 0;
    for (auto _ : state) {
        engine.Step(1.0 / 60.0);
        ++frames;
    }
    bench::ArmAllocationCounter(false);
    state.counters["allocations_per_frame"] =
        static_cast<double>(bench::AllocationCount()) / static_cast<double>(frames ? frames : 1);
    state.counters["live_components"] = static_cast<double>(engine.liveComponentCount());
}
BENCHMARK(BM_FrameOverComponents);

}  // namespace

BENCHMARK_MAIN();
