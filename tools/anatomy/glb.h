// Writes head-space meshes as one glTF 2.0 binary: a flat list of named nodes, one mesh each,
// with normals, vertex colours where a part has them, and a material with the part's colour.
#pragma once
#include <string>
#include <vector>

#include "tools/anatomy/mesh.h"

namespace trephine::anatomy {

struct Part {
    std::string name;
    TriMesh mesh;
    std::array<float, 4> color{1, 1, 1, 1};  // display (sRGB) values, as the app's colours are
};

inline Part MakePart(const std::string& name, TriMesh mesh, std::array<float, 4> color) {
    if (mesh.normals.empty()) ComputeNormals(mesh);
    return Part{name, std::move(mesh), color};
}

// Writes the parts to file (its folder is created). glTF is right-handed: positions and normals
// are written with z mirrored and faces rewound, the map the engine's reader applies back, so the
// engine reads exactly the head-space meshes. Throws AnatomyError when the file cannot be written.
void WriteGlb(const std::string& file, const std::vector<Part>& parts);

// The standard sRGB curve, display to linear (glTF stores linear colours).
float DisplayToLinear(float c);

}  // namespace trephine::anatomy
