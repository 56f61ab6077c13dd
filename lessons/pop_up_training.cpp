/*
 * Builds the pop-up that ends a series and wires its buttons each time it opens. Start finds or
 * creates the panel and leaves it hidden; Execute then derives the texts, icons and visible
 * buttons from the bookmark's current lesson. The next button moves the bookmark to nextLesson
 * before loading, so the following scene starts on that lesson.
 */
#include "lessons/pop_up_training.h"

#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/lesson_loading.h"
#include "lessons/training_records.h"

namespace trephine {

void PopUpTraining::Start() {
    // A panel already in the scene is reused, and the template is copied only when none is found.
    if (auto* existing = FindObjectOfType<TrainingReference>(true)) {
        spawnedModel = &existing->object();
    } else if (template_) {
        spawnedModel = Instantiate(*template_, root ? root : &object(), false);
        spawnedModel->SetName(CopyName());
    }
    if (!spawnedModel) return;
    // Execute needs these references to be a TrainingReference and does nothing otherwise.
    references = GetData();
    if (root) spawnedModel->transform().SetParent(&root->transform(), false);
    if (auto* rt = spawnedModel->GetComponent<RectTransform>()) {
        rt->Stretch();
        rt->SetSizeDelta({0, 1300});
        rt->SetAnchoredPosition({0, 0});
    }
    spawnedModel->transform().SetLocalScale({1, 1, 1});
    spawnedModel->SetActive(false);
}

void PopUpTraining::Load(const std::string& scene) {
    // Checked first, so the loading overlay does not appear for a scene that is refused.
    if (!RequireBuilt(scene)) return;
    ShowLoading(canvasLoading);
    StartRoutine(LoadYourAsyncScene(scene));
}

void PopUpTraining::Close() {
    buttons_.Clear();
    Hide();
}

void PopUpTraining::Execute() {
    auto* refs = dynamic_cast<TrainingReference*>(references);
    if (!refs) return;
    Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    OverviewLesson* current = bookmark.currentLesson;
    // The asset name is matched without regard to case. A "tns" lesson loses the quiz button and
    // gets the text that does not mention a quiz.
    const bool tns = current && NameContains(current->assetName, "tns");
    if (refs->descriptionText) refs->descriptionText->SetText(tns ? kWithoutQuiz : kWithQuiz);
    if (refs->quizButton) refs->quizButton->object().SetActive(!tns);

    // Both casts give null for a null lesson, so without a current lesson the pop-up shows the
    // manual series.
    const bool mental = dynamic_cast<LessonSceneLoader*>(current) != nullptr;
    const bool hybrid = dynamic_cast<LessonHybridSceneLoader*>(current) != nullptr;
    const char* series = mental   ? "Mental Training"
                         : hybrid ? "Hybrid Training"
                                  : "Manual Training";
    const char* icon = mental ? "mental" : hybrid ? "hybrid" : "manual";
    if (refs->textTrainingCompleted) refs->textTrainingCompleted->SetText(series);
    SceneObject* nextRow = refs->txt ? refs->txt->object().parent() : nullptr;
    // The manual series is the last and offers no next one. A "tns" chapter ends its offers after
    // mental training, since its hybrid lessons hide this row.
    const bool showNext = mental || (hybrid && !tns);
    if (nextRow) nextRow->SetActive(showNext);
    if (showNext && refs->txt)
        refs->txt->SetText(mental ? "Proceed to Hybrid Training" : "Proceed to Manual Training");
    // The icon is picked by object name: with "hybrid", an image named "Icon_Hybrid" is shown and
    // "Icon_Mental" is hidden.
    for (Image* image : refs->trainingIcons)
        if (image) image->object().SetActive(NameContains(image->object().name(), icon));

    Show();
    // Handlers from an earlier opening are dropped first; otherwise a second Execute would make
    // one click start the load twice.
    buttons_.Clear();
    if (refs->quizButton)
        buttons_ += refs->quizButton->onClick.Subscribe([this] {
            if (RequireBuilt(SceneNames::Quiz)) StartRoutine(LoadYourAsyncScene(SceneNames::Quiz));
        });
    if (refs->nextTrainingButton)
        buttons_ += refs->nextTrainingButton->onClick.Subscribe([this, mental, hybrid] {
            Bookmark& b = DataService::Instance().currentSession.bookmark;
            std::string scene;
            // After mental training the target follows the next lesson's asset name:
            // "TNS_Hybrid_01" leads to TnsHybrid. A name holding neither part leaves scene empty,
            // and the pop-up just closes.
            if (mental && nextLesson) {
                if (NameContains(nextLesson->assetName, "tns"))
                    scene = SceneNames::TnsHybrid;
                else if (NameContains(nextLesson->assetName, "aneurysm"))
                    scene = SceneNames::AneurysmArTraining;
            } else if (hybrid) {
                scene = SceneNames::AneurysmManualTraining;
            }
            b.currentLesson = nextLesson;
            Close();
            if (!scene.empty()) Load(scene);
        });
    if (refs->backButton)
        buttons_ += refs->backButton->onClick.Subscribe([this] { Load(SceneNames::Dashboard); });
    if (refs->Button_Close) buttons_ += refs->Button_Close->onClick.Subscribe([this] { Close(); });
}

}  // namespace trephine
