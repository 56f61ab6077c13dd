// Meshes, primitives, materials and renderers: the data the renderer and colliders read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Every face's winding normal points away from the centre (the engine's front faces wind
// clockwise), and the stored normals agree with the faces.
void ExpectOutwardFaces(const Mesh& m, const char* name) {
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    // An empty mesh would run no checks below and pass with zero bad faces.
    ASSERT_FALSE(t.empty()) << name;
    int bad = 0;
    for (std::size_t i = 0; i < t.size(); i += 3) {
        Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        Vector3 face = Vector3::Cross(b - a, c - a);
        // Two corners of a pole triangle coincide, so the cross product is close to zero and the
        // sign of its dot products would be rounding noise.
        if (face.sqrMagnitude() < 1e-12f) continue;  // degenerate at a pole
        Vector3 centroid = (a + b + c) / 3.0f;
        // This works because the shapes passed in are convex and centred on the origin, so the
        // centroid itself is an outward direction. A flat plane has no such centre and needs a
        // test of its own.
        if (Vector3::Dot(face, centroid) <= 0) ++bad;
        // On a curved surface the corner normal differs from the face normal, so the check asks
        // only that both lie on the same side.
        if (Vector3::Dot(face, m.normals()[t[i]]) <= 0) ++bad;
    }
    EXPECT_EQ(bad, 0) << name;
}

TEST(Primitives, FacesPointOutwardAndBoundsFit) {
    struct Case {
        const char* name;
        std::shared_ptr<Mesh> mesh;
        Vector3 size;
    };
    // The expected sizes are full extents, while some arguments are radii: the ellipsoid's 1.4
    // becomes 2.8 in y. The capsule's 3 is its whole height with the caps included.
    const Case cases[] = {
        {"box", Primitives::CreateBox({2, 3, 4}), {2, 3, 4}},
        {"ellipsoid", Primitives::CreateEllipsoid({1, 1.4f, 1.2f}), {2, 2.8f, 2.4f}},
        {"sphere", Primitives::CreateSphere(0.5f), {1, 1, 1}},
        {"cylinder", Primitives::CreateCylinder(0.5f, 2), {1, 2, 1}},
        {"capsule", Primitives::CreateCapsule(0.5f, 3), {1, 3, 1}},
    };
    for (const auto& c : cases) {
        ExpectOutwardFaces(*c.mesh, c.name);
        Vector3 size = c.mesh->bounds().size();
        EXPECT_NEAR(size.x, c.size.x, 1e-3f) << c.name;
        EXPECT_NEAR(size.y, c.size.y, 1e-3f) << c.name;
        EXPECT_NEAR(size.z, c.size.z, 1e-3f) << c.name;
        EXPECT_EQ(c.mesh->uv().size(), c.mesh->vertices().size()) << c.name;
    }
    auto plane = Primitives::CreatePlane(4, 2, 3);
    // 18 is 3 x 3 cells of two triangles.
    EXPECT_EQ(plane->triangleCount(), 18);
    for (std::size_t i = 0; i < plane->triangles().size(); i += 3) {
        const auto& v = plane->vertices();
        const auto& t = plane->triangles();
        // The winding normal of each triangle must point up.
        EXPECT_GT(Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).y, 0);
    }
}

TEST(MeshData, NormalsOfAMeshWhoseVerticesShrankUseOnlyTheFacesStillWhole) {
    Mesh quad;
    quad.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    ASSERT_TRUE(quad.SetTriangles({0, 2, 1, 1, 2, 3}));
    quad.SetVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});  // the second face now names vertex 3
    // Shrinking the vertices leaves the triangle list alone, so the mesh is invalid until one of
    // the two is set again. Recalculating normals has to cope with that state without reading
    // vertex 3.
    ASSERT_FALSE(quad.isValid());
    quad.RecalculateNormals();
    ASSERT_EQ(quad.normals().size(), 3u);
    // The first face, 0-2-1, uses all three remaining vertices, so each of them must get a
    // full-length normal along z. A vertex left at zero would fail here.
    for (const Vector3& n : quad.normals()) EXPECT_NEAR(std::fabs(n.z), 1, 1e-5f);
}

