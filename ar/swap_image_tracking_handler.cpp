// The aneurysm / box swap of a marker scene.
#include "ar/swap_image_tracking_handler.h"

#include "ar/image_tracking.h"
#include "engine/ar/ar_components.h"
#include "engine/core/log.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"

namespace trephine {

namespace {
Routine EnableAfter(ImageTracking* tracking, double seconds) {
    Ref<ImageTracking> keep(tracking);
    co_await Wait::Seconds(seconds);
    if (ImageTracking* t = keep.get()) t->SetEnabled(true);
}
}  // namespace

void SwapImageTrackingHandler::Start() {
    if (!imageTracking) {
        Log::Warning("SwapImageTrackingHandler: no image tracking");
        return;
    }
    subs_ += imageTracking->OnImageObjSpawned.Subscribe(
        [this](SceneObject* model) { OnImageDetected(model); });
    StartRoutine(EnableAfter(imageTracking, kEnableDelay));
}

void SwapImageTrackingHandler::OnImageDetected(SceneObject* newObject) {
    if (!newObject) return;
    auto* reference = newObject->GetComponent<ArReference>();
    if (!reference) {
        // A model without its reference belongs to no experience: the screens stay as they are.
        Log::Warning("SwapImageTrackingHandler: \"" + newObject->name() + "\" has no ArReference");
        return;
    }
    const ArReference::Type t = reference->thisType;
    const bool shownBefore = lastObjectSpawned != nullptr;  // a model was shown before
    if (shownBefore && lastType == ArReference::Type::Aneurysm &&
        t != ArReference::Type::Aneurysm) {
        // The aneurysm controller leaves its model, pivot and session state behind: start over.
        if (ui_Root) ui_Root->SetActive(false);
        if (arSession) arSession->Reset();
        if (imageTracking) {
            imageTracking->SetEnabled(false);
            imageTracking->Reset();
        }
        SceneManager::LoadScene(SceneManager::ActiveSceneName());
    }
    if (shownBefore && t != lastType) {
        // The previous model may be gone with the reset above: only a live one is hidden.
        if (SceneObject* previous = last_.get(); previous && !previous->destroyPending())
            previous->SetActive(false);
        OnImageSwap.Raise();
    }
    lastObjectSpawned = newObject;
    last_ = newObject;
    if (t == ArReference::Type::BoxAr) {
        if (ui_Aneurysm) ui_Aneurysm->SetActive(false);
        OnBoxSelected.Raise();
    } else if (t == ArReference::Type::Aneurysm) {
        if (ui_Box) ui_Box->SetActive(false);
        OnAneurysmSelected.Raise();
    }
    lastType = t;
}

}  // namespace trephine
