// Ray-query geometry shared by the colliders and the triangle hierarchy: axis-aligned boxes, the
// slab test and the ray-triangle test. Rays are (origin, direction) pairs; t is the ray parameter.
#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/math/vector.h"

namespace trephine::physics {

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Axis-aligned box; an empty box has min > max so that growing it by any point gives that point.
struct Aabb {
    Vector3 min{kInfinity, kInfinity, kInfinity};
    Vector3 max{-kInfinity, -kInfinity, -kInfinity};

    bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
    Vector3 center() const { return (min + max) * 0.5f; }
    Vector3 size() const { return max - min; }
    // Plain comparisons rather than std::fmin / fmax: those are library calls unless the
    // compiler may ignore NaNs, and hierarchy builds grow boxes millions of times.
    void Grow(Vector3 p) {
        min = {p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y, p.z < min.z ? p.z : min.z};
        max = {p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y, p.z > max.z ? p.z : max.z};
    }
    void Grow(const Aabb& b) {
        min = {b.min.x < min.x ? b.min.x : min.x, b.min.y < min.y ? b.min.y : min.y,
               b.min.z < min.z ? b.min.z : min.z};
        max = {b.max.x > max.x ? b.max.x : max.x, b.max.y > max.y ? b.max.y : max.y,
               b.max.z > max.z ? b.max.z : max.z};
    }
    // Half the surface area (the SAH only compares areas, so the factor 2 is dropped).
    float HalfArea() const {
        if (empty()) return 0.0f;
        Vector3 e = max - min;
        return e.x * e.y + e.y * e.z + e.z * e.x;
    }
};

// A ray prepared for many box tests: the reciprocal direction, with zero components replaced by a
// tiny value of the same sign so that no 0 * inf makes a NaN.
struct PreparedRay {
    Vector3 origin, direction, inverse;
    PreparedRay(Vector3 o, Vector3 d) : origin(o), direction(d) {
        auto inv = [](float c) {
            constexpr float kTiny = 1e-30f;
            if (std::fabs(c) < kTiny) c = std::copysign(kTiny, c);
            return 1.0f / c;
        };
        inverse = {inv(d.x), inv(d.y), inv(d.z)};
    }
};

// Slab test: true when the ray meets the box within [tMin, tMax]; tEnter is where it enters.
// The far bound is widened by a few ulps so that rounding never culls a triangle on the box face.
inline bool RayAabb(const PreparedRay& r, Vector3 bmin, Vector3 bmax, float tMin, float tMax,
                    float& tEnter) {
    float tx1 = (bmin.x - r.origin.x) * r.inverse.x, tx2 = (bmax.x - r.origin.x) * r.inverse.x;
    float ty1 = (bmin.y - r.origin.y) * r.inverse.y, ty2 = (bmax.y - r.origin.y) * r.inverse.y;
    float tz1 = (bmin.z - r.origin.z) * r.inverse.z, tz2 = (bmax.z - r.origin.z) * r.inverse.z;
    float nearT = std::max({std::min(tx1, tx2), std::min(ty1, ty2), std::min(tz1, tz2), tMin});
    float farT = std::min({std::max(tx1, tx2), std::max(ty1, ty2), std::max(tz1, tz2)});
    farT = std::min(farT * 1.0000004f, tMax);
    tEnter = nearT;
    return nearT <= farT;
}

// Möller-Trumbore against the triangle (v0, v0 + e1, v0 + e2). Edges are inclusive with a small
// tolerance so that a ray through a shared edge or vertex hits at least one of the neighbours.
// Front faces are those seen clockwise (normal Cross(e1, e2) points towards the viewer); with
// hitBackfaces false the other side is transparent. On a hit, t, u and v (weights of v1 and v2).
inline bool RayTriangle(Vector3 origin, Vector3 direction, Vector3 v0, Vector3 e1, Vector3 e2,
                        bool hitBackfaces, float tMax, float& t, float& u, float& v) {
    constexpr float kEdgeTolerance = 1e-7f;
    Vector3 p = Vector3::Cross(direction, e2);
    float det = Vector3::Dot(e1, p);
    if (hitBackfaces ? std::fabs(det) < 1e-20f : det < 1e-20f) return false;
    float invDet = 1.0f / det;
    Vector3 s = origin - v0;
    float uu = Vector3::Dot(s, p) * invDet;
    if (uu < -kEdgeTolerance || uu > 1.0f + kEdgeTolerance) return false;
    Vector3 q = Vector3::Cross(s, e1);
    float vv = Vector3::Dot(direction, q) * invDet;
    if (vv < -kEdgeTolerance || uu + vv > 1.0f + kEdgeTolerance) return false;
    float tt = Vector3::Dot(e2, q) * invDet;
    if (tt < 0.0f || tt > tMax) return false;
    t = tt;
    u = uu;
    v = vv;
    return true;
}

}  // namespace trephine::physics
