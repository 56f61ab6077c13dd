// How the first three craniotomy steps hear a selection: the module screen (UiController) stores
// a pressed record in the session and then raises its OnUiControllerButtonClicked(record).
#pragma once
#include "engine/event/event.h"

namespace trephine {

class DataType;

namespace selection_link {

// The selection event of the loaded scene's module screen, or null when the scene has none.
Event<DataType*>* FindSelectionEvent();

}  // namespace selection_link
}  // namespace trephine
