/*
 * Connects the quiz screen's panels, menu, counters and progress slider to the controller and the
 * statistic. Awake sets up the start panel, and Start subscribes to the events that later fill in
 * the numbers. Pressing start raises OnQuizStarted, on which the controller tries to open a
 * session, and the panels give way only if no bank problem is recorded. Scene references may be
 * null, and the parts that depend on them are then skipped.
 */
#include "quiz/quiz_ui.h"
#include "app/support_mail.h"

#include <algorithm>

#include "app/scene_names.h"
#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "engine/platform/application.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "quiz/quiz_controller.h"
#include "quiz/quiz_statistic.h"

namespace trephine {

namespace {

void SetNumber(Text* text, int n) {
    if (text) text->SetText(std::to_string(n));
}

void Show(SceneObject* object, bool shown) {
    if (object) object->SetActive(shown);
}

}  // namespace

void Quiz_Ui::Awake() {
    InitScene();
}

void Quiz_Ui::InitScene() {
    Show(panel_QuizStart, true);
    // The lesson is asked directly because the controller copies the lesson's file into
    // xmlFileName only in its own Start.
    std::string file = LessonQuizFilename().value_or(controller ? controller->xmlFileName : "");
    // Keeps what follows the last underscore: "Quiz_Cranial_Basics" gives "Basics". A name without
    // an underscore is used whole, and one ending in an underscore gives an empty word.
    std::string word =
        file.substr(file.find_last_of('_') == std::string::npos ? 0 : file.find_last_of('_') + 1);
    if (title) title->SetText("Welcome to " + Text::EscapeMarkup(word) + " Quiz");
    if (description) description->SetText(kDescription);
    Show(panel_QuizResults, false);
}

void Quiz_Ui::Start() {
    if (topMenu)
        subs_ += topMenu->onValueChanged.Subscribe([this](int entry) { OnMenuEntry(entry); });
    // The handler copies the panel pointer, since the loop's pair is gone by the time the button
    // is pressed.
    for (auto [button, panel] : {std::pair{button_CloseCredits, panel_Credits},
                                 std::pair{button_CloseBibliography, panel_Bibliography}})
        if (button) subs_ += button->onClick.Subscribe([p = panel] { Show(p, false); });
    for (Button* start : {button_Start, button_PlayAgain})
        if (start) subs_ += start->onClick.Subscribe([this] { StartQuiz(); });
    if (statistic) {
        subs_ += statistic->OnQuizStart.Subscribe(
            [this](int correct, int wrong) { SetCorrectsWrongsUI(correct, wrong); });
        subs_ += statistic->OnCorrectAnswerAdd.Subscribe([this](int n) { SetCorrectsTextUI(n); });
        subs_ += statistic->OnWrongAnswerAdd.Subscribe([this](int n) { SetWrongsTextUI(n); });
        subs_ += statistic->OnScoreCalculated.Subscribe(
            [this](int correct, int wrong) { SetScoreUI(correct, wrong); });
    }
    if (controller) {
        subs_ +=
            controller->OnNewQuestion.Subscribe([this](int index) { SetSliderPosition(index); });
        subs_ +=
            controller->OnSessionCompleted.Subscribe([this] { Show(panel_QuizResults, true); });
        subs_ += controller->OnBankProblem.Subscribe(
            [this](const std::string& problem) { ShowBankProblem(problem); });
        // The controller's Start may have run first and raised its problem before this
        // subscription existed, so the stored one is shown here.
        if (!controller->bankProblem().empty()) ShowBankProblem(controller->bankProblem());
    }
}

void Quiz_Ui::OnMenuEntry(int entry) {
    switch (entry) {
        case 0:
            Show(panel_Bibliography, false);
            Show(panel_Credits, true);
            break;
        case 1:
            Show(panel_Credits, false);
            Show(panel_Bibliography, true);
            break;
        case 2:
            OpenSupportMail("QuizUi");
            break;
        case 3:
            SceneManager::LoadScene(SceneNames::Dashboard);
            break;
        default:
            break;
    }
    // The menu returns to its last option after every choice, so the same entry can be chosen
    // again. Setting it without notification keeps this method from being called by its own
    // change.
    if (topMenu && !topMenu->options().empty())
        topMenu->SetValueWithoutNotify(static_cast<int>(topMenu->options().size()) - 1);
}

void Quiz_Ui::StartQuiz() {
    // This must precede the check below, because a problem found while the session is being opened
    // is recorded only during this raise.
    OnQuizStarted.Raise();
    // A bank that cannot fill a session keeps the start panel up with its message.
    if (controller && !controller->bankProblem().empty()) return;
    Show(panel_QuizStart, false);
    Show(panel_QuizResults, false);
}

void Quiz_Ui::ShowBankProblem(const std::string& problem) {
    Show(panel_QuizStart, true);
    Show(panel_QuizResults, false);
    if (description)
        description->SetText("<color=#FF8A80>This quiz cannot be started.</color>\n" +
                             Text::EscapeMarkup(problem));
    // Neither button is enabled again here, which matches the controller refusing all starts once
    // a problem is recorded.
    if (button_Start) button_Start->SetInteractable(false);
    if (button_PlayAgain) button_PlayAgain->SetInteractable(false);
}

void Quiz_Ui::SetCorrectsWrongsUI(int countCorrect, int countWrong) {
    SetNumber(correctAnswers, countCorrect);
    SetNumber(wrongAnswers, countWrong);
}

void Quiz_Ui::SetCorrectsTextUI(int correct) {
    SetNumber(correctAnswers, correct);
}

void Quiz_Ui::SetWrongsTextUI(int wrong) {
    SetNumber(wrongAnswers, wrong);
}

void Quiz_Ui::SetScoreUI(int correct, int wrong) {
    SetNumber(resultsCorrectAnswers, correct);
    SetNumber(resultsWrongAnswers, wrong);
    if (!resultsScore || !statistic) return;
    // Raised before the store keeps the score, so the best is the greater of the two.
    int length = statistic->currentQuizLenght;
    // Must stay the same formula as in Quiz_Statistic::CalculateScore, or the screen and the store
    // would disagree. With 7 right of 9 it gives 77; if 80 is stored, the text reads "Score 77%
    // Best 80%".
    int score = length == 0 ? 0 : correct * 100 / length;
    int best = std::max(score, SavingsController::Instance().GetBestQuiz());
    resultsScore->SetText("Score " + std::to_string(score) + "%   Best " + std::to_string(best) +
                          "%");
}

void Quiz_Ui::SetSliderPosition(int index) {
    int length = controller ? controller->QuizLenght() : 0;
    if (textCurrentOfTotal)
        textCurrentOfTotal->SetText(std::to_string(index + 1) + " of " + std::to_string(length));
    if (!slider_Completed) return;
    // The slider shows questions finished, the text the one in progress: index 3 of 10 gives "4 of
    // 10" and a slider at 0.3.
    int percent = length == 0 ? 0 : index * 100 / length;
    // A tween still running would go on writing to the slider against the new one. The new one
    // starts from wherever the slider stands, so it does not jump.
    sliderTween_.Kill();
    Slider* slider = slider_Completed;
    sliderTween_ = Tween::Value(
        slider->value(), static_cast<float>(percent) / 100.0f, kSliderTweenSeconds,
        [slider](float v) { slider->SetValue(v); }, {}, slider->life());
}

void QuizSliderColor::Start() {
    if (component)
        changed_ = component->onValueChanged.Subscribe([this](float v) { SetSliderColor(v); });
}

// Both limits belong to the lower band, and values.x must not exceed values.y or the middle band
// vanishes. With limits 0.4 and 0.7, a value of 0.4 is bad, 0.7 good and 0.71 perfect. Zero or
// less leaves the colour unchanged.
void QuizSliderColor::SetSliderColor(float newValue) {
    if (!toChange || newValue <= 0) return;
    if (newValue <= values.x)
        toChange->SetColor(bad);
    else if (newValue <= values.y)
        toChange->SetColor(good);
    else
        toChange->SetColor(perfect);
}

}  // namespace trephine
