// The parts of the head that are not one of the scan's outer surfaces: the ventricles (the CSF
// inside the brain), the endonasal corridor (the nasal cavity's and the sphenoid sinus's air,
// the sella and the pituitary gland), and the arteries of the skull base, which T1 MRI does not
// show, as tubes on their standard courses in this head.
#pragma once
#include <vector>

#include "tools/anatomy/glb.h"
#include "tools/anatomy/surfaces.h"

namespace trephine::anatomy {

using Ras = std::array<double, 3>;

// A point's signed distance (mm, approximate, negative inside) to an ellipsoid in RAS mm.
float EllipsoidField(const Ras& p, const Ras& centre, const Ras& radii);

// The lateral and third ventricles from the dark CSF inside the 0.5 mm brain.
std::vector<Part> Ventricles(const Volume& fineBrain, const HeadFrame& frame);

// The nasal cavity's and sphenoid sinus's air (the dark voxels of the whole-head scan in their
// places), the sella turcica and the pituitary gland.
std::vector<Part> EndonasalCorridor(const Volume& head, const HeadFrame& frame);
// The openings in the skull, as fields negative inside them (mm) on the head scan's grid: in
// the cranium the foramen magnum and the corridor's air; in the facial skeleton the orbits, the
// nose's aperture and the air behind it.
struct SkullOpenings {
    Volume cranial, facial;
};
SkullOpenings FindSkullOpenings(const Volume& head);

// The internal carotids, the circle of Willis and its branches (the middle cerebral arteries
// laid in the Sylvian fissure over each insula of the atlas), the basilar and vertebral arteries.
std::vector<Part> Vessels(const Volume& atlas, const std::vector<int>& insulaLabels,
                          const HeadFrame& frame);

// A tube along a smooth curve through RAS points, its radius going from r0 to r1 (mm), closed
// at both ends.
TriMesh Tube(const std::vector<Ras>& points, float r0, float r1, const HeadFrame& frame);

}  // namespace trephine::anatomy
