// Form: keyboard focus order, the default button and the cancel button of a panel of fields.
#include "engine/ui/form.h"

#include <algorithm>

#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace trephine {

namespace {

// Answers the frame's Enter, Tab and Escape for panels of input fields. ProcessKeys acts on at
// most one of them per call, tried in that order, and takes the form from the edited field or,
// failing that, from Topmost. Fields, Press and OnTop all filter through Usable, so a disabled
// widget takes no focus, is not pressed and cannot make its form count as topmost.
Form* FormOf(SceneObject* o) {
    for (; o; o = o->parent())
        if (auto* form = o->GetComponent<Form>(); form && form->isActiveAndEnabled()) return form;
    return nullptr;
}

bool Usable(const Selectable* s) {
    return s && s->alive() && s->isActiveAndEnabled() && s->object().activeInHierarchy() &&
           s->IsInteractable();
}

}  // namespace

std::vector<InputField*> Form::Fields() const {
    std::vector<InputField*> fields = object().GetComponentsInChildren<InputField>();
    std::erase_if(fields, [](InputField* f) { return !Usable(f); });
    return fields;
}

bool Form::Press(Button* button) {
    if (!Usable(button)) return false;
    button->onClick.Raise();
    return true;
}

// Raycasts at the widget's centre and climbs from the hit, so a label drawn over a button still
// counts as the button. Without a RectTransform the answer is false.
bool Form::OnTop(EventSystem& events, const Selectable* widget) {
    if (!Usable(widget)) return false;
    auto* rt = widget->object().GetComponent<RectTransform>();
    Graphic* hit = rt ? events.Raycast(rt->screenCenter()) : nullptr;
    for (SceneObject* o = hit ? &hit->object() : nullptr; o; o = o->parent())
        if (o == &widget->object()) return true;
    return false;
}

Form* Form::Topmost(EventSystem& events, bool wantCancel) {
    for (Form* form : FindObjectsOfType<Form>()) {
        if (!form->isActiveAndEnabled()) continue;
        if (wantCancel) {
            // A form with no usable cancel button is passed over, and the search goes on to the
            // next.
            if (OnTop(events, form->cancelButton)) return form;
            continue;
        }
        auto fields = form->Fields();
        if (!fields.empty() && OnTop(events, fields.front())) return form;
    }
    return nullptr;
}

void Form::ProcessKeys(EventSystem& events, InputField* editingBefore) {
    if (editingBefore && !editingBefore->alive()) editingBefore = nullptr;
    // Enter ended the edit: the form's default button goes on from there.
    if (editingBefore && editingBefore->ConsumeSubmit()) {
        if (Form* form = FormOf(&editingBefore->object())) Press(form->submitButton);
        return;
    }
    if (Input::GetKeyDown(KeyCode::Tab)) {
        const bool back = Input::GetKey(KeyCode::LeftShift) || Input::GetKey(KeyCode::RightShift);
        Form* form = editingBefore ? FormOf(&editingBefore->object()) : nullptr;
        if (!form) form = Topmost(events, false);
        if (!form) return;
        auto fields = form->Fields();
        if (fields.empty()) return;
        // With no field being edited this finds nothing, and Tab starts at the first field,
        // Shift+Tab at the last.
        auto at = std::find(fields.begin(), fields.end(), editingBefore);
        InputField* next = fields.front();
        if (at != fields.end()) {
            const auto i = static_cast<std::size_t>(at - fields.begin());
            // Adding size - 1 steps back without going below zero in unsigned arithmetic: of three
            // fields, back from 0 gives (0 + 2) % 3 = 2, and forward from 2 gives 3 % 3 = 0.
            next = fields[(i + (back ? fields.size() - 1 : 1)) % fields.size()];
        } else if (back) {
            next = fields.back();
        }
        events.SetSelectedGameObject(&next->object());
        return;
    }
    // Escape while a field was being edited gave up that edit; otherwise it closes what is on top.
    if (Input::GetKeyDown(KeyCode::Escape) && !editingBefore)
        if (Form* form = Topmost(events, true)) Press(form->cancelButton);
}

}  // namespace trephine
