// SwapImageTrackingHandler: switches a marker scene between the aneurysm experience and the
// training box as the shown model changes kind. Leaving the aneurysm marker for another kind
// reloads the scene (the aneurysm controller leaves the model and the session in its own
// state); going from the box to the aneurysm only swaps the models and the screens.
#pragma once
#include "ar/ar_reference.h"
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class ArSession;
class ImageTracking;

class SwapImageTrackingHandler : public Component {
  public:
    // Fields (scene data)
    SceneObject* ui_Aneurysm = nullptr;  // the aneurysm screen; may be absent
    SceneObject* ui_Box = nullptr;       // the box screen; may be absent
    SceneObject* ui_Root = nullptr;      // their common root; may be absent
    ImageTracking* imageTracking = nullptr;
    ArSession* arSession = nullptr;
    SceneObject* lastObjectSpawned = nullptr;
    ArReference::Type lastType = ArReference::Type::Empty;

    Event<> OnAneurysmSelected;
    Event<> OnBoxSelected;
    Event<> OnImageSwap;

    static constexpr double kEnableDelay = 0.5;  // seconds before the tracker is enabled

    void OnImageDetected(SceneObject* newObject);

    void Start() override;

  private:
    SubscriptionSet subs_;
    Ref<SceneObject> last_;  // lastObjectSpawned while it lives
};

}  // namespace trephine
