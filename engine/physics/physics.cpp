// Colliders, the per-engine list of live colliders, and the ray queries over it.
#include "engine/physics/physics.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace trephine {

namespace physics {

// The live colliders of one engine. Made when its first collider is enabled and dropped with the
// last one, which every engine's teardown guarantees (all components are disabled on the way out).
class ColliderRegistry {
  public:
    static ColliderRegistry& Acquire(Engine& engine) {
        // operator[] inserts a null slot the first time an engine is seen, and the next line fills
        // it. The registry sits behind a unique_ptr, so the returned reference survives rehashing
        // of the map when another engine is added.
        auto& slot = All()[&engine];
        if (!slot) slot = std::make_unique<ColliderRegistry>(engine);
        return *slot;
    }
    // Unlike Acquire this never inserts, so a query creates no registry. Keys come from
    // references, so a null engine matches nothing and gives null.
    static ColliderRegistry* Find(Engine* engine) {
        auto it = All().find(engine);
        return it == All().end() ? nullptr : it->second.get();
    }

    explicit ColliderRegistry(Engine& engine) : engine_(engine) {}
    void Add(Collider* c) { colliders_.push_back(c); }
    // May destroy this registry.
    void Remove(Collider* c) {
        std::erase(colliders_, c);
        // Erasing the map entry deletes this object, so no member may be touched after this line,
        // and callers must drop their pointer too.
        if (colliders_.empty()) All().erase(&engine_);
    }
    const std::vector<Collider*>& colliders() const { return colliders_; }

  private:
    static std::unordered_map<Engine*, std::unique_ptr<ColliderRegistry>>& All() {
        static std::unordered_map<Engine*, std::unique_ptr<ColliderRegistry>> registries;
        return registries;
    }
    Engine& engine_;
    std::vector<Collider*> colliders_;
};

}  // namespace physics

namespace {

using physics::Aabb;

// Determinant of the upper-left 3x3 block, expanded along the first row. Translation plays no
// part, so it measures only how the transform scales volume; mirroring makes it negative.
float Determinant3x3(const Matrix4x4& m) {
    return m.at(0, 0) * (m.at(1, 1) * m.at(2, 2) - m.at(1, 2) * m.at(2, 1)) -
           m.at(0, 1) * (m.at(1, 0) * m.at(2, 2) - m.at(1, 2) * m.at(2, 0)) +
           m.at(0, 2) * (m.at(1, 0) * m.at(2, 1) - m.at(1, 1) * m.at(2, 0));
}

// Normals go back through the inverse transpose, so they stay perpendicular to the surface under
// non-uniform scale.
Vector3 NormalToWorld(const Matrix4x4& worldToLocal, Vector3 n) {
    // Each component takes a column of worldToLocal, which applies the transpose. With x scaled by
    // 2, the normal (1, 1, 0) becomes (0.5, 1, 0) before normalising, still perpendicular to the
    // stretched tangent (2, -1, 0).
    return Vector3{
        worldToLocal.at(0, 0) * n.x + worldToLocal.at(1, 0) * n.y + worldToLocal.at(2, 0) * n.z,
        worldToLocal.at(0, 1) * n.x + worldToLocal.at(1, 1) * n.y + worldToLocal.at(2, 1) * n.z,
        worldToLocal.at(0, 2) * n.x + worldToLocal.at(1, 2) * n.y + worldToLocal.at(2, 2) * n.z}
        .normalized();
}

bool UnitDirection(Vector3 direction, Vector3& unit) {
    float m = direction.magnitude();
    // Written as !(m > ...) so that a NaN length fails as well as a zero one. On failure unit is
    // left unset, so callers must return early.
    if (!(m > 1e-20f) || !std::isfinite(m)) return false;
    unit = direction / m;
    return true;
}

bool InLayerMask(int layer, int layerMask) {
    // Shifting a 32-bit value by a negative amount or by 32 and more is undefined, so such layers
    // match no mask, not even AllLayers.
    if (layer < 0 || layer > 31) return false;
    return (static_cast<unsigned>(layerMask) >> layer) & 1u;
}

}  // namespace

