// The module screen's selection event, looked up in the loaded scene.
#include "modules/craniotomy/step01_selection_link.h"

namespace trephine::selection_link {

// The module screen is not part of this build yet; steps without it offer their buttons' records
// to whoever calls their selection handlers directly.
Event<DataType*>* FindSelectionEvent() { return nullptr; }

}  // namespace trephine::selection_link
