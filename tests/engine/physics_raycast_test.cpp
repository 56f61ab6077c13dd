// Ray casts against box, sphere and mesh colliders placed by rotated, scaled and mirrored
// objects, and which colliders a query considers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/physics.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

void ExpectNear(Vector3 a, Vector3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, eps) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, eps) << a << " vs " << b;
}

// A closed cube of side 2 around the origin, each face wound clockwise seen from outside.
void CubeMesh(std::vector<Vector3>& vertices, std::vector<int>& triangles) {
    const Vector3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (Vector3 n : normals) {
        // Any axis not parallel to n will do; for the faces along y, the y axis itself would make
        // the cross product zero.
        Vector3 u = std::fabs(n.y) > 0 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        Vector3 v = Vector3::Cross(n, u);
        // Each face has four corners of its own, giving 24 vertices and 12 triangles in all. The
        // base offset also lets the cube be added after vertices already in the list.
        int base = static_cast<int>(vertices.size());
        vertices.push_back(n - u - v);
        vertices.push_back(n + u - v);
        vertices.push_back(n + u + v);
        vertices.push_back(n - u + v);
        int quad[] = {0, 1, 2, 0, 2, 3};
        // Flip the winding where Cross(e1, e2) would point inwards.
        if (Vector3::Dot(Vector3::Cross(vertices[base + 1] - vertices[base],
                                        vertices[base + 2] - vertices[base]),
                         n) < 0)
            std::swap(quad[1], quad[2]), std::swap(quad[4], quad[5]);
        for (int q : quad) triangles.push_back(base + q);
    }
}

class PhysicsRaycast : public EngineTest {
  protected:
    // The flag is static, and a failed ASSERT leaves a test before its own reset, so it is put
    // back here for the next test.
    ~PhysicsRaycast() override { Physics::queriesHitBackfaces = false; }
    // The pose is set locally, but a new object that has no parent has the same pose in the world.
    SceneObject* Place(const std::string& name, Vector3 position, Vector3 euler = {},
                       Vector3 scale = {1, 1, 1}) {
        SceneObject* o = CreateObject(name);
        o->transform().SetLocalPosition(position);
        o->transform().SetLocalEulerAngles(euler);
        o->transform().SetLocalScale(scale);
        return o;
    }
    // The default size of 2 reaches 1 to each side, like the default sphere and the cube mesh. Any
    // of the three placed at z = 10 therefore has its near side at z = 9.
    BoxCollider* Box(SceneObject* o, Vector3 size = {2, 2, 2}) {
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        return c;
    }
    SphereCollider* Sphere(SceneObject* o, float radius = 1) {
        auto* c = o->AddComponent<SphereCollider>();
        c->radius = radius;
        return c;
    }
    MeshCollider* Cube(SceneObject* o) {
        auto* c = o->AddComponent<MeshCollider>();
        std::vector<Vector3> v;
        std::vector<int> t;
        CubeMesh(v, t);
        EXPECT_TRUE(c->SetGeometry(v, t));
        return c;
    }
};

