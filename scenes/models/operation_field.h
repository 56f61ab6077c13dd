// The operation-field models "3D_Animations/<key>": one object template per craniotomy whose
// clip opens the field in stages, one stage per time marker of the craniotomy's marker file
// (incision, scalp and muscle, burr holes, bone flap, drilling, dura ...), then closes it in
// reverse for the closing markers.
//
// Tree of a fresh copy (head space, like HeadModel; the root is named by the key):
//   <key>                          Animator: one state "<key>" with the clip "<key>"
//     <key>_Field                  first child
//       AnimCamera                 the point the camera looks at while the field opens
//       ExploreCamera              the exploration viewpoint, at the opened dura
//       Scalp, SkinFlap, Incision, Stitches, Muscle, BurrHoles, BoneFlap, Plates, Ridge,
//       Dura, Spatula ...          the animated layers (those the craniotomy has)
//       HS_...                     one hotspot per marker (TimeStampPos), where that stage happens
#pragma once
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine::models {

// One time marker as the clip is cut to it.
struct FieldMarker {
    float time = 0;       // seconds (the file's frame / 25)
    std::string hotspot;  // TimeStampPos
    bool closing = false;
};

// The markers of a craniotomy's marker file in the content (time order within each phase), or
// the standard sequence when the content has no file for it.
std::vector<FieldMarker> FieldMarkers(const std::string& key);
// The markers read from the text of a marker file; an unreadable text gives nothing.
std::vector<FieldMarker> ParseFieldMarkers(const std::string& xml);

// Where a marker's stage happens on a craniotomy's head (head space).
Vector3 HotspotPosition(const std::string& key, const std::string& hotspot);

// Builds the model of one craniotomy under root (with its Animator) from its markers.
void BuildOperationField(SceneObject& root, const std::string& key,
                         const std::vector<FieldMarker>& markers);
// Seconds the clip runs on after the last marker (the skin closed, the dressing on).
inline constexpr float kFieldTailSeconds = 4.0f;

// Registers "3D_Animations/<key>" for every craniotomy site.
void RegisterOperationFieldTemplates();
std::string OperationFieldTemplatePath(const std::string& key);

}  // namespace trephine::models
