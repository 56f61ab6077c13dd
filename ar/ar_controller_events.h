// The AR controller's class-wide camera announcement: which camera renders the scene now, so that
// everything projecting through a camera (the floating next button, the module screen's lens shift)
// follows a switch between the 3D view and the AR view.
//
// Only this event is declared here; the AR controller's own behaviour (session, placement, the
// switch itself) comes with the AR issue, which grows this class into the full component.
#pragma once
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class Camera;

class ArController : public Component {
  public:
    // Raised with the camera now in use. Class-wide: it outlives scenes, so every subscriber keeps
    // its Subscription as a member and so removes itself when it is destroyed.
    static Event<Camera*> OnCameraChange;
};

}  // namespace trephine
