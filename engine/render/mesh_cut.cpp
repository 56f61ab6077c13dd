#include "engine/render/mesh_cut.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace trephine::MeshCut {

namespace {

// The source mesh's vertices followed by the crossing points and triangle centres made while
// cutting, with their attributes; the pieces index into it and are compacted at the end.
struct Pool {
    std::vector<Vector3> positions, normals;
    std::vector<Color> colors;
    std::vector<Vector2> uv;
    bool hasNormals = false, hasColors = false, hasUv = false;

    int Add(Vector3 p, Vector3 n, Color c, Vector2 t) {
        positions.push_back(p);
        if (hasNormals) normals.push_back(n);
        if (hasColors) colors.push_back(c);
        if (hasUv) uv.push_back(t);
        return static_cast<int>(positions.size()) - 1;
    }
    // A point between two pool vertices at parameter t from a to b.
    int Between(int a, int b, float t) {
        Vector3 n = hasNormals ? Vector3::LerpUnclamped(normals[a], normals[b], t) : Vector3{};
        if (hasNormals && n.sqrMagnitude() > 1e-12f) n = n.normalized();
        return Add(Vector3::LerpUnclamped(positions[a], positions[b], t), n,
                   hasColors ? Color::Lerp(colors[a], colors[b], t) : Color{},
                   hasUv ? Vector2::Lerp(uv[a], uv[b], t) : Vector2{});
    }
};

class Cutter {
  public:
    Cutter(const Mesh& mesh, const Labeller& label, int count, int bisections)
        : label_(label), count_(count), bisections_(std::max(0, bisections)), pieces_(count) {
        const int n = mesh.vertexCount();
        pool_.positions = mesh.vertices();
        pool_.hasNormals = static_cast<int>(mesh.normals().size()) == n;
        pool_.hasColors = static_cast<int>(mesh.colors().size()) == n;
        pool_.hasUv = static_cast<int>(mesh.uv().size()) == n;
        if (pool_.hasNormals) pool_.normals = mesh.normals();
        if (pool_.hasColors) pool_.colors = mesh.colors();
        if (pool_.hasUv) pool_.uv = mesh.uv();
        labels_.resize(n);
        for (int i = 0; i < n; ++i) labels_[i] = Normalised(label_(pool_.positions[i]));
    }

    void Run(const std::vector<int>& triangles) {
        for (std::size_t i = 0; i + 2 < triangles.size(); i += 3)
            Triangle(triangles[i], triangles[i + 1], triangles[i + 2]);
    }

    std::vector<std::shared_ptr<Mesh>> Take(const std::vector<std::string>& names) {
        std::vector<std::shared_ptr<Mesh>> out;
        std::vector<int> remap(pool_.positions.size(), -1);
        for (int l = 0; l < count_; ++l) {
            auto mesh = std::make_shared<Mesh>(l < static_cast<int>(names.size()) ? names[l] : "");
            std::vector<int> used, tris;
            tris.reserve(pieces_[l].size());
            for (int g : pieces_[l]) {
                if (remap[g] < 0) {
                    remap[g] = static_cast<int>(used.size());
                    used.push_back(g);
                }
                tris.push_back(remap[g]);
            }
            std::vector<Vector3> v, nrm;
            std::vector<Color> c;
            std::vector<Vector2> t;
            v.reserve(used.size());
            for (int g : used) {
                v.push_back(pool_.positions[g]);
                if (pool_.hasNormals) nrm.push_back(pool_.normals[g]);
                if (pool_.hasColors) c.push_back(pool_.colors[g]);
                if (pool_.hasUv) t.push_back(pool_.uv[g]);
                remap[g] = -1;
            }
            mesh->SetVertices(std::move(v));
            if (pool_.hasColors) mesh->SetColors(std::move(c));
            if (pool_.hasUv) mesh->SetUV(std::move(t));
            mesh->SetTriangles(std::move(tris));
            if (pool_.hasNormals)
                mesh->SetNormals(std::move(nrm));
            else
                mesh->RecalculateNormals();
            out.push_back(std::move(mesh));
        }
        return out;
    }

