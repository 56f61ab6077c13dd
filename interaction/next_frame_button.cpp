// The floating next button and the animation model markers.
#include "interaction/next_frame_button.h"

#include "app/scene_controller.h"
#include "ar/ar_controller_events.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "interaction/screen_point.h"

namespace trephine {

void NextFrameButton::Start() {
    if (!currentCamera) currentCamera = Camera::main();
    subs_ +=
        ArController::OnCameraChange.Subscribe([this](Camera* camera) { currentCamera = camera; });
    sceneControllers = FindObjectsOfType<SceneController>(true);
    for (SceneController* controller : sceneControllers)
        subs_ += controller->OnTimeStampChange.Subscribe([this](SceneObject* hotspot) {
            target = hotspot;
            Follow();  // the button jumps there in the same frame
        });
}

void NextFrameButton::Update() {
    Follow();
}

void NextFrameButton::Follow() {
    Vector3 screen{0, 0, 0};
    if (SceneObject* t = target.get(); t && currentCamera)
        screen = currentCamera->WorldToScreenPoint(t->transform().position());
    Vector3 local = ScreenPointToLocal(object(), screen);
    // Unchanged: leave the Transform alone, so the UI pass does not lay the canvas out again.
    if (local != transform().localPosition()) transform().SetLocalPosition(local);
}

void NextFrameButton::OnModelPlaced() {
    Follow();
    StartRoutine(Blink());
}

Routine NextFrameButton::Blink() {
    if (image) image->SetEnabled(false);
    co_await Wait::Seconds(kPlacedBlink);
    if (image) image->SetEnabled(true);
    if (button) button->SetInteractable(true);
}

void AnimationReferences::Start() {
    if (DrillableObj) DrillableObj->SetLayer(kDrillableLayer);
    if (DrillFXObj) DrillFXObj->SetLayer(kDrillFxLayer);
}

}  // namespace trephine