TEST_F(PhysicsRaycast, ShapesUnderRotationScaleAndMirroring) {
    enum class Shape { Box, Sphere, Mesh };
    // r2 is half the diagonal of a side-2 square. Turned 45 degrees at z = 10, the near corner is
    // at 10 - r2, and a ray at x = -0.5 meets the face 0.5 further on, at 10.5 - r2. The face's
    // normal has -h along both x and z.
    const float r2 = std::sqrt(2.0f), h = std::sqrt(0.5f);
    // Distances are in world units whatever the length of direction: (0, 0, 7) still gives 9. A
    // sphere scaled by (1, 3, -2) gets radius 3, so it is hit at 10 - 3 = 7. At a height of 0.6
    // the unit sphere is 0.8 deep, hence 9.2. Scale acts before rotation: a stretch of 3 along z
    // turned 90 about y reaches along x to -3, which is 7 from an origin at -10.
    struct Case {
        const char* what;
        Shape shape;
        Vector3 position, euler, scale;
        Vector3 origin, direction;
        Vector3 point, normal;
        float distance;
    } cases[] = {
        {"box",
         Shape::Box,
         {0, 0, 10},
         {},
         {1, 1, 1},
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 9},
         {0, 0, -1},
         9},
        {"box, long direction",
         Shape::Box,
         {0, 0, 10},
         {},
         {1, 1, 1},
         {0.5f, 0.5f, 0},
         {0, 0, 7},
         {0.5f, 0.5f, 9},
         {0, 0, -1},
         9},
        {"box turned 45 about y",
         Shape::Box,
         {0, 0, 10},
         {0, 45, 0},
         {1, 1, 1},
         {-0.5f, 0, 0},
         {0, 0, 1},
         {-0.5f, 0, 10.5f - r2},
         {-h, 0, -h},
         10.5f - r2},
        {"box stretched along z",
         Shape::Box,
         {0, 0, 10},
         {},
         {1, 1, 4},
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 6},
         {0, 0, -1},
         6},
        {"box stretched, from the side",
         Shape::Box,
         {0, 0, 10},
         {},
         {3, 1, 4},
         {-10, 0, 12},
         {1, 0, 0},
         {-3, 0, 12},
         {-1, 0, 0},
         7},
        {"sphere",
         Shape::Sphere,
         {0, 0, 10},
         {},
         {1, 1, 1},
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 9},
         {0, 0, -1},
         9},
        {"sphere takes the largest scale",
         Shape::Sphere,
         {0, 0, 10},
         {0, 30, 0},
         {1, 3, -2},
         {0, 0, 0},
         {0, 0, 1},
         {0, 0, 7},
         {0, 0, -1},
         7},
        {"sphere, off centre",
         Shape::Sphere,
         {0, 0, 10},
         {},
         {1, 1, 1},
         {0, 0.6f, 0},
         {0, 0, 1},
         {0, 0.6f, 9.2f},
         {0, 0.6f, -0.8f},
         9.2f},
        {"mesh",
         Shape::Mesh,
         {0, 0, 10},
         {},
         {1, 1, 1},
         {0.3f, -0.2f, 0},
         {0, 0, 1},
         {0.3f, -0.2f, 9},
         {0, 0, -1},
         9},
        {"mesh turned 45 about y",
         Shape::Mesh,
         {0, 0, 10},
         {0, 45, 0},
         {1, 1, 1},
         {-0.5f, 0, 0},
         {0, 0, 1},
         {-0.5f, 0, 10.5f - r2},
         {-h, 0, -h},
         10.5f - r2},
        {"mesh scaled",
         Shape::Mesh,
         {0, 0, 10},
         {},
         {2, 0.5f, 3},
         {0, 5, 10},
         {0, -1, 0},
         {0, 0.5f, 10},
         {0, 1, 0},
         4.5f},
        {"mesh mirrored",
         Shape::Mesh,
         {0, 0, 10},
         {0, 0, 0},
         {-1, 1, 1},
         {-5, 0.5f, 10},
         {1, 0, 0},
         {-1, 0.5f, 10},
         {-1, 0, 0},
         4},
        {"mesh turned and stretched",
         Shape::Mesh,
         {0, 0, 10},
         {0, 90, 0},
         {1, 1, 3},
         {-10, 0, 10},
         {1, 0, 0},
         {-3, 0, 10},
         {-1, 0, 0},
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SceneObject* o = Place(c.what, c.position, c.euler, c.scale);
        // The casts give the three branches one common pointer type.
        Collider* collider = c.shape == Shape::Box      ? static_cast<Collider*>(Box(o))
                             : c.shape == Shape::Sphere ? static_cast<Collider*>(Sphere(o))
                                                        : static_cast<Collider*>(Cube(o));
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, c.direction, hit));
        EXPECT_EQ(hit.collider, collider);
        EXPECT_EQ(hit.transform(), &o->transform());
        ExpectNear(hit.point, c.point);
        ExpectNear(hit.normal, c.normal);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // Only a mesh has triangles to name; box and sphere hits leave the index negative.
        EXPECT_EQ(hit.triangleIndex >= 0, c.shape == Shape::Mesh);
        // A limit 0.01 short of the surface must miss.
        EXPECT_FALSE(Physics::Raycast(c.origin, c.direction, c.distance - 0.01f))
            << "maxDistance is honoured";
        // Removed at once rather than at the end of a frame, since the next case puts its shape at
        // nearly the same place and casts straight away.
        engine->DestroyImmediate(o);
    }
}

