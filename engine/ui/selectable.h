// Widgets the user presses: the Selectable base (interactable, colour state, press and release
// events), Button, Toggle with ToggleGroup, Slider, and EventTrigger for binding pointer events on
// any object.
//
// "WithoutNotify" setters change the value and the visuals but raise no onValueChanged, so code
// that mirrors a state into a widget does not loop back into itself.
#pragma once
#include <vector>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"

namespace trephine {

class Selectable : public Component,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public ISelectHandler,
                   public IDeselectHandler {
  public:
    enum class State { Normal, Highlighted, Pressed, Selected, Disabled };
    struct ColorBlock {
        Color normalColor = Color::white();
        Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
        Color pressedColor{0.78f, 0.78f, 0.78f, 1};
        Color selectedColor{0.96f, 0.96f, 0.96f, 1};
        Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    };

    // Fields
    bool interactable() const { return interactable_; }
    void SetInteractable(bool v) { interactable_ = v; }
    Graphic* targetGraphic = nullptr;  // the graphic tinted by the state colour
    ColorBlock colors;

    // Interactable itself and allowed by every CanvasGroup above it.
    bool IsInteractable() const;
    State currentState() const;
    Color stateColor() const;  // tint for targetGraphic in the current state
    bool isPointerInside() const { return pointerInside_; }
    bool isPointerDown() const { return pointerDown_; }

    // Raised when a pointer presses or releases this widget, whether or not it is interactable
    // (bindings such as a slider's PointerDown/PointerUp).
    Event<> onPointerDown;
    Event<> onPointerUp;

    void Select();

    void OnPointerEnter(PointerEventData&) override { pointerInside_ = true; }
    void OnPointerExit(PointerEventData&) override { pointerInside_ = false; }
    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnSelect() override { selected_ = true; }
    void OnDeselect() override { selected_ = false; }
    void OnDisable() override;

  private:
    bool interactable_ = true;
    bool pointerInside_ = false, pointerDown_ = false, selected_ = false;
};

class Button : public Selectable, public IPointerClickHandler {
  public:
    Event<> onClick;
    void OnPointerClick(PointerEventData& e) override;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
  public:
    // Fields
    bool isOn() const { return isOn_; }
    void SetIsOn(bool value) { Set(value, true); }
    void SetIsOnWithoutNotify(bool value) { Set(value, false); }
    Graphic* graphic = nullptr;  // the check mark, shown while on
    ToggleGroup* group() const { return group_; }
    void SetGroup(ToggleGroup* group);
    Event<bool> onValueChanged;

    void OnPointerClick(PointerEventData& e) override;
    void Awake() override { UpdateGraphic(); }
    void Start() override { UpdateGraphic(); }
    void OnDestroy() override { SetGroup(nullptr); }

  private:
    friend class ToggleGroup;
    void Set(bool value, bool notify);
    void UpdateGraphic();
    bool isOn_ = false;
    ToggleGroup* group_ = nullptr;
};

// At most one of its toggles is on; with allowSwitchOff false, exactly one once any is (clicking
// the one that is on leaves it on).
class ToggleGroup : public Component {
  public:
    bool allowSwitchOff = false;

    const std::vector<Toggle*>& toggles() const { return toggles_; }
    bool AnyTogglesOn() const;
    Toggle* GetFirstActiveToggle() const;
    std::vector<Toggle*> ActiveToggles() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // The toggle turned on: every other one goes off (notifying as the change did).
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    // Without switch-off, makes sure one toggle is on (the first) and no more than one.
    void EnsureValidState();

    void Start() override { EnsureValidState(); }
    void OnDestroy() override;

  private:
    friend class Toggle;
    bool AnyTogglesOnExcept(const Toggle* except) const;
    std::vector<Toggle*> toggles_;
    bool switchingOff_ = false;
};

class Slider : public Selectable, public IInitializePotentialDragHandler, public IDragHandler {
  public:
    enum class Direction { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

    // Fields
    RectTransform* fillRect = nullptr;    // stretched from the start to the value
    RectTransform* handleRect = nullptr;  // placed at the value; its parent is the drag area
    Direction direction = Direction::LeftToRight;
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    bool wholeNumbers() const { return whole_; }
    void SetMinValue(float v);
    void SetMaxValue(float v);
    void SetWholeNumbers(bool v);
    float value() const { return value_; }
    void SetValue(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const;
    void SetNormalizedValue(float v);
    Event<float> onValueChanged;

    void Awake() override { UpdateVisuals(); }
    void Start() override { UpdateVisuals(); }  // the builder may set the rects after Awake
    void OnPointerDown(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
    void OnDrag(PointerEventData& e) override;

  private:
    void Set(float v, bool notify);
    float Clamped(float v) const;
    void UpdateVisuals();
    void UpdateDrag(Vector2 screenPoint);
    Rect DragArea() const;
    bool vertical() const {
        return direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    }
    bool reversed() const {
        return direction == Direction::RightToLeft || direction == Direction::TopToBottom;
    }

    float min_ = 0, max_ = 1, value_ = 0;
    bool whole_ = false;
    Vector2 grabOffset_{};
};

// Pointer events of any object as plain events, for scene bindings.
class EventTrigger : public Component,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IBeginDragHandler,
                     public IDragHandler,
                     public IEndDragHandler {
  public:
    Event<const PointerEventData&> pointerDown, pointerUp, pointerClick, beginDrag, drag, endDrag;
    void OnPointerDown(PointerEventData& e) override { pointerDown.Raise(e); }
    void OnPointerUp(PointerEventData& e) override { pointerUp.Raise(e); }
    void OnPointerClick(PointerEventData& e) override { pointerClick.Raise(e); }
    void OnBeginDrag(PointerEventData& e) override { beginDrag.Raise(e); }
    void OnDrag(PointerEventData& e) override { drag.Raise(e); }
    void OnEndDrag(PointerEventData& e) override { endDrag.Raise(e); }
};

}  // namespace trephine
