// The base contracts of every module scene's main controller: SceneController (requests to the
// module screen, the camera, the timeline and the scene loader) and SceneAR, which adds the AR
// model's events.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class DataType;

// Where a scene sits in its module's sequence (scene data).
struct SceneFlow {
    std::string nextScene;
    std::string previousScene;
};

class SceneController : public Component {
public:
    SceneFlow flow;

    Event<DataType*> OnButtonCreation;               // make a selection button for the record
    Event<const std::string&> OnChangeScene;         // move to the named scene
    Event<Vector3, float, float> OnSetCameraPos;     // pivot target, duration, delay
    Event<Vector3, float, float> OnSetCameraRot;     // Euler target in degrees, duration, delay
    Event<float, float, float> OnSetCameraDistance;  // distance, duration, delay
    Event<SceneObject*> OnTimeStampChange;           // the time marker's hotspot object reached

    // Above 180 subtract 360, then round to the nearest whole number, halves to even.
    static float ConvertAngle(float InputAngle);
    // Sets the local bounds of every active skinned mesh at or below RootObject to centre 0,
    // extents 1, so that the deformed field is never culled.
    static void FixSkinnedMeshBounds(SceneObject* RootObject);
};

class SceneAR : public SceneController {
public:
    Event<bool> OnSetAnimationView;                       // the AR model's animation view on/off
    Event<SceneObject*, SceneObject*> OnCraniotomySelected;  // the model and its animation root
    Event<bool> OnLockPressed;                            // model locked in place / unlocked
    Event<> OnArBoxFound;                                 // the training box marker was found
};

}  // namespace trephine
