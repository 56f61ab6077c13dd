// The training-box AR scenes and their box models.
//
//   "NS_BoxAR"             the training box: one model per box marker (Box_Pterional with its
//                          mini-pterional variant, Box_Retrosigmoid), shown on the marker in
//                          the skin, bones or animation view
//   "NS_Palomir 1 Marker"  one printed marker (Palomir_Pterional) showing the head with its
//                          craniotomy views
//
// A box model "BoxAR/<label>_<craniotomy>" is the scanned head standing on the training box's
// base, over its marker:
//   <label>_<craniotomy>   BoxArReference
//     Head / HeadRig       the head model (scenes/models/head_model.h):
//       HeadModel          Root_SkullBones (the craniotomy's bones left out; the brain inside)
//       CraniotomiesModel  Root_Craniotomy (CR_<key> on, the mini's CR_ off)
//       CraniotomyAreas    Root_CraniotomyArea (Hole_<key> drawn)
//       Skin               Root_PatientHead (see-through over the box's own head)
//       ROIsModel          Root_ROIs ("ROI_nnn_" + region name)
//       <key>              Root_Animation: the opening ("3D_Animations/<key>") with its
//                          TimeStamp_Main holding the marker hotspots; the mini's is beside it
//     BoxBase              Root_Mask: the box's base under the head
//
// Objects for scripts and tests: "NS_BoxAr", "BoxArUi", "ImageTracking", "SwapHandler",
// "Button_Skin", "Button_Bones", "Button_Animation", "Button_Complete", "toggle_Lock",
// "toggle_Swap", "ButtonRoot" (region buttons by region name), "roiDescription", "Text_Title",
// "panel_Main", "panel_AR", "roiIndicator", "Button_Home", "HamburgerMenu", "Toggle_StartDrawing",
// "Button_EnterFullscreen", "Button_ExitFullscreen", "panel_Credits", "panel_Bibliography".
#pragma once
#include <string>
#include <vector>

namespace trephine {

struct ContentCheckContext;
class ARAnimationController;
class BoxArUi;
class Camera;
class ImageTracking;
class NS_BoxAr;
class SceneObject;
class SwapImageTrackingHandler;

namespace BoxArTemplates {
inline constexpr const char* RegionButton = "BoxAR/RegionButton";
// The box models, by marker name: "BoxAR/" + name.
std::string ModelPath(const std::string& markerName);
}  // namespace BoxArTemplates

// One box model: its marker's name ("<label>_<craniotomy>"), its craniotomy (a catalog name that
// is also its animation's name: one word) and, when it has one, its mini variant's catalog
// craniotomy (its animation goes by the site key, the name without blanks).
struct BoxModelSpec {
    std::string markerName;
    std::string craniotomy;
    std::string miniCraniotomy;  // empty: no mini variant
};

// What BuildBoxArScene made; every pointer is owned by the scene.
struct BoxArScene {
    NS_BoxAr* controller = nullptr;
    BoxArUi* ui = nullptr;
    ImageTracking* tracking = nullptr;
    SwapImageTrackingHandler* swap = nullptr;
    ARAnimationController* timeline = nullptr;
    Camera* arCamera = nullptr;
    SceneObject* canvas = nullptr;
    SceneObject* screen = nullptr;     // the box screen's root ("BoxArUi")
    SceneObject* bottomBar = nullptr;  // comes up in full screen: the drawing tools, the way back
};

// Builds the AR rig, the tracker over `models` (each registered with RegisterBoxModel), the box
// controller and its screen, titled `title`, in the scene being built.
BoxArScene BuildBoxArScene(const std::vector<BoxModelSpec>& models, const std::string& title);

// Registers the template "BoxAR/<markerName>" of a box model (idempotent per name).
void RegisterBoxModel(const BoxModelSpec& spec);

// Registers the box models, the region button and the two scenes (idempotent).
void RegisterBoxArScenes();

// What the box scenes need of the content, one line per problem: each model's marker in the
// reference library with its picture, its name "<label>_<craniotomy>", its craniotomy (and its
// mini's) in the catalog with an animation that has opening markers, the opening model.
void CheckBoxArContent(const ContentCheckContext& context, std::vector<std::string>& problems);
void CheckBoxModels(const std::vector<BoxModelSpec>& models, const ContentCheckContext& context,
                    std::vector<std::string>& problems);

// The box models of each scene.
const std::vector<BoxModelSpec>& BoxArModels();
const std::vector<BoxModelSpec>& OneMarkerModels();

}  // namespace trephine
