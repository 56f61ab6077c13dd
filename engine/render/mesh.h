// Triangle meshes: the geometry renderers draw and mesh colliders test against.
//
// Winding is clockwise seen from the front (left-handed space), so a face's normal is
// cross(b - a, c - a). Every edit through the setters bumps `version()`, which is how the GPU
// cache and colliders know the mesh changed; code that writes the arrays in place calls
// MarkModified().
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/bounds.h"

namespace trephine {

class Mesh {
  public:
    // A contiguous run of `triangles` drawn with one material slot.
    struct SubMesh {
        int indexStart = 0;
        int indexCount = 0;
    };

    Mesh();
    explicit Mesh(std::string name) : Mesh() { this->name = std::move(name); }
    // A copy is a new mesh: its own id and lifetime, so caches never confuse the two.
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);

    std::string name;

    // Data
    const std::vector<Vector3>& vertices() const { return vertices_; }
    const std::vector<Vector3>& normals() const { return normals_; }
    const std::vector<Color>& colors() const { return colors_; }  // empty: white
    const std::vector<Vector2>& uv() const { return uv_; }
    const std::vector<int>& triangles() const { return triangles_; }
    // The runs of `triangles` per material slot; one run over everything unless set.
    const std::vector<SubMesh>& subMeshes() const { return subMeshes_; }
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    int triangleCount() const { return static_cast<int>(triangles_.size() / 3); }
    const Bounds& bounds() const { return bounds_; }
    // False while the triangles name vertices that no longer exist (vertices replaced by a
    // shorter list before the triangles): such a mesh is not drawn.
    bool isValid() const { return maxIndex_ < vertexCount(); }

    // Editing (each bumps the version)
    void SetVertices(std::vector<Vector3> v);
    void SetNormals(std::vector<Vector3> n);
    // Copies both arrays into the mesh's kept storage (no allocation once the sizes match), for
    // shapes rewritten every frame; bounds and version are updated once.
    void CopyVerticesAndNormals(const std::vector<Vector3>& v, const std::vector<Vector3>& n);
    void SetColors(std::vector<Color> c);
    void SetColor(Color c);  // every vertex the same colour
    void SetUV(std::vector<Vector2> uv);
    // Indices must name existing vertices and come in threes; returns false (mesh unchanged)
    // otherwise, so a bad model never reaches the GPU.
    bool SetTriangles(std::vector<int> indices);
    bool SetSubMeshes(std::vector<SubMesh> runs);
    void Clear();
    // Appends another mesh's geometry (its colours default to white), one run per source run.
    void Append(const Mesh& other);

    void RecalculateNormals();  // smooth normals, area weighted over shared vertices
    void RecalculateBounds();

    // Change tracking
    std::uint64_t version() const { return version_; }
    std::uint64_t id() const { return id_; }  // unique for the run, never reused
    void MarkModified() { ++version_; }
    // Expires when this mesh is destroyed: lets a cache drop what belonged to it.
    std::weak_ptr<const void> lifetime() const { return life_; }

  private:
    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Color> colors_;
    std::vector<Vector2> uv_;
    std::vector<int> triangles_;
    std::vector<SubMesh> subMeshes_;
    Bounds bounds_;
    int maxIndex_ = -1;
    std::uint64_t version_ = 1;
    std::uint64_t id_;
    std::shared_ptr<const void> life_;
};

}  // namespace trephine
