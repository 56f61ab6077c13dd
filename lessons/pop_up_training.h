// The pop-up that closes a series of a training chapter: it offers the quiz, the next series or
// the way back to the dashboard.
#pragma once
#include <vector>

#include "ui/pop_up.h"

namespace trephine {

class OverviewLesson;

// The training pop-up's widgets, beside the icon, text and close button of every pop-up.
class TrainingReference : public PopUpReferences {
  public:
    Button* quizButton = nullptr;
    Button* nextTrainingButton = nullptr;
    Button* backButton = nullptr;
    std::vector<Image*> trainingIcons;  // named so their lower-case names hold the series
    Text* textTrainingCompleted = nullptr;
    Text* descriptionText = nullptr;
};

class PopUpTraining : public PopUpBehaviour {
  public:
    SceneObject* root = nullptr;
    SceneObject* canvasLoading = nullptr;
    OverviewLesson* nextLesson = nullptr;  // first lesson of the next series, set per scene

    static constexpr const char* kWithQuiz =
        "You can do a revision by playing our quiz game or continue with the rest of the training";
    static constexpr const char* kWithoutQuiz = "You can continue with the rest of the training";

    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpTraining"; }

  private:
    void Load(const std::string& scene);
    void Close();
    SubscriptionSet buttons_;
};

}  // namespace trephine
