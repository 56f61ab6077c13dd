#include "lessons/overview_ui.h"
#include "app/support_mail.h"

#include "catalog/data_service.h"
#include "engine/core/config.h"
#include "engine/platform/application.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/lesson_loading.h"
#include "lessons/pop_up_training.h"
#include "lessons/training_records.h"

namespace trephine {

namespace {
Bookmark& TheBookmark() {
    return DataService::Instance().currentSession.bookmark;
}

// The close button inside an information panel hides it.
Subscription BindCloser(SceneObject* panel) {
    if (!panel) return {};
    Button* close = panel->GetComponentInChildren<Button>(true);
    if (!close) return {};
    return close->onClick.Subscribe([panel] { panel->SetActive(false); });
}
}  // namespace

void OverviewUi::Start() {
    if (!stepController) stepController = FindObjectOfType<OverviewStepController>();
    if (stepController)
        subs_ += stepController->OnStepChanged.Subscribe(
            [this](OverviewLesson* lesson) { panelMainFlow.UpdateUI(lesson); });
    for (Component* c : interfaces)
        if (auto* changer = dynamic_cast<IChangeText*>(c))
            subs_ += changer->OnTextChanged.Subscribe([this](const std::string& t) { SetText(t); });
    if (OverviewLesson* lesson = TheBookmark().currentLesson) panelMainFlow.UpdateUI(lesson);
    if (!HamburgerMenu) return;
    subs_ += HamburgerMenu->onValueChanged.Subscribe([this](int entry) { MenuChoice(entry); });
    subs_ += BindCloser(panel_Credits);
    subs_ += BindCloser(panel_Bibliography);
}

void OverviewUi::MenuChoice(int entry) {
    switch (entry) {
        case 0:
            if (panel_Bibliography) panel_Bibliography->SetActive(false);
            if (panel_Credits) panel_Credits->SetActive(true);
            break;
        case 1:
            if (panel_Credits) panel_Credits->SetActive(false);
            if (panel_Bibliography) panel_Bibliography->SetActive(true);
            break;
        case 2:
            OpenSupportMail("OverviewUi");
            break;
        case 3:
            OnPopUp.Raise();
            break;
        default:
            return;  // the neutral last entry
    }
    // Back to the neutral entry, so the same choice can be made again.
    if (HamburgerMenu)
        HamburgerMenu->SetValueWithoutNotify(static_cast<int>(HamburgerMenu->options().size()) - 1);
}

void OverviewUi::SetText(const std::string& newText) {
    if (!scrollView) return;
    if (Text* header = panelMainFlow.description) {
        // Back to the top: a scroll view's content is anchored by its top edge, so its top is
        // anchored y 0 (a local y of 0 would put that edge at the middle of the view).
        if (RectTransform* rt = header->rectTransform()) {
            rt->SetAnchoredPosition({rt->anchoredPosition().x, 0});
        } else {
            Vector3 p = header->object().transform().localPosition();
            header->object().transform().SetLocalPosition({p.x, 0, p.z});
        }
    }
    scrollView->SetText(newText);
}

void OverviewChangeScene::Start() {
    if (canvasLoading) canvasLoading->SetActive(false);
    if (component) click_ = component->onClick.Subscribe([this] { Pressed(); });
}

void OverviewChangeScene::Pressed() {
    if (sceneToLoad.empty()) {
        if (auto* popUp = FindObjectOfType<PopUpTraining>(true)) popUp->Execute();
        return;
    }
    if (!RequireBuilt(sceneToLoad)) return;
    if (hasToGoBack)
        TheBookmark().SetPreviousLesson();
    else
        TheBookmark().SetNextLesson();
    ShowLoading(canvasLoading);
    StartRoutine(LoadYourAsyncScene(sceneToLoad));
}

void OverviewSceneReference::Start() {
    if (toOpen) click_ = toOpen->onClick.Subscribe([this] { TheBookmark().chapter = data; });
    // Back from one of this chapter's lessons: the dashboard reopens the chapter.
    if (data && data->SeriesOf(TheBookmark().currentLesson)) OnSceneMatchFound.Raise();
}

}  // namespace trephine
