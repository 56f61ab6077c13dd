/*
 * Takes a quiz session from the start signal to its last question. Start tests the bank,
 * StartSession makes sure the pool holds enough, and GenerateCurrentQuiz then runs once per
 * question and once more to close the session. The question on show stays at the pool's end until
 * the following call removes it, while currentQuiz holds a copy for checking and colouring. Panel
 * events are subscribed anew for each question and lead through HandleAnswer and NextQuiz back to
 * GenerateCurrentQuiz.
 */
#include "quiz/quiz_controller.h"

#include <cctype>
#include <stdexcept>

#include "catalog/data_service.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/runtime_pictures.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "engine/routine/worker.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "lessons/training_records.h"
#include "quiz/quiz_ui.h"
#include "webclient/http_client.h"
#include "webclient/picture_fetch.h"

namespace trephine {

namespace {

// Topic pictures are small; a larger answer is not a picture the panel should decode.
constexpr std::size_t kMaxTopicPictureBytes = 8u * 1024u * 1024u;

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char above 127 can have.
std::string Lower(std::string_view view) {
    std::string s(view);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

std::optional<std::string> LessonQuizFilename() {
    DataService* data = DataService::Existing();
    if (!data || !data->currentSession.bookmark.currentLesson) return std::nullopt;
    const std::string& file = data->currentSession.bookmark.currentLesson->quizFilename;
    // A lesson authored without a quiz of its own leaves the scene's own file.
    if (file.empty()) return std::nullopt;
    return file;
}

void Quiz_Controller::SetPanel(SceneObject* panel) {
    currentQuiz.reference = panel;
    currentQuiz.component = panel ? panel->GetComponent<QuizBehaviour>() : nullptr;
}

void Quiz_Controller::Awake() {
    counter = 0;
    if (currentQuiz.reference) currentQuiz.reference->SetActive(false);
}

void Quiz_Controller::Start() {
    // This must come before the reading below, since FilePath is built from xmlFileName.
    if (auto lessonFile = LessonQuizFilename()) xmlFileName = *lessonFile;
    if (uiController) started_ = uiController->OnQuizStarted.Subscribe([this] { StartSession(); });
    // The bank is checked before anyone can press Start, so that a file that cannot fill a
    // session is named on the start panel instead of failing mid-quiz.
    QuizBankReading reading = ReadFile(false);
    if (!reading.ok())
        ReportProblem(reading.error);
    else if (static_cast<int>(reading.quizzes.size()) < quizLenght)
        ReportProblem(FilePath() + ": " + std::to_string(reading.quizzes.size()) +
                      " questions, fewer than the " + std::to_string(quizLenght) + " of a session");
}

QuizBankReading Quiz_Controller::ReadFile(bool shuffled) const {
    std::optional<std::string> text = Resources::LoadText(FilePath());
    if (!text) {
        QuizBankReading missing;
        missing.error = FilePath() + ": no such question file";
        return missing;
    }
    return ReadQuizBank(*text, FilePath(), shuffled);
}

// The problem is stored before the event is raised, so a listener that subscribes too late can
// still fetch it through bankProblem(). Nothing here clears it again: after one report
// StartSession refuses every further start.
void Quiz_Controller::ReportProblem(std::string problem) {
    Log::Error("Quiz_Controller: " + problem);
    bankProblem_ = std::move(problem);
    OnBankProblem.Raise(bankProblem_);
}

bool Quiz_Controller::StartSession() {
    if (!bankProblem_.empty()) return false;
    currentQuizNumber = 0;
    // A pool of exactly one session is read anew too. With 25 questions and a length of 10, the
    // first session leaves 15, which serve the second; that leaves 5, so the third reads the file
    // again.
    if (static_cast<int>(possibleQuizzes.size()) <= quizLenght && !GetAllQuizzesFromXML())
        return false;
    if (static_cast<int>(possibleQuizzes.size()) < quizLenght) {
        ReportProblem(FilePath() + ": " + std::to_string(possibleQuizzes.size()) +
                      " questions, fewer than the " + std::to_string(quizLenght) + " of a session");
        return false;
    }
    GenerateCurrentQuiz();
    return true;
}

bool Quiz_Controller::GetAllQuizzesFromXML() {
    OnSessionLenghtSet.Raise(quizLenght);
    possibleQuizzes.clear();
    // The pool is already empty at this point, so a failed reading leaves no old questions behind.
    QuizBankReading reading = ReadFile(true);
    if (!reading.ok()) {
        ReportProblem(reading.error);
        return false;
    }
    possibleQuizzes = std::move(reading.quizzes);
    counter += static_cast<int>(possibleQuizzes.size());
    return true;
}

void Quiz_Controller::GenerateCurrentQuiz() {
    // Also raised on the closing pass, where the number equals quizLenght; listeners must accept
    // that value.
    OnNewQuestion.Raise(currentQuizNumber);
    SceneObject* panel = currentQuiz.reference;
    // With a length of 10, numbers 0 to 9 show a question and 10 ends the session.
    bool over = currentQuizNumber > quizLenght - 1;
    if (!over) {
        if (panel && !panel->activeSelf()) panel->SetActive(true);
        // At number 0 nothing of this session has been shown yet, so removing a question would
        // lose an unseen one.
        if (currentQuizNumber > 0) {
            ManageSubscribeOnButtonEvents(false);
            RemoveQuizFromSession();  // the question just answered leaves the pool
        }
        // A session is started only on a pool that fills it; should one still run dry, the
        // session ends with what was answered rather than serving nothing.
        if (possibleQuizzes.empty()) {
            Log::Error("Quiz_Controller: the pool ran empty before the session's end");
            over = true;
        }
    }
    if (over) {
        counter = 0;
        ManageSubscribeOnButtonEvents(false);
        // The last question is still in the pool when the session ends; it leaves here so that the
        // next session does not open with it. On an empty pool this does nothing.
        RemoveQuizFromSession();
        OnSessionCompleted.Raise();
        if (panel) panel->SetActive(false);
        return;
    }
    // A copy is needed: PickNextQuiz returns a reference into the pool, and the element behind it
    // is popped on the next call.
    currentQuiz.quiz = PickNextQuiz();
    const Quiz& quiz = currentQuiz.quiz;
    QuizBehaviour* behaviour = currentQuiz.component;
    if (behaviour && behaviour->image) {
        behaviour->image->sprite = LoadCurrentQuizImage(quiz._name, quiz);
        // A question without a picture hides the image object, so the previous question's picture
        // does not linger.
        behaviour->image->object().SetActive(!behaviour->image->sprite.empty());
    }
    ShowTopicPicture(quiz._name);
    if (!behaviour) return;
    if (behaviour->questionText) behaviour->questionText->SetText(std::string(quiz.question));
    for (std::size_t j = 0; j < behaviour->buttons.size() && j < quiz.possibileAnswers.size(); ++j)
        if (Text* label = behaviour->buttons[j].textComponent)
            label->SetText(quiz.possibileAnswers[j] ? std::string(*quiz.possibileAnswers[j]) : "");
    behaviour->ShuffleButtonsPosition();
    ManageSubscribeOnButtonEvents(true);
}

// Searches the lower-cased question name for a topic, and the first match in list order decides,
// even if its setting is empty. "Radiology_03" thus reads the setting
// "quizTopicPictures.radiology". A name without a topic leaves the shown picture as it is.
void Quiz_Controller::ShowTopicPicture(std::string_view name) {
    static constexpr const char* kTopics[] = {"overview", "radiology", "craniotomy"};
    std::string lower = Lower(name);
    for (const char* topic : kTopics) {
        if (lower.find(topic) == std::string::npos) continue;
        std::string key = std::string("quizTopicPictures.") + topic;
        std::string address = Config::Get().GetString(key);
        if (address.empty())
            Log::Warning("Quiz_Controller: no address in the setting " + key);
        else
            StartRoutine(DownloadImage(std::move(address)));
        return;
    }
}

// The pool must not be empty, as back() is undefined then; GenerateCurrentQuiz checks this before
// calling.
const Quiz& Quiz_Controller::PickNextQuiz() const {
    return possibleQuizzes.back();
}

void Quiz_Controller::RemoveQuizFromSession() {
    if (!possibleQuizzes.empty()) possibleQuizzes.pop_back();
}

// Gives the resource name if it resolves, otherwise an empty string, which the caller takes as "no
// picture".
std::string Quiz_Controller::LoadCurrentQuizImage(std::string_view spriteName, const Quiz&) {
    std::string name = kImageFolder + std::string(spriteName);
    return Resources::Resolve(name) ? name : std::string();
}

// The address is taken by value because the coroutine outlives the caller's string, and the
// background job gets a copy of its own. The result is applied after the co_await, not inside that
// job.
Routine Quiz_Controller::DownloadImage(std::string MediaUrl) {
    requestedTopicPicture_ = MediaUrl;
    Task<FetchedPicture> download =
        RunInBackground(Engine::Current().workers(), [MediaUrl](std::stop_token stop) {
            return FetchPicture(MediaUrl, stop, kMaxTopicPictureBytes);
        });
    FetchedPicture fetched = co_await download;
    if (!fetched.picture) {
        Log::Error("Quiz_Controller: topic " + fetched.error);
        co_return;
    }
    // The old picture is released only once a new one has arrived, so a failed download keeps the
    // one on show.
    if (!topicPicture_.empty()) RuntimePictures::Release(topicPicture_);
    topicPicture_ = RuntimePictures::Put(std::move(fetched.picture));
    if (image) image->texture = topicPicture_;
}

void Quiz_Controller::OnDestroy() {
    if (!topicPicture_.empty()) RuntimePictures::Release(topicPicture_);
    // Clearing the name keeps a second call from releasing the same picture twice.
    topicPicture_.clear();
}

void Quiz_Controller::Colour(const QuizBehaviour::QuizButton& button, Color color) const {
    if (button.image) button.image->SetColor(color);
}

void Quiz_Controller::SelectedAnswer(const QuizBehaviour::QuizButton& button) {
    QuizBehaviour* behaviour = currentQuiz.component;
    if (!behaviour) return;
    // Resetting every button first leaves just the latest choice highlighted when the user changes
    // their mind.
    for (const auto& b : behaviour->buttons) Colour(b, behaviour->_colorBase);
    Colour(button, behaviour->_colorSelected);
}

void Quiz_Controller::HandleAnswer(const QuizBehaviour::QuizButton& _button,
                                   Quiz::Solution attemptedSolution) {
    if (CheckSolution(attemptedSolution)) {
        OnCorrectAnswerGiven.Raise();
        StartFeedback(_button, true);
    } else {
        OnWrongAnswerGiven.Raise();
        StartFeedback(_button, false);
    }
}

// A right answer colours only the pressed button. If A was confirmed and C is right, A gets the
// wrong colour and C the correct one.
void Quiz_Controller::StartFeedback(const QuizBehaviour::QuizButton& _button, bool value) {
    QuizBehaviour* behaviour = currentQuiz.component;
    if (!behaviour) return;
    if (value) return Colour(_button, behaviour->_colorCorrect);
    Colour(_button, behaviour->_colorWrong);
    for (const auto& b : behaviour->buttons)
        if (b.answer == currentQuiz.quiz.solution) Colour(b, behaviour->_colorCorrect);
}

void Quiz_Controller::NextQuiz() {
    if (QuizBehaviour* behaviour = currentQuiz.component)
        for (const auto& b : behaviour->buttons) Colour(b, behaviour->_colorBase);
    ++currentQuizNumber;
    GenerateCurrentQuiz();
}

bool Quiz_Controller::CheckSolution(Quiz::Solution attemptedSolution) const {
    return attemptedSolution == currentQuiz.quiz.solution;
}

void Quiz_Controller::ManageSubscribeOnButtonEvents(bool subscribe) {
    // Clearing first means that subscribing twice cannot double the handlers. When reached through
    // NextQuiz, this drops the very OnNextSelected handler that is running, so it relies on
    // subscriptions being removable during a raise.
    panelSubs_.Clear();
    QuizBehaviour* behaviour = currentQuiz.component;
    if (!subscribe || !behaviour) return;
    panelSubs_ += behaviour->OnButtonPressed.Subscribe(
        [this](const QuizBehaviour::QuizButton& b) { SelectedAnswer(b); });
    panelSubs_ += behaviour->OnConfirmSelected.Subscribe(
        [this](const QuizBehaviour::QuizButton& b, Quiz::Solution s) { HandleAnswer(b, s); });
    panelSubs_ += behaviour->OnNextSelected.Subscribe([this] { NextQuiz(); });
}

}  // namespace trephine
