// Scene data of the craniotomy module's steps 4 to 6: the operation-field animation (opening),
// the exploration of the opened field and the closing animation, each a module scene around the
// procedural head posed on its pivots. Registered as "NS_Craniotomies_Step04" ... "_Step06".
#pragma once

namespace trephine {

namespace CraniotomyTemplates {
inline constexpr const char* TimeMarker = "UI/TimeMarker";  // one mark on the animation slider
}  // namespace CraniotomyTemplates

// Registers the three step scenes and the time-mark template (idempotent).
void RegisterCraniotomyStepsB();

}  // namespace trephine
