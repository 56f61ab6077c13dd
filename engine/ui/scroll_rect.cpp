// ScrollRect: content offsets in canvas space converted back to the content's anchored position.
#include "engine/ui/scroll_rect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

#include "engine/ui/ui_system.h"

namespace trephine {

RectTransform* ScrollRect::View() const {
    return viewport ? viewport : GetComponent<RectTransform>();
}

Rect ScrollRect::clipRect() const {
    RectTransform* v = View();
    if (!v) return {};
    return UiRect::Intersect(v->screenRect(), v->screenClipRect());
}

float ScrollRect::NormalizedOnAxis(int axis) const {
    RectTransform* v = View();
    if (!content || !v) return 0;
    Rect c = content->canvasRect(), w = v->canvasRect();
    float cMin = axis == 0 ? c.x : c.y, cSize = axis == 0 ? c.width : c.height;
    float vMin = axis == 0 ? w.x : w.y, vSize = axis == 0 ? w.width : w.height;
    float hidden = cSize - vSize;
    if (hidden <= 0.0001f) return vMin > cMin + 0.0001f ? 1.0f : 0.0f;
    return (vMin - cMin) / hidden;
}

void ScrollRect::SetNormalizedOnAxis(int axis, float value) {
    RectTransform* v = View();
    if (!content || !v) return;
    Rect c = content->canvasRect(), w = v->canvasRect();
    float cMin = axis == 0 ? c.x : c.y, cSize = axis == 0 ? c.width : c.height;
    float vMin = axis == 0 ? w.x : w.y, vSize = axis == 0 ? w.width : w.height;
    float targetMin = vMin - value * (cSize - vSize);
    Vector2 delta{};
    (axis == 0 ? delta.x : delta.y) = targetMin - cMin;
    if (std::fabs(axis == 0 ? delta.x : delta.y) < 1e-4f) return;
    // Setting a position is exact: no clamping, as the content may still be filling up.
    Vector2 s = content->canvasScaleOfParent();
    content->SetAnchoredPosition(content->anchoredPosition() +
                                 Vector2{s.x ? delta.x / s.x : 0, s.y ? delta.y / s.y : 0});
    onValueChanged.Raise(normalizedPosition());
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedOnAxis(0, v.x);
    SetNormalizedOnAxis(1, v.y);
}

Vector2 ScrollRect::ClampDelta(Vector2 d, bool* stoppedX, bool* stoppedY) const {
    if (stoppedX) *stoppedX = !horizontal;
    if (stoppedY) *stoppedY = !vertical;
    if (!horizontal) d.x = 0;
    if (!vertical) d.y = 0;
    if (movementType == MovementType::Unrestricted) return d;
    RectTransform* v = View();
    Rect c = content->canvasRect(), w = v->canvasRect();
    auto clampAxis = [](float delta, float cMin, float cSize, float vMin, float vSize,
                        bool* stopped) {
        // Content larger than the view: keep it covering the view. Smaller: there is nothing to
        // bring into view, so it stays where it was laid out.
        if (cSize <= vSize) {
            if (stopped && delta != 0) *stopped = true;
            return 0.0f;
        }
        float lo = vMin + vSize - cSize, hi = vMin;  // allowed range of the content's new min
        float wanted = cMin + delta, low = std::min(lo, hi), high = std::max(lo, hi);
        if (stopped && (wanted < low || wanted > high)) *stopped = true;
        return Mathf::Clamp(wanted, low, high) - cMin;
    };
    if (horizontal) d.x = clampAxis(d.x, c.x, c.width, w.x, w.width, stoppedX);
    if (vertical) d.y = clampAxis(d.y, c.y, c.height, w.y, w.height, stoppedY);
    return d;
}

void ScrollRect::MoveContent(Vector2 canvasDelta) {
    if (!content || !View()) return;
    Vector2 d = ClampDelta(canvasDelta);
    if (d.x == 0 && d.y == 0) return;
    Vector2 s = content->canvasScaleOfParent();
    content->SetAnchoredPosition(content->anchoredPosition() +
                                 Vector2{s.x ? d.x / s.x : 0, s.y ? d.y / s.y : 0});
    onValueChanged.Raise(normalizedPosition());
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    dragging_ = true;
    // From the press, not from where the drag threshold was crossed, so the content stays under
    // the finger.
    dragStartPointer_ = e.pressPosition;
    dragStartContent_ = ContentMin();
    lastContentMin_ = dragStartContent_;
    velocity_ = {};
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || !content) return;
    Canvas* canvas = content->canvas();
    float f = canvas ? canvas->scaleFactor() : 1.0f;
    // Where the content should be: its start plus the pointer's travel, in canvas units.
    Vector2 wanted = dragStartContent_ + (e.position - dragStartPointer_) / f;
    MoveContent(wanted - [&] {
        Rect r = content->canvasRect();
        return Vector2{r.x, r.y};
    }());
}

