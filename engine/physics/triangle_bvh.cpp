// Binned SAH build and ordered traversal of the triangle hierarchy.
#include "engine/physics/triangle_bvh.h"

#include <algorithm>
#include <bit>
#include <iterator>

namespace trephine::physics {

namespace {

constexpr std::uint32_t kMaxLeafSize = 4;
constexpr int kMortonBits = 8;  // per axis: a 256^3 grid; two radix passes sort the codes

// Spreads the low 10 bits of v so that two zero bits follow each.
std::uint32_t SpreadBits(std::uint32_t v) {
    v = (v * 0x00010001u) & 0xFF0000FFu;
    v = (v * 0x00000101u) & 0x0F00F00Fu;
    v = (v * 0x00000011u) & 0xC30C30C3u;
    v = (v * 0x00000005u) & 0x49249249u;
    return v;
}

std::uint32_t Quantise(float value, float lo, float scale) {
    float q = (value - lo) * scale;
    return static_cast<std::uint32_t>(std::clamp(q, 0.0f, float((1 << kMortonBits) - 1)));
}

// Stable least-significant-digit radix sort by the code in the keys' upper 32 bits.
void SortByCode(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& scratch) {
    constexpr int kCodeBits = 3 * kMortonBits, kDigitBits = (kCodeBits + 1) / 2,
                  kBuckets = 1 << kDigitBits;
    scratch.resize(keys.size());
    std::uint32_t counts[kBuckets];
    for (int shift = 32; shift < 32 + kCodeBits; shift += kDigitBits) {
        std::fill(std::begin(counts), std::end(counts), 0u);
        for (std::uint64_t k : keys) ++counts[(k >> shift) & (kBuckets - 1)];
        std::uint32_t sum = 0;
        for (auto& c : counts) {
            std::uint32_t here = c;
            c = sum;
            sum += here;
        }
        for (std::uint64_t k : keys) scratch[counts[(k >> shift) & (kBuckets - 1)]++] = k;
        keys.swap(scratch);
    }
}

}  // namespace

void TriangleBvh::Clear() {
    nodes_.clear();
    tris_.clear();
    triIds_.clear();
    depth_ = 0;
}

Aabb TriangleBvh::bounds() const {
    if (nodes_.empty()) return {};
    return {nodes_[0].min, nodes_[0].max};
}

// A linear build: triangles are sorted along a Morton curve through their centroids and every
// node splits its range where the highest differing code bit changes (a spatial median on the
// widest grid axis). It costs a few ordered passes over the triangles, so a 200,000-triangle
// rebuild fits in a frame on one thread; the scratch buffers are kept for the next rebuild.
void TriangleBvh::Build(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    Clear();
    const std::uint32_t n = static_cast<std::uint32_t>(triangles.size() / 3);
    if (n == 0) return;

    // The vertices' box holds every centroid; one scale for all axes keeps the grid cubic, so
    // the code's leading bits split the widest axis first.
    Aabb grid;
    for (const Vector3& v : vertices) grid.Grow(v);
    const Vector3 extent = grid.size();
    const float widest = std::max({extent.x, extent.y, extent.z});
    const float scale = widest > 0 ? float(1 << kMortonBits) / widest * 0.99999f : 0.0f;
    const Vector3 lo = grid.min * 3.0f;  // centroids are taken as the sum of the corners
    keys_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Vector3 c = vertices[triangles[3 * i]] + vertices[triangles[3 * i + 1]] +
                          vertices[triangles[3 * i + 2]];
        const std::uint32_t code = (SpreadBits(Quantise(c.x, lo.x, scale / 3)) << 2) |
                                   (SpreadBits(Quantise(c.y, lo.y, scale / 3)) << 1) |
                                   SpreadBits(Quantise(c.z, lo.z, scale / 3));
        keys_[i] = (std::uint64_t{code} << 32) | i;
    }
    SortByCode(keys_, sortScratch_);
    // The split searches below read codes only: a dense copy halves the memory they touch.
    codes_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) codes_[i] = static_cast<std::uint32_t>(keys_[i] >> 32);
    auto code = [&](std::uint32_t i) { return codes_[i]; };

    // Topology, parents before children; bounds are filled afterwards from the leaves up.
    nodes_.reserve(2 * static_cast<std::size_t>(n));
    nodes_.push_back({{}, 0, {}, n});
    struct Pending {
        std::uint32_t node;
        int depth;
    };
    Pending stack[kMaxDepth + 2];
    int sp = 0;
    stack[sp++] = {0, 1};
    while (sp > 0) {
        const Pending task = stack[--sp];
        depth_ = std::max(depth_, task.depth);
        const std::uint32_t first = nodes_[task.node].leftOrFirst, count = nodes_[task.node].count;
        if (count <= kMaxLeafSize) continue;
        const std::uint32_t end = first + count;
        std::uint32_t mid = first + count / 2;  // equal codes: halve the range
        const std::uint32_t a = code(first), b = code(end - 1);
        if (a != b) {
            // The first index whose code has the highest differing bit set.
            const std::uint32_t bit = 1u << (31 - std::countl_zero(a ^ b));
            std::uint32_t lo = first, hi = end - 1;
            while (lo < hi) {
                std::uint32_t m = lo + (hi - lo) / 2;
                if (code(m) & bit)
                    hi = m;
                else
                    lo = m + 1;
            }
            mid = lo;
        }
        const std::uint32_t left = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({{}, first, {}, mid - first});
        nodes_.push_back({{}, mid, {}, end - mid});
        nodes_[task.node].leftOrFirst = left;
        nodes_[task.node].count = 0;
        stack[sp++] = {left, task.depth + 1};
        stack[sp++] = {left + 1, task.depth + 1};
    }

    // Children come after their parents, so one backward pass fills every box; leaves write
    // their triangles in tree order on the way.
    tris_.resize(n);
    triIds_.resize(n);
    for (std::size_t k = nodes_.size(); k-- > 0;) {
        Node& node = nodes_[k];
        Aabb box;
        if (node.count > 0) {
            for (std::uint32_t i = node.leftOrFirst; i < node.leftOrFirst + node.count; ++i) {
                const std::uint32_t t = static_cast<std::uint32_t>(keys_[i]);
                const Vector3 v0 = vertices[triangles[3 * t]];
                const Triangle tri{v0, vertices[triangles[3 * t + 1]] - v0,
                                   vertices[triangles[3 * t + 2]] - v0};
                tris_[i] = tri;
                triIds_[i] = static_cast<int>(t);
                // The corners as the ray test will see them.
                box.Grow(tri.v0);
                box.Grow(tri.v0 + tri.e1);
                box.Grow(tri.v0 + tri.e2);
            }
        } else {
            box.Grow(Aabb{nodes_[node.leftOrFirst].min, nodes_[node.leftOrFirst].max});
            box.Grow(Aabb{nodes_[node.leftOrFirst + 1].min, nodes_[node.leftOrFirst + 1].max});
        }
        node.min = box.min;
        node.max = box.max;
    }
}