TEST_F(PhysicsRaycast, NormalsStayPerpendicularUnderNonUniformScale) {
    // Local plane x + z = 1; stretched by 2 along x it becomes x / 2 + z = 1 in the world.
    SceneObject* o = Place("Slope", {}, {}, {2, 1, 1});
    auto* mesh = o->AddComponent<MeshCollider>();
    ASSERT_TRUE(
        mesh->SetGeometry({{1, -5, 0}, {1, 5, 0}, {-4, 5, 5}, {-4, -5, 5}}, {0, 2, 1, 0, 3, 2}));
    // The winding is not the subject here, so back faces are let in and the absolute dot product
    // below accepts a normal of either sign.
    Physics::queriesHitBackfaces = true;
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, hit));
    Physics::queriesHitBackfaces = false;
    ExpectNear(hit.point, {0, 0, 1});
    // The normal of x / 2 + z = 1 is (0.5, 0, 1). Scaling the local normal (1, 0, 1) like a point
    // would give (2, 0, 1), which is not perpendicular to the stretched surface.
    Vector3 expected = Vector3{0.5f, 0, 1}.normalized();
    EXPECT_NEAR(std::fabs(Vector3::Dot(hit.normal, expected)), 1.0f, 1e-5f) << hit.normal;
    // Barycentric weights rebuild the local hit point from the triangle's corners.
    const auto& v = mesh->vertices();
    const auto& t = mesh->triangles();
    // The weights follow the corner order: x belongs to the first corner of the triangle, y to the
    // second and z to the third. The sum is a local point, so it goes through the object's
    // transform before it is compared with the world hit.
    Vector3 local = v[t[3 * hit.triangleIndex]] * hit.barycentric.x +
                    v[t[3 * hit.triangleIndex + 1]] * hit.barycentric.y +
                    v[t[3 * hit.triangleIndex + 2]] * hit.barycentric.z;
    ExpectNear(o->transform().TransformPoint(local), hit.point);
}

TEST_F(PhysicsRaycast, NearestOfSeveralAndAllHitsInOrder) {
    // Created out of order on purpose for the checks below: far, near, then middle, so the sorted
    // result cannot come from the order of creation. The fourth box covers x from 4 to 6 and is
    // missed by a ray along x = 0.
    auto* far = Box(Place("Far", {0, 0, 30}));
    auto* near = Sphere(Place("Near", {0, 0, 10}));
    auto* middle = Cube(Place("Middle", {0, 0, 20}));
    Box(Place("Aside", {5, 0, 15}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider, near);
    auto all = Physics::RaycastAll({0, 0, 0}, {0, 0, 1});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider, near);
    EXPECT_EQ(all[1].collider, middle);
    EXPECT_EQ(all[2].collider, far);
    // The middle cube begins at 19 and the far box at 29, so a limit of 25 leaves two hits.
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 25).size(), 2u);
    // From between them, looking back, the middle one is nearest.
    ASSERT_TRUE(Physics::Raycast({0, 0, 25}, {0, 0, -1}, hit));
    EXPECT_EQ(hit.collider, middle);
    // Seen from z = 25, the near side of the middle cube is at 21.
    EXPECT_NEAR(hit.distance, 4, 1e-4f);
}