Transform* RaycastHit::transform() const {
    return collider ? &collider->transform() : nullptr;
}

// ---- Collider -------------------------------------------------------------------------------

void Collider::OnEnable() {
    // The registry is remembered so that OnDisable leaves the same list it joined, whichever
    // engine is current by then.
    registry_ = &physics::ColliderRegistry::Acquire(Engine::Current());
    registry_->Add(this);
}

void Collider::OnDisable() {
    if (!registry_) return;
    auto* registry = registry_;
    // Cleared before Remove, which may destroy the registry; a second OnDisable then returns at
    // the null check.
    registry_ = nullptr;
    registry->Remove(this);
}

bool Collider::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                       float maxDistance) const {
    Vector3 unit;
    // The negated comparison also turns away a NaN maxDistance; zero and infinity are accepted.
    // hit is not written on this path.
    if (!UnitDirection(direction, unit) || !(maxDistance >= 0)) return false;
    return RaycastWorld(origin, unit, maxDistance, hit);
}

bool Collider::RaycastWorld(Vector3 origin, Vector3 direction, float maxDistance,
                            RaycastHit& hit) const {
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    // Such a matrix has no usable inverse. One axis scaled to 0 gives determinant 0, and a uniform
    // scale of 1e-7 gives about 1e-21; both are skipped. fabs keeps mirrored objects, whose
    // determinant is negative.
    if (std::fabs(Determinant3x3(toWorld)) < 1e-18f) return false;  // flattened to nothing
    const Matrix4x4 toLocal = toWorld.inverse();
    // The local direction is not renormalised: the ray parameter stays the world distance.
    Vector3 localOrigin = toLocal.MultiplyPoint3x4(origin);
    // With a uniform scale of 2, a unit world direction becomes 0.5 long here, so t = 4 covers 2
    // local units, which are 4 world units. maxDistance can therefore be passed on unchanged.
    Vector3 localDirection = toLocal.MultiplyVector(direction);
    float t;
    Vector3 localNormal;
    // Filled separately and copied out only on success, so a miss leaves the caller's hit as it
    // was. Shapes that set no mesh fields keep triangleIndex at -1.
    RaycastHit candidate;
    if (!RaycastLocal(localOrigin, localDirection, maxDistance, t, localNormal, candidate))
        return false;
    candidate.distance = t;
    candidate.point = origin + direction * t;
    candidate.normal = NormalToWorld(toLocal, localNormal);
    candidate.collider = const_cast<Collider*>(this);
    hit = candidate;
    return true;
}

Aabb Collider::bounds() const {
    Aabb local = localBounds();
    // An empty box has infinite corners, and multiplying those by zero matrix entries would give
    // NaN.
    if (local.empty()) return {};
    const Matrix4x4 toWorld = transform().localToWorldMatrix();
    Aabb world;
    // The three low bits of i pick min or max per axis: i = 5 is max x, min y, max z. All eight
    // corners are needed because rotation can make any of them the extreme one.
    for (int i = 0; i < 8; ++i) {
        Vector3 corner{i & 1 ? local.max.x : local.min.x, i & 2 ? local.max.y : local.min.y,
                       i & 4 ? local.max.z : local.min.z};
        world.Grow(toWorld.MultiplyPoint3x4(corner));
    }
    return world;
}

// ---- BoxCollider ----------------------------------------------------------------------------

Aabb BoxCollider::localBounds() const {
    // fabs keeps min below max when a size is negative; otherwise the box would count as empty.
    Vector3 half{std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f, std::fabs(size.z) * 0.5f};
    return {center - half, center + half};
}

