// Mesh editing, normals and bounds.
#include "engine/render/mesh.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace trephine {

namespace {
std::atomic<std::uint64_t> nextMeshId{1};
}

Mesh::Mesh() : id_(nextMeshId.fetch_add(1)), life_(std::make_shared<char>(0)) {
    subMeshes_.push_back({});
}

Mesh::Mesh(const Mesh& other)
    : name(other.name),
      vertices_(other.vertices_),
      normals_(other.normals_),
      colors_(other.colors_),
      uv_(other.uv_),
      triangles_(other.triangles_),
      subMeshes_(other.subMeshes_),
      bounds_(other.bounds_),
      maxIndex_(other.maxIndex_),
      id_(nextMeshId.fetch_add(1)),
      life_(std::make_shared<char>(0)) {}

Mesh& Mesh::operator=(const Mesh& other) {
    if (this == &other) return *this;
    // Same identity, new contents: the version tells caches to reload.
    name = other.name;
    vertices_ = other.vertices_;
    normals_ = other.normals_;
    colors_ = other.colors_;
    uv_ = other.uv_;
    triangles_ = other.triangles_;
    subMeshes_ = other.subMeshes_;
    bounds_ = other.bounds_;
    maxIndex_ = other.maxIndex_;
    MarkModified();
    return *this;
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    RecalculateBounds();
    MarkModified();
}

void Mesh::SetNormals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    MarkModified();
}

void Mesh::CopyVerticesAndNormals(const std::vector<Vector3>& v, const std::vector<Vector3>& n) {
    vertices_.assign(v.begin(), v.end());
    normals_.assign(n.begin(), n.end());
    RecalculateBounds();
    MarkModified();
}

void Mesh::SetColors(std::vector<Color> c) {
    colors_ = std::move(c);
    MarkModified();
}

void Mesh::SetColor(Color c) {
    SetColors(std::vector<Color>(vertices_.size(), c));
}

void Mesh::SetUV(std::vector<Vector2> uv) {
    uv_ = std::move(uv);
    MarkModified();
}

bool Mesh::SetTriangles(std::vector<int> indices) {
    if (indices.size() % 3 != 0) return false;
    for (int i : indices)
        if (i < 0 || i >= vertexCount()) return false;
    triangles_ = std::move(indices);
    maxIndex_ = triangles_.empty() ? -1 : *std::max_element(triangles_.begin(), triangles_.end());
    subMeshes_.assign(1, SubMesh{0, static_cast<int>(triangles_.size())});
    MarkModified();
    return true;
}

bool Mesh::SetSubMeshes(std::vector<SubMesh> runs) {
    for (const auto& r : runs)
        if (r.indexStart < 0 || r.indexCount < 0 || r.indexCount % 3 != 0 ||
            r.indexStart + r.indexCount > static_cast<int>(triangles_.size()))
            return false;
    if (runs.empty()) runs.push_back({0, static_cast<int>(triangles_.size())});
    subMeshes_ = std::move(runs);
    MarkModified();
    return true;
}

void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    colors_.clear();
    uv_.clear();
    triangles_.clear();
    maxIndex_ = -1;
    subMeshes_.assign(1, SubMesh{});
    bounds_ = {};
    MarkModified();
}

void Mesh::Append(const Mesh& other) {
    const int base = vertexCount();
    const int indexBase = static_cast<int>(triangles_.size());
    const bool hadColors = !colors_.empty() || !other.colors_.empty();
    if (hadColors) {
        colors_.resize(vertices_.size(), Color::white());
        if (other.colors_.empty())
            colors_.insert(colors_.end(), other.vertices_.size(), Color::white());
        else
            colors_.insert(colors_.end(), other.colors_.begin(), other.colors_.end());
    }
    if (!normals_.empty() || !other.normals_.empty()) {
        normals_.resize(vertices_.size());
        normals_.insert(normals_.end(), other.normals_.begin(), other.normals_.end());
        normals_.resize(vertices_.size() + other.vertices_.size());
    }
    if (!uv_.empty() || !other.uv_.empty()) {
        uv_.resize(vertices_.size());
        uv_.insert(uv_.end(), other.uv_.begin(), other.uv_.end());
        uv_.resize(vertices_.size() + other.vertices_.size());
    }
    vertices_.insert(vertices_.end(), other.vertices_.begin(), other.vertices_.end());
    for (int i : other.triangles_) triangles_.push_back(i + base);
    maxIndex_ = std::max(maxIndex_, other.maxIndex_ < 0 ? -1 : other.maxIndex_ + base);
    if (subMeshes_.size() == 1 && subMeshes_[0].indexCount == 0) subMeshes_.clear();
    for (const auto& run : other.subMeshes_)
        subMeshes_.push_back({run.indexStart + indexBase, run.indexCount});
    RecalculateBounds();
    MarkModified();
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size());
    const int count = vertexCount();
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // Vertices replaced by a shorter list leave faces naming vertices that are gone.
        if (a >= count || b >= count || c >= count) continue;
        // Unnormalised cross product: larger faces weigh more.
        Vector3 face = Vector3::Cross(vertices_[b] - vertices_[a], vertices_[c] - vertices_[a]);
        n[a] += face;
        n[b] += face;
        n[c] += face;
    }
    // The sums are areas, so a small mesh in metres (a brain structure with millimetre faces)
    // sums to less than the threshold of Vector3::normalized: divide by the length whatever it
    // is, and leave only a vertex of no face (or of degenerate faces alone) without a normal.
    for (auto& v : n) {
        float m = v.magnitude();
        v = m > 0 && std::isfinite(m) ? v / m : Vector3{};
    }
    normals_ = std::move(n);
    MarkModified();
}

void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // std::min/max rather than Vector3::Min/Max: std::fmin and std::fmax are library calls here,
    // and meshes rewritten every frame pay for them. Starting from the infinities, a NaN
    // coordinate is skipped as fmin/fmax would skip it.
    constexpr float inf = std::numeric_limits<float>::infinity();
    Vector3 lo{inf, inf, inf}, hi{-inf, -inf, -inf};
    for (const auto& v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    for (int axis = 0; axis < 3; ++axis)
        if (lo[axis] > hi[axis])
            lo[axis] = hi[axis] = std::numeric_limits<float>::quiet_NaN();  // no number at all
    bounds_.SetMinMax(lo, hi);
}

}  // namespace trephine
