// The small components around ArController: the availability check when an AR scene starts,
// the model root's placement on leaving and entering AR, hints that go once the model is placed,
// a fixed rotation after each placement, the AR timeline's title, and an empty marker.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/math/quaternion.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class ArController;
class ArSession;
class Camera;
class Text;
class Toggle;

// When the scene starts: waits for the AR service's availability check, then hides ArFather and
// notes in the session that the check ran. The AR toggle is made non-interactable where AR is
// unavailable, with the reason in the log.
class ArLoader : public Component {
  public:
    ArSession* m_Session = nullptr;
    Toggle* arToggle = nullptr;
    SceneObject* ArFather = nullptr;

    void Start() override;

  private:
    Routine CheckAvailability();
};

// Puts `root` back on leaving AR (a little lower, turned a half turn) and squares it with the AR
// camera on entering.
class ArExitBehaviour : public Component {
  public:
    ArController* _arController = nullptr;
    SceneObject* root = nullptr;
    Camera* arCamera = nullptr;

    void Start() override;

  private:
    SubscriptionSet subs_;
};

// Hides its own object once the model is placed (the "touch a surface" hints).
class DisableOnArPlaced : public Component {
  public:
    void Start() override;

  private:
    Subscription sub_;
};

// After each placement, gives Root a fixed world rotation instead of facing the camera.
class ARRotation : public Component {
  public:
    SceneObject* Root = nullptr;
    ArController* _arController = nullptr;
    Quaternion rotation = Quaternion::AngleAxis(180, {0, 1, 0});

    void Start() override;

  private:
    Subscription sub_;
};

// Shows the AR timeline's marker titles. `animationController` is the AR timeline; its
// OnTimeStampReached(text) event is given as `timeStampReached`.
class TitleARUtility : public Component {
  public:
    Component* animationController = nullptr;
    Event<std::string>* timeStampReached = nullptr;
    Text* title = nullptr;

    void Start() override;

  private:
    Subscription sub_;
};

// Marks an AR screen's UI; no behaviour.
class ARRefreshUi : public Component {};

}  // namespace trephine

namespace trephine {

// Stands the model on the surface in AR at its own scale: on the AR camera's announcement `fit`
// (the model, under the placed root) is scaled by `arScale` and moved so that the model's lowest
// point sits on the root and its middle above it; on the normal camera's it is put back. The
// model's extent is measured when the scene starts, in the standard view.
class ArModelFit : public Component {
  public:
    SceneObject* fit = nullptr;
    Camera* arCamera = nullptr;
    float arScale = 1;
    // When set, arScale is measured at start so that this object shows at scale one (the model
    // life size, whatever size the standard view gives it).
    SceneObject* lifeSizeOf = nullptr;

    void Start() override;

  private:
    void Apply(bool inAr);
    Vector3 bottomCentre_;  // the model's lowest middle point, in the root's space
    Vector3 restPosition_, restScale_{1, 1, 1};
    Subscription sub_;
};

}  // namespace trephine
