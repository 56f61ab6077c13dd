/*
 * Shows the best quiz score on a card and turns its click into a delayed scene load, with the
 * overlay covering the wait.
 */
#include "lessons/module_behaviour.h"

#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "lessons/lesson_loading.h"

namespace trephine {

void ModuleBehaviour::Start() {
    if (canvasLoading) canvasLoading->SetActive(false);
    if (component) click_ = component->onClick.Subscribe([this] { ButtonPressed(); });
    if (!slider) return;
    slider->SetValue(static_cast<float>(SavingsController::Instance().GetBestQuiz()));
    if (sliderText) sliderText->SetText(std::to_string(static_cast<int>(slider->value())) + "%");
}

void ModuleBehaviour::ButtonPressed() {
    if (sceneToLoad.empty() || !RequireBuilt(sceneToLoad)) return;
    // Set only once RequireBuilt has agreed, so a refused press leaves the bookmark on the lesson
    // it had.
    DataService::Instance().currentSession.bookmark.currentLesson = lesson;
    ShowLoading(canvasLoading);
    StartRoutine(LoadYourAsyncScene(sceneToLoad));
}

}  // namespace trephine
