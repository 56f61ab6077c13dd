// Mesh building blocks for the procedural anatomy: parametric surface grids cut by a cell
// filter, tubes along polylines, arcs with tick marks, and objects that carry a mesh.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/object.h"

namespace trephine::models {

// A surface sampled on a (columns + 1) x (rows + 1) grid of (u, v) in [0, 1]^2.
struct SurfaceGrid {
    int columns = 64, rows = 32;
    std::function<Vector3(float u, float v)> position;
    // Colour of a vertex (its own parameters); null: no vertex colours.
    std::function<Color(float u, float v)> color;
    // Which cells belong to the mesh (the cell's centre parameters); null: all of them.
    std::function<bool(float u, float v)> keep;
    bool wrapU = false;  // u = 1 is the same column as u = 0
};

// The kept cells of the grid as one mesh (shared vertices, smooth normals), faces turned away
// from `inside` (a point the surface encloses).
std::shared_ptr<Mesh> BuildSurface(const SurfaceGrid& grid, Vector3 inside,
                                   const std::string& name);
// The same cells pushed along their normals by `offset` (a shell for a see-through copy or
// a deformation target); same vertex order as the source.
std::shared_ptr<Mesh> OffsetCopy(const Mesh& source, float offset, const std::string& name);
// Turns every face so that its normal points away from `inside`.
void OrientOutward(Mesh& mesh, Vector3 inside);
// A tube of the given radius through the points (open ends capped by a sphere-like taper).
std::shared_ptr<Mesh> BuildTube(const std::vector<Vector3>& points, float radius, int sides,
                                const std::string& name);
// The same with the radius running linearly (by point index) from startRadius to endRadius.
std::shared_ptr<Mesh> BuildTaperedTube(const std::vector<Vector3>& points, float startRadius,
                                       float endRadius, int sides, const std::string& name);
// A flat ring sector in the x-y plane around z: radii, from..to degrees (0 = +x, counter-
// clockwise towards +y), with a tick every tickStep degrees (longer every 30) pointing inwards.
std::shared_ptr<Mesh> BuildArc(float innerRadius, float outerRadius, float fromDeg, float toDeg,
                               float tickStep, float thickness, const std::string& name);
// A torus around the z axis.
std::shared_ptr<Mesh> BuildTorus(float radius, float tubeRadius, int segments, int sides,
                                 const std::string& name);
// Every vertex painted one colour.
std::shared_ptr<Mesh> Painted(std::shared_ptr<Mesh> mesh, Color c);
// Geometry of the meshes in one mesh (colours kept; white where a part has none).
std::shared_ptr<Mesh> Merge(const std::vector<std::shared_ptr<Mesh>>& parts,
                            const std::string& name);
// The mesh moved, turned and scaled (vertices and normals).
std::shared_ptr<Mesh> Transformed(const Mesh& mesh, Vector3 offset, Quaternion rotation = {},
                                  Vector3 scale = {1, 1, 1});

// The mesh with about `ratio` of its triangles, its shape kept (quadric simplification; the
// kept vertices keep their normals and colours). The mesh itself where it is small or the
// build has no simplifier.
std::shared_ptr<Mesh> Simplified(std::shared_ptr<Mesh> mesh, float ratio);

// A child object drawing `mesh` with `material`, at a local position.
SceneObject* AddMeshObject(SceneObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                           std::shared_ptr<Material> material, Vector3 localPosition = {});
// An empty child at a local position.
SceneObject* AddEmpty(SceneObject* parent, const std::string& name, Vector3 localPosition = {});

// A lit material of one colour; see-through when alpha is below 1.
std::shared_ptr<Material> MakeMaterial(const std::string& name, Color color,
                                       bool doubleSided = false);

}  // namespace trephine::models