bool TriangleBvh::Raycast(Vector3 origin, Vector3 direction, float tMax, bool hitBackfaces,
                          Hit& hit) const {
    if (nodes_.empty()) return false;
    const PreparedRay ray(origin, direction);
    float best = tMax;
    std::uint32_t bestEntry = 0;
    bool found = false;
    float bestU = 0, bestV = 0;

    struct Entry {
        std::uint32_t node;
        float t;
    };
    Entry stack[kMaxDepth + 2];
    int sp = 0;
    float tEnter;
    if (!RayAabb(ray, nodes_[0].min, nodes_[0].max, 0.0f, best, tEnter)) return false;
    stack[sp++] = {0, tEnter};

    while (sp > 0) {
        Entry e = stack[--sp];
        if (e.t > best) continue;
        const Node* node = &nodes_[e.node];
        while (node->count == 0) {
            const Node& a = nodes_[node->leftOrFirst];
            const Node& b = nodes_[node->leftOrFirst + 1];
            float ta, tb;
            bool hitA = RayAabb(ray, a.min, a.max, 0.0f, best, ta);
            bool hitB = RayAabb(ray, b.min, b.max, 0.0f, best, tb);
            if (hitA && hitB) {
                if (tb < ta) {
                    stack[sp++] = {node->leftOrFirst, ta};
                    node = &b;
                } else {
                    stack[sp++] = {node->leftOrFirst + 1, tb};
                    node = &a;
                }
            } else if (hitA) {
                node = &a;
            } else if (hitB) {
                node = &b;
            } else {
                node = nullptr;
                break;
            }
        }
        if (!node) continue;
        for (std::uint32_t i = node->leftOrFirst; i < node->leftOrFirst + node->count; ++i) {
            const Triangle& tri = tris_[i];
            float t, u, v;
            if (RayTriangle(origin, direction, tri.v0, tri.e1, tri.e2, hitBackfaces, best, t, u,
                            v)) {
                best = t;
                bestEntry = i;
                bestU = u;
                bestV = v;
                found = true;
            }
        }
    }
    if (!found) return false;
    const Triangle& tri = tris_[bestEntry];
    hit.t = best;
    hit.triangleIndex = triIds_[bestEntry];
    hit.u = bestU;
    hit.v = bestV;
    hit.normal = Vector3::Cross(tri.e1, tri.e2);
    return true;
}

}  // namespace trephine::physics
