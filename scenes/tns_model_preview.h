// "TNS Model Preview": the endoscopic model alone, posed at one moment of the recorded approach,
// seen either from the side of the head (the endoscope in the nose) or through the endoscope's
// 0° optic. The settings "tnsTime" (tenths of a second into the clip) and "tnsView" (0: the head,
// 1: the endoscope, 2: the endoscope's 30° optic) choose the picture; never loaded by the app.
#pragma once

namespace trephine {

inline constexpr const char* kTnsModelPreviewScene = "TNS Model Preview";
void RegisterTnsModelPreview();

}  // namespace trephine
