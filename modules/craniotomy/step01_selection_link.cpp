// The module screen's selection event, looked up in the loaded scene.
#include "modules/craniotomy/step01_selection_link.h"

#include "engine/scene/scene.h"
#include "ui/ui_controller.h"

namespace trephine::selection_link {

Event<DataType*>* FindSelectionEvent() {
    auto* ui = FindObjectOfType<UiController>(true);
    return ui ? &ui->OnUiControllerButtonClicked : nullptr;
}

}  // namespace trephine::selection_link
