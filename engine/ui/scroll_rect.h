// A scroll view: content moved inside a viewport by dragging or the wheel, with normalised
// positions (0 = left / bottom, 1 = right / top). The viewport clips what the content draws and
// which of its widgets pointers can reach.
#pragma once
#include "engine/event/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace trephine {

class ScrollRect : public UiElement,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
  public:
    // Clamped keeps the content covering the viewport; Unrestricted lets it go anywhere. Elastic
    // behaves as Clamped (no spring-back animation).
    enum class MovementType { Unrestricted, Elastic, Clamped };
    Kind uiKind() const override { return Kind::Scroll; }

    // Fields
    RectTransform* content = nullptr;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Clamped;
    // After a drag the content keeps its speed, slowing to this fraction of it per second.
    bool inertia = true;
    float decelerationRate = 0.135f;
    float scrollSensitivity = 1;  // a wheel notch moves the content 20 canvas units times this
    RectTransform* viewport = nullptr;  // null: this object's rect
    Event<Vector2> onValueChanged;      // the normalised position after each move

    Vector2 normalizedPosition() const {
        return {horizontalNormalizedPosition(), verticalNormalizedPosition()};
    }
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const { return NormalizedOnAxis(0); }
    float verticalNormalizedPosition() const { return NormalizedOnAxis(1); }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedOnAxis(0, v); }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedOnAxis(1, v); }
    // The screen area the content may draw in (the viewport's rect cut by masks above it).
    Rect clipRect() const;
    bool dragging() const { return dragging_; }
    Vector2 velocity() const { return velocity_; }  // canvas units per second
    void StopMovement() { velocity_ = {}; }

    void LateUpdate() override;

    void OnInitializePotentialDrag(PointerEventData&) override { StopMovement(); }
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

  private:
    RectTransform* View() const;
    float NormalizedOnAxis(int axis) const;
    void SetNormalizedOnAxis(int axis, float v);
    // Moves the content by a canvas-space offset, clamped as the movement type says.
    void MoveContent(Vector2 canvasDelta);
    Vector2 ClampDelta(Vector2 canvasDelta, bool* stoppedX = nullptr,
                       bool* stoppedY = nullptr) const;

    Vector2 ContentMin() const;

    bool dragging_ = false;
    Vector2 dragStartPointer_{}, dragStartContent_{};
    Vector2 velocity_{}, lastContentMin_{};
};

}  // namespace trephine