TEST(MeshData, RecalculatedNormalsMatchTheSurfaceAtAnySize) {
    // Down to a structure of a few millimetres in metres, whose face areas are tiny numbers.
    for (float radius : {1.0f, 0.004f}) {
        // At radius 0.004 a face near the equator is about 1 mm on each side, so its cross product
        // has a squared length near 1e-12. A fixed cutoff for degenerate faces could discard such
        // faces and leave the normals wrong.
        auto sphere = Primitives::CreateSphere(radius, 24, 12);
        // This has to be a copy, because the next call overwrites the mesh's own normals.
        std::vector<Vector3> analytic = sphere->normals();
        sphere->RecalculateNormals();
        // Interior vertices (the seam and poles are split, so their neighbours are fewer).
        for (int i = 0; i < sphere->vertexCount(); ++i) {
            // Dividing by the radius puts the height between -1 and 1, so the same cutoff leaves
            // out the poles at both sizes.
            float y = sphere->vertices()[i].y / radius;
            if (std::fabs(y) > 0.95f) continue;
            // A dot product of 0.98 allows about 11 degrees between the averaged face normals and
            // the exact one.
            EXPECT_GT(Vector3::Dot(sphere->normals()[i], analytic[i]), 0.98f) << radius << " " << i;
        }
    }
}

TEST(MeshData, EditsBumpTheVersionAndBadIndicesAreRefused) {
    Mesh m;
    auto v0 = m.version();
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    EXPECT_GT(m.version(), v0);
    // The maximum is taken per axis, so (1, 1, 0) is a corner that no vertex occupies.
    EXPECT_EQ(m.bounds().max(), (Vector3{1, 1, 0}));
    auto v1 = m.version();
    EXPECT_TRUE(m.SetTriangles({0, 1, 2}));
    EXPECT_GT(m.version(), v1);
    auto v2 = m.version();
    EXPECT_FALSE(m.SetTriangles({0, 1, 3})) << "index past the last vertex";
    EXPECT_FALSE(m.SetTriangles({0, 1})) << "not a whole triangle";
    // A refused call must change neither the triangles nor the version, or a reader that compares
    // versions would reload for nothing.
    EXPECT_EQ(m.version(), v2);
    EXPECT_EQ(m.triangleCount(), 1);
    m.RecalculateNormals();
    EXPECT_EQ(m.normals()[0], (Vector3{0, 0, -1})) << "clockwise from -z faces -z";
    // The run asks for six indices, but the mesh holds three.
    EXPECT_FALSE(m.SetSubMeshes({{0, 6}}));
    EXPECT_TRUE(m.isValid());
    m.SetVertices({{0, 0, 0}, {0, 1, 0}});
    EXPECT_FALSE(m.isValid()) << "triangle 0-1-2 names a vertex that is gone";
    // Validity is judged from the present contents: bringing the third vertex back is enough,
    // without setting the triangles again.
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    EXPECT_TRUE(m.isValid());
    auto box = Primitives::CreateBox();
    Mesh copy(*box);
    EXPECT_NE(copy.id(), box->id()) << "a copy is a new mesh for the GPU cache";
    EXPECT_EQ(copy.triangles(), box->triangles());
    auto lifetime = copy.lifetime();
    auto before = m.version();
    m = copy;
    // The version must rise above the target's own earlier value, whatever count the source had
    // reached. Taking over the source's number could leave it equal or lower.
    EXPECT_GT(m.version(), before) << "assigned contents must be reloaded";
    EXPECT_EQ(m.triangleCount(), 12);
    // The token came from the copy, so destroying the mesh it was copied from must not expire it.
    box.reset();
    EXPECT_FALSE(lifetime.expired());
}

TEST(MeshData, AppendKeepsSubMeshRunsAndColours) {
    Mesh a(*Primitives::CreateBox());
    a.SetColor(Color::red());
    auto b = Primitives::CreateSphere(0.5f, 8, 4);
    int aTris = a.triangleCount();
    a.Append(*b);
    ASSERT_EQ(a.subMeshes().size(), 2u);
    // The appended run starts after the box's indices, 12 triangles x 3 = 36, so each part can
    // still be drawn separately.
    EXPECT_EQ(a.subMeshes()[1].indexStart, aTris * 3);
    // Colours are stored one per vertex. The appended vertices end up white, and the red ones at
    // the front are not touched.
    EXPECT_EQ(a.colors().size(), a.vertices().size());
    EXPECT_EQ(a.colors().back(), Color::white());
    EXPECT_EQ(a.colors().front(), Color::red());
}

