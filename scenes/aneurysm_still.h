// "Trephine Aneurysm Still": one clinical case of the aneurysm model in one look under a camera
// that orbits its aneurysm, without any screen, for the project's own pictures (--screenshot).
// Settings: "aneurysmCase" (a case's short name; the first case otherwise), "aneurysmLook"
// ("mr" or "angio"), "aneurysmView" (an index into the views of aneurysm_still.cpp),
// "aneurysmCraniotomy" (a craniotomy's shown name: the head stays, with that craniotomy's skin
// area and line of sight). Never loaded by the app.
#pragma once

namespace trephine {

inline constexpr const char* kAneurysmStillScene = "Trephine Aneurysm Still";
void RegisterAneurysmStillScene();

}  // namespace trephine
