// The aneurysm model's masks and lookups.
#include "modules/aneurysm/aneurysm_reference.h"

#include "engine/render/renderer.h"
#include "engine/scene/object.h"

namespace trephine {

// Switches the masks of every craniotomy; entries without a mask are skipped.
void AneurysmReference::SetMasks(bool newValue) {
    for (CraniotomyStruct& craniotomy : possibleCraniotomies)
        if (craniotomy.mask) craniotomy.mask->SetActive(newValue);
}

// Touches only the craniotomies with exactly this name, and the other masks keep their state.
void AneurysmReference::SetMasks(bool newValue, std::string_view target) {
    for (CraniotomyStruct& craniotomy : possibleCraniotomies)
        if (craniotomy.name == target && craniotomy.mask) craniotomy.mask->SetActive(newValue);
}

// Without a case, a renderer or an angiography material, the current look simply stays.
void AneurysmReference::ShowAngiography(AneurysmStruct* chosen) {
    if (chosen && chosen->renderer && chosen->angiography)
        chosen->renderer->SetSharedMaterial(chosen->angiography);
}

// Resets every case, not just the selected one, because several may have been given angiography in
// turn.
void AneurysmReference::ShowMrLook(const std::shared_ptr<Material>& mr) {
    for (AneurysmStruct& aneurysm : possibleAneurysm)
        if (aneurysm.renderer) aneurysm.renderer->SetSharedMaterial(mr);
}

// The pointer leads into the vector and is valid only until that is resized. Names match exactly,
// and the first of any duplicates wins.
CraniotomyStruct* AneurysmReference::FindCraniotomy(std::string_view name) {
    for (CraniotomyStruct& craniotomy : possibleCraniotomies)
        if (craniotomy.name == name) return &craniotomy;
    return nullptr;
}

AneurysmStruct* AneurysmReference::FindCase(std::string_view name) {
    for (AneurysmStruct& aneurysm : possibleAneurysm)
        if (aneurysm.name == name) return &aneurysm;
    // Callers must be ready for null when no case has the name.
    return nullptr;
}

}  // namespace trephine
