// The hybrid lesson controller of the aneurysm approach.
#include "lessons/overview_ar_bot.h"

#include <algorithm>

#include "catalog/data_service.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "modules/aneurysm/ns_aneurysm.h"
#include "ui/pop_up.h"

namespace trephine {

namespace {

void SetActive(SceneObject* object, bool active) {
    // Calls SetActive only when the state really changes, and accepts a null object.
    if (object && object->activeSelf() != active) object->SetActive(active);
}

void SetActive(Component* widget, bool active) {
    if (widget) SetActive(&widget->object(), active);
}

// Raises the click event of the first button, so its subscribers run as they would for a user's
// press. An empty list or a null first entry does nothing.
void PressFirst(const std::vector<Button*>& buttons) {
    if (!buttons.empty() && buttons.front()) buttons.front()->onClick.Raise();
}

Session& TheSession() {
    return DataService::Instance().currentSession;
}

}  // namespace

void OverviewArBot::Start() {
    const OverviewLesson* lesson = TheSession().bookmark.currentLesson;
    // Without a bookmarked lesson the first step opens.
    Setlesson(lesson ? lesson->ID : 0);
    if (next) subs_ += next->onClick.Subscribe([this] { NextStep(); });
    if (back) subs_ += back->onClick.Subscribe([this] { PreviousStep(); });
    SetActive(next, false);
    if (controller)
        subs_ += controller->OnArBoxFound.Subscribe([this] {
            // Read when the box is found rather than at Start, because NextStep and PreviousStep
            // move the bookmark in between.
            const OverviewLesson* current = TheSession().bookmark.currentLesson;
            if (current && current->ID == kAnimationLesson) StartRoutine(Setup());
        });
    for (IGoNext* step : FindObjectsOfType<IGoNext>())
        subs_ += step->OnStepCompleted.Subscribe([this] { SetActive(next, true); });
    // Pressed at once whatever lesson opened the scene; the press queued by Setlesson follows
    // after kSelectDelay.
    if (controller) PressFirst(controller->caseToggle);
}

Routine OverviewArBot::Setup() {
    co_await Wait::Seconds(kSetupDelay);
    if (!controller) co_return;
    // The animation lesson opens the pterional opening once the model is on the marker; the
    // lesson's own step clears the outline flag, so the lesson itself is what asks for it.
    if (controller->isStepTwo || currentLesson == kAnimationLesson) {
        controller->SetCraniotomy(kAnimationCraniotomy);
        // Set without notifying because the next line turns the animation view on directly.
        if (controller->Toggle_Animation) controller->Toggle_Animation->SetIsOnWithoutNotify(true);
        controller->SetAnimationView(true);
    }
    controller->isStepTwo = false;
    SetActive(next, false);
}

void OverviewArBot::Setlesson(int chapter) {
    // An index outside steps changes nothing: with four steps, only 0 to 3 pass.
    if (chapter < 0 || chapter >= static_cast<int>(steps.size())) return;
    SetActive(craniotomySelection, chapter == 1 || chapter == 2);
    if (controller) {
        // True for lesson 2 alone, and rewritten on every change of lesson, so values set earlier
        // by a caller do not last past this line.
        controller->isStepTwo = chapter == 2;
        controller->SetMaskView(false);
    }
    SetActive(back, chapter != 0);

    // Every root is hidden before the chosen one is shown, so the previous step need not be known.
    for (HybridStep& step : steps) SetActive(step.root, false);
    currentLesson = chapter;
    HybridStep& step = steps[static_cast<std::size_t>(chapter)];
    SetActive(step.root, true);
    if (Text_Title) Text_Title->SetText(step.title);
    step.SetToggle();

    if (controller)
        for (const auto* list : {&controller->aneurysmButtons, &controller->caseToggle})
            for (Button* button : *list)
                if (auto* image = button->GetComponent<Image>()) {
                    // All the buttons of both lists get the unselected alpha first; SelectButton
                    // then presses one of them after its delay.
                    Color c = image->color();
                    c.a = kUnselectedAlpha;
                    image->SetColor(c);
                }
    SelectButton(chapter);
}

void OverviewArBot::SelectButton(int chapter) {
    StartRoutine(SelectAfterDelay(chapter));
}

Routine OverviewArBot::SelectAfterDelay(int chapter) {
    co_await Wait::Seconds(kSelectDelay);
    if (!controller) co_return;
    // Lessons 1 and 2 press the first aneurysm button and lesson 0 the first case button. Later
    // lessons press nothing.
    if (chapter == 1 || chapter == 2)
        PressFirst(controller->aneurysmButtons);
    else if (chapter == 0)
        PressFirst(controller->caseToggle);
}

void OverviewArBot::NextStep() {
    Setlesson(currentLesson + 1);
    // Hides the screen and the next button, which then waits for a step to report completion.
    StepLoading();
    Session& session = TheSession();
    session.bookmark.SetNextLesson();
    OnStepChanged.Raise(session.bookmark.currentLesson);
    // Carries the choices held in the session over to the labels; with no craniotomy chosen the
    // label is emptied.
    if (previousCr) previousCr->SetText(session.Craniotomy ? session.Craniotomy->name : "");
    if (previousAN) previousAN->SetText(session.aneurysmSelected);
}

void OverviewArBot::PreviousStep() {
    if (controller && (currentLesson == 3 || currentLesson == 2)) {
        // Holds only while the craniotomies are hidden, as Setlesson decides it again: going back
        // from 3 to 2 leaves it true, from 2 to 1 false.
        controller->isStepTwo = true;
        controller->SetCraniotomiesView(false);
    }
    // Clamped, so going back from lesson 0 sets up lesson 0 again instead of passing -1, which
    // Setlesson would ignore.
    Setlesson(std::max(currentLesson - 1, 0));
    Session& session = TheSession();
    session.bookmark.SetPreviousLesson();
    StepLoading();
    OnStepChanged.Raise(session.bookmark.currentLesson);
    SetActive(animationPanel, false);
}

void OverviewArBot::StepLoading() {
    SceneObject* copy = nullptr;
    if (panelFadeLoading) {
        copy = Instantiate(*panelFadeLoading, fadeParent, false);
        copy->SetActive(true);
        copy->transform().SetAsLastSibling();
        if (auto* fade = copy->GetComponentInChildren<LoadingFade>(true)) fade->FadeIn();
    }
    fadeCopy_ = copy;
    SetActive(UICanvas, false);
    SetActive(next, false);
    StartRoutine(FadeLoading(kFadeSeconds));
}

Routine OverviewArBot::FadeLoading(double temp) {
    // Held locally through the wait, since a second StepLoading overwrites fadeCopy_.
    Ref<SceneObject> copy = fadeCopy_;
    co_await Wait::Seconds(temp);
    // The screen comes back even when there is no fade template and copy is null; the template
    // only adds the fade.
    SetActive(UICanvas, true);
    if (copy)
        if (auto* fade = copy->GetComponentInChildren<LoadingFade>(true)) fade->FadeOut();
}

}  // namespace trephine