void ScrollRect::OnEndDrag(PointerEventData&) {
    dragging_ = false;
}

Vector2 ScrollRect::ContentMin() const {
    Rect r = content->canvasRect();
    return {r.x, r.y};
}

void ScrollRect::Start() {
    if (verticalScrollbar)
        scrollbarMoved_ = verticalScrollbar->onValueChanged.Subscribe(
            [this](float v) { SetVerticalNormalizedPosition(v); });
}

void ScrollRect::UpdateScrollbar() {
    RectTransform* v = View();
    if (!verticalScrollbar || !content || !v) return;
    float contentHeight = content->canvasRect().height, viewHeight = v->canvasRect().height;
    bool needed = contentHeight > viewHeight + 0.5f;
    SceneObject& bar = verticalScrollbar->object();
    if (bar.activeSelf() != needed) bar.SetActive(needed);
    if (!needed) return;
    verticalScrollbar->SetSize(viewHeight / contentHeight);
    verticalScrollbar->SetValueWithoutNotify(verticalNormalizedPosition());
}

void ScrollRect::LateUpdate() {
    UpdateScrollbar();
    if (!content || !View()) return;
    float dt = Time::unscaledDeltaTime();
    if (dt <= 0) return;
    if (dragging_) {
        // The speed the finger gives the content, smoothed over a few frames.
        Vector2 now = ContentMin();
        Vector2 v = (now - lastContentMin_) / dt;
        velocity_ = Vector2::Lerp(velocity_, v, dt * 10);
        lastContentMin_ = now;
        return;
    }
    if (!inertia || velocity_.sqrMagnitude() < 1.0f) {
        velocity_ = {};
        return;
    }
    bool stoppedX = false, stoppedY = false;
    Vector2 moved = ClampDelta(velocity_ * dt, &stoppedX, &stoppedY);
    // Stopped by an edge: that axis loses its speed.
    if (stoppedX) velocity_.x = 0;
    if (stoppedY) velocity_.y = 0;
    MoveContent(moved);
    velocity_ *= std::pow(decelerationRate, dt);
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!isActiveAndEnabled() || !content) return;
    // One notch moves the content 20 canvas units per unit of sensitivity; wheel up shows what is
    // above.
    Vector2 d = e.scrollDelta * (kNotch * scrollSensitivity);
    if (!vertical && horizontal && d.x == 0) d = {d.y, 0};
    MoveContent({-d.x, -d.y});
}

// ---- Scrollbar ------------------------------------------------------------------------------

void Scrollbar::Set(float v, bool notify) {
    float c = Mathf::Clamp01(std::isnan(v) ? 0.0f : v);
    if (c == value_) return;
    value_ = c;
    UpdateVisuals();
    if (notify) onValueChanged.Raise(value_);
}

void Scrollbar::SetSize(float v) {
    float c = Mathf::Clamp01(std::isnan(v) ? 1.0f : v);
    if (c == size_) return;
    size_ = c;
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    if (!handleRect) return;
    float bottom = value_ * (1 - size_);
    Vector2 lo{handleRect->anchorMin().x, bottom}, hi{handleRect->anchorMax().x, bottom + size_};
    if (lo != handleRect->anchorMin() || hi != handleRect->anchorMax()) {
        handleRect->SetAnchors(lo, hi);
        handleRect->SetSizeDelta({handleRect->sizeDelta().x, 0});
        handleRect->SetAnchoredPosition({handleRect->anchoredPosition().x, 0});
    }
}

void Scrollbar::DragTo(float y) {
    auto* track = GetComponent<RectTransform>();
    if (!track) return;
    Rect r = track->screenRect();
    float travel = r.height * (1 - size_);
    if (travel <= 0) return;
    // Where the thumb's bottom would be with its grabbed point under the pointer.
    float bottom = y - grabOffset_ - r.height * size_ / 2 - r.y;
    SetValue(bottom / travel);
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    grabOffset_ = 0;
    // Grabbing the thumb keeps it under the finger; pressing the track elsewhere jumps there.
    if (handleRect && UiRect::Hit(handleRect->screenRect(), e.position))
        grabOffset_ = e.position.y - handleRect->screenRect().center().y;
    else
        DragTo(e.position.y);
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (IsInteractable()) DragTo(e.position.y);
}

}  // namespace trephine
