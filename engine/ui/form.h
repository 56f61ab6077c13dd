// A panel of input fields that the keyboard walks and submits, as forms do on every desktop:
// Tab and Shift+Tab move the focus to the next or previous field (hierarchy order, active and
// interactable fields only, wrapping round), Enter in a field presses the form's default
// button, and Escape, while no field is being edited, presses its cancel button (a pop-up's
// close). Only a form that is on top answers: its field or button must not be covered by
// another panel at its centre, so a pop-up's form wins over the screen beneath it.
//
// The event system calls Form::ProcessKeys once a frame, after the selected field has seen
// the frame's typing.
#pragma once
#include <vector>

#include "engine/scene/scene.h"

namespace trephine {

class Button;
class EventSystem;
class InputField;
class Selectable;

class Form : public Component {
  public:
    Button* submitButton = nullptr;  // the default button: Enter in a field presses it
    Button* cancelButton = nullptr;  // Escape presses it

    // The active, interactable fields under the form, in hierarchy order.
    std::vector<InputField*> Fields() const;
    // Presses the button when it can be pressed (active, interactable); true when it was.
    static bool Press(Button* button);

    // This frame's Tab, Enter and Escape. `editingBefore` is the field that was being edited
    // when the frame's typing began (null when none): its Escape was the field's own.
    static void ProcessKeys(EventSystem& events, InputField* editingBefore);

  private:
    static bool OnTop(EventSystem& events, const Selectable* widget);
    static Form* Topmost(EventSystem& events, bool wantCancel);
};

}  // namespace trephine
