// Gesture recognition from the frame's input snapshot.
#include "interaction/input_receiver.h"

#include "engine/platform/application.h"

namespace trephine {

// Samples input once per frame and sends it on as gesture events. Update settles the over-UI flag
// first, because it decides whether any handler runs, then refreshes the two-finger state the
// pinch and pan handlers read. Each handler picks its case by touch count, so mouse and finger
// gestures exclude each other. CastACheck writes the same flag on request, but asks by pointer id
// where the frame's check raycasts a screen point.
Event<bool> InputReceiver::OnUiInput;

namespace {
// Keeps the class-wide event from ever being empty, for listeners that ask "only if it has
// listeners" before raising their own work.
const Subscription kKeepUiInputListened = InputReceiver::OnUiInput.Subscribe([](bool) {});

// Moving and resting phases do not count, so the flag keeps the answer from where the finger went
// down.
bool BeganOrEnded(const Touch& t) {
    return t.phase == TouchPhase::Began || t.phase == TouchPhase::Ended ||
           t.phase == TouchPhase::Canceled;
}

bool MouseButtonChanged() {
    return Input::GetMouseButtonDown(0) || Input::GetMouseButtonUp(0) ||
           Input::GetMouseButtonDown(1) || Input::GetMouseButtonUp(1);
}

Vector2 Flat(Vector3 v) {
    return {v.x, v.y};
}
}  // namespace

void InputReceiver::Awake() {
    hits_.reserve(16);
}

bool InputReceiver::UiUnder(Vector2 screenPoint) {
    EventSystem::current().RaycastAll(screenPoint, hits_);
    return !hits_.empty();
}

void InputReceiver::CheckOverUi() {
    int touches = Input::touchCount();
    if (touches == 0) {
        if (MouseButtonChanged() || Input::GetAxis("Mouse ScrollWheel") != 0)
            isOverUI = UiUnder(Flat(Input::mousePosition()));
    } else {
        Touch first = Input::GetTouch(0);
        if (BeganOrEnded(first)) isOverUI = UiUnder(first.position);
        // With two fingers either may slide onto the interface: check the second every frame, as
        // CastACheck does.
        if (touches > 1) isOverUI = UiUnder(Input::GetTouch(1).position);
        // Placed last so that it overrides both finger tests.
        if (touches > 2) isOverUI = true;
    }
    OnUiInput.Raise(isOverUI);
}

bool InputReceiver::CastACheck() {
    const EventSystem& events = EventSystem::current();
    int touches = Input::touchCount();
    if (touches == 0) {
        if (MouseButtonChanged() || Input::GetAxis("Mouse ScrollWheel") != 0)
            isOverUI = events.IsPointerOverGameObject(PointerEventData::kMouse);
        return isOverUI;
    }
    Touch first = Input::GetTouch(0);
    if (BeganOrEnded(first)) isOverUI = events.IsPointerOverGameObject(first.fingerId);
    if (touches > 1) isOverUI = events.IsPointerOverGameObject(Input::GetTouch(1).fingerId);
    if (touches > 2) isOverUI = true;
    return isOverUI;
}

void InputReceiver::Update() {
    CheckOverUi();
    int touches = Input::touchCount();
    if (touches > 1) {
        TouchZero = Input::GetTouch(0);
        TouchOne = Input::GetTouch(1);
        // Normalising removes speed, leaving only the angle: movements (3, 0) and (5, 0) give 1,
        // (3, 0) and (-5, 0) give -1. Perpendicular movements give 0, which still counts as a
        // pinch.
        touchDirection =
            Vector2::Dot(TouchZero.deltaPosition.normalized(), TouchOne.deltaPosition.normalized());
    }
    // Stands before the over-UI return, so releasing the button over the interface also ends the
    // drag.
    if (!Input::GetMouseButton(0)) leftDragOffUi_ = false;
    if (isOverUI) return;
    MouseRotate(touches);
    FingerRotate(touches);
    WheelZoom(touches);
    TwoFingerPinch(touches);
    MousePan(touches);
    TwoFingerPan(touches);
}

void InputReceiver::MouseRotate(int touches) {
    if (touches != 0) return;
    if (Input::GetMouseButtonDown(0)) {
        // Starting from the press position makes the first delta zero; otherwise the view would
        // jump by the distance moved since the last drag.
        PrevMousePos = Input::mousePosition();
        leftDragOffUi_ = true;
    }
    // A left drag that began on the interface never turns the camera, even when another button
    // or the wheel clears the over-UI flag while it is held.
    if (!Input::GetMouseButton(0) || !leftDragOffUi_) return;
    Vector3 now = Input::mousePosition();
    RotDelta = {now.x - PrevMousePos.x, now.y - PrevMousePos.y};
    PrevMousePos = now;
    OnRotate.Raise(RotDelta);
}

void InputReceiver::FingerRotate(int touches) {
    if (touches != 1) return;
    RotDelta = Input::GetTouch(0).deltaPosition;
    if (Application::platform() == RuntimePlatform::Android) RotDelta = RotDelta / 2.0f;
    OnRotate.Raise(RotDelta);
}

void InputReceiver::WheelZoom(int touches) {
    if (touches != 0) return;
    float wheel = Input::GetAxis("Mouse ScrollWheel");
    if (wheel != 0) OnPinch.Raise(wheel * kWheelZoomFactor, 1);
}

void InputReceiver::TwoFingerPinch(int touches) {
    if (touches != 2 || touchDirection >= kPinchThreshold) return;
    Vector2 p0 = TouchZero.position, p1 = TouchOne.position;
    // Subtracting each finger's delta recovers last frame's positions. Fingers now at x = 100 and
    // 300 that moved -10 and +10 were 180 apart and are now 200, so 10 is sent; closing fingers
    // send a negative amount.
    float previous = ((p0 - TouchZero.deltaPosition) - (p1 - TouchOne.deltaPosition)).magnitude();
    float current = (p0 - p1).magnitude();
    OnPinch.Raise((current - previous) * 0.5f, 1);
}

void InputReceiver::MousePan(int touches) {
    if (touches != 0 || !Input::GetMouseButton(1)) return;
    PanDelta = {Input::GetAxis("Mouse X") * kMousePanFactor,
                Input::GetAxis("Mouse Y") * kMousePanFactor};
    OnPan.Raise(PanDelta);
}

void InputReceiver::TwoFingerPan(int touches) {
    // Directions from 0.25 to 0.75 satisfy neither this test nor the pinch's, so one frame never
    // sends both.
    if (touches != 2 || touchDirection <= kPanThreshold) return;
    PanDelta = TouchZero.deltaPosition;
    // Only the event carries the halved value; PanDelta keeps the full finger movement.
    OnPan.Raise(PanDelta / 2.0f);
}

}  // namespace trephine
