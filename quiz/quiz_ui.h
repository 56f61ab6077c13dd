// The quiz screen around the question panel: the start panel with the quiz's title, the progress
// counter and slider, the running counts of right and wrong answers, the results panel and the
// top menu with credits and bibliography. QuizSliderColor colours a slider by thresholds.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

namespace trephine {

class Button;
class Dropdown;
class Graphic;
class Quiz_Controller;
class Quiz_Statistic;
class Slider;
class Text;

class Quiz_Ui : public Component {
  public:
    static constexpr const char* kDescription =
        "Test your knowledge on this topic. No time restrictions. Do your best!";
    static constexpr float kSliderTweenSeconds = 0.4f;

    // Scene data
    SceneObject* panel_QuizStart = nullptr;
    Text* title = nullptr;
    Text* description = nullptr;
    Button* button_Start = nullptr;
    Text* textCurrentOfTotal = nullptr;
    Text* correctAnswers = nullptr;
    Text* wrongAnswers = nullptr;
    Slider* slider_Completed = nullptr;
    SceneObject* panel_QuizResults = nullptr;
    Text* resultsCorrectAnswers = nullptr;
    Text* resultsWrongAnswers = nullptr;
    Text* resultsScore = nullptr;  // optional: the session's score and the best kept
    Button* button_PlayAgain = nullptr;
    Button* button_Quit = nullptr;
    Dropdown* topMenu = nullptr;  // optional
    SceneObject* panel_Credits = nullptr;
    SceneObject* panel_Bibliography = nullptr;
    Button* button_CloseCredits = nullptr;
    Button* button_CloseBibliography = nullptr;
    Quiz_Controller* controller = nullptr;
    Quiz_Statistic* statistic = nullptr;

    Event<> OnQuizStarted;

    void Awake() override;
    void Start() override;

    void InitScene();
    void StartQuiz();
    void SetCorrectsWrongsUI(int countCorrect, int countWrong);
    void SetCorrectsTextUI(int correct);
    void SetWrongsTextUI(int wrong);
    void SetSliderPosition(int index);
    void SetScoreUI(int correct, int wrong);
    // The start panel names why no session can be played, and Start stays locked.
    void ShowBankProblem(const std::string& problem);

  private:
    void OnMenuEntry(int entry);
    SubscriptionSet subs_;
    TweenHandle sliderTween_;
};

class QuizSliderColor : public Component {
  public:
    Slider* component = nullptr;
    Graphic* toChange = nullptr;
    Vector2 values;  // x: upper bound of the low band; y: of the middle band
    Color bad, good, perfect;

    void Start() override;
    void SetSliderColor(float newValue);

  private:
    Subscription changed_;
};

}  // namespace trephine
