// ArController: switches a scene between the standard 3D view and the AR view, turns plane
// detection on and off, and places the model where the finger touches a detected surface.
//
//   ToggleAr        Off -> On: the AR objects shown, the model hidden (scale zero) until placed,
//                   planes on, the AR camera announced. On -> Off: the standard objects back,
//                   planes off, the model's root at the origin with scale one, OnARExit, the
//                   normal camera announced. The state goes to the session either way.
//   every frame     in AR, while a finger is down and not over the UI: a raycast against the
//                   planes' outlines puts the root on the first hit, facing the camera (then a
//                   half turn), and raises OnARModelPlaced. Lifting the finger after a placement
//                   locks the model and hides the planes until the view is switched again.
//
// OnCameraChange is class-wide: every camera follower (the floating button, the module screen,
// the steps' pointers) learns which camera renders the scene now. On the desktop the left mouse
// button stands in for the finger when there is no touch.
#pragma once
#include <vector>

#include "engine/ar/ar_service.h"
#include "engine/event/event.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class ArPlaneManager;
class ArRaycastManager;
class Camera;
class UiController;

class ArController : public Component {
  public:
    enum class State { Off = 0, On = 1 };

    // Fields (scene data but for the flags)
    State currentState = State::Off;
    std::vector<SceneObject*> objectsToEnableInAR;
    std::vector<SceneObject*> objectsToDisableInAR;
    std::vector<SceneObject*> objectsToDisableInStandard;
    SceneObject* Root = nullptr;
    ArRaycastManager* arRaycastManager = nullptr;
    ArPlaneManager* arPlaneManager = nullptr;
    Camera* ArCamera = nullptr;
    Camera* normalCamera = nullptr;
    static std::vector<ArRaycastHit> hits;  // class-wide, reused by every raycast
    Vector2 touchPosition;                  // not read: the position travels through TryToGetTouch
    UiController* uiController = nullptr;   // not read here
    bool isLocked = false;
    bool isSessionStarted = false;
    bool isOverUI = false;

    // Raised with the camera now in use. Class-wide: it outlives scenes, so every subscriber keeps
    // its Subscription as a member and so removes itself when it is destroyed.
    static Event<Camera*> OnCameraChange;
    Event<> OnARModelPlaced;
    Event<> OnARExit;

    void ToggleAr();
    void SetupScene();
    void TogglePlanes(bool value);
    // True with the first touch's position when a finger is down and not over the UI.
    bool TryToGetTouch(Vector2& position) const;

    void Start() override;
    void Update() override;
    void OnDisable() override;

  private:
    void Place(Vector2 screenPoint);
    Subscription arToggle_;
    SubscriptionSet subs_;
};

}  // namespace trephine
