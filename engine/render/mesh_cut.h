// Cutting a triangle mesh into pieces along a boundary given per point: a label (which piece a
// point belongs to) or a signed field (inside where it is at most zero).
//
// Every edge whose two ends carry different labels is split where the label changes, found by
// bisection on the label along the edge, so the cut follows the boundary itself and not the
// mesh's edges: a cut line is a polyline through these crossing points, smooth at the mesh's
// resolution, never a staircase of whole triangles. The triangles on both sides are re-made from
// the crossing points; a triangle whose three corners carry three labels is split through the
// centre of its three crossing points. Neighbouring pieces share the crossing points exactly, so
// they meet without gaps. Normals, colours and uv are interpolated at the crossings (normals
// renormalised); sub-mesh runs are not kept (each piece is one run).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"

namespace trephine::MeshCut {

// Which piece a point belongs to: 0 .. count - 1, or a negative label for parts to drop.
using Labeller = std::function<int(Vector3 point)>;

// Bisection steps on a crossing edge: the crossing lies within edge length / 2^steps of the
// boundary.
inline constexpr int kDefaultBisections = 10;

// One mesh per label 0 .. count - 1 (empty meshes where no triangle has that label), named
// names[label] when given. Labels outside 0 .. count - 1 are dropped like negative ones.
std::vector<std::shared_ptr<Mesh>> SplitByLabel(const Mesh& mesh, const Labeller& label, int count,
                                                const std::vector<std::string>& names = {},
                                                int bisections = kDefaultBisections);

// The part of the mesh where inside(point) holds.
std::shared_ptr<Mesh> Clip(const Mesh& mesh, const std::function<bool(Vector3)>& inside,
                           const std::string& name, int bisections = kDefaultBisections);

// The part where field(point) <= 0 (the boundary is the field's zero crossing).
std::shared_ptr<Mesh> ClipByField(const Mesh& mesh, const std::function<float(Vector3)>& field,
                                  const std::string& name, int bisections = kDefaultBisections);

}  // namespace trephine::MeshCut
