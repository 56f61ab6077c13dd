// One frame of finger deformation (region pick, deformation walk over every vertex, upload of the
// vertex and normal arrays) on a 100,000-vertex structure, against one plain pass that reads and
// writes the same vertex and normal arrays. The frame should cost at most 4 such passes and
// allocate nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/counting_allocator.h"
#include "catalog/data_service.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "modules/craniotomy/mesh_deform_morph.h"

using namespace trephine;

namespace {

constexpr int kSide = 317;  // 317 x 316 = 100,172 vertices

// A gently curved sheet from -1 to 1, facing the camera, in two colour regions; the target
// lies a little behind it.
std::shared_ptr<Mesh> Sheet(float push) {
    auto mesh = std::make_shared<Mesh>("Sheet");
    std::vector<Vector3> v, n;
    std::vector<Color> c;
    const int rows = kSide - 1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < kSide; ++i) {
            float x = -1 + 2.0f * i / (kSide - 1), y = -1 + 2.0f * j / (rows - 1);
            v.push_back({x, y, 0.1f * (x * x + y * y) + push});
            n.push_back(Vector3{-0.2f * x, -0.2f * y, -1}.normalized());
            c.push_back(x < 0 ? Color::red() : Color{0, 0, 1, 1});
        }
    std::vector<int> t;
    for (int j = 0; j + 1 < rows; ++j)
        for (int i = 0; i + 1 < kSide; ++i) {
            int a = j * kSide + i;
            t.insert(t.end(), {a, a + kSide, a + 1, a + 1, a + kSide, a + kSide + 1});
        }
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    mesh->SetColors(std::move(c));
    mesh->SetTriangles(std::move(t));
    return mesh;
}

// An engine holding the deformation component started on the sheet, the finger held at its centre.
struct World {
    Engine engine;
    MeshDeformMorph* deform = nullptr;
    World() {
        Resources::SetRoot(TREPHINE_SOURCE_DIR "/content");
        engine.application().screenWidth = 1280;
        engine.application().screenHeight = 720;
        auto& data = DataService::Instance();
        auto c = std::make_unique<Craniotomy>();
        c->genre = DataType::Genre::Craniotomy;
        c->name = "Bench";
        c->deformToDisable = "Brain";
        data.currentSession.Craniotomy = c.get();
        data.Craniotomies.push_back(std::move(c));

        auto* camera = CreateObject("Camera")->AddComponent<Camera>();
        camera->transform().SetPosition({0, 0, -5});
        SceneObject* root = CreateObject("Deformable");
        CreateObject("Brain", root)->AddComponent<MeshFilter>()->sharedMesh = Sheet(0);
        CreateObject("Brain_DEF", root)->AddComponent<MeshFilter>()->sharedMesh = Sheet(0.05f);
        deform = CreateObject("Deform")->AddComponent<MeshDeformMorph>();
        deform->DeformCamera = camera;
        deform->DeformRadius = 0.01f;  // squared: a brush of radius 0.1 on the 2-unit sheet
        deform->DeformableRoot = root;
        engine.RunFrames(1, 1.0 / 60.0);
        Input::Simulator().MoveMouse({643, 361});
        Input::Simulator().PressMouseButton(0);
        engine.RunFrames(1, 1.0 / 60.0);
    }
};

void BM_DeformFrame(benchmark::State& state) {
    World world;
    if (!world.deform->ready()) {
        state.SkipWithError("deformation not set up");
        return;
    }
    world.deform->GetVertexColor();
    world.deform->DeformMesh();
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) {
        world.deform->GetVertexColor();
        world.deform->DeformMesh();
        benchmark::ClobberMemory();
    }
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
    state.counters["vertices"] = static_cast<double>(world.deform->DeformedVertices.size());
}
BENCHMARK(BM_DeformFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// The reference: one pass reading and writing the same two arrays.
void BM_VertexNormalPass(benchmark::State& state) {
    auto mesh = Sheet(0);
    std::vector<Vector3> v = mesh->vertices(), n = mesh->normals();
    float d = 1e-6f;
    for (auto _ : state) {
        Vector3 delta{d, d, d};
        for (std::size_t i = 0; i < v.size(); ++i) {
            v[i] += delta;
            n[i] += delta;
        }
        d = -d;
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(n.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(v.size());
}
BENCHMARK(BM_VertexNormalPass)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
