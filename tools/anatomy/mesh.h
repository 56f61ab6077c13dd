// Triangle meshes as the asset build makes them: positions in head space (metres, y up, the
// face along +z, the patient's right at +x), counter-clockwise seen from outside.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace trephine::anatomy {

using Vec3 = std::array<float, 3>;

struct TriMesh {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;                 // empty until ComputeNormals
    std::vector<std::array<float, 4>> colors;  // empty: no vertex colours
    std::vector<uint32_t> indices;

    size_t Triangles() const { return indices.size() / 3; }
    bool Empty() const { return indices.empty(); }
};

// Area-weighted vertex normals from the faces.
void ComputeNormals(TriMesh& mesh);
// The signed volume enclosed (positive when the faces wind counter-clockwise seen from outside).
double SignedVolume(const TriMesh& mesh);
// Reverses every face.
void FlipWinding(TriMesh& mesh);
// Keeps the connected pieces that enclose at least minVolume (cubic metres) with outward faces:
// drops the cavities inside a surface and the specks around it.
void KeepOuterPieces(TriMesh& mesh, double minVolume);
// Simplifies towards targetTriangles (meshoptimizer, keeping the open borders; 0: no limit), then
// reorders the faces and vertices for the GPU's caches.
void SimplifyAndOptimise(TriMesh& mesh, size_t targetTriangles);
// Reorders faces and vertices for the vertex cache and fetch (no simplification).
void OptimiseForGpu(TriMesh& mesh);
// The faces whose label (one per face) equals label, with only the vertices they use.
TriMesh Subset(const TriMesh& mesh, const std::vector<int>& faceLabels, int label);
// Appends other to mesh.
void Append(TriMesh& mesh, const TriMesh& other);
// Axis-aligned bounds.
void Bounds(const TriMesh& mesh, Vec3& lo, Vec3& hi);

}  // namespace trephine::anatomy
