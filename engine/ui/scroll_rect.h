// A scroll view: content moved inside a viewport by dragging or the wheel, with normalised
// positions (0 = left / bottom, 1 = right / top). The viewport clips what the content draws and
// which of its widgets pointers can reach. A vertical Scrollbar beside it shows how much of the
// content is in view and where, and scrolls it when dragged or pressed.
#pragma once
#include "engine/event/event.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace trephine {

// A vertical scroll bar: this object's rect is the track, `handleRect` (a child of it) the thumb.
// value 1 puts the thumb at the top, 0 at the bottom; size is the thumb's share of the track.
// Dragging the thumb moves it with the pointer; pressing the track elsewhere jumps there.
class Scrollbar : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  public:
    RectTransform* handleRect = nullptr;
    float value() const { return value_; }
    float size() const { return size_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    void SetSize(float v);
    Event<float> onValueChanged;

    void Start() override { UpdateVisuals(); }
    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnDrag(PointerEventData& e) override;

  private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void DragTo(float screenY);

    float value_ = 1, size_ = 1;
    float grabOffset_ = 0;
};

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
    static constexpr float kNotch = 20;  // canvas units a wheel notch moves at sensitivity 1
    float scrollSensitivity = 1;  // a wheel notch moves the content kNotch canvas units times this
    RectTransform* viewport = nullptr;  // null: this object's rect
    // Kept in step with the vertical position; active only while the content is taller than the
    // view. Moving it scrolls the content.
    Scrollbar* verticalScrollbar = nullptr;
    Event<Vector2> onValueChanged;  // the normalised position after each move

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

    void Start() override;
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
    void UpdateScrollbar();

    bool dragging_ = false;
    Vector2 dragStartPointer_{}, dragStartContent_{};
    Vector2 velocity_{}, lastContentMin_{};
    Subscription scrollbarMoved_;
};

}  // namespace trephine
