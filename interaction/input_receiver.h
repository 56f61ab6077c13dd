// InputReceiver: turns the frame's touches, mouse and wheel into the three camera gestures (rotate,
// pinch-zoom, pan) and into the per-frame "pointer is on the user interface" flag.
//
// Gestures, every frame in this order:
//   over-UI check   updated only when a gesture begins or ends (mouse button 0/1 down or up, the
//                   wheel, the first touch beginning or ending), every frame with two fingers,
//                   always true with three; then OnUiInput(isOverUI). A drag that began on the
//                   interface stays flagged until it ends, and while flagged no gesture below is
//                   sent.
//   mouse rotate    left button held: OnRotate(position - previous position)
//   one finger      OnRotate(finger delta), halved on Android (denser screens, same feel)
//   wheel           OnPinch(wheel axis * 300, 1)
//   two fingers     apart or together (direction dot < 0.25): OnPinch(half the distance growth, 1);
//                   the same way (dot > 0.75): OnPan(first finger delta / 2); at an angle: nothing
//   mouse pan       right button held: OnPan(mouse axes * -50)
// Nothing here allocates per frame: the UI raycast reuses one list.
#pragma once
#include <vector>

#include "engine/event/event.h"
#include "engine/input/input.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"
#include "engine/ui/event_system.h"

namespace trephine {

class InputReceiver : public Component {
  public:
    // Per-scene gestures.
    Event<Vector2> OnRotate;      // screen-space delta, pixels
    Event<float, float> OnPinch;  // zoom amount, and 1
    Event<Vector2> OnPan;         // screen-space delta

    // State of the current gesture.
    bool isOverUI = false;
    Touch TouchZero, TouchOne;  // the first two touches, kept while two or more fingers are down
    float touchDirection = 0;  // dot of the two fingers' normalised movements (1 same, -1 opposite)
    Vector3 PrevMousePos;      // mouse position at the previous frame of a left-button drag
    Vector2 RotDelta;          // last rotation delta sent
    Vector2 PanDelta;          // last pan delta computed

    // Class-wide: raised every frame with isOverUI. It starts with one subscriber that does
    // nothing, so it is never empty; subscribers keep their Subscription as a member (it outlives
    // scenes).
    static Event<bool> OnUiInput;

    static constexpr float kWheelZoomFactor = 300;
    static constexpr float kMousePanFactor = -50;
    static constexpr float kPinchThreshold = 0.25f;  // below: the fingers pinch
    static constexpr float kPanThreshold = 0.75f;    // above: the fingers pan together

    // The drawing notes' own over-UI test: the same moments as the frame's check, asking the
    // EventSystem whether the pointer (mouse, first touch, second touch with two fingers) is over a
    // UI object. Updates and returns isOverUI; raises nothing.
    bool CastACheck();

    void Awake() override;
    void Update() override;

  private:
    void CheckOverUi();
    bool UiUnder(Vector2 screenPoint);  // any graphic of any canvas at that point
    void MouseRotate(int touches);
    void FingerRotate(int touches);
    void WheelZoom(int touches);
    void TwoFingerPinch(int touches);
    void MousePan(int touches);
    void TwoFingerPan(int touches);

    std::vector<RaycastResult> hits_;
    bool leftDragOffUi_ = false;  // the held left button went down off the interface
};

}  // namespace trephine
