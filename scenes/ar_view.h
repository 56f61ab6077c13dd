// The AR view of a module scene: the model under a root that AR places on a surface, the AR
// rig (session, plane detection, raycaster, the AR camera with its picture or the simulated
// room) under the module screen's Ar_GO, and the ArController with its companions. The AR
// toggle of the module screen switches the views; the rig shows only in AR.
//
// Objects for scripts and tests: "ArController", "ArModelRoot", "ArModelFit", "ArCamera",
// "ArSession", "ArPlanes", "Text_ArHint" (shown in AR until the model is placed).
#pragma once

namespace trephine {

class ArController;
struct ModuleScene;

// Builds the AR view around the scene's model; needs the scene built with withAr.
ArController* BuildArView(ModuleScene& scene);

}  // namespace trephine
