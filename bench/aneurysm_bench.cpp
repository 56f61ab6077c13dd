// The aneurysm lessons' switches and steady frames. Switching between the hybrid and the mental
// view (and back) and between the MR and the angiography look must take no more than a frame and
// allocate nothing after the first switch; a steady frame of each aneurysm scene must allocate
// nothing. The reference is a steady frame of an empty scene, measured in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "app/scene_names.h"
#include "ar/image_tracking.h"
#include "bench/support/counting_allocator.h"
#include "catalog/data_service.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "lessons/chapter_reader.h"
#include "lessons/training_records.h"
#include "modules/aneurysm/ns_aneurysm.h"
#include "scenes/scenes.h"

using namespace trephine;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr const char* kEmptyScene = "Aneurysm Bench Empty";

// An engine on the real content and generated assets with every scene registered, the session
// on the given lesson of the aneurysm chapter.
struct World {
    Engine engine;
    explicit World(int mentalLesson = 0) {
        Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
        Resources::SetGeneratedRoot(TREPHINE_GENERATED_DIR);
        engine.application().screenWidth = 1280;
        engine.application().screenHeight = 720;
        RegisterAllScenes();
        Registry::Get().RegisterScene(kEmptyScene, [](Scene&) { CreateObject("Nothing"); });
        Session& session = DataService::Instance().currentSession;
        session.bookmark.chapter = ChapterLibrary::Find("Aneurysm Approach");
        if (session.bookmark.chapter)
            session.bookmark.currentLesson =
                session.bookmark.chapter->mentalTraining[mentalLesson].get();
        session.aneurysmSelected = "MCA";
        DataService::Instance().InitCraniotomy("Pterional");
    }
    bool Load(const std::string& scene) {
        if (!engine.LoadSceneNow(scene)) return false;
        engine.RunSeconds(3, kFrame);  // past every start delay, fade and first pulse
        return true;
    }
};

// The AR lesson with the marker's model taken over by the module, in the hybrid view.
NS_Aneurysm* TakeOver(World& world) {
    if (!world.Load(SceneNames::AneurysmArTraining)) return nullptr;
    auto* module = FindObjectOfType<NS_Aneurysm>();
    auto* tracking = FindObjectOfType<ImageTracking>();
    if (!module || !tracking) return nullptr;
    auto model = tracking->spawnedModels.find(ImageTracking::kAneurysmModel);
    if (model == tracking->spawnedModels.end()) return nullptr;
    module->SetupAneurysm(model->second);
    world.engine.RunFrames(2, kFrame);
    return module->currentReference ? module : nullptr;
}

template <typename Body>
void CountAllocations(benchmark::State& state, Body body) {
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) {
        body();
        benchmark::ClobberMemory();
    }
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
    state.counters["allocations_per_iteration"] = benchmark::Counter(
        static_cast<double>(bench::AllocationCount()), benchmark::Counter::kAvgIterations);
}

// One round trip: the mental view (Back, on the chosen case), then the hybrid view again.
void BM_HybridMentalRoundTrip(benchmark::State& state) {
    World world;
    NS_Aneurysm* module = TakeOver(world);
    if (!module) {
        state.SkipWithError("the aneurysm model was not taken over");
        return;
    }
    module->SetCase("MCA");
    module->Back();  // the first switch may size what later switches reuse
    module->SetHybridVisualization();
    CountAllocations(state, [&] {
        module->Back();
        module->SetHybridVisualization();
    });
}
BENCHMARK(BM_HybridMentalRoundTrip)->Unit(benchmark::kMicrosecond);

// One round trip of the looks on the chosen case in the mental view.
void BM_MrAngiographyRoundTrip(benchmark::State& state) {
    World world;
    NS_Aneurysm* module = TakeOver(world);
    if (!module || !module->Toggle_Angio) {
        state.SkipWithError("the aneurysm model was not taken over");
        return;
    }
    module->SetCase("MCA");
    module->Back();
    module->Toggle_Angio->SetIsOn(true);
    module->Toggle_Angio->SetIsOn(false);
    CountAllocations(state, [&] {
        module->Toggle_Angio->SetIsOn(true);
        module->Toggle_Angio->SetIsOn(false);
    });
}
BENCHMARK(BM_MrAngiographyRoundTrip)->Unit(benchmark::kMicrosecond);

// A steady frame of each scene (the reference: the empty scene).
void SteadyFrame(benchmark::State& state, const char* scene, int mentalLesson) {
    World world(mentalLesson);
    if (!world.Load(scene)) {
        state.SkipWithError("the scene did not load");
        return;
    }
    CountAllocations(state, [&] { world.engine.RunFrames(1, kFrame); });
}
BENCHMARK_CAPTURE(SteadyFrame, EmptyScene, kEmptyScene, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyFrame, MentalCaseStep, SceneNames::AneurysmMentalTraining, 1)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyFrame, Dissection, SceneNames::AneurysmStep04, 3)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyFrame, Clipping, SceneNames::AneurysmStep05, 4)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SteadyFrame, ArTraining, SceneNames::AneurysmArTraining, 0)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
