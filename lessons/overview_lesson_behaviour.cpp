/*
 * Starts a lesson from its card and fills the lesson header once a lesson scene is running.
 * Execute reads the kind of lesson from the record's class, stores the matching choices in the
 * DataService session, then starts the scene load and moves the bookmark. UpdateUI reads that same
 * session back: the bookmark's chapter gives the series length, and the chosen aneurysm picks the
 * description.
 */
#include "lessons/overview_lesson_behaviour.h"

#include "catalog/data_service.h"
#include "engine/render/texture.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/lesson_loading.h"
#include "lessons/training_records.h"
#include "modules/aneurysm/aneurysm_button.h"
#include "modules/aneurysm/aneurysm_texts.h"

namespace trephine {

void OverviewLessonBehaviour::Awake() {
    if (completedImage) completedImage->SetActive(false);
}

void OverviewLessonBehaviour::SetCoverImage(const Image* image) {
    if (coverImage && image) coverImage->sprite = image->sprite;
}
void OverviewLessonBehaviour::SetTypeImage(const Image* image) {
    if (chapterTypeImage && image) chapterTypeImage->sprite = image->sprite;
}
void OverviewLessonBehaviour::SetCompletedImage(SceneObject* mark) {
    completedImage = mark;
    if (mark) mark->SetActive(true);
}
void OverviewLessonBehaviour::SetNumberOf(const Text* text) {
    if (numberOf && text) numberOf->SetText(text->text());
}

// The class of the record decides, not its trainingType text. Whatever is neither video nor hybrid
// counts as mental, including a null data.
void OverviewLessonBehaviour::LoadData() {
    if (dynamic_cast<LessonVideoPlayer*>(data))
        type = ButtonType::ToVideo;
    else if (dynamic_cast<LessonHybridSceneLoader*>(data))
        type = ButtonType::ToHybridScene;
    else
        type = ButtonType::ToMentalScene;
}

void OverviewLessonBehaviour::Execute() {
    if (!data) return;
    LoadData();
    // Tested before the session is touched, so a refused scene leaves the craniotomy, the AR view
    // and the bookmark as they were.
    if (!RequireBuilt(data->sceneToLoad)) {
        if (canvasLoading) canvasLoading->SetActive(false);
        return;
    }
    DataService& service = DataService::Instance();
    // A video lesson matches neither branch and keeps the craniotomy and AR view already in the
    // session.
    if (auto* mental = dynamic_cast<LessonSceneLoader*>(data)) {
        service.InitCraniotomy(mental->craniotomy);
    } else if (auto* hybrid = dynamic_cast<LessonHybridSceneLoader*>(data)) {
        service.InitCraniotomy(hybrid->craniotomy);
        service.currentSession.currentArView = hybrid->type;
    }
    ShowLoading(canvasLoading);
    StartRoutine(LoadYourAsyncScene(data->sceneToLoad));
    // OverviewUi::Start fills the header of the lesson scene from this entry.
    service.currentSession.bookmark.currentLesson = data;
}

void PanelMainFlow::UpdateUI(OverviewLesson* lesson) const {
    if (!lesson) return;
    if (typeImage) {
        typeImage->sprite = lesson->whiteTypeImage;
        // The header shows the icon at the picture's own size.
        if (auto picture = Pictures::Load(lesson->whiteTypeImage, nullptr))
            if (RectTransform* rt = typeImage->rectTransform())
                rt->SetSizeDelta(
                    {static_cast<float>(picture->width), static_cast<float>(picture->height)});
    }
    Session& session = DataService::Instance().currentSession;
    std::string total;
    if (const ApproachData* chapter = session.bookmark.chapter) {
        const std::string name = ToLower(lesson->trainingType);
        // SeriesNamed gives a series for each of these three names, so its result can be
        // dereferenced. For another name, or without a chapter, the total stays blank.
        if (name == "mental training" || name == "hybrid training" || name == "manual training")
            total = std::to_string(chapter->SeriesNamed(name)->size());
    }
    // ID counts from zero: ID 1 in a series of five reads "2 of 5", with the training type on the
    // line below.
    if (numberTypeTrainingOf)
        numberTypeTrainingOf->SetText(std::to_string(lesson->ID + 1) + " of " + total + "\n" +
                                      lesson->trainingType);
    if (chapterTitle) chapterTitle->SetText(lesson->title);
    // The lessons that follow the aneurysm chosen earlier describe that aneurysm; without one in
    // the session, the one the scene's aneurysm marker shows.
    if (lesson->ID == 3 || lesson->ID == 4) {
        // The marker's text is kept in the session, so TipsController::Open filters its tips by
        // the same aneurysm.
        if (session.aneurysmSelected.empty())
            if (auto* feedback = FindObjectOfType<AneurysmFeedback>(true))
                if (Text* previous = feedback->PreviousSelection())
                    session.aneurysmSelected = previous->text();
        // Has to precede the SetText below, which reads chapterDescription from this same record.
        aneurysm_texts::RebuildDescription(*lesson, session.aneurysmSelected);
    }
    if (description) description->SetText(lesson->chapterDescription);
}

}  // namespace trephine