TEST_F(PhysicsRaycast, OnlyLiveCollidersInTheMaskAreHit) {
    SceneObject* parent = Place("Parent", {});
    SceneObject* o = Place("Target", {0, 0, 10});
    o->transform().SetParent(&parent->transform(), true);
    auto* box = Box(o);
    const Vector3 origin{0, 0, 0}, dir{0, 0, 1};
    // Shows that the ray does hit at first, so each miss below is due to the one change made
    // before it.
    ASSERT_TRUE(Physics::Raycast(origin, dir));

    box->SetEnabled(false);
    EXPECT_FALSE(Physics::Raycast(origin, dir)) << "disabled collider";
    // A disabled collider leaves the count of live ones as well, not just the results.
    EXPECT_EQ(Physics::liveColliderCount(), 0);
    box->SetEnabled(true);
    parent->SetActive(false);
    EXPECT_FALSE(Physics::Raycast(origin, dir)) << "inactive parent";
    parent->SetActive(true);
    EXPECT_TRUE(Physics::Raycast(origin, dir));

    o->SetLayer(5);
    // A set bit in the mask lets its layer be hit, so the complement of bit 5 leaves out exactly
    // this object's layer.
    EXPECT_FALSE(Physics::Raycast(origin, dir, physics::kInfinity, ~(1 << 5)));
    EXPECT_TRUE(Physics::Raycast(origin, dir, physics::kInfinity, 1 << 5));
    o->SetLayer(Physics::IgnoreRaycastLayer);
    EXPECT_FALSE(Physics::Raycast(origin, dir))
        << "the default mask skips the ignore-raycast layer";
    EXPECT_TRUE(Physics::Raycast(origin, dir, physics::kInfinity, Physics::AllLayers));

    engine->Destroy(parent);
    // A frame is run before the checks, so the test does not ask Destroy to act within the same
    // frame.
    Frames(1);
    // All layers are queried because the target is still on the ignore-raycast layer; with the
    // default mask it would be missed even if it were alive.
    EXPECT_FALSE(Physics::Raycast(origin, dir, physics::kInfinity, Physics::AllLayers))
        << "destroyed";
    EXPECT_EQ(Physics::liveColliderCount(), 0);
}

TEST_F(PhysicsRaycast, RaysFromInsideAndDegenerateQueries) {
    // Along z the box covers -1 to 1, the ball 9 to 11 and the cube 19 to 21.
    Box(Place("Box", {0, 0, 0}));
    Sphere(Place("Ball", {0, 0, 10}));
    Cube(Place("Mesh", {0, 0, 20}));
    RaycastHit hit;
    // Starting inside the box: its own faces are not reported, the next shape is.
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9, 1e-4f);
    // Inside the ball, likewise; inside the closed mesh the ray passes out through back faces.
    ASSERT_TRUE(Physics::Raycast({0, 0, 10}, {0, 0, 1}, hit));
    // From the ball's centre at 10 to the cube's near face at 19. The ball's own far side, 1 away,
    // is not reported.
    EXPECT_NEAR(hit.distance, 9, 1e-4f);
    // Nothing lies beyond the cube, so with its inner faces left out there is no hit at all; the
    // flag set next brings them back.
    EXPECT_FALSE(Physics::Raycast({0, 0, 20}, {0, 0, 1}));
    Physics::queriesHitBackfaces = true;
    EXPECT_TRUE(Physics::Raycast({0, 0, 20}, {0, 0, 1}));
    Physics::queriesHitBackfaces = false;

    // From z = -5 an ordinary ray along +z would meet the box. Each of these four queries spoils
    // one thing about that ray and must return false rather than a meaningless hit.
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 0})) << "no direction";
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, 1}, -1.0f)) << "negative distance";
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {0, 0, -1})) << "pointing away";
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, {NAN, 0, 1}));
}

