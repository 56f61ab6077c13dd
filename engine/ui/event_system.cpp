// EventSystem: raycasts over the UI system's hit list and the per-pointer routing of presses,
// releases, clicks, drags, scrolls and selection.
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/form.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"

namespace trephine {

// Turns the frame's touches, or the mouse when there are none, into handler calls on scene
// objects. Process keeps one record per pointer, and ProcessPointer raycasts once for it, then
// runs hover, press, scroll, drag and release in that order. What HandlePress stores in the record
// decides who gets the later drag and release calls. Targets sit in Refs that are read again after
// callbacks, since a handler may destroy objects. The selection is a single value shared by the
// pointers, and the selected object gets its update after pointer routing, followed by the form
// keys.
EventSystem::EventSystem(UiSystem& ui) : ui_(ui) {
    pointers_.reserve(16);
}

EventSystem& EventSystem::current() {
    return UiSystem::Current().eventSystem();
}

// ---- raycasts -------------------------------------------------------------------------------

Graphic* EventSystem::Raycast(Vector2 p) {
    // The hit list is only as fresh as the last layout, and a handler run earlier in the frame may
    // have changed it. The list is ordered topmost first, so the first rect containing p wins.
    if (ui_.dirty) ui_.EnsureLayout();
    for (const auto& h : ui_.hitList())
        if (UiRect::Hit(h.rect, p)) return h.graphic;
    return nullptr;
}

void EventSystem::RaycastAll(Vector2 p, std::vector<RaycastResult>& out) {
    out.clear();
    if (ui_.dirty) ui_.EnsureLayout();
    for (const auto& h : ui_.hitList())
        if (UiRect::Hit(h.rect, p))
            out.push_back({&h.graphic->object(), h.graphic, h.sortingOrder, p});
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const PointerEventData* p = GetPointer(pointerId);
    return p && p->pointerCurrentRaycast;
}

// The result points into pointers_, so it holds only until Process next erases or adds a record.
const PointerEventData* EventSystem::GetPointer(int id) const {
    for (const auto& p : pointers_)
        if (p.pointerId == id) return &p;
    return nullptr;
}

// Adding a record can move the others, so a reference from here must not be kept across a call
// with another id.
PointerEventData& EventSystem::Pointer(int id) {
    for (auto& p : pointers_)
        if (p.pointerId == id) return p;
    pointers_.push_back({});
    pointers_.back().pointerId = id;
    return pointers_.back();
}

// ---- selection ------------------------------------------------------------------------------

void EventSystem::SetSelectedGameObject(SceneObject* object) {
    if (selected_.get() == object) return;
    Ref<SceneObject> old = selected_;
    // Stored before OnDeselect runs, so that handler already sees the new selection. If it selects
    // something else in turn, the check below fails and the outdated OnSelect is not sent.
    selected_ = object;
    ExecuteOn<IDeselectHandler>(old.get(), [](IDeselectHandler& h) { h.OnDeselect(); });
    if (selected_.get() == object)
        ExecuteOn<ISelectHandler>(object, [](ISelectHandler& h) { h.OnSelect(); });
}

// ---- routing --------------------------------------------------------------------------------

void EventSystem::Process() {
    // A touch pointer answers for the frame it ended in, then goes.
    std::erase_if(pointers_, [](const PointerEventData& p) { return p.endedThisFrame; });
    auto& in = InputSystem::Of(ui_.engine());
    if (!in.touches.empty()) {
        for (const Touch& t : in.touches) {
            PointerEventData& p = Pointer(t.fingerId);
            bool began = t.phase == TouchPhase::Began;
            // Makes the landing frame's delta zero: a finger landing at (300, 200) reports no
            // movement from whatever position the record held, and so cannot start a drag in that
            // frame.
            if (began) p.position = t.position;
            bool ended = t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
            ProcessPointer(p, t.position, began, ended, {});
            if (ended) p.endedThisFrame = true;
        }
    } else {
        // This record is not flagged as ended, so the mouse's hover and press carry over from
        // frame to frame.
        PointerEventData& p = Pointer(PointerEventData::kMouse);
        ProcessPointer(p, in.mousePosition, in.down[0], in.up[0], in.scrollDelta);
    }
    // Noted before OnUpdateSelected, which may end the edit; ProcessKeys still has to know whose
    // Enter or Escape it was.
    InputField* editing = nullptr;
    if (SceneObject* sel = selected_.get()) {
        if (auto* field = sel->GetComponent<InputField>(); field && field->isFocused()) editing = field;
        ExecuteOn<IUpdateSelectedHandler>(sel,
                                          [](IUpdateSelectedHandler& h) { h.OnUpdateSelected(); });
    }
    Form::ProcessKeys(*this, editing);
}

void EventSystem::ProcessPointer(PointerEventData& p, Vector2 position, bool pressed, bool released,
                                 Vector2 scroll) {
    p.delta = position - p.position;
    p.position = position;
    Graphic* g = Raycast(position);
    SceneObject* hit = g ? &g->object() : nullptr;
    p.pointerCurrentRaycast = hit;

    HandleEnterExit(p, hit);
    if (pressed) HandlePress(p, hit);
    if (scroll.x != 0 || scroll.y != 0) {
        SceneObject* owner = nullptr;
        if (FindHandler<IScrollHandler>(hit, &owner)) {
            p.scrollDelta = scroll;
            ExecuteOn<IScrollHandler>(owner, [&](IScrollHandler& h) { h.OnScroll(p); });
        }
    }
    // Runs before the release so that movement in the final frame reaches OnDrag ahead of
    // OnEndDrag.
    HandleDrag(p);
    if (released) {
        HandleRelease(p, hit);
        // A lifted finger hovers nothing any more (its last hit still answers this frame).
        if (p.pointerId != PointerEventData::kMouse) HandleEnterExit(p, nullptr);
    }
}

void EventSystem::HandleEnterExit(PointerEventData& p, SceneObject* hit) {
    SceneObject* old = p.pointerEnter.get();
    if (old == hit) return;
    p.pointerEnter = hit;
    // Exit every object above the old target that does not also hold the new one, then enter
    // every object above the new target that did not hold the old one.
    for (SceneObject* o = old; o; o = o->parent()) {
        // Moving from button A to button B in one panel, A gets the exit and B the enter; the
        // panel holds both, so each walk stops there and it hears nothing.
        if (hit && hit->transform().IsChildOf(o->transform())) break;
        ExecuteOn<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.OnPointerExit(p); });
    }
    for (SceneObject* o = hit; o; o = o->parent()) {
        if (old && old->transform().IsChildOf(o->transform())) break;
        ExecuteOn<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(p); });
    }
}

