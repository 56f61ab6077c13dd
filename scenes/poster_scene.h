// Scene data of the poster ("NS_Poster") and what the marker scenes share: the AR rig whose
// camera is the view (no standard 3D view: the scene is AR from its first frame), with the
// reference image library of the content.
//
// Objects for scripts and tests: "Ar_GO", "ArSession", "ArTrackedImageManager", "ArCamera",
// "PosterImageTracking", "Image_UiController", "Panel_ARHelp", "Panel_Icons", "toShowLabel",
// "toShowMesh", "toShowVeinsOverlay", "HamburgerMenu", "panel_Credits", "panel_Bibliography",
// "Button_CloseCredits", "Button_CloseBibliography"; the models are named like their images
// ("Poster_SkullBase"), each with "LabelView", "MeshView" and "OverlayView".
#pragma once
#include <string>
#include <vector>

namespace trephine {

class ArSession;
class ArTrackedImageManager;
class Camera;
class SceneObject;

namespace PosterTemplates {
// One model template per poster picture: "Poster/" + the picture's reference image name.
inline constexpr const char* Prefix = "Poster/";
}  // namespace PosterTemplates

struct MarkerRig {
    SceneObject* root = nullptr;  // "Ar_GO"
    ArSession* session = nullptr;
    ArTrackedImageManager* images = nullptr;
    Camera* camera = nullptr;  // "ArCamera", tagged MainCamera
};
// The AR rig of a marker scene: session, tracked-image manager with the content's reference
// library, the AR camera following the device with its picture (or the simulated room), a light.
MarkerRig BuildMarkerRig();

void RegisterPosterScene();

// What the marker scenes need of the content, for the content check: a reference image named
// like the model, with a picture that exists. One line per problem into `problems`.
void CheckReferenceImage(const std::string& model, std::vector<std::string>& problems);
// Every poster picture has its reference image and its model template.
void CheckPosterContent(std::vector<std::string>& problems);

}  // namespace trephine
