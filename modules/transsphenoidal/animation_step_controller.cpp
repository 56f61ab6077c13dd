// The endoscopic lessons' step windows over the recorded approach.
#include "modules/transsphenoidal/animation_step_controller.h"

#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "lessons/training_records.h"
#include "modules/transsphenoidal/tns_animation_controller.h"
#include "ui/pop_up.h"

namespace trephine {

namespace {
// Scene fields may be left unset, so a null object is skipped and callers pass their fields
// unchecked.
void SetActive(SceneObject* o, bool v) {
    if (o) o->SetActive(v);
}
// Switches the button's whole object on or off, which is different from making it interactable.
void SetActive(Button* b, bool v) {
    if (b) b->object().SetActive(v);
}
}  // namespace

void AnimationStepController::Awake() {
    // Start subscribes to Button_Next, so the fallback lookup under next has to be done before
    // that.
    if (!Button_Next && next) Button_Next = next->GetComponentInChildren<Button>(true);
}

void AnimationStepController::Start() {
    if (slider) subs_ += slider->onValueChanged.Subscribe([this](float v) { ClampSlider(v); });
    if (Button_Next) subs_ += Button_Next->onClick.Subscribe([this] { StepLoading(true); });
    if (Button_Back) subs_ += Button_Back->onClick.Subscribe([this] { StepLoading(false); });
    SetupSlider();
    SetActive(play, true);
    SetActive(next, false);
}

// Turns the bookmarked lesson into a window index: lesson ID 3 less gapLesson 2 gives window 1,
// and ID 1 gives -1, which loads the earlier scene instead.
void AnimationStepController::SetupSlider() {
    const Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    if (bookmark.currentLesson) currentStep = bookmark.currentLesson->ID;
    currentStep -= gapLesson;
    // Cleared before the checks, so that either early return leaves ClampSlider doing nothing
    // instead of holding the slider to the previous window.
    valid_ = false;
    if (currentStep < 0) {
        SceneManager::LoadScene(SceneNames::TnsStep01);
        return;
    }
    if (currentStep >= static_cast<int>(animationSteps.size())) {
        // A lesson past the authored windows: nothing to hold the slider to.
        Log::Warning("Step " + std::to_string(currentStep) + " oltre le finestre dell'animazione");
        return;
    }
    // Set before the slider moves, because ClampSlider is already subscribed and must judge the
    // move by the new window.
    valid_ = true;
    const float start = animationSteps[currentStep].start;
    // The window starts on a marker: the next stop is the one after it, and its hotspot is the
    // one the floating button points at (left to the slider alone, an earlier marker's stop and
    // hotspot would be taken for the window's).
    if (animationController) animationController->UpdateUi(start);
    if (slider) slider->SetValue(start);
    if (animationController) {
        animationController->UpdateAnimation(start);
        AnnounceWindowStart(start);
    }
    // All the step objects are shown again first, which undoes the hiding done for the previous
    // step. The list may be shorter than the windows, hence the size check.
    for (SceneObject* o : toDisable) SetActive(o, true);
    if (currentStep < static_cast<int>(toDisable.size())) SetActive(toDisable[currentStep], false);
}

// Picks the last marker at or before start: with markers at 0, 5 and 12, a start of 7 gives index
// 1. A start before every marker announces nothing. The caller has already checked
// animationController.
void AnimationStepController::AnnounceWindowStart(float start) {
    const AnimationData* record = animationController->currentAnimation;
    if (!record) return;
    int at = -1;
    for (std::size_t i = 0; i < record->openingValues.size(); ++i)
        if (record->openingValues[i].time <= start) at = static_cast<int>(i);
    if (at >= 0) animationController->SetButtonPosition(at);
    // UpdateUi switched this button off, so it is enabled again to let the user start the window.
    if (animationController->button_nextFrame)
        animationController->button_nextFrame->SetInteractable(true);
}

// For a window from 10 to 30, a value of 8 is put back to 10, the ending begins at 26.8 and a
// value of 31 is put back to 30. SetValue can call this method again, but a value exactly on a
// limit is not corrected, so that ends there.
void AnimationStepController::ClampSlider(float newValue) {
    if (!valid_) return;
    const AnimationStep& s = animationSteps[currentStep];
    if (newValue <= s.start) {
        if (slider && newValue < s.start) slider->SetValue(s.start);
        return;
    }
    if (newValue < s.end - kEndingSeconds) {
        // Avoids repeating the switches on each slider change while playing. It tests play as well
        // as next because the last step hides play without ever showing next.
        if (play && play->activeSelf() && next && !next->activeSelf()) return;
        SetActive(play, true);
        SetActive(button_NextFrame, true);
        SetActive(next, false);
        SetActive(Button_Finish, false);
        return;
    }
    SetActive(play, false);
    SetActive(button_NextFrame, false);
    // kLastStep is compared with the window index, not the lesson ID: index 2 is lesson ID 4.
    if (currentStep == kLastStep)
        SetActive(Button_Finish, true);
    else
        SetActive(next, true);
    if (newValue >= s.end && slider && newValue > s.end) slider->SetValue(s.end);
}

void AnimationStepController::StepLoading(bool forward) {
    SetActive(UICanvas, false);
    SceneObject* fade = nullptr;
    if (panelFadeLoading) {
        fade = Instantiate(*panelFadeLoading, fadeParent, false);
        fade->SetActive(true);
        fade->transform().SetAsLastSibling();
        if (auto* f = fade->GetComponentInChildren<LoadingFade>(true)) f->FadeIn();
    }
    // The step changes after the wait even when there is no fade template; fade is then null.
    StartRoutine(FinishLoading(forward, fade));
}

Routine AnimationStepController::FinishLoading(bool forward, Ref<SceneObject> fade) {
    co_await Wait::Seconds(kLoadingSeconds);
    SetActive(UICanvas, true);
    // Restored here because SetupSlider puts the slider exactly on the window's start, where
    // ClampSlider returns without touching the buttons.
    SetActive(next, false);
    SetActive(play, true);
    Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    if (forward)
        bookmark.SetNextLesson();
    else
        bookmark.SetPreviousLesson();
    // The bookmark has moved by now: listeners receive the new lesson, and SetupSlider reads its
    // window from the same bookmark.
    OnStepChanged.Raise(bookmark.currentLesson);
    SetupSlider();
    if (fade)
        if (auto* f = fade->GetComponentInChildren<LoadingFade>(true)) f->FadeOut();
    SetActive(button_NextFrame, true);
}

}  // namespace trephine
