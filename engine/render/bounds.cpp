// Box tests: containment, slab ray test, transformed bounds.
#include "engine/render/bounds.h"

#include <cmath>
#include <limits>

namespace trephine {

bool Bounds::Contains(Vector3 p) const {
    Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

// Narrows [tMin, tMax] one axis at a time. Starting at 0 rejects boxes behind the origin; from z =
// -5 along +z, a box spanning z -1 to 1 gives 4.
std::optional<float> Bounds::IntersectRay(const Ray& ray) const {
    float tMin = 0.0f, tMax = std::numeric_limits<float>::infinity();
    Vector3 lo = min(), hi = max();
    for (int axis = 0; axis < 3; ++axis) {
        float o = ray.origin[axis], d = ray.direction[axis];
        // A ray parallel to this pair of faces would divide by nearly zero, so the origin's
        // position alone decides.
        if (std::fabs(d) < 1e-12f) {
            if (o < lo[axis] || o > hi[axis]) return std::nullopt;
            continue;
        }
        float t1 = (lo[axis] - o) / d, t2 = (hi[axis] - o) / d;
        if (t1 > t2) std::swap(t1, t2);
        tMin = std::fmax(tMin, t1);
        tMax = std::fmin(tMax, t2);
        if (tMin > tMax) return std::nullopt;
    }
    return tMin;
}

Bounds Bounds::Transformed(const Matrix4x4& m) const {
    // Centre moves with the point transform; the extents with the absolute linear part.
    Vector3 c = m.MultiplyPoint3x4(center);
    Vector3 e;
    // Absolute values stop opposite signs cancelling: turning half-size (1, 1, 1) by 45 degrees
    // about z gives x = 0.71 + 0.71 = 1.41.
    for (int row = 0; row < 3; ++row)
        e[row] = std::fabs(m.at(row, 0)) * extents.x + std::fabs(m.at(row, 1)) * extents.y +
                 std::fabs(m.at(row, 2)) * extents.z;
    Bounds b;
    b.center = c;
    b.extents = e;
    return b;
}

}  // namespace trephine
