// Scene data of the craniotomy module's steps 4 to 6: the operation-field animation (opening),
// the exploration of the opened field and the closing animation, each a module scene around the
// procedural head posed on its pivots. Registered as "NS_Craniotomies_Step04" ... "_Step06".
#pragma once

namespace trephine {

namespace CraniotomyTemplates {
inline constexpr const char* TimeMarker = "UI/TimeMarker";  // one mark on the animation slider
inline constexpr const char* FieldLabel = "3D/FieldLabel";  // a name in the 3D view (WorldLabel)
}  // namespace CraniotomyTemplates

// Registers the three step scenes and their templates (idempotent).
void RegisterCraniotomyStepsB();

}  // namespace trephine
