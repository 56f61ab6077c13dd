// The first three scenes of the craniotomy module: craniotomy selection, region of interest and
// patient positioning, each a module scene around its step controller and the procedural head.
#pragma once
#include "app/scene_names.h"

namespace trephine {

namespace CraniotomyScenes {
inline constexpr const char* Step01 = SceneNames::CraniotomyStep01;
inline constexpr const char* Step02 = "NS_Craniotomies_Step02";
inline constexpr const char* Step03 = "NS_Craniotomies_Step03";
inline constexpr const char* Step04 = "NS_Craniotomies_Step04";
}  // namespace CraniotomyScenes

// Registers "NS_Craniotomies_Step01", "NS_Craniotomies_Step02" and "NS_Craniotomies_Step03".
void RegisterCraniotomyStepsA();

}  // namespace trephine
