// Selectable, Button, Toggle, ToggleGroup and Slider behaviour.
#include "engine/ui/selectable.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/ui_system.h"

namespace trephine {

// ---- Selectable -----------------------------------------------------------------------------

bool Selectable::IsInteractable() const {
    // The widget's own flag comes first. With no RectTransform there are no groups to ask, so the
    // flag alone decides.
    if (!interactable_) return false;
    auto* rt = GetComponent<RectTransform>();
    return !rt || rt->groupsAllowInteraction();
}

Selectable::State Selectable::currentState() const {
    // The order of the tests is the priority. A held widget stays Pressed after the pointer leaves
    // it, and a selected one shows Highlighted while hovered.
    if (!IsInteractable()) return State::Disabled;
    if (pointerDown_) return State::Pressed;
    if (pointerInside_) return State::Highlighted;
    if (selected_) return State::Selected;
    return State::Normal;
}

Color Selectable::stateColor() const {
    switch (currentState()) {
        case State::Normal:
            return colors.normalColor;
        case State::Highlighted:
            return colors.highlightedColor;
        case State::Pressed:
            return colors.pressedColor;
        case State::Selected:
            return colors.selectedColor;
        case State::Disabled:
            return colors.disabledColor;
    }
    return colors.normalColor;
}

void Selectable::Select() {
    // Without a current engine this does nothing. selected_ is not set here, only in OnSelect and
    // OnDeselect.
    if (auto* e = Engine::CurrentOrNull())
        UiSystem::Of(*e).eventSystem().SetSelectedGameObject(&object());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    onPointerDown.Raise();
    if (!IsInteractable()) return;
    pointerDown_ = true;
    Select();
}

void Selectable::OnPointerUp(PointerEventData&) {
    // No interactable test here, so a widget disabled while held does not return to Pressed once
    // enabled again.
    pointerDown_ = false;
    onPointerUp.Raise();
}

void Selectable::OnDisable() {
    // Cleared by hand so that the widget cannot come back highlighted or pressed from before it
    // was disabled.
    pointerDown_ = pointerInside_ = false;
    if (auto* e = Engine::CurrentOrNull()) {
        auto& es = UiSystem::Of(*e).eventSystem();
        // Only its own selection is dropped; another widget's stays.
        if (es.currentSelectedGameObject() == &object()) es.SetSelectedGameObject(nullptr);
    }
}

// ---- Button ---------------------------------------------------------------------------------

void Button::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Raise();
}

// ---- Toggle ---------------------------------------------------------------------------------

void Toggle::SetGroup(ToggleGroup* group) {
    // Rejoining the same group must stop here, or the toggle would lose its place in the join
    // order.
    if (group_ == group) return;
    if (group_) std::erase(group_->toggles_, this);
    group_ = group;
    if (group_) {
        group_->toggles_.push_back(this);
        // Joining a group that already has a toggle on: this one goes off.
        if (isOn_)
            for (Toggle* t : group_->toggles_)
                if (t != this && t->isOn_) {
                    // group_ is already set and another toggle is on, so Set does not refuse. The
                    // change is silent: no onValueChanged.
                    Set(false, false);
                    break;
                }
    }
}

void Toggle::Set(bool value, bool notify) {
    if (isOn_ == value) return;
    // A toggle that is on in a group without switch-off stays on unless another takes over.
    if (!value && group_ && !group_->allowSwitchOff && group_->AnyTogglesOnExcept(this) == false &&
        !group_->switchingOff_)
        return;
    // Stored before the group is told, so the others already find this one on. With A on and B
    // clicked, B turns on, A goes off and raises false, then B raises true.
    isOn_ = value;
    UpdateGraphic();
    if (value && group_) group_->NotifyToggleOn(this, notify);
    if (notify) onValueChanged.Raise(isOn_);
}

void Toggle::UpdateGraphic() {
    if (graphic) graphic->SetEnabled(isOn_);
}

void Toggle::OnPointerClick(PointerEventData&) {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    SetIsOn(!isOn_);
}

// ---- ToggleGroup ----------------------------------------------------------------------------

bool ToggleGroup::AnyTogglesOn() const {
    return GetFirstActiveToggle() != nullptr;
}

bool ToggleGroup::AnyTogglesOnExcept(const Toggle* except) const {
    for (Toggle* t : toggles_)
        if (t != except && t->isOn_) return true;
    return false;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    // toggles_ is in joining order, so this is the earliest joined toggle that is on.
    for (Toggle* t : toggles_)
        if (t->isOn_) return t;
    return nullptr;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (Toggle* t : toggles_)
        if (t->isOn_) out.push_back(t);
    return out;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    // Lifts the refusal in Toggle::Set; otherwise the last toggle on would stay on when
    // allowSwitchOff is false.
    switchingOff_ = true;
    // A handler may change the group; walk a copy.
    std::vector<Toggle*> copy = toggles_;
    for (Toggle* t : copy) t->Set(false, sendCallback);
    switchingOff_ = false;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    switchingOff_ = true;
    std::vector<Toggle*> copy = toggles_;
    // Set(false) does not call back into this method, as only turning on notifies the group.
    for (Toggle* t : copy)
        if (t != toggle && t->isOn_) t->Set(false, sendCallback);
    switchingOff_ = false;
}

