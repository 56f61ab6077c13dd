// Binned SAH build and ordered traversal of the triangle hierarchy.
#include "engine/physics/triangle_bvh.h"

#include <algorithm>
#include <array>

namespace trephine::physics {

namespace {

constexpr int kBins = 12;
constexpr std::uint32_t kMaxLeafSize = 4;  // nodes above this size are always split
constexpr int kMedianSplitDepth = 60;   // below this depth only halving splits keep depth bounded
constexpr float kTraversalCost = 1.0f;  // relative to one triangle test

struct Bin {
    Aabb box;
    std::uint32_t count = 0;
};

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

void TriangleBvh::Build(const std::vector<Vector3>& vertices, const std::vector<int>& triangles) {
    Clear();
    const std::uint32_t n = static_cast<std::uint32_t>(triangles.size() / 3);
    if (n == 0) return;

    std::vector<Aabb> boxes(n);
    std::vector<Vector3> centroids(n);
    std::vector<std::uint32_t> order(n);
    Aabb rootBox;
    for (std::uint32_t i = 0; i < n; ++i) {
        Aabb& b = boxes[i];
        b.Grow(vertices[triangles[3 * i]]);
        b.Grow(vertices[triangles[3 * i + 1]]);
        b.Grow(vertices[triangles[3 * i + 2]]);
        centroids[i] = b.center();
        order[i] = i;
        rootBox.Grow(b);
    }

    // A binary tree with n leaves at most has 2n - 1 nodes: references into nodes_ stay valid.
    nodes_.reserve(2 * static_cast<std::size_t>(n));
    nodes_.push_back({rootBox.min, 0, rootBox.max, n});

    struct Pending {
        std::uint32_t node;
        int depth;
    };
    std::vector<Pending> stack{{0, 1}};
    std::array<std::array<Bin, kBins>, 3> bins;
    std::array<float, kBins> rightArea;
    std::array<std::uint32_t, kBins> rightCount;

    while (!stack.empty()) {
        auto [nodeIndex, depth] = stack.back();
        stack.pop_back();
        depth_ = std::max(depth_, depth);
        Node& node = nodes_[nodeIndex];
        const std::uint32_t first = node.leftOrFirst, count = node.count;
        if (count <= 2) continue;

        Aabb centroidBox;
        for (std::uint32_t i = first; i < first + count; ++i) centroidBox.Grow(centroids[order[i]]);
        const Vector3 extent = centroidBox.size();

        int bestAxis = -1, bestSplit = 0;
        float bestCost = kInfinity;
        Aabb bestLeft, bestRight;
        if (depth < kMedianSplitDepth) {
            for (int axis = 0; axis < 3; ++axis) {
                if (extent[axis] <= 0.0f) continue;
                auto& axisBins = bins[axis];
                axisBins.fill(Bin{});
                const float lo = centroidBox.min[axis], scale = kBins / extent[axis];
                for (std::uint32_t i = first; i < first + count; ++i) {
                    std::uint32_t t = order[i];
                    int b =
                        std::min(kBins - 1, static_cast<int>((centroids[t][axis] - lo) * scale));
                    axisBins[b].box.Grow(boxes[t]);
                    ++axisBins[b].count;
                }
                Aabb acc;
                std::uint32_t accCount = 0;
                for (int b = kBins - 1; b > 0; --b) {
                    acc.Grow(axisBins[b].box);
                    accCount += axisBins[b].count;
                    rightArea[b] = acc.HalfArea();
                    rightCount[b] = accCount;
                }
                acc = Aabb{};
                accCount = 0;
                for (int b = 0; b < kBins - 1; ++b) {
                    acc.Grow(axisBins[b].box);
                    accCount += axisBins[b].count;
                    if (accCount == 0 || rightCount[b + 1] == 0) continue;
                    float cost = acc.HalfArea() * accCount + rightArea[b + 1] * rightCount[b + 1];
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestAxis = axis;
                        bestSplit = b;
                    }
                }
            }
        }

        std::uint32_t mid;
        if (bestAxis >= 0) {
            const float area = Aabb{node.min, node.max}.HalfArea();
            const float splitCost = kTraversalCost * area + bestCost;
            if (count <= kMaxLeafSize && count * area <= splitCost) continue;
            const float lo = centroidBox.min[bestAxis], scale = kBins / extent[bestAxis];
            auto* split = std::partition(
                order.data() + first, order.data() + first + count, [&](std::uint32_t t) {
                    int b = std::min(kBins - 1,
                                     static_cast<int>((centroids[t][bestAxis] - lo) * scale));
                    return b <= bestSplit;
                });
            mid = static_cast<std::uint32_t>(split - order.data());
            for (int b = 0; b < kBins; ++b)
                (b <= bestSplit ? bestLeft : bestRight).Grow(bins[bestAxis][b].box);
        } else {
            // Coincident centroids or a deep branch: halve by position along the widest axis.
            int axis = extent.x >= extent.y ? (extent.x >= extent.z ? 0 : 2)
                                            : (extent.y >= extent.z ? 1 : 2);
            mid = first + count / 2;
            std::nth_element(order.data() + first, order.data() + mid, order.data() + first + count,
                             [&](std::uint32_t a, std::uint32_t b) {
                                 return centroids[a][axis] < centroids[b][axis];
                             });
            for (std::uint32_t i = first; i < mid; ++i) bestLeft.Grow(boxes[order[i]]);
            for (std::uint32_t i = mid; i < first + count; ++i) bestRight.Grow(boxes[order[i]]);
        }

        const std::uint32_t left = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({bestLeft.min, first, bestLeft.max, mid - first});
        nodes_.push_back({bestRight.min, mid, bestRight.max, first + count - mid});
        Node& parent = nodes_[nodeIndex];
        parent.leftOrFirst = left;
        parent.count = 0;
        stack.push_back({left, depth + 1});
        stack.push_back({left + 1, depth + 1});
    }

    tris_.resize(n);
    triIds_.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t t = order[i];
        Vector3 v0 = vertices[triangles[3 * t]];
        tris_[i] = {v0, vertices[triangles[3 * t + 1]] - v0, vertices[triangles[3 * t + 2]] - v0};
        triIds_[i] = static_cast<int>(t);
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
