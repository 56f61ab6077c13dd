// "Trephine Stills": the head model alone under a camera, without any screen, from which the
// project renders its own pictures (chapter covers, news pictures) with --screenshot. The view
// is the setting "stillView" (an index into the views of stills.cpp); never loaded by the app.
#pragma once

namespace trephine {

inline constexpr const char* kStillsScene = "Trephine Stills";
void RegisterStillsScene();

}  // namespace trephine
