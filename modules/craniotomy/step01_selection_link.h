// How the first three craniotomy steps hear a selection: the module screen (UiController) stores
// a pressed record in the session and then raises its OnUiControllerButtonClicked(record). And how
// the chosen button keeps looking chosen: SelectedButtonLook follows the screen's OnButtonSelected.
#pragma once
#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/scene/object.h"

namespace trephine {

class DataType;
class SceneUI;

namespace selection_link {

// The selection event of the loaded scene's module screen, or null when the scene has none.
Event<DataType*>* FindSelectionEvent();

}  // namespace selection_link

// The last selection button pressed takes `selectedColor` and a bold label; the one chosen before
// goes back to the colour the screen gave it (the colour OnButtonSelected reports) and a regular
// label. Nothing is chosen until the first press.
class SelectedButtonLook : public Component {
  public:
    SceneUI* ui = nullptr;  // whose OnButtonSelected it follows
    Color selectedColor{1.0f, 0.43f, 0.0f, 1};

    SceneObject* chosen() const { return chosen_.get(); }
    void Start() override;

  private:
    void Choose(SceneObject* button, Color normal);
    Ref<SceneObject> chosen_;
    Subscription selected_;
};

}  // namespace trephine
