// The mental-training step controller: step panels, the loading fade between them, the bookmark
// that follows them and the move on to the endoscope step.
#include "lessons/ns_mental_overview.h"

#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "interaction/camera_controller.h"
#include "lessons/training_records.h"
#include "ui/pop_up.h"

namespace trephine {

void Ns_Mental_OverView::Awake() {
    if (nextButton) nextButton->object().SetActive(false);
    ResetToggle();
}

void Ns_Mental_OverView::Start() {
    Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    // The lesson's ID serves directly as a position in steps: ID 2 opens steps[2]. With no
    // bookmarked lesson the first step opens, and with no steps at all currentStep keeps the value
    // it came with.
    if (bookmark.currentLesson && InRange(bookmark.currentLesson->ID)) {
        currentStep = steps[bookmark.currentLesson->ID];
    } else if (!steps.empty()) {
        // A lesson counted past this scene's steps opens the first one rather than nothing.
        if (bookmark.currentLesson)
            Log::Warning("Lezione " + std::to_string(bookmark.currentLesson->ID) +
                         " oltre gli step della scena: si parte dal primo");
        currentStep = steps.front();
    }
    for (Component* component : iGoNextinterfaces)
        if (auto* goNext = dynamic_cast<IGoNext*>(component))
            subs_ += goNext->OnStepCompleted.Subscribe([this] {
                // One report from any of the listed components is enough; which step it belongs to
                // is not checked.
                if (nextButton) nextButton->object().SetActive(true);
            });
    if (nextButton) subs_ += nextButton->onClick.Subscribe([this] { GoToNextStep(); });
    if (previousButton) subs_ += previousButton->onClick.Subscribe([this] { GoToPreviousStep(); });
    if (toggleAR)
        subs_ += toggleAR->onValueChanged.Subscribe([this](bool) { OnArToggled.Raise(); });
    currentStep.Open();
}

void Ns_Mental_OverView::GoToNextStep() {
    // Leaving a step in AR first returns to the standard view (the toggle's handler runs).
    if (toggleAR) toggleAR->SetIsOn(false);
    // A next outside the list means the scene's steps are over: with five steps, 5 or -1 both land
    // here. Only the scene TnsStep01 goes on to another scene; elsewhere the press ends here, with
    // AR already switched off.
    if (!InRange(currentStep.next)) {
        if (SceneManager::ActiveSceneName() != SceneNames::TnsStep01) return;
        StepLoading();
        // Moved before the load starts, since a controller of this class picks its opening step
        // from the bookmark in Start.
        MoveBookmark(true);
        StartRoutine(AsyncLoad(SceneNames::TnsStep02));
        return;
    }
    const Step& next = steps[currentStep.next];
    // A step whose next leads to its own ID is the end of the sequence. Returning here, before
    // StepLoading and MoveBookmark, keeps the step and the bookmark together.
    if (next.ID == currentStep.ID) {
        Log::Info("Sono allo step finale");
        return;
    }
    // The routine started here opens currentStep only after its wait, so the old step can be
    // closed and the new one assigned in the lines below.
    StepLoading();
    currentStep.Close();
    // currentStep is a copy of the list entry, so the entry in steps stays as authored.
    currentStep = next;
    if (!currentStep.description.empty()) OnTextChanged.Raise(currentStep.description);
    MoveBookmark(true);
    ResetToggle();
    // Hidden again until a component reports the new step completed.
    if (nextButton) nextButton->object().SetActive(false);
    SetCameraPos();
}

void Ns_Mental_OverView::GoToPreviousStep() {
    if (toggleAR) toggleAR->SetIsOn(false);
    // Either an index outside the list or a neighbour with the same ID marks the start, and
    // nothing moves.
    if (!InRange(currentStep.previous) || steps[currentStep.previous].ID == currentStep.ID) {
        Log::Info("Sono allo step iniziale");
        return;
    }
    StepLoading();
    currentStep.Close();
    currentStep = steps[currentStep.previous];
    MoveBookmark(false);
    ResetToggle();
    SetCameraPos();
}

// Jumps straight to a position from 0 to the step count less one. Unlike the next and previous
// moves it leaves the bookmark, the toggles and the camera alone.
void Ns_Mental_OverView::SetSpecificStep(int target) {
    if (target >= static_cast<int>(steps.size())) {
        Log::Info("numero troppo grande");
        return;
    }
    if (target < 0) {
        Log::Warning("Step " + std::to_string(target) + " non valido");
        return;
    }
    StepLoading();
    currentStep.Close();
    currentStep = steps[target];
}

void Ns_Mental_OverView::MoveBookmark(bool forward) {
    Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    if (forward)
        bookmark.SetNextLesson();
    else
        bookmark.SetPreviousLesson();
    // Raised after the move, so listeners receive the lesson just arrived at.
    OnStepChanged.Raise(bookmark.currentLesson);
}

void Ns_Mental_OverView::ResetToggle() {
    for (const ToggleReference& toggle : toggles) {
        if (!toggle.component) continue;
        toggle.component->object().SetActive(false);
        toggle.component->SetIsOnWithoutNotify(false);
    }
}

void Ns_Mental_OverView::SetCameraPos() {
    if (camera) camera->transform().SetLocalPosition(startPosition);
    if (cameraRot) cameraRot->transform().SetLocalRotation(Quaternion::identity());
    if (cameraController) cameraController->NextRot = {0, 0};
}

void Ns_Mental_OverView::StepLoading() {
    if (UICanvas) UICanvas->SetActive(false);
    SceneObject* copy = nullptr;
    if (panelFadeLoading) {
        copy = Instantiate(*panelFadeLoading, fadeParent, false);
        copy->SetActive(true);
        copy->transform().SetAsLastSibling();
        if (auto* fade = copy->GetComponentInChildren<LoadingFade>(true)) fade->FadeIn();
    }
    fadeCopy_ = copy;
    StartRoutine(FadeLoading(kLoadingSeconds));
}

Routine Ns_Mental_OverView::FadeLoading(double temp) {
    // Taken before the wait, because another StepLoading during it replaces fadeCopy_ and each
    // routine has to fade out its own copy.
    Ref<SceneObject> copy = fadeCopy_;
    co_await Wait::Seconds(temp);
    if (UICanvas) UICanvas->SetActive(true);
    // Read after the wait, so this opens whichever step is current by then, not the one that was
    // current when the fade began.
    currentStep.Open();
    if (copy)
        if (auto* fade = copy->GetComponentInChildren<LoadingFade>(true)) fade->FadeOut();
}

Routine Ns_Mental_OverView::AsyncLoad(std::string _sceneToLoad) {
    // At 0.5 seconds this is shorter than the 1.5 seconds of FadeLoading, so the load begins while
    // the step screen is still hidden.
    co_await Wait::Seconds(kSceneLoadDelay);
    co_await SceneManager::LoadSceneAsync(_sceneToLoad);
}

}  // namespace trephine