bool BoxCollider::RaycastLocal(Vector3 origin, Vector3 direction, float maxT, float& t,
                               Vector3& normal, RaycastHit&) const {
    const Aabb box = localBounds();
    float tNear = -physics::kInfinity, tFar = physics::kInfinity;
    int nearAxis = -1;
    float nearSign = 0;
    for (int axis = 0; axis < 3; ++axis) {
        float o = origin[axis], d = direction[axis];
        // A ray parallel to this pair of faces never crosses them, and dividing could give NaN. It
        // misses if it runs outside them; otherwise this axis sets no limit.
        if (std::fabs(d) < 1e-20f) {
            if (o < box.min[axis] || o > box.max[axis]) return false;
            continue;
        }
        // For a face pair at -0.5 and 0.5, a ray from x = -2 along +x gets 1.5 and 2.5 and enters
        // through the min face. From x = 2 along -x it gets 2.5 and 1.5, so the swap makes 1.5 the
        // entry and the normal +x.
        float t1 = (box.min[axis] - o) / d, t2 = (box.max[axis] - o) / d;
        float sign = -1.0f;  // entering through the min face
        if (t1 > t2) {
            std::swap(t1, t2);
            sign = 1.0f;
        }
        // The ray is inside only after its last entry and before its first exit, hence the largest
        // t1 and the smallest t2. On a tie, as at an exact edge, the earlier axis keeps the
        // normal.
        if (t1 > tNear) {
            tNear = t1;
            nearAxis = axis;
            nearSign = sign;
        }
        tFar = std::min(tFar, t2);
    }
    // tNear below 0: the ray starts inside the box, which solid shapes do not report.
    if (nearAxis < 0 || tNear > tFar || tNear < 0 || tNear > maxT) return false;
    t = tNear;
    normal = Vector3{};
    normal[nearAxis] = nearSign;
    return true;
}

// ---- SphereCollider -------------------------------------------------------------------------

void SphereCollider::WorldSphere(Vector3& worldCenter, float& worldRadius) const {
    Vector3 s = transform().lossyScale();
    worldCenter = transform().TransformPoint(center);
    // A radius of 0.5 under scale (1, -3, 2) gives 1.5; the absolute values make mirroring and
    // negative radii harmless.
    worldRadius = std::fabs(radius) * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

// Overridden because this class leaves localBounds empty, so the base version would return an
// empty box.
Aabb SphereCollider::bounds() const {
    Vector3 c;
    float r;
    WorldSphere(c, r);
    return {c - Vector3{r, r, r}, c + Vector3{r, r, r}};
}

bool SphereCollider::RaycastWorld(Vector3 origin, Vector3 direction, float maxDistance,
                                  RaycastHit& hit) const {
    Vector3 c;
    float r;
    WorldSphere(c, r);
    if (r <= 0) return false;
    // Solves |oc + t * direction| = r. A unit direction makes the quadratic t * t + 2 * b * t + cc
    // = 0. From (-3, 0, 0) along +x at a unit sphere on the origin, b = -3, cc = 8 and disc = 1,
    // so the nearer root is t = 3 - 1 = 2.
    Vector3 oc = origin - c;
    float b = Vector3::Dot(oc, direction);
    float cc = oc.sqrMagnitude() - r * r;
    if (cc < 0 || b > 0) return false;  // starting inside, or moving away from the sphere
    float disc = b * b - cc;
    if (disc < 0) return false;
    float t = -b - std::sqrt(disc);
    // An origin on the surface can come out slightly negative through rounding.
    if (t < 0) t = 0;
    if (t > maxDistance) return false;
    // Resets the mesh fields, which may still hold an earlier mesh hit.
    hit = RaycastHit{};
    hit.distance = t;
    hit.point = origin + direction * t;
    hit.normal = (hit.point - c).normalized();
    hit.collider = const_cast<SphereCollider*>(this);
    return true;
}

// ---- MeshCollider ---------------------------------------------------------------------------

bool MeshCollider::SetGeometry(const std::vector<Vector3>& vertices,
                               const std::vector<int>& triangles) {
    auto reject = [&](const std::string& why) {
        Log::Error("MeshCollider on \"" + name() + "\": " + why +
                   "; the previous geometry is kept");
        return false;
    };
    // All checks run before anything is stored, so a rejected call leaves the arrays, hierarchy
    // and version untouched.
    if (triangles.size() % 3 != 0)
        return reject(std::to_string(triangles.size()) +
                      " triangle indices are not whole triangles");
    const auto count = static_cast<long long>(vertices.size());
    // The hierarchy build indexes vertices without checks of its own, so every index must be
    // proved in range here.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || triangles[i] >= count)
            return reject("triangle index " + std::to_string(triangles[i]) + " at position " +
                          std::to_string(i) + " is outside the " + std::to_string(count) +
                          " vertices");
    // Vertices used by no triangle are checked too, because the build sizes its sorting grid from
    // all of them.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        Vector3 v = vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            return reject("vertex " + std::to_string(i) + " is not a finite position");
    }
    vertices_.assign(vertices.begin(), vertices.end());
    triangles_.assign(triangles.begin(), triangles.end());
    bvh_.Build(vertices_, triangles_);
    ++version_;
    return true;
}

