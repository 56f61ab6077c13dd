// The transsphenoidal mental steps' panels: shown, they complete and hand their model to AR.
#include "modules/transsphenoidal/tns_mental.h"

#include "ar/ar_controller.h"
#include "engine/ui/selectable.h"

namespace trephine {

void TNS_Mental01::OnEnable() {
    if (parent) parent->SetActive(true);
    OnStepCompleted.Raise();
    if (back) back->object().SetActive(false);
    if (_arController) _arController->Root = parent;
}

void TNS_Mental01::OnDisable() {
    if (parent) parent->SetActive(false);
    if (back) back->object().SetActive(true);
}

void TNS_Mental02::Start() {
    if (swap1)
        subs_ += swap1->onValueChanged.Subscribe([this](bool v) {
            if (root1) root1->SetActive(v);
        });
    if (swap2)
        subs_ += swap2->onValueChanged.Subscribe([this](bool v) {
            if (root2) root2->SetActive(v);
        });
}

void TNS_Mental02::OnEnable() {
    if (swap1) swap1->object().SetActive(true);
    if (swap2) swap2->object().SetActive(true);
    // The step controller turns the toggles off silently between steps: the parts follow them.
    if (swap1 && root1) root1->SetActive(swap1->isOn());
    if (swap2 && root2) root2->SetActive(swap2->isOn());
    if (parent) parent->SetActive(true);
    OnStepCompleted.Raise();
    if (_arController) _arController->Root = parent;
}

void TNS_Mental02::OnDisable() {
    if (parent) parent->SetActive(false);
    if (swap1) swap1->object().SetActive(false);
    if (swap2) swap2->object().SetActive(false);
}

}  // namespace trephine
