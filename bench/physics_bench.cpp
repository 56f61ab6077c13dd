// Ray casts against a 200,000-triangle mesh collider, against testing every triangle in the same
// run, and the cost of rebuilding that collider (against copying its arrays). The hierarchy should
// answer at least 100 times faster than every triangle, and a rebuild fit in a 16 ms frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/support/counting_allocator.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"

using namespace trephine;
using namespace trephine::physics;

namespace {

// A bumpy closed sphere of radius ~1 with 2 * 316 * 317 = 200,344 triangles: the size of a
// detailed deformable organ mesh.
struct TestMesh {
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    TestMesh() {
        const int rings = 317, segments = 316;
        for (int r = 0; r <= rings; ++r) {
            float theta = Mathf::PI * r / rings;
            for (int s = 0; s <= segments; ++s) {
                float phi = 2 * Mathf::PI * s / segments;
                float bump = 1.0f + 0.05f * std::sin(7 * theta) * std::cos(5 * phi);
                vertices.push_back(Vector3{std::sin(theta) * std::cos(phi), std::cos(theta),
                                           std::sin(theta) * std::sin(phi)} *
                                   bump);
            }
        }
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < segments; ++s) {
                int a = r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
                for (int i : {a, b, d, a, d, c}) triangles.push_back(i);
            }
    }
};

const TestMesh& Mesh() {
    static const TestMesh mesh;
    return mesh;
}

struct Ray {
    Vector3 origin, direction;
};

// Rays from a camera distance towards points near the mesh; about nine in ten hit.
const std::vector<Ray>& Rays() {
    static const std::vector<Ray> rays = [] {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        std::vector<Ray> out;
        for (int i = 0; i < 1024; ++i) {
            Vector3 origin = Vector3{u(rng), u(rng), u(rng)}.normalized() * 4.0f;
            Vector3 target{u(rng) * 1.1f, u(rng) * 1.1f, u(rng) * 1.1f};
            out.push_back({origin, (target - origin).normalized()});
        }
        return out;
    }();
    return rays;
}

void BM_RayEveryTriangle(benchmark::State& state) {
    const auto& mesh = Mesh();
    const auto& rays = Rays();
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& ray = rays[i++ % rays.size()];
        float best = kInfinity;
        int hit = -1;
        for (std::size_t k = 0; k < mesh.triangles.size(); k += 3) {
            Vector3 v0 = mesh.vertices[mesh.triangles[k]];
            float t, a, b;
            if (RayTriangle(ray.origin, ray.direction, v0,
                            mesh.vertices[mesh.triangles[k + 1]] - v0,
                            mesh.vertices[mesh.triangles[k + 2]] - v0, false, best, t, a, b)) {
                best = t;
                hit = static_cast<int>(k / 3);
            }
        }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_RayEveryTriangle)->Unit(benchmark::kMicrosecond);

void BM_RayHierarchy(benchmark::State& state) {
    const auto& mesh = Mesh();
    const auto& rays = Rays();
    TriangleBvh bvh;
    bvh.Build(mesh.vertices, mesh.triangles);
    std::size_t i = 0;
    for (auto _ : state) {
        const Ray& ray = rays[i++ % rays.size()];
        TriangleBvh::Hit hit;
        benchmark::DoNotOptimize(bvh.Raycast(ray.origin, ray.direction, kInfinity, false, hit));
    }
    state.counters["nodes"] = bvh.nodeCount();
    state.counters["depth"] = bvh.depth();
}
BENCHMARK(BM_RayHierarchy)->Unit(benchmark::kMicrosecond);

// The whole query path: collider list, world-to-local transform of a turned, scaled object.
void BM_PhysicsRaycastMeshCollider(benchmark::State& state) {
    Engine engine;
    SceneObject* o = CreateObject("Brain");
    o->transform().SetLocalPosition({0.2f, -0.1f, 0.3f});
    o->transform().SetLocalEulerAngles({10, 20, 30});
    o->transform().SetLocalScale({1.1f, 0.9f, 1.0f});
    auto* collider = o->AddComponent<MeshCollider>();
    collider->SetGeometry(Mesh().vertices, Mesh().triangles);
    const auto& rays = Rays();
    std::size_t i = 0;
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) {
        const Ray& ray = rays[i++ % rays.size()];
        RaycastHit hit;
        benchmark::DoNotOptimize(Physics::Raycast(ray.origin, ray.direction, hit));
    }
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
}
BENCHMARK(BM_PhysicsRaycastMeshCollider)->Unit(benchmark::kMicrosecond);

// Reference for the rebuild: copying the vertex and index arrays the collider is given.
void BM_CopyMeshArrays(benchmark::State& state) {
    const auto& mesh = Mesh();
    for (auto _ : state) {
        std::vector<Vector3> v = mesh.vertices;
        std::vector<int> t = mesh.triangles;
        benchmark::DoNotOptimize(v.data());
        benchmark::DoNotOptimize(t.data());
    }
}
BENCHMARK(BM_CopyMeshArrays)->Unit(benchmark::kMillisecond)->Repetitions(9);

void BM_BuildHierarchy(benchmark::State& state) {
    const auto& mesh = Mesh();
    TriangleBvh bvh;
    for (auto _ : state) {
        bvh.Build(mesh.vertices, mesh.triangles);
        benchmark::DoNotOptimize(bvh.nodeCount());
    }
    state.counters["triangles"] = bvh.triangleCount();
}
BENCHMARK(BM_BuildHierarchy)->Unit(benchmark::kMillisecond)->Repetitions(9);

// What the deformation's collider refresh costs: checking, copying and rebuilding. After the
// first geometry of this size the refresh reuses its storage.
void BM_MeshColliderSetGeometry(benchmark::State& state) {
    Engine engine;
    auto* collider = CreateObject("Brain")->AddComponent<MeshCollider>();
    const auto& mesh = Mesh();
    collider->SetGeometry(mesh.vertices, mesh.triangles);
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(collider->SetGeometry(mesh.vertices, mesh.triangles));
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
}
BENCHMARK(BM_MeshColliderSetGeometry)->Unit(benchmark::kMillisecond)->Repetitions(9);

}  // namespace

BENCHMARK_MAIN();