void ToggleGroup::EnsureValidState() {
    if (toggles_.empty()) return;
    Toggle* first = GetFirstActiveToggle();
    if (!first) {
        if (!allowSwitchOff) toggles_.front()->Set(true, true);
        return;
    }
    // The earliest joined one wins: with A off and B and C on, B stays and C goes off.
    NotifyToggleOn(first, true);
}

void ToggleGroup::OnDestroy() {
    // Toggles may outlive the group, so their pointers back to it are cleared. They keep their on
    // or off state.
    for (Toggle* t : toggles_) t->group_ = nullptr;
    toggles_.clear();
}

// ---- Slider ---------------------------------------------------------------------------------

float Slider::Clamped(float v) const {
    // The limits may be given in either order: min 10 and max 0 still clamp to 0..10.
    float lo = std::min(min_, max_), hi = std::max(min_, max_);
    // NaN equals nothing, itself included, so once stored it would defeat the unchanged test in
    // Set.
    if (std::isnan(v)) v = lo;
    v = Mathf::Clamp(v, lo, hi);
    if (whole_) v = std::nearbyint(v);  // halves go to the even neighbour
    return v;
}

void Slider::Set(float v, bool notify) {
    // Compared after clamping, so asking for 5 on a 0..1 slider already at 1 raises nothing.
    float c = Clamped(v);
    if (c == value_) return;
    value_ = c;
    UpdateVisuals();
    if (notify) onValueChanged.Raise(value_);
}

void Slider::SetMinValue(float v) {
    min_ = v;
    // The value is fitted to the new range at once, with notification. From the defaults,
    // SetMinValue(5) gives the range 1..5 and value 1; SetMaxValue(10) then makes it 5.
    Set(value_, true);
    UpdateVisuals();
}
void Slider::SetMaxValue(float v) {
    max_ = v;
    Set(value_, true);
    // Set returns early when the value is unchanged, yet its place moves: 5 sits at 0.5 of 0..10
    // but at 0.25 of 0..20.
    UpdateVisuals();
}
void Slider::SetWholeNumbers(bool v) {
    whole_ = v;
    Set(value_, true);
    UpdateVisuals();
}

float Slider::normalizedValue() const {
    // An empty range would divide by zero, so it reads as 0.
    if (std::fabs(max_ - min_) < 1e-12f) return 0;
    return Mathf::Clamp01((value_ - min_) / (max_ - min_));
}

void Slider::SetNormalizedValue(float v) {
    // Whole numbers snap afterwards in Clamped: 0.33 of 0..10 gives 3.3, stored as 3.
    SetValue(min_ + (max_ - min_) * Mathf::Clamp01(v));
}

void Slider::UpdateVisuals() {
    float n = normalizedValue();
    int axis = vertical() ? 1 : 0;
    auto setAxis = [axis](Vector2 v, float x) {
        (axis == 0 ? v.x : v.y) = x;
        return v;
    };
    if (fillRect) {
        Vector2 lo = fillRect->anchorMin(), hi = fillRect->anchorMax();
        // Reversed, the fill grows from the far end: at n = 0.3 it spans 0.7 to 1 instead of 0 to
        // 0.3.
        if (reversed()) {
            lo = setAxis(lo, 1 - n);
            hi = setAxis(hi, 1);
        } else {
            lo = setAxis(lo, 0);
            hi = setAxis(hi, n);
        }
        fillRect->SetAnchors(lo, hi);
    }
    if (handleRect) {
        float at = reversed() ? 1 - n : n;
        handleRect->SetAnchors(setAxis(handleRect->anchorMin(), at),
                               setAxis(handleRect->anchorMax(), at));
    }
}

Rect Slider::DragArea() const {
    RectTransform* area = nullptr;
    // The handle's parent is preferred, then the fill's parent, then this object's rect. With
    // none, the empty rect makes UpdateDrag do nothing.
    if (handleRect && handleRect->object().parent())
        area = handleRect->object().parent()->GetComponent<RectTransform>();
    if (!area && fillRect && fillRect->object().parent())
        area = fillRect->object().parent()->GetComponent<RectTransform>();
    if (!area) area = GetComponent<RectTransform>();
    return area ? area->screenRect() : Rect{};
}

void Slider::UpdateDrag(Vector2 p) {
    Rect area = DragArea();
    float len = vertical() ? area.height : area.width;
    if (len <= 0) return;
    // Taking off the grab offset gives the handle's centre. With the area at x 100, width 200,
    // pointer at 160 and offset 10, at is 50 and n is 0.25.
    float at = vertical() ? (p.y - grabOffset_.y - area.y) : (p.x - grabOffset_.x - area.x);
    float n = Mathf::Clamp01(at / len);
    SetNormalizedValue(reversed() ? 1 - n : n);
}

void Slider::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!IsInteractable()) return;
    // Clears the last grab's offset, which would otherwise shift a jump to the pressed point.
    grabOffset_ = {};
    // Grabbing the handle keeps it under the finger; pressing elsewhere jumps to that point.
    if (handleRect && UiRect::Hit(handleRect->screenRect(), e.position)) {
        // The press alone leaves the value as it is; later drags keep this distance from the
        // handle's centre.
        grabOffset_ = e.position - handleRect->screenRect().center();
    } else {
        UpdateDrag(e.position);
    }
}

void Slider::OnDrag(PointerEventData& e) {
    // Tested on each drag event, so a slider disabled while held stops following the pointer.
    if (!IsInteractable()) return;
    UpdateDrag(e.position);
}

}  // namespace trephine
