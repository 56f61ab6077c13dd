/*
 * Fills the chapter screen whenever the dashboard announces an approach. Awake subscribes to that
 * event; InitUI then empties the panels, matches each one to a series by its training type and has
 * CreateButton wire the toggle and build the cards. Pressing a card's start button shows the
 * loading canvas and runs the card. Card and toggle subscriptions are kept in vectors that are
 * emptied before the panels are filled again.
 */
#include "lessons/ui_approach_controller.h"

#include "catalog/savings_controller.h"
#include "dashboard/ns_dashboard.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/lesson_loading.h"
#include "lessons/overview_lesson_behaviour.h"

namespace trephine {

void UIApproachController::Awake() {
    if (!_dashboard) _dashboard = FindObjectOfType<NS_Dashboard>(true);
    if (_dashboard)
        approach_ = _dashboard->OnApproachPressed.Subscribe(
            [this](ApproachData* approach) { InitUI(approach); });
}

void UIApproachController::Start() {
    if (canvasLoading) canvasLoading->SetActive(false);
    if (backButton)
        back_ = backButton->onClick.Subscribe([this] {
            if (panel) panel->SetActive(false);
            ClearButtonList();
        });
    // A series panel's close button folds it as its toggle does.
    for (PanelReference& p : panels)
        if (p.closeButton && p.openButton) {
            // The pointer is copied out of the loop variable, so the handler does not refer to an
            // element of panels.
            Toggle* toggle = p.openButton;
            closers_.push_back(
                p.closeButton->onClick.Subscribe([toggle] { toggle->SetIsOn(false); }));
        }
}

// Runs on each approach press. A null approach still opens the screen, but with the old cards
// cleared and the previous title and data left in place.
void UIApproachController::InitUI(ApproachData* newApproach) {
    ClearButtonList();
    if (panel) panel->SetActive(true);
    if (!newApproach) return;
    if (title) {
        if (NameContains(newApproach->assetName, "tns"))
            title->SetText("TNS");
        else if (NameContains(newApproach->assetName, "aneurysm"))
            title->SetText("Aneurysm");
    }
    data = newApproach;
    // CreateButton adds one handle per panel toggle, so the previous opening's handles go first.
    toggles_.clear();
    for (PanelReference& p : panels) {
        const std::string type = ToLower(p.trainingType);
        const std::string* cover = nullptr;
        if (type == "mental") {
            CreateButton(data->mentalTraining, p);
            if (p.openButton) p.openButton->SetIsOn(true);
            cover = &data->mentalCover;
        } else if (type == "hybrid") {
            CreateButton(data->hybridTraning, p);
            cover = &data->hybridCover;
        } else if (type == "manual") {
            CreateButton(data->manualTraining, p);
            cover = &data->manualCover;
        } else {
            // A panel of another type gets no cards, cover or quiz entry; past this point cover is
            // never null.
            continue;
        }
        if (p.cover) p.cover->sprite = *cover;
        if (p.panelQuiz) p.panelQuiz->SetActive(data->quizAvailable);
        if (p.slider) {
            p.slider->SetValue(static_cast<float>(SavingsController::Instance().GetBestQuiz()));
            // The text is read back from the slider and cut to a whole number, so 66.7 shows as
            // "66%".
            if (p.sliderText)
                p.sliderText->SetText(std::to_string(static_cast<int>(p.slider->value())) + "%");
        }
    }
}

void UIApproachController::ClearButtonList() {
    // The click handlers hold raw card pointers, so their subscriptions are dropped before the
    // cards are destroyed.
    cards_.clear();
    for (PanelReference& p : panels) {
        if (!p.content) continue;
        for (const auto& child : p.content->children())
            if (child->name().find("Cover") == std::string::npos) Destroy(child.get());
    }
}

void UIApproachController::CreateButton(const ApproachData::Series& lessons, PanelReference& p) {
    if (p.openButton) {
        Toggle* toggle = p.openButton;
        PanelReference ref = p;
        // The handler keeps its own copy of the panel record. It sets the toggle without
        // notifying, since a notifying call could enter this same handler again.
        toggles_.push_back(toggle->onValueChanged.Subscribe([ref, toggle](bool on) {
            if (ref.panelRoot) ref.panelRoot->SetActive(on);
            if (ref.content) ref.content->transform().SetLocalPosition({0, 0, 0});
            toggle->SetIsOnWithoutNotify(on);
        }));
    }
    // The toggle is wired before this check, so a panel without content or template can still open
    // and close.
    if (!template_ || !p.content) return;
    int number = 1;
    for (const auto& lesson : lessons) {
        SceneObject* copy = Instantiate(*template_, p.content, false);
        auto* card = copy->GetComponentInChildren<OverviewLessonBehaviour>(true);
        if (!card) continue;
        if (card->title) card->title->SetText(lesson->title);
        if (card->description) card->description->SetText(lesson->subtitle);
        if (card->coverImage) card->coverImage->sprite = lesson->coverImage;
        if (card->chapterTypeImage) card->chapterTypeImage->sprite = lesson->typeImage;
        if (card->numberOf) card->numberOf->SetText(std::to_string(number++));
        // The card only borrows the lesson, so the approach data must outlive the cards.
        card->data = lesson.get();
        card->canvasLoading = canvasLoading;
        if (card->completedImage) card->completedImage->SetActive(false);
        if (card->start) {
            SceneObject* loading = canvasLoading;
            cards_.push_back(card->start->onClick.Subscribe([card, loading] {
                if (loading) loading->SetActive(true);
                card->Execute();
            }));
            card->start->SetInteractable(lesson->buttonInteractable);
            // A lesson whose scene comes later says so rather than offering a dead button.
            if (!lesson->buttonInteractable)
                if (Text* label = card->start->GetComponentInChildren<Text>(true))
                    label->SetText("Coming soon");
        }
        if (auto* rt = copy->GetComponent<RectTransform>())
            rt->SetSizeDelta({kCardWidth, kCardHeight});
    }
}

}  // namespace trephine
