// Mesh clean-up and GPU preparation with meshoptimizer.
#include "tools/anatomy/mesh.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trephine::anatomy {

namespace {

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// Signed volume of the tetrahedron between the origin and the triangle, a · (b × c) / 6. The
// corners (1,0,0), (0,1,0), (0,0,1) give 1/6, and swapping the last two gives -1/6. Summed over a
// closed surface, the parts lying outside it cancel.
double TriVolume(const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = Cross(b, c);
    return (double(a[0]) * n[0] + double(a[1]) * n[1] + double(a[2]) * n[2]) / 6.0;
}

// Union-find over vertices, to find the connected pieces of a mesh.
struct Pieces {
    // A root is its own parent; every vertex starts as one.
    std::vector<uint32_t> parent;
    explicit Pieces(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0u); }
    // Shortens the chain while walking it by pointing each visited vertex at its grandparent. With
    // 3→2→1→0, Find(3) hangs 3 on 1, steps to 1, then reaches 0.
    uint32_t Find(uint32_t v) {
        while (parent[v] != v) v = parent[v] = parent[parent[v]];
        return v;
    }
    // The smaller root wins, so parents never have a higher index than their children and no cycle
    // can form.
    void Join(uint32_t a, uint32_t b) {
        a = Find(a), b = Find(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

}  // namespace

// The cross product's length is twice the face's area, so adding it unnormalised gives the area
// weighting. The direction follows the winding, so any FlipWinding has to come first, as Tube does
// it.
void ComputeNormals(TriMesh& mesh) {
    mesh.normals.assign(mesh.positions.size(), Vec3{0, 0, 0});
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
        Vec3 n = Cross(Sub(mesh.positions[b], mesh.positions[a]),
                       Sub(mesh.positions[c], mesh.positions[a]));
        for (uint32_t v : {a, b, c})
            for (int k = 0; k < 3; ++k) mesh.normals[v][k] += n[k];
    }
    for (Vec3& n : mesh.normals) {
        float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // A vertex with no faces, or whose faces cancel or have no area, gets an up vector instead
        // of a division by zero.
        if (len > 0)
            n = {n[0] / len, n[1] / len, n[2] / len};
        else
            n = {0, 1, 0};
    }
}

// Meaningful for closed meshes only: with a hole, the result depends on where the origin lies.
double SignedVolume(const TriMesh& mesh) {
    double v = 0;
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        v += TriVolume(mesh.positions[mesh.indices[t]], mesh.positions[mesh.indices[t + 1]],
                       mesh.positions[mesh.indices[t + 2]]);
    return v;
}

// Stored normals are left as they were and point the wrong way until ComputeNormals runs again.
void FlipWinding(TriMesh& mesh) {
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        std::swap(mesh.indices[t + 1], mesh.indices[t + 2]);
}

// Pieces are joined through shared vertex indices, not equal positions, so surfaces that merely
// touch at duplicated vertices count as separate.
void KeepOuterPieces(TriMesh& mesh, double minVolume) {
    Pieces pieces(mesh.positions.size());
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
        pieces.Join(mesh.indices[t], mesh.indices[t + 1]);
        pieces.Join(mesh.indices[t], mesh.indices[t + 2]);
    }
    // Indexed by each piece's root vertex; the other entries stay 0. A cavity's faces wind the
    // opposite way, so its sum is negative and falls below any positive minVolume.
    std::vector<double> volume(mesh.positions.size(), 0.0);
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        volume[pieces.Find(mesh.indices[t])] +=
            TriVolume(mesh.positions[mesh.indices[t]], mesh.positions[mesh.indices[t + 1]],
                      mesh.positions[mesh.indices[t + 2]]);
    std::vector<uint32_t> kept;
    kept.reserve(mesh.indices.size());
    for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3)
        if (volume[pieces.Find(mesh.indices[t])] >= minVolume)
            kept.insert(kept.end(), mesh.indices.begin() + t, mesh.indices.begin() + t + 3);
    mesh.indices = std::move(kept);
    OptimiseForGpu(mesh);  // drops the vertices no face uses any more
}

