// Storage of the AR controller's class-wide events.
#include "ar/ar_controller_events.h"

namespace trephine {

Event<Camera*> ArController::OnCameraChange;

}  // namespace trephine
