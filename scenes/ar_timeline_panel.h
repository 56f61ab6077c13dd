// The AR timeline's panel, built into an AR scene's screen by its scene builder: the marker text
// on the right, the animation slider with a tick per marker and the title of the marker reached
// along the bottom, the full-screen button that closes the timeline, and the floating next button
// that plays on to the next marker.
// It fills the ARAnimationController's widget fields and starts hidden (the controller shows it
// when the animation view opens).
//
//   auto* timeline = CreateObject("ARAnimationController")->AddComponent<ARAnimationController>();
//   timeline->imageTracking = tracking;   // the scene's own references
//   timeline->swapHandler = swap;
//   ArTimelinePanel panel = BuildArTimelinePanel(screen, timeline, arCamera, {topBar});
//
// On a screen with side panels, the text can take the place of one of them and the bar run
// between them:
//
//   ArTimelineLayout layout{rightPanel, leftPanelWidth, rightPanelWidth};
//   BuildArTimelinePanel(screen, timeline, arCamera, {topBar, leftPanel, rightPanel}, nullptr,
//                        layout);
//
// Objects bear the controller's field names: "Panel_UI", "Slider_Animation", "TimeMarkersParent",
// "Text_TimeMarkers", "button_Fullscreen", "Text_MarkerTitle", and "NextFrameButton" for the
// floating button.
#pragma once
#include <vector>

namespace trephine {

class ARAnimationController;
class Button;
class Camera;
class NextFrameButton;
class RectTransform;
class SceneObject;
class Slider;
class Text;

struct ArTimelinePanel {
    SceneObject* Panel_UI = nullptr;
    Slider* Slider_Animation = nullptr;
    RectTransform* TimeMarkersParent = nullptr;
    Text* Text_TimeMarkers = nullptr;
    Text* Text_Title = nullptr;  // the title of the marker reached
    Button* button_Fullscreen = nullptr;
    NextFrameButton* nextButton = nullptr;  // its button is the controller's button_nextFrame
};

// Where the panel goes on a screen that has panels of its own (canvas units, 1920 x 1080).
struct ArTimelineLayout {
    // The marker text is laid over this panel (a child of a full-screen rect: same anchors,
    // place and size) while the timeline is open, and the panel shows again when it closes.
    // Without one the text has a panel of its own on the right.
    const RectTransform* textOver = nullptr;
    // Kept free at the left and right ends of the bottom (side panels reaching down there).
    float left = 0, right = 0;
};

// Builds the panel under `screen` (a full-screen rect of the scene's canvas) and fills
// controller's Panel_UI, Slider_Animation, button_nextFrame, button_Fullscreen,
// TimeMarkerTemplate, TimeMarkersParent and Text_TimeMarkers. `camera` is the one the floating
// button projects hotspots through until the AR controller announces another; it never covers
// `keepClearOf` (the screen's bars and panels). A given `fullscreen` button serves as
// button_Fullscreen instead of the panel's own.
ArTimelinePanel BuildArTimelinePanel(SceneObject* screen, ARAnimationController* controller,
                                     Camera* camera,
                                     const std::vector<RectTransform*>& keepClearOf = {},
                                     Button* fullscreen = nullptr,
                                     const ArTimelineLayout& layout = {});

}  // namespace trephine
