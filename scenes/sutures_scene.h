// Scene data of the suture pad (SceneNames::Sutures, "NS_Sutures"): the pad model on its printed
// marker with the suture video drawn on it, the time bar with a tick at each step, the transparency
// slider; and the studio scene ("NS_SutureClip") that the build films into that video: interrupted
// stitches made one by one on a skin pad by a procedural needle and thread.
//
// Objects for scripts and tests: "Ar_GO", "ArCamera", "SuturesImageTracking",
// "SuturesController", "video_Slider", "transparency_Slider", "TimeMarkersParent" (the ticks,
// "TimeMarker"), "Panel_ARHelp", "Button_Back"; the model "Suture_Pad" with "Pad" and
// "VideoQuad".
#pragma once
#include <string>
#include <vector>

#include "app/scene_names.h"
#include "ar/sutures_image_tracking.h"

namespace trephine {

inline constexpr const char* kSutureClipScene = "NS_SutureClip";
// The video the build makes from the studio scene (scenes/clips/Sutures_Interrupted.txt).
inline constexpr const char* kSutureClip = "Videos/Sutures_Interrupted";

namespace SuturesTemplates {
inline constexpr const char* Pad = "Sutures/Suture_Pad";  // named like its reference image
inline constexpr const char* TimeMarker = "Sutures/TimeMarker";
}  // namespace SuturesTemplates

// The stitches of the clip in the order they are made, each stopping once its knot is cut:
// the video's step list. The studio scene plays them on the same times.
const std::vector<SuturesSteps>& InterruptedSutureSteps();

void RegisterSuturesScenes();

// The pad's reference image and picture, its video's step list in time order within the clip.
void CheckSuturesContent(std::vector<std::string>& problems);

}  // namespace trephine
