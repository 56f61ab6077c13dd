/*
 * Makes labels and pictures follow a toggle, and keeps an object pulsing. The look changes when
 * the toggle reports a change and is not set at Start, so the authored look has to match the
 * toggle's first state.
 */
#include "ui/small_behaviours.h"

#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace trephine {

void ToggleSwapColor::Start() {
    if (toCheck) toggle_ = toCheck->onValueChanged.Subscribe([this](bool on) { Swap(on); });
}

void ToggleSwapColor::Swap(bool value) {
    if (text) {
        text->SetColor(value ? activeColor : disabledColor);
        text->SetText(value ? activeName : disabledName);
    }
    const std::string& picture = value ? activeImage : disableImage;
    if (component && !picture.empty()) component->sprite = picture;
}

void ToggleSwapColor::SwapColor(bool newValue) {
    if (text) text->SetColor(newValue ? activeColor : disabledColor);
}

void ToggleSwapColor::KeyframeReached(bool reached) {
    // Only the look changes; the toggle keeps its value, and its next change sets the look again.
    // A false argument does nothing.
    if (reached) Swap(false);
}

void ToggleSwapTextName::Start() {
    if (!toCheck || !toChange) return;
    toggle_ = toCheck->onValueChanged.Subscribe(
        [this](bool on) { toChange->SetText(on ? trueValue : falseValue); });
}

void PulsingFX::Start() {
    // A camera set beforehand is kept.
    if (!currentCamera) currentCamera = Camera::main();
}

void PulsingFX::Update() {
    // One pulse after another: a pulse started on every frame would pile up on the last.
    if (pulse_.IsActive()) return;
    pulse_ =
        Tween::PunchScale(transform(), {scaleAmount, scaleAmount, scaleAmount}, transitionTime);
}

}  // namespace trephine
