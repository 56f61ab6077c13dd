/*
 * Drives the question panel through one answer cycle: a press on an answer enables confirm,
 * confirming locks the answers and swaps confirm for next, and next swaps them back for another
 * question. Awake has to collect the anchor slots before ShuffleButtonsPosition can deal them out
 * again. The choice travels in buttonSelected, which points into the buttons vector, and leaves
 * through the panel's events.
 */
#include "quiz/quiz_behaviour.h"

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace trephine {

void QuizBehaviour::QuizButton::GetImageComponent() {
    image = component ? component->object().GetComponent<trephine::Image>() : nullptr;
}

void QuizBehaviour::QuizButton::GetRectTransform() {
    rectTransform = component ? component->object().GetComponent<RectTransform>() : nullptr;
}

void QuizBehaviour::Awake() {
    buttonRTBase.clear();
    for (QuizButton& b : buttons) {
        b.GetImageComponent();
        b.GetRectTransform();
        if (b.rectTransform) b.slot = {b.rectTransform->anchorMin(), b.rectTransform->anchorMax()};
        // One slot goes in for each button, with or without a rectangle, so slot and button
        // indices stay matched.
        buttonRTBase.push_back(b.slot);
    }
    buttonRTShuffle = buttonRTBase;
    Shuffle(buttonRTShuffle);
}

void QuizBehaviour::Start() {
    AddListenerToButton();
    if (button_Confirm.component)
        subs_ += button_Confirm.component->onClick.Subscribe([this] { ConfirmPressed(); });
    if (button_Next.component)
        subs_ += button_Next.component->onClick.Subscribe([this] { NextPressed(); });
    SetConfirmInteractable(false);
    if (button_Next.component) button_Next.component->object().SetActive(false);
}

void QuizBehaviour::AddListenerToButton() {
    for (QuizButton& b : buttons) {
        if (!b.component) continue;
        b.component->SetInteractable(true);
        // The handlers and buttonSelected keep this address, so the buttons vector must not grow,
        // shrink or be reordered once Start has run.
        QuizButton* pressed = &b;
        subs_ += b.component->onClick.Subscribe([this, pressed] {
            OnButtonPressed.Raise(*pressed);
            SetConfirmInteractable(true);
            buttonSelected = pressed;
        });
    }
}

void QuizBehaviour::SetButtonInteractable(bool value) {
    for (QuizButton& b : buttons)
        if (b.component) b.component->SetInteractable(value);
}

void QuizBehaviour::SetConfirmInteractable(bool isInteractable) {
    if (button_Confirm.component) button_Confirm.component->SetInteractable(isInteractable);
    if (Text* label = button_Confirm.textComponent) {
        Color c = label->color();
        c.a = isInteractable ? 1.0f : 0.2f;
        label->SetColor(c);
    }
}

void QuizBehaviour::ShuffleButtonsPosition() {
    Shuffle(buttonRTShuffle);
    for (std::size_t i = 0; i < buttons.size() && i < buttonRTShuffle.size(); ++i) {
        QuizButton& b = buttons[i];
        // Only the rectangle moves; label and answer stay with the button. If slots 0, 1, 2, 3
        // come out as 2, 0, 3, 1, buttons[0] moves to slot 2 and still stands for its own answer.
        b.slot = buttonRTShuffle[i];
        if (b.rectTransform) b.rectTransform->SetAnchors(b.slot._minAnchor, b.slot._maxAnchor);
    }
}

void QuizBehaviour::ConfirmPressed() {
    if (!buttonSelected) return;
    OnConfirmSelected.Raise(*buttonSelected, buttonSelected->answer);
    if (button_Next.component) button_Next.component->object().SetActive(true);
    if (button_Confirm.component) button_Confirm.component->object().SetActive(false);
    SetButtonInteractable(false);
}

void QuizBehaviour::NextPressed() {
    OnNextSelected.Raise();
    if (button_Confirm.component) button_Confirm.component->object().SetActive(true);
    // buttonSelected still holds the previous answer, so confirm stays disabled until a new press
    // replaces it.
    SetConfirmInteractable(false);
    if (button_Next.component) button_Next.component->object().SetActive(false);
    SetButtonInteractable(true);
}

}  // namespace trephine