void SimplifyAndOptimise(TriMesh& mesh, size_t targetTriangles) {
    if (targetTriangles > 0 && mesh.Triangles() > targetTriangles) {
        std::vector<uint32_t> out(mesh.indices.size());
        // A generous error bound: the target count is what limits, the bound only keeps the
        // simplifier from collapsing whole thin pieces.
        float error = 0;
        // Counts here are indices, hence the times 3. Only the index list shrinks: the positions
        // stay until OptimiseForGpu drops the unused ones. The result can stay above the target
        // when the error bound or the locked borders stop the collapse.
        size_t n = meshopt_simplify(out.data(), mesh.indices.data(), mesh.indices.size(),
                                    &mesh.positions[0][0], mesh.positions.size(), sizeof(Vec3),
                                    targetTriangles * 3, 0.02f, meshopt_SimplifyLockBorder, &error);
        out.resize(n);
        mesh.indices = std::move(out);
    }
    OptimiseForGpu(mesh);
}

void OptimiseForGpu(TriMesh& mesh) {
    // With no faces, every vertex is unused, so the attributes are emptied too.
    if (mesh.indices.empty()) {
        mesh.positions.clear();
        mesh.normals.clear();
        mesh.colors.clear();
        return;
    }
    // Has to run before the fetch remap, which numbers vertices by first use in the final face
    // order.
    meshopt_optimizeVertexCache(mesh.indices.data(), mesh.indices.data(), mesh.indices.size(),
                                mesh.positions.size());
    // One remap for every attribute, so positions, normals and colours stay together.
    std::vector<uint32_t> remap(mesh.positions.size());
    size_t unique = meshopt_optimizeVertexFetchRemap(remap.data(), mesh.indices.data(),
                                                     mesh.indices.size(), mesh.positions.size());
    meshopt_remapIndexBuffer(mesh.indices.data(), mesh.indices.data(), mesh.indices.size(),
                             remap.data());
    // An absent attribute stays empty. One that is present must have an entry per old vertex,
    // because the shared remap is read for each of its elements.
    auto apply = [&](auto& attribute) {
        if (attribute.empty()) return;
        std::remove_reference_t<decltype(attribute)> out(unique);
        meshopt_remapVertexBuffer(out.data(), attribute.data(), attribute.size(),
                                  sizeof(attribute[0]), remap.data());
        attribute = std::move(out);
    };
    apply(mesh.positions);
    apply(mesh.normals);
    apply(mesh.colors);
}

TriMesh Subset(const TriMesh& mesh, const std::vector<int>& faceLabels, int label) {
    TriMesh out;
    // Old vertex index to new one, with UINT32_MAX for not copied yet. If the first chosen face is
    // (7, 3, 9) it becomes (0, 1, 2), and a later (9, 3, 4) becomes (2, 1, 3).
    std::vector<uint32_t> map(mesh.positions.size(), UINT32_MAX);
    for (size_t f = 0; f < faceLabels.size(); ++f) {
        if (faceLabels[f] != label) continue;
        for (int k = 0; k < 3; ++k) {
            uint32_t v = mesh.indices[f * 3 + k];
            if (map[v] == UINT32_MAX) {
                map[v] = uint32_t(out.positions.size());
                out.positions.push_back(mesh.positions[v]);
                if (!mesh.normals.empty()) out.normals.push_back(mesh.normals[v]);
                if (!mesh.colors.empty()) out.colors.push_back(mesh.colors[v]);
            }
            out.indices.push_back(map[v]);
        }
    }
    return out;
}

void Append(TriMesh& mesh, const TriMesh& other) {
    // Taken before the positions grow: with 100 vertices already present, the other mesh's index 5
    // becomes 105. Normals and colours stay aligned only if both meshes have them or neither does.
    uint32_t base = uint32_t(mesh.positions.size());
    mesh.positions.insert(mesh.positions.end(), other.positions.begin(), other.positions.end());
    mesh.normals.insert(mesh.normals.end(), other.normals.begin(), other.normals.end());
    mesh.colors.insert(mesh.colors.end(), other.colors.begin(), other.colors.end());
    for (uint32_t i : other.indices) mesh.indices.push_back(base + i);
}

// An empty mesh leaves lo at 1e9 and hi at -1e9, an inverted box. Vertices that no face uses still
// count.
void Bounds(const TriMesh& mesh, Vec3& lo, Vec3& hi) {
    lo = {1e9f, 1e9f, 1e9f};
    hi = {-1e9f, -1e9f, -1e9f};
    for (const Vec3& p : mesh.positions)
        for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], p[k]), hi[k] = std::max(hi[k], p[k]);
}

}  // namespace trephine::anatomy
