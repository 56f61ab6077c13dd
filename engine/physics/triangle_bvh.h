// A bounding-volume hierarchy over a triangle mesh for nearest-hit ray queries: a linear
// (Morton-ordered) build, flattened 32-byte nodes with adjacent children, and an ordered stack
// traversal that allocates nothing.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "engine/physics/geometry.h"

namespace trephine::physics {

class TriangleBvh {
  public:
    struct Hit {
        float t = 0;
        int triangleIndex = -1;  // index of the triangle in the mesh (its first index / 3)
        float u = 0, v = 0;      // barycentric weights of the triangle's second and third vertex
        Vector3 normal;          // unnormalised face normal, Cross(v1 - v0, v2 - v0)
    };

    // Building (triangles: three vertex indices each, already checked against the vertex count)
    void Build(const std::vector<Vector3>& vertices, const std::vector<int>& triangles);
    void Clear();

    // Queries
    bool empty() const { return nodes_.empty(); }
    int triangleCount() const { return static_cast<int>(tris_.size()); }
    int nodeCount() const { return static_cast<int>(nodes_.size()); }
    int depth() const { return depth_; }
    Aabb bounds() const;
    // Nearest hit with t in [0, tMax]; direction need not be unit length (t is in its units).
    bool Raycast(Vector3 origin, Vector3 direction, float tMax, bool hitBackfaces, Hit& hit) const;

  private:
    struct Node {
        Vector3 min;
        std::uint32_t leftOrFirst;  // interior: index of the left child (right = left + 1)
        Vector3 max;
        std::uint32_t count;  // 0 for an interior node
    };
    struct Triangle {
        Vector3 v0, e1, e2;
    };
    static_assert(sizeof(Node) == 32);
    // Morton splits use at most 24 code bits, equal codes are halved: about 24 + log2(n) levels.
    static constexpr int kMaxDepth = 96;

    std::vector<Node> nodes_;
    std::vector<Triangle> tris_;  // in leaf order
    std::vector<int> triIds_;     // mesh triangle index of each entry of tris_
    // Build scratch, kept so that rebuilding a collider of the same size allocates nothing.
    std::vector<std::uint64_t> keys_, sortScratch_;  // Morton code << 32 | triangle
    std::vector<std::uint32_t> codes_;
    int depth_ = 0;
};

}  // namespace trephine::physics
