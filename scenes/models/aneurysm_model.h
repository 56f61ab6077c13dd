// The aneurysm model the aneurysm marker shows: the head (skull, scalp, a dim brain), the circle
// of Willis and its main branches as tubes of their real calibres lying in the basal cisterns
// of the scanned brain, one clinical case per aneurysm (its vessel tree with the aneurysm's
// neck, dome and projection), the craniotomies that suit the cases with their skin areas,
// bone flaps and opening animations, and the two looks of the case view (time-of-flight MR
// angiography and digital subtraction angiography).
//
// Tree made under the given parent (head space inside HeadRig: metres, y up, the face along +z,
// the patient's right at +x):
//   <name>                         root: the object that carries the model's reference
//     Model                        root_toMove: moved between the hybrid and mental parents
//       HeadRig                    the head of BuildHeadModel (bones under HeadModel, Skin ...);
//                                  its own Arteries are left off: the cases carry the vessels
//         PossibleCraniotomies     root_PossibleCraniotomies, inactive until shown
//           Craniotomy_<key>       one per craniotomy: CR_<key> (root_Craniotomy, inactive: the
//                                  bone with the flap cut out, its outline and the flap),
//                                  Outline_<key> (the cut line, drawn with the others whenever
//                                  the group shows), Corridor_<key> (target, inactive: the
//                                  surgeon's line of sight from 4 cm over the flap to the
//                                  circle), Animation_<key> (root_Animation, inactive: the
//                                  opening clip with TimeStamp_Main and its HS_ hotspots)
//         CraniotomyAreas          Hole_<key> per craniotomy (mask, inactive, renderer on)
//         PossibleAneurysm         root_PossibleAneurysm
//           BrainShadow            the brain around the circle, dim and see-through
//           <case>_Case            one per case (target, inactive): first child <case>_Pivot
//                                  (pivot, at the aneurysm), then Vessels (renderer: the whole
//                                  tree and the aneurysm, one mesh, the material of the look)
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/object.h"
#include "scenes/models/aneurysm_cases.h"
#include "scenes/models/head_model.h"

namespace trephine {
class MeshRenderer;
}

namespace trephine::models {

// One craniotomy of the model, with the parts its record in the scene data points at.
struct AneurysmCraniotomyPart {
    std::string name;                        // catalog name as shown ("Mini Pterional")
    SceneObject* root_Animation = nullptr;   // Animation_<key>: Animator, TimeStamp_Main
    SceneObject* bones = nullptr;            // the head's bones (HeadModel)
    SceneObject* root_Craniotomy = nullptr;  // CR_<key>; its first child "Bone" has a renderer
    SceneObject* target = nullptr;           // Corridor_<key>
    SceneObject* mask = nullptr;             // Hole_<key>
    std::vector<std::shared_ptr<Material>> startingMaterials;  // of root_Craniotomy's first child
};

// One clinical case: an aneurysm on its own copy of the vessel tree.
struct AneurysmCasePart {
    std::string name;               // short name, the key of its texts and hint entries ("ACoA")
    std::string fullName;           // from the case texts; the short name when they cannot be read
    SceneObject* target = nullptr;  // <name>_Case (inactive)
    SceneObject* pivot = nullptr;   // <name>_Pivot: the aneurysm's neck, where the camera orbits
    std::string sprite;             // the case picture's resource name (may be empty)
    MeshRenderer* renderer = nullptr;       // Vessels: the renderer whose material the look sets
    std::shared_ptr<Material> angiography;  // this case's angiography look
    std::vector<std::string> craniotomies;  // the approaches that suit it, best first
    AneurysmCaseText text;                  // title, paragraphs and hints
};

struct AneurysmModel {
    SceneObject* root = nullptr;
    SceneObject* root_toMove = nullptr;
    SceneObject* root_PossibleCraniotomies = nullptr;
    SceneObject* root_PossibleAneurysm = nullptr;
    SceneObject* brainShadow = nullptr;
    HeadModelParts head;
    std::vector<AneurysmCraniotomyPart> craniotomies;  // in display order, Pterional first
    std::vector<AneurysmCasePart> cases;               // in display order
    std::shared_ptr<Material> risonanza;               // the MR look, shared by every case
    // The 3D camera's background in each look.
    Color colorCamRisonanza{0.03f, 0.03f, 0.035f, 1};
    Color colorCamAngiography{0.86f, 0.86f, 0.84f, 1};
};

// Builds the model. The case texts come from content (kAneurysmCasesResource); when they cannot
// be read the error goes to the log and every case is still built, titled by its short name.
// When the head model cannot be read the head and the vessels are made with nothing to draw.
AneurysmModel BuildAneurysmModel(SceneObject* parent, const std::string& name = "AneurysmModel");

// ---- the vessels ---------------------------------------------------------------------------

// One named arterial segment: its centre line (head space, metres) and its calibre.
struct VesselSegment {
    std::string name;             // "ICA_R", "A1_L", "ACom", "M1_R", "M2Sup_R", "Basilar" ...
    std::vector<Vector3> points;  // proximal to distal
    float diameterMm = 0;         // lumen diameter at the proximal end
    float distalDiameterMm = 0;   // at the distal end (tapering)
};

// The circle of Willis and its main branches placed on the scanned brain (empty when the head
// model cannot be read).
const std::vector<VesselSegment>& CircleOfWillis();

// One aneurysm: where its neck sits on the parent artery, the direction its dome points.
struct AneurysmShape {
    std::string caseName;
    Vector3 neck;        // head space, on the parent vessel's wall
    Vector3 projection;  // unit direction from the neck to the dome's top
    float neckMm = 0;    // neck diameter
    float domeMm = 0;    // dome diameter
    float heightMm = 0;  // neck to dome top
    float blebMm = 0;  // a daughter sac on the dome (the rupture point, an irregular dome), 0: none
    Vector3 bleb;      // where the daughter sac sits (head space), when there is one
};
const std::vector<AneurysmShape>& AneurysmShapes();

// ---- the looks -----------------------------------------------------------------------------

// The MR look (time-of-flight angiography: bright flow on a dark field) and the angiography
// look of one case (contrast-filled vessels dark on a light field). Each call makes a material.
std::shared_ptr<Material> MakeRisonanzaMaterial();
std::shared_ptr<Material> MakeAngiographyMaterial(const std::string& caseName);

}  // namespace trephine::models
