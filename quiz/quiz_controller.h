// The quiz's question flow: reads the question file into a shuffled pool, serves one question at
// a time to the question panel from the pool's end, checks the confirmed answer, colours the
// answer buttons and raises the events the statistics and the screen count by. A session is
// quizLenght questions; the pool is read anew only when it holds no more than a session.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"
#include "quiz/quiz.h"
#include "quiz/quiz_behaviour.h"

namespace trephine {

class Quiz_Ui;
class RawImage;

// The question file of the lesson being done, or nothing outside a lesson. This is where the
// current lesson's quizFilename comes in.
std::optional<std::string> LessonQuizFilename();

class Quiz_Controller : public Component {
  public:
    static constexpr const char* kFolder = "Quizzes/XML/";
    static constexpr const char* kImageFolder = "Quizzes/Images/";

    // Scene data
    int quizLenght = 10;
    std::string xmlFileName;    // the scene's file unless a lesson names one
    RawImage* image = nullptr;  // the topic picture downloaded from the web
    Quiz_Ui* uiController = nullptr;

    // Run time
    int currentQuizNumber = 0;
    std::vector<Quiz> possibleQuizzes;  // the pool; questions are served from its end
    CurrentQuiz currentQuiz;
    int counter = 0;  // questions read from the file since the last session end

    Event<int> OnSessionLenghtSet;
    Event<int> OnNewQuestion;
    Event<> OnCorrectAnswerGiven;
    Event<> OnWrongAnswerGiven;
    Event<> OnSessionCompleted;
    // Why no session can be played (the file is missing, unreadable or too short), or empty.
    Event<const std::string&> OnBankProblem;

    int QuizLenght() const { return quizLenght; }
    int CurrentQuizNumber() const { return currentQuizNumber; }
    const std::string& bankProblem() const { return bankProblem_; }
    // The topic picture address asked for last (empty before any).
    const std::string& requestedTopicPicture() const { return requestedTopicPicture_; }

    // `panel` is the question panel (currentQuiz.reference) with its QuizBehaviour.
    void SetPanel(SceneObject* panel);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Session start: reads the file anew when the pool holds no more than a session, then
    // shows the first question. False (and nothing started) when the bank cannot fill a session.
    bool StartSession();
    bool GetAllQuizzesFromXML();  // false when the file cannot be read; the pool is then empty
    void GenerateCurrentQuiz();
    const Quiz& PickNextQuiz() const;
    void RemoveQuizFromSession();
    static std::string LoadCurrentQuizImage(std::string_view spriteName, const Quiz& _quiz);
    Routine DownloadImage(std::string MediaUrl);
    void SelectedAnswer(const QuizBehaviour::QuizButton& button);
    void HandleAnswer(const QuizBehaviour::QuizButton& _button, Quiz::Solution attemptedSolution);
    void StartFeedback(const QuizBehaviour::QuizButton& _button, bool value);
    void NextQuiz();
    bool CheckSolution(Quiz::Solution attemptedSolution) const;
    void ManageSubscribeOnButtonEvents(bool subscribe);
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        TimeSeededShuffle(list);
    }

  private:
    std::string FilePath() const { return kFolder + xmlFileName; }
    // Reads the file without touching the pool: the reading, or a fault naming the file.
    QuizBankReading ReadFile(bool shuffled) const;
    void ReportProblem(std::string problem);
    void ShowTopicPicture(std::string_view name);
    void Colour(const QuizBehaviour::QuizButton& button, Color color) const;
    std::string bankProblem_;
    std::string requestedTopicPicture_;
    std::string topicPicture_;  // the shown download's run-time picture name
    SubscriptionSet panelSubs_;
    Subscription started_;
};

}  // namespace trephine
