// The anatomical parts of the endoscopic model, built from the landmarks: what each is, where its
// pivot sits, the axis a "turn" key turns it about, and whether the endoscope must keep clear of
// it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/mesh.h"
#include "scenes/models/tns_model.h"

namespace trephine::models {

struct TnsPartSpec {
    std::string name;
    std::shared_ptr<const Mesh> mesh;  // relative to the pivot; null: an empty object
    Vector3 pivot;                     // head space
    Vector3 turnAxis{0, 0, 1};         // for "turn" keys (degrees)
    bool solid = false;                // bone or firm tissue the endoscope must not cross
    bool mainViewOnly = false;         // drawn by the main view only
    bool startsActive = true;
};

// Every part in build order (the names of TnsPartNames()).
std::vector<TnsPartSpec> BuildTnsParts(const TnsLandmarks& l);

// Whether a point (head space) lies in the air of the corridor with `clearance` metres to spare:
// the nasal cavity in front of the sphenoid face, or, when the face is opened (opened true), the
// sphenoidotomy and the sinus behind it; points in front of the nostrils are outside the head.
bool InTnsCorridor(const TnsLandmarks& l, Vector3 p, float clearance, bool opened);

// The nasal cavity's cross-section at depth z: half-width, floor and roof (metres).
struct NasalSection {
    float halfWidth, floor, roof;
};
NasalSection NasalSectionAt(const TnsLandmarks& l, float z);
// The wide sphenoidotomy's opening in the face: centre and half extents (x, y).
void SphenoidotomyOpening(const TnsLandmarks& l, Vector3& centre, Vector2& half);

}  // namespace trephine::models
