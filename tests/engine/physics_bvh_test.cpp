// The triangle hierarchy answers exactly as testing every triangle does, and rays through shared
// edges and vertices of a mesh do not slip through.
#include <gtest/gtest.h>

#include <random>

#include "engine/physics/triangle_bvh.h"

using namespace trephine;
using namespace trephine::physics;

namespace {

// The reference answer for one ray. On a miss, triangle stays -1 and t holds the search limit
// rather than a hit distance.
struct BruteHit {
    bool hit = false;
    float t = 0;
    int triangle = -1;
};

// Finds the nearest hit without any hierarchy. Each hit becomes the limit for the triangles after
// it, so a later one must lie within the best distance so far. The hierarchy's Raycast is compared
// with this result.
BruteHit EveryTriangle(const std::vector<Vector3>& v, const std::vector<int>& tris, Vector3 o,
                       Vector3 d, float tMax, bool backfaces) {
    BruteHit best;
    best.t = tMax;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        Vector3 v0 = v[tris[i]];
        float t, u, w;
        if (RayTriangle(o, d, v0, v[tris[i + 1]] - v0, v[tris[i + 2]] - v0, backfaces, best.t, t, u,
                        w)) {
            best = {true, t, static_cast<int>(i / 3)};
        }
    }
    return best;
}

TEST(TriangleBvh, AgreesWithEveryTriangleOnARandomMesh) {
    // A fixed seed repeats the same mesh and rays on each run, so the ray number in a failure
    // message can be looked up again.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    // Small triangles scattered through a box, plus a few large ones crossing it.
    for (int i = 0; i < 6000; ++i) {
        Vector3 c{unit(rng) * 10, unit(rng) * 10, unit(rng) * 10};
        // Twelve of the 6000 triangles (i = 0, 500, ... 5500) are large, so their bounds overlap
        // those of many small ones.
        float size = i % 500 == 0 ? 8.0f : 0.6f;
        for (int k = 0; k < 3; ++k) {
            vertices.push_back(c + Vector3{unit(rng), unit(rng), unit(rng)} * size);
            triangles.push_back(static_cast<int>(vertices.size()) - 1);
        }
    }
    TriangleBvh bvh;
    bvh.Build(vertices, triangles);
    ASSERT_EQ(bvh.triangleCount(), 6000);
    EXPECT_LE(bvh.depth(), 96);

    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        // Origins reach out to 15 and targets only to 8, so most rays cross the box, whether they
        // start outside or within it.
        Vector3 origin{unit(rng) * 15, unit(rng) * 15, unit(rng) * 15};
        Vector3 target{unit(rng) * 8, unit(rng) * 8, unit(rng) * 8};
        // Unit length makes t a distance, so the limit of 12 below is in the units of the mesh.
        Vector3 dir = (target - origin).normalized();
        if (i % 7 == 0) dir = Vector3{0, 0, i % 2 ? 1.0f : -1.0f};  // axis-parallel rays too
        float tMax = i % 5 == 0 ? 12.0f : kInfinity;
        bool backfaces = i % 2 == 0;
        BruteHit expected = EveryTriangle(vertices, triangles, origin, dir, tMax, backfaces);
        TriangleBvh::Hit got;
        bool hit = bvh.Raycast(origin, dir, tMax, backfaces, got);
        ASSERT_EQ(hit, expected.hit) << "ray " << i;
        if (!hit) continue;
        ++hits;
        EXPECT_NEAR(got.t, expected.t, 1e-5f) << "ray " << i;
        EXPECT_EQ(got.triangleIndex, expected.triangle) << "ray " << i;
    }
    // Without this, a mesh that nearly every ray missed would let the comparison pass while
    // proving little.
    EXPECT_GT(hits, 500) << "the table must exercise hits, not only misses";
}

TEST(TriangleBvh, RaysThroughSharedEdgesAndVerticesHit) {
    // A 20 x 20 grid in the plane z = 0, facing -z.
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    const int n = 20;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) vertices.push_back({x * 0.1f, y * 0.1f, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // The corners of one cell: for x = y = 0 they are a = 0, b = 1, c = 21 and d = 22.
            // Both triangles share the diagonal from a to d. The order a, c, d turns the face
            // towards -z, so the rays below hit fronts with back faces off.
            int a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            for (int i : {a, c, d, a, d, b}) triangles.push_back(i);
        }
    TriangleBvh bvh;
    bvh.Build(vertices, triangles);
    int missed = 0;
    // Runs from 1 to 39 in half cells, which keeps each point off the outer border. Here (2, 2) is
    // a vertex, (1, 2) the middle of an edge and (1, 1) the middle of a diagonal.
    for (int y = 1; y < 2 * n; ++y)
        for (int x = 1; x < 2 * n; ++x) {
            // Every half step lands on a vertex, an edge or a diagonal.
            Vector3 origin{x * 0.05f, y * 0.05f, -3};
            TriangleBvh::Hit hit;
            if (!bvh.Raycast(origin, {0, 0, 1}, kInfinity, false, hit)) ++missed;
            // Slanted rays towards the same points.
            Vector3 target{x * 0.05f, y * 0.05f, 0};
            Vector3 slanted = target + Vector3{0.37f, -0.21f, -1};
            // The direction is not normalised; the target lies at t = 1.
            if (!bvh.Raycast(slanted, (target - slanted), kInfinity, false, hit)) ++missed;
        }
    EXPECT_EQ(missed, 0);
}

TEST(TriangleBvh, DegenerateInputs) {
    TriangleBvh bvh;
    bvh.Build({}, {});
    TriangleBvh::Hit hit;
    EXPECT_TRUE(bvh.empty());
    EXPECT_FALSE(bvh.Raycast({0, 0, 0}, {0, 0, 1}, kInfinity, true, hit));
    // Many triangles at one spot (coincident centroids) still build a bounded tree that answers.
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    for (int i = 0; i < 1000; ++i) {
        // Only ten different depths, 5 to 5.009, with a hundred identical triangles at each, which
        // no split by position can separate.
        float z = 5 + (i % 10) * 0.001f;
        for (Vector3 p : {Vector3{-1, -1, z}, Vector3{-1, 1, z}, Vector3{1, 1, z}}) {
            vertices.push_back(p);
            triangles.push_back(static_cast<int>(vertices.size()) - 1);
        }
    }
    bvh.Build(vertices, triangles);
    EXPECT_LE(bvh.depth(), 96);
    ASSERT_TRUE(bvh.Raycast({-0.5f, 0.5f, 0}, {0, 0, 1}, kInfinity, false, hit));
    // The next layer is at 5.001, so the tolerance is tight enough to prove that the nearest one
    // was returned.
    EXPECT_NEAR(hit.t, 5, 1e-5f);
}

}  // namespace
