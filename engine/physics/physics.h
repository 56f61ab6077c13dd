// Ray casts against colliders: box, sphere and triangle-mesh colliders placed by their object's
// world transform, and the Physics queries over every live collider of the running engine.
//
// Index
//   RaycastHit      point, normal, distance, collider, triangle index and barycentric weights
//   Collider        base component: enabled flag, world bounds, ray test against this collider only
//   BoxCollider     center, size (local space)
//   SphereCollider  center, radius (local space; the radius grows with the largest scale axis)
//   MeshCollider    triangle geometry in local space, kept in a bounding-volume hierarchy
//   Physics         Raycast (nearest hit), RaycastAll (every hit, nearest first), layer masks
//
// A collider takes part in queries while its component is enabled and its object active in the
// hierarchy; the engine's OnEnable / OnDisable keep a per-engine list, so queries never walk the
// scene graph. Distances are in world units along the normalised direction.
#pragma once
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/bounds.h"
#include "engine/render/mesh.h"
#include "engine/physics/geometry.h"
#include "engine/physics/triangle_bvh.h"
#include "engine/scene/object.h"

namespace trephine {

class Collider;

struct RaycastHit {
    Vector3 point;       // world position of the hit
    Vector3 normal;      // world surface normal, unit length
    float distance = 0;  // from the ray origin, in world units
    Collider* collider = nullptr;
    int triangleIndex = -1;  // mesh colliders: the triangle hit; -1 for the other shapes
    Vector3 barycentric;     // mesh colliders: weights of the triangle's three vertices

    Transform* transform() const;  // the hit collider's transform
};

namespace physics {
class ColliderRegistry;
}

class Collider : public Component {
  public:
    // Ray test against this collider alone (enabled or not); direction need not be unit length.
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                 float maxDistance = physics::kInfinity) const;
    // World-space box around the collider (empty for a mesh collider without geometry).
    virtual physics::Aabb bounds() const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    // The world test behind Raycast: direction is unit length. By default the ray is taken into
    // the object's local space (any scale, rotation or mirroring) and RaycastLocal decides.
    virtual bool RaycastWorld(Vector3 origin, Vector3 direction, float maxDistance,
                              RaycastHit& hit) const;
    // Local-space test along a ray whose parameter t is the world distance; sets t, the local
    // normal (any length) and the mesh fields of hit.
    virtual bool RaycastLocal(Vector3 origin, Vector3 direction, float maxT, float& t,
                              Vector3& normal, RaycastHit& hit) const {
        return false;
    }
    virtual physics::Aabb localBounds() const { return {}; }

  private:
    physics::ColliderRegistry* registry_ = nullptr;  // the engine's list while registered
};

class BoxCollider : public Collider {
  public:
    Vector3 center;
    Vector3 size{1, 1, 1};

  protected:
    bool RaycastLocal(Vector3 origin, Vector3 direction, float maxT, float& t, Vector3& normal,
                      RaycastHit& hit) const override;
    physics::Aabb localBounds() const override;
};

// Stays a sphere under any scale: its world radius is radius times the largest absolute axis of
// the object's lossy scale.
class SphereCollider : public Collider {
  public:
    Vector3 center;
    float radius = 0.5f;

    physics::Aabb bounds() const override;

  protected:
    bool RaycastWorld(Vector3 origin, Vector3 direction, float maxDistance,
                      RaycastHit& hit) const override;

  private:
    void WorldSphere(Vector3& worldCenter, float& worldRadius) const;
};

class MeshCollider : public Collider {
  public:
    // Replaces the geometry (local space, three vertex indices per triangle) and rebuilds the
    // hierarchy. Returns false, logs why and keeps the previous geometry when the indices are
    // not whole triangles, point past the vertices, or a vertex is not finite. The arrays are
    // copied into storage kept from the last geometry, so refreshing a collider of the same size
    // allocates nothing.
    bool SetGeometry(const std::vector<Vector3>& vertices, const std::vector<int>& triangles);
    // The render mesh's vertices and triangles, as the collider's new geometry.
    bool SetMesh(const Mesh& mesh) { return SetGeometry(mesh.vertices(), mesh.triangles()); }
    void ClearGeometry();

    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<int>& triangles() const { return triangles_; }
    int version() const { return version_; }  // grows by one with every accepted geometry
    const physics::TriangleBvh& hierarchy() const { return bvh_; }

  protected:
    bool RaycastLocal(Vector3 origin, Vector3 direction, float maxT, float& t, Vector3& normal,
                      RaycastHit& hit) const override;
    physics::Aabb localBounds() const override { return bvh_.bounds(); }

  private:
    std::vector<Vector3> vertices_;
    std::vector<int> triangles_;
    physics::TriangleBvh bvh_;
    int version_ = 0;
};

namespace Physics {
inline constexpr int AllLayers = -1;
inline constexpr int IgnoreRaycastLayer = 2;
inline constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);
// Whether mesh triangles can be hit from behind (seen counter-clockwise). Off by default, so a
// closed mesh is hit only on its outside and a ray starting inside it passes out.
inline bool queriesHitBackfaces = false;

// Nearest hit among the live colliders whose object layer is in layerMask. A ray starting inside
// a box or sphere does not hit that shape.
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
             float maxDistance = physics::kInfinity, int layerMask = DefaultRaycastLayers);
bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = physics::kInfinity,
             int layerMask = DefaultRaycastLayers);
inline bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = physics::kInfinity,
                    int layerMask = DefaultRaycastLayers) {
    return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask);
}
// One hit per collider, nearest first.
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction,
                                   float maxDistance = physics::kInfinity,
                                   int layerMask = DefaultRaycastLayers);
// Number of colliders taking part in queries on the running engine.
int liveColliderCount();
}  // namespace Physics

}  // namespace trephine