TEST_F(PhysicsRaycast, FlattenedObjectsAreNotHit) {
    // A scale of 0 cannot be inverted, so no ray can be carried into the object's local space.
    // Both objects lie right on the path of the ray, one flattened in a single axis and the other
    // in all three.
    Box(Place("Flat", {0, 0, 10}, {}, {1, 0, 1}));
    Sphere(Place("Point", {0, 0, 20}, {}, {0, 0, 0}));
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsRaycast, MeshGeometryIsReplacedOrRefusedWhole) {
    SceneObject* o = Place("Plate", {0, 0, 10});
    // A new mesh collider has no triangles, and a query has to cope with that.
    auto* mesh = o->AddComponent<MeshCollider>();
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1})) << "no geometry yet";
    // A square facing -z at local z = 0.
    ASSERT_TRUE(
        mesh->SetGeometry({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}}, {0, 1, 2, 0, 2, 3}));
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.5f, -0.5f, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 10, 1e-4f);
    // The point (0.5, -0.5) lies below the diagonal from (-1, -1) to (1, 1), so it falls in the
    // second triangle.
    EXPECT_EQ(hit.triangleIndex, 1);
    // Kept to show that a refused call leaves the version alone and an accepted one raises it by
    // one.
    const int version = mesh->version();

    // Each entry is refused for one fault: an index count that is not a multiple of 3, an index
    // too high, a negative index, or a vertex that is not a number. The field logged is a part of
    // the message expected.
    struct Bad {
        std::vector<Vector3> vertices;
        std::vector<int> triangles;
        const char* logged;
    } bad[] = {
        {{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}, {0, 1}, "not whole triangles"},
        {{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}},
         {0, 1, 3},
         "triangle index 3 at position 2 is outside the 3 vertices"},
        {{{0, 0, 5}, {0, 1, 5}, {1, 0, 5}}, {0, -1, 2}, "triangle index -1"},
        {{{0, 0, 5}, {0, NAN, 5}, {1, 0, 5}}, {0, 1, 2}, "vertex 1 is not a finite position"},
    };
    for (const auto& b : bad) {
        // Cleared for each case, so a message from an earlier one cannot satisfy the checks.
        log.Clear();
        EXPECT_FALSE(mesh->SetGeometry(b.vertices, b.triangles));
        EXPECT_TRUE(log.Contains(b.logged)) << log.All();
        EXPECT_TRUE(log.Contains("MeshCollider on \"Plate\""));
        EXPECT_EQ(mesh->version(), version);
        // Had the refused triangle been taken over, this ray would miss it: its corners have y of
        // 0 or more, and the ray is at y = -0.5.
        ASSERT_TRUE(Physics::Raycast({0.5f, -0.5f, 0}, {0, 0, 1}, hit))
            << "the previous geometry still answers";
        EXPECT_NEAR(hit.distance, 10, 1e-4f);
    }

    // New geometry: the square moves forward and shrinks; the hierarchy follows.
    ASSERT_TRUE(
        mesh->SetGeometry({{-0.2f, -0.2f, 3}, {-0.2f, 0.2f, 3}, {0.2f, 0.2f, 3}, {0.2f, -0.2f, 3}},
                          {0, 1, 2, 0, 2, 3}));
    // One step for one accepted call; the four refused ones in between did not count.
    EXPECT_EQ(mesh->version(), version + 1);
    // The square now reaches only 0.2 to each side, so a hit here would mean that the old
    // triangles were still being searched.
    EXPECT_FALSE(Physics::Raycast({0.5f, -0.5f, 0}, {0, 0, 1}));
    ASSERT_TRUE(Physics::Raycast({0.1f, 0.1f, 0}, {0, 0, 1}, hit));
    // The object's 10 plus the new local depth of 3.
    EXPECT_NEAR(hit.distance, 13, 1e-4f);
    // The bounds are in world space and follow the new geometry as well.
    ExpectNear(mesh->bounds().min, {-0.2f, -0.2f, 13});

    mesh->ClearGeometry();
    EXPECT_FALSE(Physics::Raycast({0.1f, 0.1f, 0}, {0, 0, 1}));
}

TEST_F(PhysicsRaycast, WorldBounds) {
    // The half sizes after scaling are (1, 2, 4). The quarter turn about y exchanges x and z,
    // giving (4, 2, 1) around the centre (1, 2, 3), hence -3 to 5, 0 to 4 and 2 to 4.
    auto* box = Box(Place("Box", {1, 2, 3}, {0, 90, 0}, {1, 2, 4}));
    physics::Aabb b = box->bounds();
    ExpectNear(b.min, {-3, 0, 2});
    ExpectNear(b.max, {5, 4, 4});
    // The largest scale, 2, makes the radius 1 in each direction, also along x and z where the
    // scale is 1.
    auto* ball = Sphere(Place("Ball", {0, 0, 0}, {}, {1, 2, 1}), 0.5f);
    ExpectNear(ball->bounds().max, {1, 1, 1});
}

}  // namespace
