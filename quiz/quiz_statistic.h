// The quiz's score: counts right and wrong answers of a session, reports them to the screen,
// turns them into a percentage at the session's end and hands it to the settings store, which
// keeps the best of all sessions. QuizConnection masks the screen while the device is offline.
#pragma once
#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/scene/scene.h"

namespace trephine {

class Button;
class Quiz_Controller;

class Quiz_Statistic : public Component {
  public:
    Quiz_Controller* controller = nullptr;  // scene data; without it the component stays idle

    int currentQuizLenght = 0;
    int currentCorrect = 0, currentWrong = 0;

    Event<int, int> OnQuizStart;  // correct, wrong
    Event<int> OnCorrectAnswerAdd;
    Event<int> OnWrongAnswerAdd;
    Event<int, int> OnScoreCalculated;  // correct, wrong

    void Start() override;

    void AddOneCorrect();
    void AddOneWrong();
    // Raises the counts, stores the score (percent, truncated) as the best when it is better, and
    // starts the counts again. The score is returned.
    int CalculateScore();
    void ResetScore();

  private:
    SubscriptionSet subs_;
};

// A button over the whole screen, shown exactly while the device is offline; pressing it asks for
// the pop-up the scene pairs with it.
class QuizConnection : public Component, public IPopUp {
  public:
    Button* mask = nullptr;

    void Start() override;
    void Update() override;

  private:
    Subscription click_;
};

}  // namespace trephine
