// Procedural meshes for models generated in code (skull pieces, markers, bed, clamp) until
// authored models replace them. All are centred on the origin, with normals, uv and bounds.
#pragma once
#include <memory>

#include "engine/render/mesh.h"

namespace trephine::Primitives {

// Box of the given full size.
std::shared_ptr<Mesh> CreateBox(Vector3 size = {1, 1, 1});
// Ellipsoid with the given radii (a sphere when all are equal); at least 3 segments, 2 rings.
std::shared_ptr<Mesh> CreateEllipsoid(Vector3 radii, int segments = 32, int rings = 16);
std::shared_ptr<Mesh> CreateSphere(float radius = 0.5f, int segments = 32, int rings = 16);
// Cylinder along y, capped at both ends.
std::shared_ptr<Mesh> CreateCylinder(float radius = 0.5f, float height = 2.0f, int segments = 32);
// Plane in x-z facing +y.
std::shared_ptr<Mesh> CreatePlane(float width = 10.0f, float depth = 10.0f, int subdivisions = 1);
// Capsule along y: total height includes the two hemispheres.
std::shared_ptr<Mesh> CreateCapsule(float radius = 0.5f, float height = 2.0f, int segments = 24,
                                    int rings = 8);

}  // namespace trephine::Primitives
