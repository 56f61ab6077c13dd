// The switch between the standard and the AR view, and the placement of the model on a surface.
#include "ar/ar_controller.h"

#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "interaction/input_receiver.h"
#include "ui/ui_controller.h"

namespace trephine {

// Static storage shared by every controller; each view switch and SetupScene raise it with the
// camera to use.
Event<Camera*> ArController::OnCameraChange;
std::vector<ArRaycastHit> ArController::hits;

namespace {
void SetAll(const std::vector<SceneObject*>& objects, bool active) {
    for (SceneObject* o : objects)
        if (o) o->SetActive(active);
}

// The cast goes by number, so ArState must keep the same values as State: Off is 0 and On is 1.
void StoreState(ArController::State state) {
    DataService::Instance().currentSession.currentArSelection = static_cast<ArState>(state);
}

// The first touch, or on a desktop without touches the left mouse button standing in for it.
bool FirstTouch(Touch& touch) {
    if (Input::touchCount() > 0) {
        touch = Input::GetTouch(0);
        return true;
    }
    // On the release frame the button no longer counts as held, so the release is read separately.
    // Without it Ended would never be reported for the mouse, and Update could not lock the model.
    bool up = Input::GetMouseButtonUp(0);
    if (!Input::GetMouseButton(0) && !up) return false;
    Vector3 mouse = Input::mousePosition();
    touch.position = {mouse.x, mouse.y};
    touch.phase = up ? TouchPhase::Ended
                     : (Input::GetMouseButtonDown(0) ? TouchPhase::Began : TouchPhase::Moved);
    return true;
}
}  // namespace

void ArController::Start() {
    arToggle_ = UiController::OnARToggle.Subscribe([this] { ToggleAr(); });
    subs_ += InputReceiver::OnUiInput.Subscribe([this](bool flag) { isOverUI = flag; });
    SetupScene();
}

void ArController::OnDisable() {
    arToggle_.Reset();
}

// Announces the camera for the state the scene starts in; the object lists, planes and session are
// left alone until ToggleAr runs.
void ArController::SetupScene() {
    OnCameraChange.Raise(currentState == State::On ? ArCamera : normalCamera);
}

void ArController::ToggleAr() {
    if (currentState == State::Off) {
        SetAll(objectsToDisableInAR, false);
        // Enabling comes second, so an object named in both lists ends up shown.
        SetAll(objectsToEnableInAR, true);
        // Scale zero hides the model while its object stays active; Place restores scale one on
        // the first hit.
        if (Root) Root->transform().SetLocalScale(Vector3::zero());
        currentState = State::On;
        if (!ArCamera) {
            Log::Error("Manca Ar camera");
            return;
        }
        TogglePlanes(true);
        OnCameraChange.Raise(ArCamera);
        isLocked = false;
        StoreState(State::On);
        return;
    }
    SetAll(objectsToDisableInAR, true);
    SetAll(objectsToEnableInAR, false);
    SetAll(objectsToDisableInStandard, false);
    TogglePlanes(false);
    // The reset must come before OnARExit: ArExitBehaviour answers that event by lowering and
    // turning its root, and a later reset would wipe that out if both name the same object.
    if (Root) {
        Root->transform().SetLocalScale(Vector3::one());
        Root->transform().SetPositionAndRotation(Vector3::zero(), Quaternion::identity());
    }
    OnARExit.Raise();
    currentState = State::Off;
    if (!normalCamera) {
        Log::Error("Manca Normal camera");
        return;
    }
    OnCameraChange.Raise(normalCamera);
    isLocked = false;
    StoreState(State::Off);
}

// Without a plane manager nothing changes, the raycast manager included.
void ArController::TogglePlanes(bool value) {
    if (!arPlaneManager) {
        Log::Error("Manca il plane manager");
        return;
    }
    arPlaneManager->SetEnabled(value);
    if (arRaycastManager) arRaycastManager->SetEnabled(value);
    arPlaneManager->SetPlanesVisible(value);
}

bool ArController::TryToGetTouch(Vector2& position) const {
    Touch touch;
    if (isOverUI || !FirstTouch(touch)) {
        position = Vector2{};
        return false;
    }
    position = touch.position;
    return true;
}

void ArController::Update() {
    if (currentState != State::On) return;
    Vector2 position;
    if (!TryToGetTouch(position)) return;
    Touch touch;
    // TryToGetTouch hands back only a position, so the touch is read again for its phase.
    FirstTouch(touch);
    if (touch.phase == TouchPhase::Ended) {
        if (isLocked) return;
        // Lifting the finger after a placement locks the model, and the isLocked test below then
        // keeps this same frame from moving it. If nothing was placed yet, the release still goes
        // on to Place.
        if (isSessionStarted) {
            isLocked = true;
            TogglePlanes(false);
            isSessionStarted = false;
        }
    }
    if (isLocked || isOverUI) return;
    Place(position);
}

// Runs on each frame of a held touch, so the model follows the finger; a miss leaves it where it
// last stood.
void ArController::Place(Vector2 screenPoint) {
    if (!arRaycastManager || !arRaycastManager->Raycast(screenPoint, hits)) return;
    if (!Root) return;
    const Pose& pose = hits.front().pose;
    Transform& root = Root->transform();
    if (root.localScale() != Vector3::one()) root.SetLocalScale(Vector3::one());
    root.SetPosition(pose.position);
    Vector3 towards = ArCamera ? ArCamera->transform().position() : pose.position;
    // Levelling the target keeps the turn about the vertical axis. With the camera at (0, 1.6, 0)
    // and a hit at (0, 0, 2), forward is (0, 0, -2), and the model does not tilt up towards the
    // camera.
    towards.y = pose.position.y;
    Vector3 forward = towards - pose.position;
    Quaternion facing = forward.sqrMagnitude() > 1e-10f
                            ? Quaternion::LookRotation(forward, Vector3::up())
                            : root.rotation();
    root.SetRotation(facing * Quaternion::AngleAxis(180, Vector3::up()));
    isSessionStarted = true;
    // Raised after the rotation is set, so that ARRotation can replace it, and again on every
    // frame with a hit: subscribers must bear repeated calls.
    OnARModelPlaced.Raise();
}

}  // namespace trephine