void EventSystem::HandlePress(PointerEventData& p, SceneObject* hit) {
    p.pressed = true;
    p.pressPosition = p.position;
    p.eligibleForClick = true;
    p.dragging = false;
    // Restored on each press, because a handler may turn it off in OnInitializePotentialDrag below
    // for this press alone.
    p.useDragThreshold = true;
    p.rawPointerPress = hit;

    // Pressing anything but the selected object (or nothing) ends its selection.
    SceneObject* selectOwner = nullptr;
    // Compares the nearest select handler, not the raw hit, so pressing a child of the selected
    // object keeps the selection. Clearing comes before OnPointerDown, so a handler that selects
    // itself there is not undone.
    FindHandler<ISelectHandler>(hit, &selectOwner);
    if (selectOwner != selected_.get()) SetSelectedGameObject(nullptr);

    SceneObject *downOwner = nullptr, *clickOwner = nullptr, *dragOwner = nullptr;
    FindHandler<IPointerDownHandler>(hit, &downOwner);
    FindHandler<IPointerClickHandler>(hit, &clickOwner);
    FindHandler<IDragHandler>(hit, &dragOwner);
    // An object with only a click handler, such as DropdownItem, still counts as pressed, which
    // lets HandleDrag cancel its click when another object takes the drag.
    p.pointerPress = downOwner ? downOwner : clickOwner;
    p.pointerClick = clickOwner;
    p.pointerDrag = dragOwner;
    if (downOwner)
        ExecuteOn<IPointerDownHandler>(downOwner,
                                       [&](IPointerDownHandler& h) { h.OnPointerDown(p); });
    if (SceneObject* d = p.pointerDrag.get())
        ExecuteOn<IInitializePotentialDragHandler>(
            d, [&](IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(p); });
}

void EventSystem::HandleDrag(PointerEventData& p) {
    SceneObject* drag = p.pointerDrag.get();
    if (!p.pressed || !drag) return;
    bool moving = p.delta.sqrMagnitude() > 0;
    if (!moving) return;
    if (!p.dragging) {
        // Measured from the press, not from the last frame, so slow movement adds up: at 4 pixels
        // a frame in a line with a threshold of 10, travel is 4, 8, then 12, and the third frame
        // begins the drag.
        float travel = (p.position - p.pressPosition).magnitude();
        if (p.useDragThreshold && travel < pixelDragThreshold) return;
        ExecuteOn<IBeginDragHandler>(drag, [&](IBeginDragHandler& h) { h.OnBeginDrag(p); });
        p.dragging = true;
    }
    // The drag belongs to another object than the press (a scroll view behind a button): the press
    // is let go without a click.
    if (SceneObject* press = p.pointerPress.get(); press && press != drag) {
        ExecuteOn<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
        p.eligibleForClick = false;
        // Cleared so that neither the next drag frame nor HandleRelease sends a second
        // OnPointerUp.
        p.pointerPress = nullptr;
    }
    if (SceneObject* d = p.pointerDrag.get())
        ExecuteOn<IDragHandler>(d, [&](IDragHandler& h) { h.OnDrag(p); });
}

void EventSystem::HandleRelease(PointerEventData& p, SceneObject* hit) {
    if (SceneObject* press = p.pointerPress.get())
        ExecuteOn<IPointerUpHandler>(press, [&](IPointerUpHandler& h) { h.OnPointerUp(p); });
    SceneObject* clickOwner = nullptr;
    FindHandler<IPointerClickHandler>(hit, &clickOwner);
    // Click owners are compared, not raw hits, so pressing a button's label and releasing on its
    // icon still clicks. A release over nothing has no owner and never clicks.
    if (p.eligibleForClick && clickOwner && p.pointerClick.get() == clickOwner) {
        ++p.clickCount;
        ExecuteOn<IPointerClickHandler>(clickOwner,
                                        [&](IPointerClickHandler& h) { h.OnPointerClick(p); });
    }
    // Still set while OnEndDrag runs, and false if the threshold was never passed, so an end is
    // sent only after a begin.
    if (p.dragging)
        if (SceneObject* d = p.pointerDrag.get())
            ExecuteOn<IEndDragHandler>(d, [&](IEndDragHandler& h) { h.OnEndDrag(p); });
    p.pressed = false;
    p.dragging = false;
    p.eligibleForClick = false;
    p.pointerPress = nullptr;
    p.rawPointerPress = nullptr;
    p.pointerDrag = nullptr;
    p.pointerClick = nullptr;
}

}  // namespace trephine