TEST(MaterialData, MainColourNamesAreOneProperty) {
    Material m("Skin", Color{1, 0.8f, 0.7f, 1});
    EXPECT_EQ(m.GetColor("_Color"), m.GetColor("_BaseColor"));
    // Writing through one name and reading through the other shows that there is a single value
    // behind both, and that the alpha is carried too.
    m.SetColor("_BaseColor", Color{1, 1, 1, 0.25f});
    EXPECT_FLOAT_EQ(m.GetColor("_Color").a, 0.25f);
    EXPECT_FALSE(m.HasColor("_EmissionColor"));
    m.SetColor("_EmissionColor", Color::red());
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color::red());
    EXPECT_EQ(m.color().a, 0.25f);
}

class RendererTest : public EngineTest {};

TEST_F(RendererTest, SharedMaterialIdentityAndOwnCopies) {
    auto shared = std::make_shared<Material>("Bone");
    auto* o1 = CreateObject("A");
    auto* r1 = o1->AddComponent<MeshRenderer>();
    r1->SetSharedMaterial(shared);
    auto* r2 = CreateObject("B")->AddComponent<MeshRenderer>();
    r2->SetSharedMaterial(shared);
    EXPECT_EQ(r1->sharedMaterial(), r2->sharedMaterial());
    // Asking for the own material puts a copy into the renderer's slot, so this colour change
    // reaches neither the shared material nor the other renderer.
    r1->material()->SetMainColor(Color::red());
    EXPECT_NE(r1->sharedMaterial(), shared);
    EXPECT_EQ(shared->color(), Color::white()) << "the shared material is untouched";
    EXPECT_EQ(r1->material(), r1->sharedMaterial()) << "one copy, made once";
    r1->SetSharedMaterial(shared);  // restoring the original
    EXPECT_EQ(r1->sharedMaterial(), shared);

    // However the original comes back into the slot, the next own copy is a fresh one.
    r2->material();
    // Writing to the slot bypasses the setter, so the renderer gets no call that tells it its
    // earlier copy is out of use. It has to notice from the slot's contents, or the green below
    // would go to the shared material.
    r2->sharedMaterials[0] = shared;
    r2->material()->SetMainColor(Color::green());
    EXPECT_EQ(shared->color(), Color::white()) << "restored straight into the slot, still shared";
    EXPECT_NE(r2->sharedMaterial(), shared);
    r2->sharedMaterials[0] = nullptr;
    EXPECT_NE(r2->material(), nullptr) << "an empty slot gets a material of its own";
}

TEST_F(RendererTest, BoundsFollowTheObjectAndSkinnedOverride) {
    auto* o = CreateObject("Head");
    o->AddComponent<MeshFilter>()->sharedMesh = Primitives::CreateBox({2, 2, 2});
    auto* r = o->AddComponent<MeshRenderer>();
    o->transform().SetPosition({5, 0, 0});
    o->transform().SetLocalScale({2, 1, 1});
    EXPECT_NEAR(r->bounds().center.x, 5, 1e-5f);
    // The box is 2 wide and scaled by 2 along x, so it spans 4 and its half extent is 2.
    EXPECT_NEAR(r->bounds().extents.x, 2, 1e-5f);
    EXPECT_TRUE(r->isVisible());
    o->SetActive(false);
    EXPECT_FALSE(r->isVisible());

    auto* s = CreateObject("Skin")->AddComponent<SkinnedMeshRenderer>();
    EXPECT_FALSE(s->isVisible()) << "no mesh";
    s->sharedMesh = Primitives::CreateSphere(0.5f);
    s->SetLocalBounds(Bounds({0, 1, 0}, {4, 4, 4}));
    // The size of 4 set by hand gives a half extent of 2. Bounds taken from the sphere would give
    // 0.5.
    EXPECT_NEAR(s->bounds().extents.y, 2, 1e-5f);
}

TEST(BoundsMath, RayHitsAndMisses) {
    Bounds b({0, 0, 5}, {2, 2, 2});
    auto hit = b.IntersectRay(Ray({0, 0, 0}, {0, 0, 1}));
    ASSERT_TRUE(hit);
    // The box is centred at z = 5 with size 2, so it spans 4 to 6 and the ray enters at 4.
    EXPECT_NEAR(*hit, 4, 1e-5f);
    EXPECT_FALSE(b.IntersectRay(Ray({0, 3, 0}, {0, 0, 1})));
    EXPECT_FALSE(b.IntersectRay(Ray({0, 0, 10}, {0, 0, 1}))) << "box behind the ray";
    // From inside, the distance is 0 and not the way out. The fallback of -1 keeps a miss from
    // looking like that 0.
    EXPECT_EQ(b.IntersectRay(Ray({0, 0, 5}, {1, 0, 0})).value_or(-1), 0) << "origin inside";
}

