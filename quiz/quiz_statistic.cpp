/*
 * Keeps the tally of a session by listening to the controller and passes each change on to its own
 * listeners. The session's end computes the percentage, saves it and clears the counts. The second
 * component here mirrors the network state onto its mask button.
 */
#include "quiz/quiz_statistic.h"

#include "catalog/savings_controller.h"
#include "engine/platform/application.h"
#include "engine/ui/selectable.h"
#include "quiz/quiz_controller.h"

namespace trephine {

void Quiz_Statistic::Start() {
    if (!controller) return;
    currentCorrect = currentWrong = 0;
    // Raised when the question file is read, not when a session draws on the remaining pool; the
    // earlier length then stays in use.
    subs_ += controller->OnSessionLenghtSet.Subscribe([this](int n) {
        currentQuizLenght = n;
        OnQuizStart.Raise(currentCorrect, currentWrong);
    });
    subs_ += controller->OnCorrectAnswerGiven.Subscribe([this] { AddOneCorrect(); });
    subs_ += controller->OnWrongAnswerGiven.Subscribe([this] { AddOneWrong(); });
    subs_ += controller->OnSessionCompleted.Subscribe([this] { CalculateScore(); });
}

void Quiz_Statistic::AddOneCorrect() {
    OnCorrectAnswerAdd.Raise(++currentCorrect);
}

void Quiz_Statistic::AddOneWrong() {
    OnWrongAnswerAdd.Raise(++currentWrong);
}

int Quiz_Statistic::CalculateScore() {
    // Listeners have to run before SaveQuiz, because the results screen compares this score with
    // the best stored so far.
    OnScoreCalculated.Raise(currentCorrect, currentWrong);
    // Integer division truncates: 2 right of 3 gives 200 / 3 = 66. A length of zero scores 0
    // instead of dividing by it.
    int score = currentQuizLenght == 0 ? 0 : currentCorrect * 100 / currentQuizLenght;
    SavingsController::Instance().SaveQuiz(score);
    currentCorrect = currentWrong = 0;
    return score;
}

void Quiz_Statistic::ResetScore() {
    currentCorrect = currentWrong = 0;
}

void QuizConnection::Start() {
    if (mask) click_ = mask->onClick.Subscribe([this] { OnPopUp.Raise(); });
}

void QuizConnection::Update() {
    if (!mask) return;
    bool offline = Application::internetReachability() == NetworkReachability::NotReachable;
    // The mask is touched only when its state differs from the network's, not on every update.
    if (mask->object().activeSelf() != offline) mask->object().SetActive(offline);
}

}  // namespace trephine