void MeshCollider::ClearGeometry() {
    vertices_.clear();
    triangles_.clear();
    bvh_.Clear();
    // Clearing also counts as a change, even if there was no geometry, so code comparing versions
    // notices it.
    ++version_;
}

bool MeshCollider::RaycastLocal(Vector3 origin, Vector3 direction, float maxT, float& t,
                                Vector3& normal, RaycastHit& hit) const {
    physics::TriangleBvh::Hit h;
    // The backface flag is read on each query, so changing it takes effect without a rebuild.
    if (!bvh_.Raycast(origin, direction, maxT, Physics::queriesHitBackfaces, h)) return false;
    t = h.t;
    // This is the unnormalised cross product of the edges; RaycastWorld normalises it. It keeps
    // pointing to the front side even when the triangle was hit from behind.
    normal = h.normal;
    hit.triangleIndex = h.triangleIndex;
    // Weights follow the triangle's vertex order and sum to 1: u = 0.25 and v = 0.5 give (0.25,
    // 0.25, 0.5). The edge tolerance can leave one slightly below 0.
    hit.barycentric = {1.0f - h.u - h.v, h.u, h.v};
    return true;
}

// ---- Physics --------------------------------------------------------------------------------

namespace Physics {

namespace {
// Calls f on each active collider in a matching layer, or not at all without an engine or
// registry. f must not enable or disable colliders, since that changes the list being walked.
template <typename F>
void ForEachCandidate(int layerMask, F&& f) {
    auto* registry = physics::ColliderRegistry::Find(Engine::CurrentOrNull());
    if (!registry) return;
    for (Collider* c : registry->colliders())
        if (c->isActiveAndEnabled() && InLayerMask(c->object().layer(), layerMask)) f(*c);
}
}  // namespace

bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
    Vector3 unit;
    if (!UnitDirection(direction, unit) || !(maxDistance >= 0)) return false;
    bool found = false;
    // Shrinks with each hit, so later colliders are tested only up to the nearest one so far:
    // after a hit at 7, the next must lie within 7.
    float best = maxDistance;
    ForEachCandidate(layerMask, [&](Collider& c) {
        RaycastHit candidate;
        if (!c.Raycast(origin, unit, candidate, best)) return;
        // At equal distance the collider registered first wins.
        if (found && candidate.distance >= hit.distance) return;
        hit = candidate;
        best = candidate.distance;
        found = true;
    });
    return found;
}

bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask);
}

std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                   int layerMask) {
    std::vector<RaycastHit> hits;
    Vector3 unit;
    if (!UnitDirection(direction, unit) || !(maxDistance >= 0)) return hits;
    ForEachCandidate(layerMask, [&](Collider& c) {
        RaycastHit candidate;
        // Each collider gets the full maxDistance here, since a nearer hit must not hide those
        // behind it.
        if (c.Raycast(origin, unit, candidate, maxDistance)) hits.push_back(candidate);
    });
    // Stable, so hits at equal distance stay in registration order.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        return a.distance < b.distance;
    });
    return hits;
}

// Counts registered colliders whatever their layer, and gives 0 when there is no engine or
// registry.
int liveColliderCount() {
    auto* registry = physics::ColliderRegistry::Find(Engine::CurrentOrNull());
    return registry ? static_cast<int>(registry->colliders().size()) : 0;
}

}  // namespace Physics

}  // namespace trephine