TEST_F(RendererTest, TrailKeepsRecentPointsOnly) {
    auto* o = CreateObject("Tip");
    auto* trail = o->AddComponent<TrailRenderer>();
    trail->time = 0.5f;
    trail->minVertexDistance = 0.05f;
    // Each move of 0.1 exceeds the minimum distance of 0.05, so no point is skipped, and the last
    // one is at 0.1 x 59 = 5.9.
    for (int i = 0; i < 60; ++i) {  // one second at 60 Hz, moving 0.1 per frame
        o->transform().SetPosition({0.1f * i, 0, 0});
        Frames(1);
    }
    // Points live half a second: about 30 frames' worth remain.
    EXPECT_GE(trail->positionCount(), 29);
    EXPECT_LE(trail->positionCount(), 32);
    EXPECT_NEAR(trail->points().back().position.x, 5.9f, 1e-4f);
    Frames(1);  // standing still adds nothing
    int count = trail->positionCount();
    Frames(1);
    // The count may fall as old points expire, so the test asks only that it does not grow.
    EXPECT_LE(trail->positionCount(), count);
    trail->Clear();
    EXPECT_EQ(trail->positionCount(), 0);
}

// A stroke of 100,000 pointer moves: a smooth curve keeps only the points that shape it, every
// point passed over stays within the tolerance of the line kept, nothing fades; a scribble whose
// every move turns keeps every point.
TEST_F(RendererTest, ALongTrailIsSimplifiedWithinItsToleranceAndStays) {
    constexpr int kMoves = 100000;
    constexpr float kTolerance = 0.001f;
    struct Case {
        const char* name;
        Vector3 (*at)(int);
        int atMost;
    } cases[] = {
        {"spiral",
         [](int i) {
             // t runs from 0 to 10, so the curve turns through 60 radians, more than nine rounds,
             // with steps far smaller than the tolerance. At most 5,000 of its points may be kept.
             float t = i * 1e-4f;
             return Vector3{std::cos(t * 6) * (0.2f + 0.05f * t),
                            std::sin(t * 6) * (0.2f + 0.05f * t), 1};
         },
         kMoves / 20},
        {"scribble",
         [](int i) {
             // The moves visit the four corners of a 0.01 square, ten times the tolerance, so no
             // corner can be dropped. The small drift in x keeps later rounds from landing on
             // exactly the same points, which the matching by position below relies on.
             return Vector3{(i % 2) * 0.01f + i * 1e-6f, ((i / 2) % 2) * 0.01f, 1};
         },
         kMoves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* o = CreateObject("Stroke");
        auto* trail = o->AddComponent<TrailRenderer>();
        trail->time = TrailRenderer::kForever;
        // With no minimum distance, the tolerance alone decides which points go.
        trail->minVertexDistance = 0;
        trail->simplifyTolerance = kTolerance;
        trail->emitting = false;  // the points below are all it gets
        trail->Clear();
        std::vector<Vector3> path(kMoves);
        for (int i = 0; i < kMoves; ++i) {
            path[i] = c.at(i);
            trail->AddPosition(path[i]);
        }
        Seconds(2);  // a stroke never fades
        const auto& kept = trail->points();
        ASSERT_GE(kept.size(), 2u);
        EXPECT_LE(static_cast<int>(kept.size()), c.atMost);
        EXPECT_EQ(kept.front().position, path.front());
        EXPECT_EQ(kept.back().position, path.back());
        // Kept points are path points in order; each point between two of them lies near their
        // segment.
        std::size_t k = 0;
        float worst = 0;
        // k is the last kept point reached. A path point equal to the next kept one moves k on,
        // and the others are measured against the segment from k to k + 1.
        for (int i = 1; i < kMoves && k + 1 < kept.size(); ++i) {
            if (path[i] == kept[k + 1].position) {
                ++k;
                continue;
            }
            Vector3 a = kept[k].position, b = kept[k + 1].position, ab = b - a;
            // Clamping the projection measures a point beyond either end to that end, not to the
            // endless line through both.
            float t = Mathf::Clamp01(Vector3::Dot(path[i] - a, ab) / Vector3::Dot(ab, ab));
            worst = std::max(worst, Vector3::Distance(path[i], a + ab * t));
        }
        // If a kept point were missing from the path or out of order, k would stop before it, so
        // reaching the last one proves the order.
        EXPECT_EQ(k + 1, kept.size());
        // The extra 0.1 percent allows for float rounding in this measurement.
        EXPECT_LE(worst, kTolerance * 1.001f);
        engine->DestroyImmediate(o);
    }
}

}  // namespace
