// The anatomy the procedural head is made of: the skull's outer surface as a function of
// direction, which bone a point of it belongs to, the skin over it, and where each craniotomy
// is made (flap outline, incision, the places of its operative stages).
//
// Head space: metres, origin at the centre of the cranium, y up, z forward (the face looks
// along +z), the patient's right side at +x.
#pragma once
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace trephine::models {

// Unit direction from azimuth (degrees from +z towards +x, the right side) and elevation
// (degrees above the horizontal plane).
Vector3 Direction(float azimuthDeg, float elevationDeg);
// The outer table of the skull vault and base along a direction from the origin.
Vector3 SkullPoint(Vector3 direction);
// The scalp over the cranium along a direction (about 6 mm over the bone).
Vector3 ScalpPoint(Vector3 direction);
// The bone a point of the skull surface belongs to ("Frontal", "Parietal_R" ...), or empty for
// an opening (foramen magnum, orbits).
std::string BoneAt(Vector3 skullPoint);

// Every bone object of the head model, in the order they are built.
const std::vector<std::string>& BoneNames();
// The bone (its index in BoneNames()) that a point of a scanned skull belongs to, by its
// direction from the centre of the cranium: the bone of the skull surface above along that
// direction, so a cut runs through the bone's thickness along the suture. Where that surface is
// open (the orbits, the foramen magnum) the nearest bone around the opening takes the point.
int BoneIndexAlong(Vector3 direction);

// An elliptic window on the skull seen from the centre: centre direction, half-widths in
// degrees along the horizontal (azimuth) and vertical (elevation) tangents.
struct SkullWindow {
    float azimuth = 0, elevation = 0;
    float halfWidth = 10, halfHeight = 10;
    // scale > 1 grows the window (a margin of skin), < 1 shrinks it (the inner edge of a rim).
    bool Contains(Vector3 direction, float scale = 1.0f) const;
};

// Where and how one craniotomy is made.
struct CraniotomySite {
    std::string key;                       // the catalog name without blanks
    std::vector<std::string> bonesToHide;  // the bones its flap is cut from
    std::vector<SkullWindow> flap;         // union of windows (the bone flap)
    std::vector<Vector2> incision;         // (azimuth, elevation) points of the skin incision
    float skinMargin = 8;                  // degrees of skin area around the flap
    bool endonasal = false;                // no scalp flap: the nostril / sella corridor
    bool includesAtlas = false;            // C1 posterior arch removed with the flap
};

// The craniotomies of the module, in catalog order.
const std::vector<CraniotomySite>& CraniotomySites();
const CraniotomySite* FindSite(const std::string& key);
// Centre of a craniotomy's flap on the skull surface.
Vector3 FlapCentre(const CraniotomySite& site);
bool InFlap(const CraniotomySite& site, Vector3 direction, float scale = 1.0f);

// Where the structures of a region of interest lie (head space), by catalog region name; a
// name not listed gets the centre of the skull base.
Vector3 RegionPosition(const std::string& regionName);
const std::vector<std::string>& RegionNames();

}  // namespace trephine::models
