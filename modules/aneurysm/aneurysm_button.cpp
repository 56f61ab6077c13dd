// The selection buttons' tints and the marker on the aneurysm chosen earlier.
#include "modules/aneurysm/aneurysm_button.h"

#include "app/contracts.h"
#include "catalog/data_service.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "ui/small_behaviours.h"

namespace trephine {

// The image's colour is read here, before any press can tint it, because every later fade starts
// from it.
void AneurysmButton::Start() {
    image = GetComponent<Image>();
    if (image) startingColor = image->color();
    feedback = GetComponent<PulsingFX>();
    for (IPressButton* source : FindObjectsOfType<IPressButton>())
        subs_ += source->OnButtonPressed.Subscribe(
            [this](SceneObject* selected, Color color) { SelectButton(selected, color); });
}

void AneurysmButton::SelectButton(SceneObject* selected, Color newColor) {
    if (!alreadyToggled) {
        alreadyToggled = true;
        // The pulse stops at the first press from any source, whichever button was pressed, and
        // even when there is no image to tint.
        if (feedback) feedback->SetEnabled(false);
    }
    if (!image) return;
    if (selected == &object()) {
        image->SetColor(newColor);
        return;
    }
    // Fading starts from the stored colour, not the current one, so a button that carried the
    // selection tint gets its own hue back and repeated presses do not add up.
    Color faded = startingColor;
    faded.a = kOtherAlpha;
    image->SetColor(faded);
}

// With no case in the session yet, the first model is taken and written to the session; otherwise
// the models of other cases are hidden.
void AneurysmFeedback::SetFeedback() {
    if (!feedback) return;
    Session& session = DataService::Instance().currentSession;
    auto caseOf = [](const SceneObject& o) {
        const std::string& name = o.name();
        // "A_model" gives "A"; without an underscore, find returns npos and the whole name is
        // kept.
        return name.substr(0, name.find('_'));
    };
    if (session.aneurysmSelected.empty()) {
        if (toCheck.empty() || !toCheck.front()) return;
        Mark(toCheck.front());
        session.aneurysmSelected = caseOf(*toCheck.front());
        if (previousSelection) previousSelection->SetText(session.aneurysmSelected);
        return;
    }
    bool found = false;
    for (SceneObject* candidate : toCheck) {
        if (!candidate) continue;
        if (caseOf(*candidate) != session.aneurysmSelected) {
            candidate->SetActive(false);
            continue;
        }
        found = true;
        Mark(candidate);
        if (previousSelection) previousSelection->SetText(session.aneurysmSelected);
    }
    if (!found)
        Log::Warning("AneurysmFeedback: no model of the case \"" + session.aneurysmSelected + "\"");
}

// Relies on SetFeedback having checked that the marker exists.
void AneurysmFeedback::Mark(SceneObject* chosen) {
    currentSelected = chosen;
    chosen->SetActive(true);
    feedback->SetActive(true);
    SceneObject* anchor = chosen->children().empty() ? chosen : chosen->children().front().get();
    feedback->transform().SetParent(&anchor->transform());
    // Zeroed after the reparenting, so the position counts from the new anchor.
    feedback->transform().SetLocalPosition({});
}

}  // namespace trephine
