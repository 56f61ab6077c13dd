// The endoscopic endonasal model of the transsphenoidal module: the nasal cavity, the septum and
// turbinates, the sphenoid sinus with its septations and ostium, the sella with its landmarks,
// the pituitary gland with a macroadenoma, the cavernous carotids, the optic nerves and chiasm,
// the endoscope with its lens mount, and the recorded approach as a frozen animation clip.
//
// Everything is placed from the scanned head's landmarks (Models/Anatomy/Head: the segmented
// nasal and sphenoid air, the sella, the gland, the carotids); without that model the same
// landmarks of the template stand in, so the model is always made.
//
// Tree made under the given parent (head space: metres, y up, the face along +z, right = +x):
//   Transsphenoidal              root (placed by the caller; head space inside)
//     TNS_Animation              Animator: one state "Transsphenoidal", speed 0, the clip frozen
//       TimeStamp_Main           HS_* hotspots, one per marker of the marker file
//       Anatomy                  the parts by name (TnsModel::parts)
//       Endoscope                the rod; its origin is the lens at the tip, looking along +z
//         LensMount              where the endoscope camera sits (0° optic)
//         LensMount_30           the same lens turned 30° upwards (30° optic)
//     HeadContext                see-through scalp and skull (layer kTnsMainViewLayer), when asked
// The walls NasalCavity and SphenoidSinus are on kTnsEndoscopeViewLayer, their "Ghost" children on
// kTnsMainViewLayer.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine::models {

// The clip's and the animator state's name, as the marker file's catalog entry is named.
inline constexpr const char* kTnsClipName = "Transsphenoidal";
// The keyframes of the recorded approach in the content.
inline constexpr const char* kTnsKeyframesPath = "Animations/Transsphenoidal";
// The render layer of what only the main view draws (the head around the corridor): the
// endoscope camera leaves it out of its culling mask.
inline constexpr int kTnsMainViewLayer = 9;
// The render layer of what only the endoscope draws: the opaque walls of the nasal cavity and the
// sinus. Each has a see-through copy (its child "Ghost", on kTnsMainViewLayer) through which the
// main view, leaving this layer out of its culling mask, shows the endoscope in the corridor.
inline constexpr int kTnsEndoscopeViewLayer = 10;
// The endoscope: a 4 mm rod, and its optics' fields of view (degrees, vertical).
inline constexpr float kEndoscopeDiameter = 0.004f;
inline constexpr float kEndoscopeLength = 0.18f;
inline constexpr float kEndoscopeFieldOfView = 70.0f;
// Near and far planes that suit a camera at the lens (metres).
inline constexpr float kEndoscopeNearClip = 0.0005f;
inline constexpr float kEndoscopeFarClip = 0.3f;

// Where the model's structures lie in head space (metres), from the scanned head.
struct TnsLandmarks {
    bool fromScan = false;  // false: the template's standard landmarks
    // Nasal cavity
    float nasalFloor = 0, nasalRoof = 0;  // y
    float nasalFront = 0;                 // z of the nostrils (the vestibule's front)
    float halfWidth = 0;                  // of the widest cavity, x
    float faceZ = 0;                      // the sphenoid's anterior wall
    Vector3 nostril, vestibule, choana, sphenoethmoidalRecess, ostium;
    // Sphenoid sinus (its air's extent)
    Vector3 sinusMin, sinusMax;
    // The sella and around it
    Vector3 pituitary, pituitaryRadii;
    Vector3 sellarFloor;  // the floor's bulge into the sinus, its most anterior-inferior point
    Vector3 tuberculum, planum, clivalRecess;
    Vector3 carotidProminence[2];  // [0] left, [1] right
    Vector3 opticProminence[2];
    Vector3 opticoCarotidRecess[2];
    Vector3 chiasm, opticCanal[2];
    Vector3 tumour, tumourRadii;  // the macroadenoma, grown up out of the sella
    Vector3 middleTurbinateHead;  // the right middle turbinate's anterior end, medial face
    // A named landmark (the names the keyframe file uses: "Nostril", "Choana", "Ostium",
    // "SellarFloor", ...), or nothing for an unknown name.
    const Vector3* Find(const std::string& name) const;
    std::vector<std::string> Names() const;
};

// The landmarks of the loaded head (or the standard ones when it cannot be read).
TnsLandmarks MeasureTnsLandmarks();

struct TnsModelOptions {
    bool headContext = true;  // the see-through head around the corridor for the main view
    // The keyframe file's text; empty: read kTnsKeyframesPath from the content.
    std::string keyframesJson;
};

struct TnsModel {
    SceneObject* root = nullptr;
    SceneObject* animationRoot = nullptr;  // TNS_Animation, holds the Animator
    Animator* animator = nullptr;
    std::shared_ptr<const AnimationClip> clip;
    SceneObject* timeStampMain = nullptr;
    SceneObject* anatomy = nullptr;
    SceneObject* endoscope = nullptr;
    SceneObject* lensMount = nullptr;           // 0° optic
    SceneObject* lensMount30 = nullptr;         // 30° optic
    SceneObject* headContext = nullptr;         // null when not asked for
    std::map<std::string, SceneObject*> parts;  // every anatomical part by name
    TnsLandmarks landmarks;
    float clipLength = 0;  // seconds

    SceneObject* Part(const std::string& name) const;
    // Shows the clip's pose at a time in seconds (the animator's state at that normalised time).
    void ShowTime(float seconds) const;
};

// The names of the parts, in the order they are built.
const std::vector<std::string>& TnsPartNames();

// Builds the model under parent. Problems of the keyframe file (bad times, unknown parts or
// landmarks, unreadable JSON) go to the log as warnings and the keys concerned are left out.
TnsModel BuildTransSphenoidalModel(SceneObject* parent, const TnsModelOptions& options = {});

// The content check of the model: one message per marker hotspot (TimeStampPos) missing under
// TimeStamp_Main, when the clip ends before the last marker, and per fault of the keyframe file;
// empty when all is there. Builds the model, so it needs a running engine; what it makes is
// destroyed before it returns.
std::vector<std::string> CheckTnsModel(const std::vector<std::string>& hotspots,
                                       float lastMarkerTime);

// Registers the object template "3D_Animations/Transsphenoidal_Endoscopic" that builds the model.
void RegisterTnsTemplate();
inline constexpr const char* kTnsTemplatePath = "3D_Animations/Transsphenoidal_Endoscopic";

}  // namespace trephine::models
