// The head of the craniotomy module, made from the scanned head: skull bones as named pieces,
// scalp, brain with its deformable structures, one bone flap and one skin area per craniotomy, the regions of
// interest, the label anchors and the see-through models.
//
// Tree made under the given parent (head space: metres, y up, the face along +z, right = +x):
//   HeadRig                      the head rig; parent of HeadModel (turned upside down by step 1)
//     HeadModel                  one direct child per bone: Frontal, Parietal_L/R, Temporal_L/R,
//                                SphenoidWing_L/R, Sphenoid, Ethmoid, Occipital, Zygoma_L/R,
//                                Maxilla, Nasal, Mandible, Atlas
//     CraniotomiesModel          CR_<key> per craniotomy (inactive): the bones it hides, re-made
//                                with the flap cut out ("Bone"), the cut line ("Outline") and
//                                the bone flap as a separate piece ("Flap"). The operation-field
//                                models lift their own flap, so the head of steps 4 to 6 is
//                                built with FlapPieces::Hidden (the "Flap" objects inactive)
//     CraniotomyAreas            Hole_<key> per craniotomy: the prepared skin and the incision;
//                                active, renderer disabled (the steps switch the renderer)
//     Skin                       the scalp and face, see-through
//     PatientHeadMask            the hair, shown with the opaque skin
//     HeadInternalRoot           the static brain: Hemisphere_L/R (FrontalLobe_x with
//                                MedialFrontal_x and LateralFrontal_x, TemporalLobe_x,
//                                Insula_x, ParietoOccipital_x below), Cerebellum
//                                (CerebellarLobe_L/R), Brainstem, PituitaryGland, Ventricles,
//                                Arteries. The lobes are nested, so a structure named inside a
//                                hemisphere is found at depth. No structure's name holds
//                                another's: the exploration step keeps on every deformable
//                                child whose name contains the one it deforms
//     DeformableRoot             per deformable structure S: S (vertex-colour regions, 0.6 mm
//                                outside the static surface so a static part left on never shows
//                                through) and S_DEF (the target retracted 6 mm, same vertex
//                                order, renderer off); inactive until the deformation uses it
//     Sinuses                    venous sinuses (inactive)
//     ROIsModel                  "ROI_nnn_" + region name: one marker per region of interest
//     Labels                     label anchors named for the label text (SimpleLabels)
//     TransparentModels          see-through skull (inactive)
//     SelectedROI3DIndicator     the chosen-region marker (inactive)
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/object.h"

namespace trephine {
class Engine;
}

namespace trephine::models {

struct HeadModelParts {
    SceneObject* headRig = nullptr;
    SceneObject* headModel = nullptr;
    SceneObject* craniotomiesModel = nullptr;
    SceneObject* craniotomyAreas = nullptr;
    SceneObject* skin = nullptr;
    SceneObject* patientHeadMask = nullptr;
    SceneObject* headInternalRoot = nullptr;
    SceneObject* deformableRoot = nullptr;
    SceneObject* sinuses = nullptr;
    SceneObject* roisModel = nullptr;
    SceneObject* labelsRoot = nullptr;
    SceneObject* transparentModels = nullptr;
    SceneObject* selectedRoiIndicator = nullptr;
    std::shared_ptr<Material> boneMaterial, skinMaterial, ghostMaterial;
};

// Prefix in front of a region's catalog name on its ROIsModel child (8 characters, cut off
// by the steps): "ROI_" + three-digit index + "_".
std::string RegionObjectName(int index, const std::string& regionName);

// The deformable structures of the brain (the catalog's objectToDisableDuringDeform names).
const std::vector<std::string>& DeformableStructureNames();
// The label anchors' names (their label text is the name without "_", "Label", "Right" ...).
const std::vector<std::string>& LabelAnchorNames();

// Whether the "Flap" piece of each CR_<key> is shown (selection, region and positioning steps)
// or left to the operation-field model (animation and exploration steps).
enum class FlapPieces { Shown, Hidden };

// Where head space (the head's content: every direct child of HeadRig) sits in the rig: the
// skull's centre is the origin of head space, and the rig turns about a point 4 cm below it, near
// the skull base. The upside-down turn of steps 1 and 2 (the rig raised from 0.1 to 0.18 and
// turned half a turn about x) then keeps the head where it was.
inline constexpr Vector3 kContentInRig{0, 0.04f, 0};

// Builds the head from the scanned head model (Models/Anatomy/Head). When that model is missing,
// malformed or lacks a structure the head is made of, the error goes to the log naming the file
// and what is wrong, and every object is still made, with nothing to draw.
HeadModelParts BuildHeadModel(SceneObject* parent, FlapPieces flapPieces = FlapPieces::Shown);

// Reads and cuts the scanned head on one of the engine's workers, so that the first step that
// builds the head (usually opened well after start-up) finds it ready; a step opened while it is
// still being cut waits for that cut. A model that cannot be read is left to that step to report.
void PrepareHeadModelInBackground(Engine& engine);

// A craniotomy's bone flap as the head's CR_<key>/Flap shows it (head space; shared: copy it
// before changing it); empty when the head model cannot be read.
std::shared_ptr<const Mesh> CraniotomyFlapMesh(const std::string& key);

// The rotation of the head rig's parent that lays the head supine as on the operating table:
// face up, the vertex towards -z.
Quaternion SupineHeadRotation();
// The head rig's world rotation when its parent lies supine at the origin.
Quaternion SupineRigRotation();
// The placement of head space when the rig's parent lies supine at the origin and the rig sits
// at that origin: what the operation-field models are made in, so that a copy created keeping
// its world placement under the rig of the operation-field steps lands on the head.
Vector3 SupineContentPosition();

}  // namespace trephine::models
