/*
 * Connects the poster screen's widgets and the tracker's announcements to a single switch of
 * views. The three toggle handlers and SetCurrentState all end in Show, which works on two shared
 * values: `reference`, the views of the model on the poster, and `currentState`, which outlives a
 * change of model. ModelShown replaces the reference first and then applies the kept state to it.
 * Toggles and menu are written back silently, so a handler never triggers itself.
 */
#include "ar/image_ui_controller.h"
#include "app/support_mail.h"

#include "app/scene_names.h"
#include "ar/poster_image_tracking.h"
#include "engine/ar/ar_components.h"
#include "engine/core/config.h"
#include "engine/platform/application.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/selectable.h"

namespace trephine {

namespace {
void SetShown(SceneObject* object, bool shown) {
    // Objects already in the wanted state are left alone, so repeated calls do not switch them
    // again.
    if (object && object->activeSelf() != shown) object->SetActive(shown);
}
}  // namespace

void Image_UiController::Start() {
    // Without a tracker no model can arrive, so nothing is connected at all.
    if (!imageTracking) return;
    if (HamburgerMenu) {
        subs_ += HamburgerMenu->onValueChanged.Subscribe([this](int entry) { MenuChosen(entry); });
        if (Button_CloseBibliography)
            subs_ += Button_CloseBibliography->onClick.Subscribe(
                [this] { SetShown(panel_Bibliography, false); });
        if (Button_CloseCredits)
            subs_ +=
                Button_CloseCredits->onClick.Subscribe([this] { SetShown(panel_Credits, false); });
    }
    if (toShowLabel)
        subs_ += toShowLabel->onValueChanged.Subscribe([this](bool v) { SetLabelView(v); });
    if (toShowVeinsOverlay)
        subs_ +=
            toShowVeinsOverlay->onValueChanged.Subscribe([this](bool v) { SetOverlayView(v); });
    if (toShowMesh)
        subs_ += toShowMesh->onValueChanged.Subscribe([this](bool v) { SetMeshView(v); });
    subs_ += imageTracking->OnImageObjSpawned.Subscribe(
        [this](SceneObject* model) { ModelShown(model); });
}

void Image_UiController::ModelShown(SceneObject* model) {
    if (!model) return;
    SetShown(Panel_Icons, true);
    // The old reference must be hidden before it is replaced below; the same model announced again
    // stays on.
    if (reference && &reference->object() != model) SetShown(&reference->object(), false);
    currentTarget = model;
    SetShown(model, true);
    reference = model->GetComponent<ARImageReference>();
    // A model without its views is shown as it is, and the screen leaves it alone.
    if (!reference) return;
    SetShown(Panel_ARHelp, false);
    // A user who chose Mesh on the previous poster gets Mesh on this one too.
    SetCurrentState();
    OnMeshToggled.Raise();
}

void Image_UiController::Show(PosterState state, Toggle* own, bool newValue) {
    if (!reference) return;
    currentState = state;
    SetShown(reference->LabelView, state == PosterState::Labels);
    SetShown(reference->MeshView, state == PosterState::Mesh);
    SetShown(reference->OverlayView, state == PosterState::Overlay);
    // A notifying change would call the other toggles' handlers, and each would select its own
    // view in turn.
    for (Toggle* t : {toShowLabel, toShowMesh, toShowVeinsOverlay})
        if (t && t != own) t->SetIsOnWithoutNotify(false);
    OnMeshToggled.Raise();
    // Turning the active view's toggle off gives no view: it goes back on (silently, as the
    // view never changed).
    if (own && (!newValue || !own->isOn())) own->SetIsOnWithoutNotify(true);
}

void Image_UiController::SetLabelView(bool newValue) {
    Show(PosterState::Labels, toShowLabel, newValue);
}

void Image_UiController::SetMeshView(bool newValue) {
    Show(PosterState::Mesh, toShowMesh, newValue);
}

void Image_UiController::SetOverlayView(bool newValue) {
    Show(PosterState::Overlay, toShowVeinsOverlay, newValue);
}

// Passing true also covers a toggle that is still off, as on the first model: Show finds isOn()
// false and switches it on.
void Image_UiController::SetCurrentState() {
    switch (currentState) {
        case PosterState::Labels:
            SetLabelView(true);
            break;
        case PosterState::Mesh:
            SetMeshView(true);
            break;
        case PosterState::Overlay:
            SetOverlayView(true);
            break;
    }
}

void Image_UiController::MenuChosen(int entry) {
    switch (entry) {
        case Credits:
            SetShown(panel_Bibliography, false);
            SetShown(panel_Credits, true);
            break;
        case Bibliography:
            SetShown(panel_Credits, false);
            SetShown(panel_Bibliography, true);
            break;
        case Support:
            OpenSupportMail("Image_UiController");
            break;
        case Dashboard:
            if (arSession) arSession->Reset();
            SceneManager::LoadScene(SceneNames::Dashboard);
            break;
        default:
            return;  // the neutral entry
    }
    // Back to the last index (five options give 4), so that choosing the same entry again counts
    // as a change. It is done silently to keep MenuChosen from running again; the menu exists
    // here, as only its own event leads to this method.
    HamburgerMenu->SetValueWithoutNotify(static_cast<int>(HamburgerMenu->options().size()) - 1);
}

}  // namespace trephine