  private:
    int Normalised(int l) const { return l >= 0 && l < count_ ? l : -1; }
    int LabelOf(int g) const { return labels_[g]; }

    void Emit(int l, std::initializer_list<int> polygon) {
        if (l < 0) return;
        auto& out = pieces_[l];
        const int* p = polygon.begin();
        for (std::size_t k = 1; k + 1 < polygon.size(); ++k)
            out.insert(out.end(), {p[0], p[k], p[k + 1]});
    }

    // The crossing point on the edge a-b (labels differ), shared by both triangles of the edge:
    // bisection from the lower index so that it lands on the same point whichever side asks.
    int Crossing(int a, int b) {
        if (a > b) std::swap(a, b);
        const std::uint64_t key =
            (static_cast<std::uint64_t>(a) << 32) | static_cast<std::uint32_t>(b);
        auto it = crossings_.find(key);
        if (it != crossings_.end()) return it->second;
        const Vector3 pa = pool_.positions[a], pb = pool_.positions[b];
        const int la = LabelOf(a);
        float lo = 0, hi = 1;
        for (int i = 0; i < bisections_; ++i) {
            float mid = 0.5f * (lo + hi);
            if (Normalised(label_(Vector3::LerpUnclamped(pa, pb, mid))) == la)
                lo = mid;
            else
                hi = mid;
        }
        int g = pool_.Between(a, b, 0.5f * (lo + hi));
        labels_.push_back(-1);  // a boundary point belongs to no side alone
        crossings_.emplace(key, g);
        return g;
    }

    void Triangle(int a, int b, int c) {
        const int la = LabelOf(a), lb = LabelOf(b), lc = LabelOf(c);
        if (la == lb && lb == lc) return Emit(la, {a, b, c});
        // Turn the corners so that the odd one out is c when two agree.
        if (la == lc) return Two(c, a, b);  // b is odd
        if (lb == lc) return Two(b, c, a);  // a is odd
        if (la == lb) return Two(a, b, c);
        // Three labels: each corner keeps the quadrilateral to the crossings and the centre.
        int pab = Crossing(a, b), pbc = Crossing(b, c), pca = Crossing(c, a);
        // The centre of the three: halfway from P(ab) to P(bc), then a third of the way to P(ca).
        int half = pool_.Between(pab, pbc, 0.5f);
        int centre = pool_.Between(half, pca, 1.0f / 3.0f);
        labels_.insert(labels_.end(), {-1, -1});
        Emit(la, {a, pab, centre, pca});
        Emit(lb, {b, pbc, centre, pab});
        Emit(lc, {c, pca, centre, pbc});
    }

    // a and b share a label, c has another: the quadrilateral a, b, P, Q on one side and the
    // triangle P, c, Q on the other (winding kept).
    void Two(int a, int b, int c) {
        int p = Crossing(b, c), q = Crossing(c, a);
        Emit(LabelOf(a), {a, b, p, q});
        Emit(LabelOf(c), {p, c, q});
    }

    const Labeller& label_;
    int count_, bisections_;
    Pool pool_;
    std::vector<int> labels_;
    std::vector<std::vector<int>> pieces_;
    std::unordered_map<std::uint64_t, int> crossings_;
};

}  // namespace

std::vector<std::shared_ptr<Mesh>> SplitByLabel(const Mesh& mesh, const Labeller& label, int count,
                                                const std::vector<std::string>& names,
                                                int bisections) {
    if (count <= 0) return {};
    Cutter cutter(mesh, label, count, bisections);
    cutter.Run(mesh.triangles());
    return cutter.Take(names);
}

std::shared_ptr<Mesh> Clip(const Mesh& mesh, const std::function<bool(Vector3)>& inside,
                           const std::string& name, int bisections) {
    return SplitByLabel(
        mesh, [&](Vector3 p) { return inside(p) ? 0 : -1; }, 1, {name}, bisections)[0];
}

std::shared_ptr<Mesh> ClipByField(const Mesh& mesh, const std::function<float(Vector3)>& field,
                                  const std::string& name, int bisections) {
    return Clip(
        mesh, [&](Vector3 p) { return field(p) <= 0; }, name, bisections);
}

}  // namespace trephine::MeshCut
