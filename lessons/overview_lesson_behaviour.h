// The lesson card that starts a lesson from the chapter screen, and the lesson header that the
// lesson scenes show for the current lesson.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/scene/scene.h"

namespace trephine {

class Button;
class Image;
class Text;
class OverviewLesson;

class OverviewLessonBehaviour : public Component {
  public:
    enum class ButtonType { ToMentalScene = 0, ToVideo = 1, ToHybridScene = 2 };

    OverviewLesson* data = nullptr;
    ButtonType type = ButtonType::ToMentalScene;
    Image* coverImage = nullptr;
    Image* chapterTypeImage = nullptr;
    SceneObject* completedImage = nullptr;
    Text* title = nullptr;
    Text* description = nullptr;
    Text* numberOf = nullptr;
    Button* start = nullptr;
    SceneObject* canvasLoading = nullptr;  // the chapter screen's loading overlay

    void Awake() override;  // hides the completed mark

    // Properties: the pictures are copied from the given image, the mark shows when given.
    void SetCoverImage(const Image* image);
    void SetTypeImage(const Image* image);
    void SetCompletedImage(SceneObject* mark);
    void SetNumberOf(const Text* text);

    void LoadData();  // type from the lesson's kind
    // Starts the lesson: the session takes its craniotomy (and AR view), the loading overlay
    // fades in and the lesson scene loads after the fade; the lesson becomes current.
    void Execute();
};

// The lesson header of the lesson scenes (a value record of the lesson screen).
struct PanelMainFlow {
    Image* typeImage = nullptr;
    Text* numberTypeTrainingOf = nullptr;
    Text* chapterTitle = nullptr;
    Text* description = nullptr;

    void UpdateUI(OverviewLesson* currentLesson) const;
};

}  // namespace trephine
