// The module screen's selection event, looked up in the loaded scene, and the chosen button's look.
#include "modules/craniotomy/step01_selection_link.h"

#include "app/scene_ui.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "ui/ui_controller.h"

namespace trephine {

namespace selection_link {

// Finds the loaded scene's selection event, which lives inside its controller and must not be used
// after it, and repaints selection buttons as the choice moves from one to the next.
Event<DataType*>* FindSelectionEvent() {
    auto* ui = FindObjectOfType<UiController>(true);
    return ui ? &ui->OnUiControllerButtonClicked : nullptr;
}

}  // namespace selection_link

namespace {
void Paint(SceneObject* button, Color face, bool bold) {
    if (auto* image = button->GetComponent<Image>()) image->SetColor(face);
    if (auto* label = button->GetComponentInChildren<Text>(true))
        label->fontStyle = bold ? Text::FontStyle::Bold : Text::FontStyle::Normal;
}
}  // namespace

void SelectedButtonLook::Start() {
    if (ui)
        selected_ = ui->OnButtonSelected.Subscribe(
            [this](SceneObject* button, Color normal) { Choose(button, normal); });
}

void SelectedButtonLook::Choose(SceneObject* button, Color normal) {
    // The former button takes the normal colour that came with this press. Pressing the chosen
    // button again skips the reset.
    if (SceneObject* before = chosen_.get(); before && before != button)
        Paint(before, normal, false);
    chosen_ = button;
    // A null button clears the choice after the former one has been reset.
    if (button) Paint(button, selectedColor, true);
}

}  // namespace trephine
