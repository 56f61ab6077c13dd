// Pointer routing for the retained UI: which widget a finger or the mouse is over, and the press,
// release, click, drag, scroll and selection events that follow from it.
//
// Index
//   PointerEventData       one pointer's state (mouse -1, touches by fingerId)
//   RaycastResult          one graphic under a screen point
//   I...Handler            the events a component can receive (implement the interface)
//   EventSystem            per engine: raycasts, IsPointerOverGameObject, selection, routing
//
// Each frame, after the input snapshot and before any Update, the event system brings the layout
// up to date and routes this frame's pointers: the touches when there are any, otherwise the mouse
// (left button). An automated click is a queued press and release at a widget's screen centre
// (RectTransform::screenCenter()), so it walks the same path as a finger.
//
// Routing, as users expect it:
// - Topmost first: canvases by sorting order, then later siblings and children over earlier ones.
//   Only active objects, enabled graphics with raycastTarget, under no CanvasGroup that stops
//   raycasts, inside the rects of their masks.
// - Press goes to the nearest IPointerDownHandler at or above the hit (else the click handler);
//   release goes to the pressed one; click when the release is over the same click handler.
// - A drag starts once the pointer has moved pixelDragThreshold pixels from the press (at once for
//   handlers that ask so, such as sliders). When the drag handler is not the pressed object (a
//   button in a scroll view), the press is released without a click and the drag takes over.
// - Pressing selects the pressed Selectable; pressing elsewhere deselects it (an input field then
//   ends its editing). Typed text goes to the selected input field.
#pragma once
#include <vector>

#include "engine/core/engine.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class Graphic;
class UiSystem;

struct PointerEventData {
    static constexpr int kMouse = -1;
    int pointerId = kMouse;
    Vector2 position, delta, pressPosition;
    Vector2 scrollDelta;                     // wheel notches, for scroll events
    Ref<SceneObject> pointerCurrentRaycast;  // topmost object hit at the last routed position
    Ref<SceneObject> pointerEnter;     // the object the pointer entered (as pointerCurrentRaycast,
                                       // minus lifted fingers)
    Ref<SceneObject> pointerPress;     // the object that received the press
    Ref<SceneObject> rawPointerPress;  // the object hit by the press
    Ref<SceneObject> pointerDrag;      // the object receiving the drag
    Ref<SceneObject> pointerClick;     // the click handler found at the press
    bool pressed = false;              // held down now
    bool dragging = false;
    bool eligibleForClick = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    bool endedThisFrame = false;
};

struct RaycastResult {
    SceneObject* gameObject = nullptr;
    Graphic* graphic = nullptr;
    int sortingOrder = 0;
    Vector2 screenPosition;
};

struct IPointerEnterHandler {
    virtual ~IPointerEnterHandler() = default;
    virtual void OnPointerEnter(PointerEventData&) = 0;
};
struct IPointerExitHandler {
    virtual ~IPointerExitHandler() = default;
    virtual void OnPointerExit(PointerEventData&) = 0;
};
struct IPointerDownHandler {
    virtual ~IPointerDownHandler() = default;
    virtual void OnPointerDown(PointerEventData&) = 0;
};
struct IPointerUpHandler {
    virtual ~IPointerUpHandler() = default;
    virtual void OnPointerUp(PointerEventData&) = 0;
};
struct IPointerClickHandler {
    virtual ~IPointerClickHandler() = default;
    virtual void OnPointerClick(PointerEventData&) = 0;
};
struct IInitializePotentialDragHandler {
    virtual ~IInitializePotentialDragHandler() = default;
    virtual void OnInitializePotentialDrag(PointerEventData&) = 0;
};
struct IBeginDragHandler {
    virtual ~IBeginDragHandler() = default;
    virtual void OnBeginDrag(PointerEventData&) = 0;
};
struct IDragHandler {
    virtual ~IDragHandler() = default;
    virtual void OnDrag(PointerEventData&) = 0;
};
struct IEndDragHandler {
    virtual ~IEndDragHandler() = default;
    virtual void OnEndDrag(PointerEventData&) = 0;
};
// Scroll events carry the wheel's notches in `scrollDelta`.
struct IScrollHandler {
    virtual ~IScrollHandler() = default;
    virtual void OnScroll(PointerEventData&) = 0;
};
struct ISelectHandler {
    virtual ~ISelectHandler() = default;
    virtual void OnSelect() = 0;
};
struct IDeselectHandler {
    virtual ~IDeselectHandler() = default;
    virtual void OnDeselect() = 0;
};
// The selected object hears about each frame's typed text and keys.
struct IUpdateSelectedHandler {
    virtual ~IUpdateSelectedHandler() = default;
    virtual void OnUpdateSelected() = 0;
};

class EventSystem {
  public:
    explicit EventSystem(UiSystem& ui);
    static EventSystem& current();  // the running engine's

    // Over-UI queries.
    // Every graphic under the screen point, topmost first (out is cleared first and reused).
    void RaycastAll(Vector2 screenPosition, std::vector<RaycastResult>& out);
    // The topmost graphic under the point, or null; allocates nothing.
    Graphic* Raycast(Vector2 screenPosition);
    // Whether the pointer (mouse -1, a touch's fingerId) is over a UI object now: its last routed
    // position hit a graphic. A touch still answers in the frame it ended.
    bool IsPointerOverGameObject(int pointerId = PointerEventData::kMouse) const;
    const PointerEventData* GetPointer(int pointerId) const;

    // Selection.
    SceneObject* currentSelectedGameObject() const { return selected_.get(); }
    void SetSelectedGameObject(SceneObject* object);

    // Settings.
    float pixelDragThreshold = 10;

    // Routes this frame's pointers and keys (the UI system calls it each frame).
    void Process();

    // Nearest component at or above `from` implementing I (active and enabled), or null.
    template <typename I>
    static I* FindHandler(SceneObject* from, SceneObject** owner = nullptr);

  private:
    PointerEventData& Pointer(int id);
    void ProcessPointer(PointerEventData& p, Vector2 position, bool pressed, bool released,
                        Vector2 scroll);
    void HandleEnterExit(PointerEventData& p, SceneObject* hit);
    void HandlePress(PointerEventData& p, SceneObject* hit);
    void HandleRelease(PointerEventData& p, SceneObject* hit);
    void HandleDrag(PointerEventData& p);

    UiSystem& ui_;
    std::vector<PointerEventData> pointers_;
    Ref<SceneObject> selected_;
};

template <typename I>
I* EventSystem::FindHandler(SceneObject* from, SceneObject** owner) {
    for (SceneObject* o = from; o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* h = dynamic_cast<I*>(c.get()); h && c->alive() && c->isActiveAndEnabled()) {
                if (owner) *owner = o;
                return h;
            }
    return nullptr;
}

// Calls f on every active, enabled component of target implementing I; true when there was one.
template <typename I, typename F>
bool ExecuteOn(SceneObject* target, F&& f) {
    if (!target) return false;
    Ref<SceneObject> keep(target);
    bool any = false;
    const auto& comps = target->components();
    for (std::size_t i = 0; i < comps.size() && keep; ++i) {
        Component* c = comps[i].get();
        if (auto* h = dynamic_cast<I*>(c); h && c->alive() && c->isActiveAndEnabled()) {
            any = true;
            f(*h);
        }
    }
    return any;
}

}  // namespace trephine
