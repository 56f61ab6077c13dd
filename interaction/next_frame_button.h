// The floating "next" button of the animated lessons and the marker components of animation
// models. NextFrameButton follows, on screen, the hotspot the scene's controllers last announced
// through OnTimeStampChange, projected through the camera in use (the AR camera once the AR
// controller announces it). AnimationReferences puts a model's drillable part and drill effect on
// the render layers the drilling views select, and lists its 3D label anchors. FirstFrameButton
// only marks an object.
#pragma once
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class ArController;
class Button;
class Camera;
class Image;
class SceneController;

class NextFrameButton : public Component {
  public:
    // Fields
    std::vector<SceneController*> sceneControllers;  // every scene controller at start
    Ref<SceneObject> target;                         // the hotspot followed; none at first
    Camera* currentCamera = nullptr;                 // scene data, else the main camera
    ArController* arController = nullptr;            // scene data
    Image* image = nullptr;
    Button* button = nullptr;  // the scene's controller binds its press to its own next action

    static constexpr double kPlacedBlink = 0.1;

    // The AR model was placed: jump to the target, hide the picture for 0.1 s, then show it with
    // the button interactable. The AR controller's model-placed event is bound to this.
    void OnModelPlaced();

    void Start() override;
    void Update() override;

  private:
    void Follow();  // to the target's screen point, or the screen origin without one
    Routine Blink();
    SubscriptionSet subs_;
};

class AnimationReferences : public Component {
  public:
    static constexpr int kDrillableLayer = 8;
    static constexpr int kDrillFxLayer = 9;

    SceneObject* DrillableObj = nullptr;
    SceneObject* DrillFXObj = nullptr;
    std::vector<SceneObject*> labels;  // anchors of the model's 3D labels

    void Start() override;
};

class FirstFrameButton : public Component {};

}  // namespace trephine
