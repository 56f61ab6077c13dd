// Scene data of the training chapters: the lesson card, tips panel and training pop-up
// templates, the chapter screen the dashboard opens, and the frame every lesson scene is built
// on (header, description, menu, previous / next / finish, tips, and the area a lesson
// controller or a video player fills). "Trephine Lesson Frame" shows the frame on the lesson the
// settings "previewChapter", "previewLesson" (counted across the series) and "previewAneurysm"
// name, for reviewing the chapter content.
#pragma once
#include <string>

namespace trephine {

class NS_Dashboard;
class OverviewChangeScene;
class OverviewUi;
class PopUpTraining;
class SceneObject;
class TipsController;
class UIApproachController;

namespace TrainingTemplates {
inline constexpr const char* LessonCard = "Training/LessonCard";
inline constexpr const char* TipsPanel = "Training/TipsPanel";
inline constexpr const char* TrainingPopUp = "Training/TrainingPopUp";
}  // namespace TrainingTemplates

inline constexpr const char* kLessonFramePreview = "Trephine Lesson Frame";

void RegisterTrainingTemplates();
void RegisterLessonFramePreview();

// The notice for lessons and experiences that come with a later version.
void AddNotBuiltNotice(SceneObject* canvas);

// The chapter screen over the dashboard, hidden until an approach is opened.
UIApproachController* BuildChapterScreen(SceneObject* canvas, NS_Dashboard* dashboard);

// What a lesson scene builds its lesson on.
struct LessonFrame {
    OverviewUi* ui = nullptr;
    PopUpTraining* training = nullptr;
    TipsController* tips = nullptr;
    OverviewChangeScene* previous = nullptr;
    OverviewChangeScene* next = nullptr;
    OverviewChangeScene* finish = nullptr;
    SceneObject* lessonArea = nullptr;  // where the lesson's own view goes (3D, AR or video)
    SceneObject* canvasLoading = nullptr;
};
// `previousScene` and `nextScene` are the scenes the previous and next buttons load; finish
// (no target) closes the series with the training pop-up.
LessonFrame BuildLessonFrame(SceneObject* canvas, const std::string& previousScene,
                             const std::string& nextScene);
// The training pop-up of a lesson scene leads to the first lesson of the series after the
// bookmark's current one (none after the manual series).
void LeadToNextSeries(PopUpTraining* training);

}  // namespace trephine
