// The quiz scene played as a user plays it: sessions drawn from the pool's end and the pool read
// anew when it runs low, answers bound to their buttons wherever the buttons stand, the feedback
// colours, the counter and slider, the kept best score, the offline mask, the topic pictures, and
// question files that cannot fill a session.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <thread>
#include <tuple>

#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "engine/render/runtime_pictures.h"
#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "lessons/training_records.h"
#include "quiz/quiz_behaviour.h"
#include "quiz/quiz_controller.h"
#include "quiz/quiz_statistic.h"
#include "quiz/quiz_ui.h"
#include "scenes/quiz_scene.h"
#include "service/server.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// The index is shared: letter i belongs to buttons[i] and to the Quiz::Solution whose value is i.
constexpr const char* kLetters = "ABCD";

// `count` questions named by `name(i)`, each answer's text naming its letter and its question.
std::string Bank(int count, const std::string& solution,
                 const std::function<std::string(int)>& name) {
    std::string xml = "<Quizzes>\n";
    for (int i = 0; i < count; ++i) {
        std::string n = name(i);
        // The name becomes the XML element's tag, which is where the reader takes the question's
        // name from, so name(i) must return a valid and distinct tag.
        xml += "  <" + n + " solution=\"" + solution + "\" question=\"Question " + n + "\"";
        // For question Q3 this writes answerA="A of Q3" up to answerD="D of Q3", the texts
        // ExpectAnswersBound looks for on the buttons.
        for (int j = 0; j < 4; ++j)
            xml += std::string(" answer") + kLetters[j] + "=\"" + kLetters[j] + " of " + n + "\"";
        xml += "/>\n";
    }
    return xml + "</Quizzes>\n";
}

// The leading letter is needed because an XML element name cannot start with a digit.
std::string Numbered(int i) {
    return "Q" + std::to_string(i);
}

// Fixture for the scene tests. A test writes a question file with WriteBank, loads the scene with
// Open, then drives it with Run, Answer or PlaySession; Open must come first, because the helpers
// use the pointers it fills.
class QuizScene : public AppTest {
  protected:
    QuizScene() {
        // The question files go under the test's own data folder, apart from the content folder
        // used by AScriptPlaysAWholeSessionToTheResults.
        content = std::filesystem::path(dataDir) / "content";
        std::filesystem::create_directories(content / "Quizzes" / "XML");
        // Unreachable addresses: a topic picture fails at once, without a service.
        for (const char* topic : {"overview", "radiology", "craniotomy"})
            Config::Get().ApplyOverride(std::string("quizTopicPictures.") + topic +
                                        "=http://127.0.0.1:1/" + topic + ".png");
    }

    void WriteBank(const std::string& xml) {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the resources are pointed at the folder.
        std::ofstream(content / "Quizzes" / "XML" / (std::string(kDefaultQuizFile) + ".xml"))
            << xml;
        Resources::SetRoot(content.string());
    }

    // Opens the scene with sessions of `length` and waits for the loading screen to go.
    void Open(int length) {
        // A failed ASSERT in this helper returns from the helper alone; the calling test carries
        // on.
        ASSERT_TRUE(engine->LoadSceneNow("Quiz"));
        controller = FindObjectOfType<Quiz_Controller>();
        ui = FindObjectOfType<Quiz_Ui>();
        ASSERT_NE(controller, nullptr);
        // The length is set after the load, which creates the controller, and before the frames
        // below run, so the check of the pool against the session length uses this value.
        controller->quizLenght = length;
        Seconds(1.5);
        // Each Open replaces controller, ui and panel, since a new load makes the earlier pointers
        // stale.
        panel = controller->currentQuiz.component;
    }

    void Run(const std::string& script) { ASSERT_EQ(RunScript(script), 0) << scriptErrors; }

    // Expects an unanswered question on show. It picks and confirms but does not go on, so the
    // colours and counts can be checked before the caller clicks Button_Next.
    void Answer(char letter) {
        Run(std::string("click Button_Answer") + letter +
            "\nframes 1\nclick Button_Confirm\nframes 1\n");
    }

    // The index follows the answer, not the place on screen: button 1 is B wherever it stands.
    std::string Label(int button) const { return panel->buttons[button].textComponent->text(); }

    Color Face(int button) const { return panel->buttons[button].image->color(); }

    // Every button shows its own answer of the current question, and the four stand in the
    // four cells.
    void ExpectAnswersBound() {
        const std::string name(controller->currentQuiz.quiz._name);
        // Comparing sets ignores which button took which cell. Two buttons in one cell would
        // collapse into one entry, leaving three cells against four, and the comparison would
        // fail.
        std::set<std::pair<float, float>> cells, base;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(panel->buttons[i].answer, static_cast<Quiz::Solution>(i));
            EXPECT_EQ(Label(i), std::string(1, kLetters[i]) + " of " + name);
            RectTransform* rt = panel->buttons[i].rectTransform;
            cells.insert({rt->anchorMin().x, rt->anchorMin().y});
            base.insert({panel->buttonRTBase[i]._minAnchor.x, panel->buttonRTBase[i]._minAnchor.y});
        }
        EXPECT_EQ(cells, base);
    }

    // Plays one whole session answering B; the questions asked, in order.
    std::vector<std::string> PlaySession(int length) {
        std::vector<std::string> asked;
        // The first session begins at button_Start and later ones at button_PlayAgain on the
        // results panel. played_ is not reset by Open, so a test that opens the scene again cannot
        // use this helper to press Start.
        Run("click button_" + std::string(asked.empty() && !played_ ? "Start" : "PlayAgain") +
            "\nframes 1\n");
        played_ = true;
        for (int i = 0; i < length; ++i) {
            // The name is noted before answering, because Button_Next replaces the current
            // question. After the last one it leads to the results.
            asked.emplace_back(controller->currentQuiz.quiz._name);
            ExpectAnswersBound();
            Answer('B');
            Run("click Button_Next\nframes 1\n");
        }
        return asked;
    }

    std::filesystem::path content;
    // These point into the loaded scene and are not owned here; they are null until Open has run.
    Quiz_Controller* controller = nullptr;
    Quiz_Ui* ui = nullptr;
    QuizBehaviour* panel = nullptr;
    bool played_ = false;
};

// The pool goes 12, 7, 2. Seven still covers a session of five, two does not, so the third start
// reads the file again.
TEST_F(QuizScene, TwelveQuestionsGiveTwoSessionsOfFiveOthersThenTheWholeFileAgain) {
    WriteBank(Bank(12, "B", Numbered));
    Open(5);
    std::vector<std::string> first = PlaySession(5);
    EXPECT_EQ(controller->possibleQuizzes.size(), 7u);
    EXPECT_TRUE(ui->panel_QuizResults->activeSelf());
    EXPECT_EQ(ui->resultsCorrectAnswers->text(), "5") << "a capital B is right for button B";
    EXPECT_EQ(ui->resultsWrongAnswers->text(), "0");
    EXPECT_EQ(SavingsController::Instance().GetBestQuiz(), 100);

    std::vector<std::string> second = PlaySession(5);
    EXPECT_EQ(controller->possibleQuizzes.size(), 2u);
    std::set<std::string> asked(first.begin(), first.end());
    asked.insert(second.begin(), second.end());
    // Two sessions of five give ten names, and the set keeps ten only if none repeats, within a
    // session or across the two.
    EXPECT_EQ(asked.size(), 10u) << "ten different questions in the first two sessions";

    Run("click button_PlayAgain\nframes 1\n");
    // The first question is already on show and the pool still holds 12, so a question leaves the
    // pool after it is shown, not when it is drawn.
    EXPECT_EQ(controller->possibleQuizzes.size(), 12u) << "the whole file, read and shuffled anew";
    EXPECT_EQ(controller->counter, 12);
}

// Tells the shown labels from the counts behind them: with a kept pool the labels stay as they
// were until the first answer.
TEST_F(QuizScene, TheCountsGoBackToZeroOnlyWhenTheFileIsReadAnew) {
    WriteBank(Bank(12, "B", Numbered));
    Open(5);
    PlaySession(5);
    Run("click button_PlayAgain\nframes 1\n");
    EXPECT_EQ(ui->correctAnswers->text(), "5") << "the pool was kept: the last session's count";
    EXPECT_EQ(ui->wrongAnswers->text(), "0");
    Answer('B');
    // The label goes from 5 to 1, not to 6: the count behind it went back to zero when the last
    // session was scored, as CalculateScore does with currentCorrect.
    EXPECT_EQ(ui->correctAnswers->text(), "1");
    for (int i = 0; i < 5; ++i) {
        // The first question was answered above, so i = 0 just moves on; the other four get A
        // where B is right, which makes 1 right and 4 wrong.
        if (i > 0) Answer('A');
        Run("click Button_Next\nframes 1\n");
    }
    EXPECT_EQ(ui->resultsCorrectAnswers->text(), "1");
    EXPECT_EQ(ui->resultsWrongAnswers->text(), "4");
    Run("click button_PlayAgain\nframes 1\n");  // two questions left: the file is read anew
    EXPECT_EQ(ui->correctAnswers->text(), "0");
    EXPECT_EQ(ui->wrongAnswers->text(), "0");
}

TEST_F(QuizScene, AWrongAnswerShowsTheRightOneAndLocksTheButtons) {
    // The small "c" makes buttons[2] the right one for every question, whatever cell it stands in.
    WriteBank(Bank(6, "c", Numbered));
    Open(5);
    Run("click button_Start\nframes 1\n");
    EXPECT_FALSE(panel->button_Confirm.component->interactable());
    EXPECT_FLOAT_EQ(panel->button_Confirm.textComponent->color().a, 0.2f);
    // A confirm that reaches the panel before any answer changes nothing.
    panel->button_Confirm.component->onClick.Raise();
    // Raising the event directly goes past the button's interactable state, so the panel itself
    // has to ignore a confirm without a chosen answer.
    EXPECT_FALSE(panel->button_Next.component->object().activeSelf());
    EXPECT_EQ(ui->wrongAnswers->text(), "0");

    Run("click Button_AnswerA\nframes 1\n");
    // Picking an answer just marks it; right or wrong is not shown before the confirm.
    EXPECT_EQ(Face(0), panel->_colorSelected);
    EXPECT_TRUE(panel->button_Confirm.component->interactable());
    EXPECT_FLOAT_EQ(panel->button_Confirm.textComponent->color().a, 1.0f);
    Run("click Button_Confirm\nframes 1\n");
    // A was picked and C is right, so both get a verdict colour while the untouched B keeps the
    // base colour.
    EXPECT_EQ(Face(0), panel->_colorWrong);
    EXPECT_EQ(Face(2), panel->_colorCorrect);
    EXPECT_EQ(Face(1), panel->_colorBase);
    EXPECT_EQ(ui->wrongAnswers->text(), "1");
    EXPECT_EQ(ui->correctAnswers->text(), "0");
    // The answer buttons lock after the confirm, so the same question cannot be counted twice;
    // Button_Next unlocks them.
    for (const auto& b : panel->buttons) EXPECT_FALSE(b.component->interactable());
    EXPECT_TRUE(panel->button_Next.component->object().activeSelf());

    Run("click Button_Next\nframes 1\n");
    // Next clears the colours, unlocks the answers and locks the confirm again until something is
    // picked.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Face(i), panel->_colorBase);
    EXPECT_TRUE(panel->buttons[0].component->interactable());
    EXPECT_FALSE(panel->button_Confirm.component->interactable());
    Answer('C');
    EXPECT_EQ(Face(2), panel->_colorCorrect);
    EXPECT_EQ(ui->correctAnswers->text(), "1");
}

// The label shows the finished questions plus one and the slider shows the finished share: 0 of 10
// gives "1 of 10" and 0, five give "6 of 10" and 0.5, ten give "11 of 10" and 1.
TEST_F(QuizScene, CounterAndSliderFollowTheSession) {
    WriteBank(Bank(12, "a", Numbered));
    Open(10);
    Run("click button_Start\nseconds 0.5\n");
    EXPECT_EQ(ui->textCurrentOfTotal->text(), "1 of 10");
    EXPECT_FLOAT_EQ(ui->slider_Completed->value(), 0);
    for (int i = 0; i < 5; ++i) {
        Answer('A');
        Run("click Button_Next\nframes 1\n");
    }
    // The slider is read after half a second of frames instead of one, so a value that moves over
    // several frames has settled.
    Seconds(0.5);
    EXPECT_EQ(ui->textCurrentOfTotal->text(), "6 of 10");
    EXPECT_FLOAT_EQ(ui->slider_Completed->value(), 0.5f);
    for (int i = 0; i < 5; ++i) {
        // The right answer is A throughout, so these five are wrong after five right ones: 5 of 10
        // is 50%, and as the first score kept it is also the best.
        Answer('D');
        Run("click Button_Next\nframes 1\n");
    }
    Seconds(0.5);
    EXPECT_EQ(ui->textCurrentOfTotal->text(), "11 of 10");
    EXPECT_FLOAT_EQ(ui->slider_Completed->value(), 1.0f);
    EXPECT_TRUE(ui->panel_QuizResults->activeSelf());
    EXPECT_FALSE(controller->currentQuiz.reference->activeSelf());
    EXPECT_EQ(ui->resultsCorrectAnswers->text(), "5");
    EXPECT_EQ(ui->resultsWrongAnswers->text(), "5");
    EXPECT_EQ(SavingsController::Instance().GetBestQuiz(), 50);
    EXPECT_EQ(ui->resultsScore->text(), "Score 50%   Best 50%");
}

TEST_F(QuizScene, TopicPicturesFollowTheQuestionNameInAnyCase) {
    // Mixed case, plain names and one name with two topics. The session is as long as the file, so
    // all six are asked in every run, in whatever order the shuffle gives.
    const std::vector<std::string> names{"A_RaDiOlOgY", "B_Overview", "C_CRANIOTOMY",
                                         "D_Plain",     "E_Plain",    "F_radiology_and_craniotomy"};
    WriteBank(Bank(6, "a", [&](int i) { return names[i]; }));
    Open(6);
    Run("click button_Start\nframes 1\n");
    std::string previous;
    for (int i = 0; i < 6; ++i) {
        std::string name(controller->currentQuiz.quiz._name);
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // A name without a topic keeps the earlier request, so D_Plain after C_CRANIOTOMY still
        // expects the craniotomy address. If a plain question comes first, the expected address is
        // empty.
        std::string expected = previous;
        // The order matters because a later match overwrites an earlier one:
        // F_radiology_and_craniotomy first matches craniotomy, then radiology, and radiology
        // stays.
        for (const char* topic : {"craniotomy", "radiology", "overview"})
            if (lower.find(topic) != std::string::npos)
                expected = Config::Get().GetString(std::string("quizTopicPictures.") + topic);
        // The test compares the requested address, not the picture, because the addresses set by
        // the fixture cannot deliver one.
        EXPECT_EQ(controller->requestedTopicPicture(), expected) << name;
        previous = controller->requestedTopicPicture();
        Answer('A');
        Run("click Button_Next\nframes 1\n");
    }
}

TEST_F(QuizScene, TheTopMenuOpensCreditsBibliographySupportAndTheDashboard) {
    WriteBank(Bank(5, "a", Numbered));
    Open(5);
    Run("select HamburgerMenu 0\nframes 1\n");
    EXPECT_TRUE(ui->panel_Credits->activeSelf());
    // Picking another entry closes the panel opened before it, so Credits gives way to
    // Bibliography.
    Run("select HamburgerMenu 1\nframes 1\n");
    EXPECT_FALSE(ui->panel_Credits->activeSelf());
    EXPECT_TRUE(ui->panel_Bibliography->activeSelf());
    // The path names the panel as well, so the click goes to the close button under
    // panel_Bibliography.
    Run("click panel_Bibliography/Button_Close\nframes 1\n");
    EXPECT_FALSE(ui->panel_Bibliography->activeSelf());
    Run("select HamburgerMenu 2\nframes 1\n");
    ASSERT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back(),
              "mailto:" + Config::Get().GetString("supportMail"));
    // After a pick the menu does not stay on the chosen index, here 2, but rests on its last
    // option.
    EXPECT_EQ(ui->topMenu->value(), static_cast<int>(ui->topMenu->options().size()) - 1);
    // This leaves the quiz scene, so it has to be the last step: ui and panel must not be used
    // after it.
    Run("select HamburgerMenu 3\nframes 2\nexpect-scene NS_Dashboard\n");
}

// The title takes what follows the last underscore: the whole name when there is none, and nothing
// for "Trailing_", which leaves two blanks before "Quiz".
TEST_F(QuizScene, TheTitleNamesTheFilesLastPart) {
    WriteBank(Bank(5, "a", Numbered));
    Open(5);
    EXPECT_EQ(ui->title->text(), "Welcome to Craniotomies Quiz");
    for (auto [file, title] : {std::pair{"Neuroanatomy", "Welcome to Neuroanatomy Quiz"},
                               std::pair{"NS_Quiz_Aneurysm", "Welcome to Aneurysm Quiz"},
                               std::pair{"Trailing_", "Welcome to  Quiz"}}) {
        controller->xmlFileName = file;
        // The title is set when the scene is initialised, so a changed file name shows after
        // InitScene runs again.
        ui->InitScene();
        EXPECT_EQ(ui->title->text(), title);
    }
}

TEST_F(QuizScene, TheBestScoreIsKeptOnlyWhenStrictlyGreaterAndSurvivesARestart) {
    WriteBank(Bank(5, "a", Numbered));
    Open(5);
    auto* statistic = FindObjectOfType<Quiz_Statistic>();
    struct Case {
        int correct, length, score, best;
    };
    // The score is a whole percentage, cut and not rounded: 2 of 3 gives 66. The rows build on
    // each other: 80 is kept through 70 and 66, and 90 replaces it.
    for (const Case& c :
         {Case{8, 10, 80, 80}, Case{7, 10, 70, 80}, Case{2, 3, 66, 80}, Case{9, 10, 90, 90}}) {
        statistic->currentQuizLenght = c.length;
        // Set anew for each row, because CalculateScore puts it back to zero besides returning the
        // score and storing a new best.
        statistic->currentCorrect = c.correct;
        EXPECT_EQ(statistic->CalculateScore(), c.score);
        EXPECT_EQ(SavingsController::Instance().GetBestQuiz(), c.best);
        EXPECT_EQ(statistic->currentCorrect, 0);
    }
    Restart();
    // The controller is fetched again after the restart, and the value has to come from what was
    // saved; statistic belongs to the earlier run and is not used here.
    EXPECT_EQ(SavingsController::Instance().GetBestQuiz(), 90);
}

TEST_F(QuizScene, TheMaskFollowsTheConnectionFrameByFrameAndAsksForThePopUp) {
    WriteBank(Bank(5, "a", Numbered));
    Open(5);
    SceneObject* mask = FindObject("QuizConnection")->FindChild("mask");
    auto& app = engine->application();
    EXPECT_FALSE(mask->activeSelf());
    app.reachability = NetworkReachability::NotReachable;
    Frames(1);
    EXPECT_TRUE(mask->activeSelf());
    // A carrier connection counts as being online just as much as any other, so the mask goes
    // away.
    app.reachability = NetworkReachability::ReachableViaCarrierDataNetwork;
    Frames(1);
    EXPECT_FALSE(mask->activeSelf());
    app.reachability = NetworkReachability::NotReachable;
    // The first frame lets the mask appear before the script clicks it, since the state was
    // changed just above.
    Run("frames 1\nclick QuizConnection/mask\nframes 1\n");
    SceneObject* popUp = FindObject("PopUpNoWifi");
    ASSERT_NE(popUp, nullptr);
    EXPECT_TRUE(popUp->activeInHierarchy());
}

TEST_F(QuizScene, AFileThatCannotFillASessionIsNamedOnTheStartPanel) {
    struct Case {
        const char* what;
        // No value means the file does not exist, which is a different case from a file with bad
        // contents.
        std::optional<std::string> bank;
        const char* logged;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "no such question file"},
        {"too short", Bank(3, "a", Numbered), "3 questions, fewer than the 5 of a session"},
        {"not XML", std::string("not a question file"), "not well-formed"},
        {"no solution", std::string("<Q><One question='x'/></Q>"), "has no \"solution\""},
    };
    for (const Case& c : cases) {
        // Takes away the file of the case before, so "missing" holds wherever it stands in the
        // list; remove does not fail when there is no file.
        std::filesystem::remove(content / "Quizzes" / "XML" /
                                (std::string(kDefaultQuizFile) + ".xml"));
        // Needed here as well as in WriteBank, because the missing case writes no file.
        Resources::SetRoot(content.string());
        if (c.bank) WriteBank(*c.bank);
        // Cleared before Open, so the messages found below belong to this case and not to an
        // earlier one.
        log.Clear();
        Open(5);
        EXPECT_TRUE(log.Contains(std::string("Quizzes/XML/") + kDefaultQuizFile)) << c.what;
        EXPECT_TRUE(log.Contains(c.logged)) << c.what << ": " << log.All();
        EXPECT_NE(ui->description->text().find("cannot be started"), std::string::npos) << c.what;
        // The reason in the log must also reach the user, so the same words are looked for on the
        // start panel.
        EXPECT_NE(ui->description->text().find(c.logged), std::string::npos) << c.what;
        EXPECT_FALSE(ui->button_Start->interactable()) << c.what;
        ui->button_Start->onClick.Raise();  // even a press that gets through starts nothing
        Frames(1);
        EXPECT_TRUE(ui->panel_QuizStart->activeSelf()) << c.what;
        EXPECT_FALSE(controller->currentQuiz.reference->activeSelf()) << c.what;
    }
}

// The topic picture comes from the local service's media; a failing address leaves it shown.
TEST_F(QuizScene, ADownloadedTopicPictureIsShownAndAFailedOneLeavesIt) {
    service::TarvessaService::Options options;
    options.mediaDir = trephine::testing::SourceDir() + "/service/media";
    service::TarvessaService media(options);
    media.Start();
    WriteBank(Bank(5, "a", Numbered));
    Open(5);
    // Steps the engine with zero time, so scene time stands still while the short real sleeps let
    // the download proceed. It gives up after 5000 rounds, at least five seconds, and the ASSERT
    // around it reports the failure.
    auto waitFor = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 5000 && !done(); ++i) {
            engine->Step(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    RawImage* image = controller->image;
    controller->StartRoutine(
        controller->DownloadImage(media.origin() + "/media/quiz/radiology.png"));
    ASSERT_TRUE(waitFor([&] { return !image->texture.empty(); })) << log.All();
    // The texture is held as a name, and RuntimePictures finds the decoded picture under it.
    std::string shown = image->texture;
    auto picture = RuntimePictures::Find(shown);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->width, 0);

    controller->StartRoutine(controller->DownloadImage(media.origin() + "/media/quiz/missing.png"));
    // The wait is for the log line, because an unchanged texture alone would not tell a failed
    // download from one still running.
    ASSERT_TRUE(waitFor([&] { return log.Contains("missing.png"); }));
    EXPECT_EQ(image->texture, shown);
    // media is local and would go at the end of this test, while engine belongs to the fixture and
    // would outlive it. After the reset, controller and image must not be used.
    engine.reset();  // its workers end before the service goes
}

// The whole session through the automation driver, on the scene's own question file.
TEST_F(QuizScene, AScriptPlaysAWholeSessionToTheResults) {
    Resources::SetRoot(trephine::testing::ContentDir());
    std::string script =
        "load Quiz\nseconds 1.5\nexpect-contains title \"Quiz\"\nclick button_Start\nframes 1\n";
    // The session has the scene's own length of ten, because Open, which would set another, is not
    // used here.
    for (int i = 0; i < 10; ++i)
        script += "expect-text textCurrentOfTotal \"" + std::to_string(i + 1) +
                  " of 10\"\nclick Button_AnswerA\nclick Button_Confirm\nexpect-active Button_Next "
                  "true\nclick Button_Next\nframes 1\n";
    script +=
        "seconds 0.5\nexpect-active panel_QuizResults true\nexpect-text textCurrentOfTotal "
        "\"11 of 10\"\nexpect-active Panel_Quiz false\n";
    Run(script);
    // Looked up here because the script loaded the scene itself and Open never filled ui.
    ui = FindObjectOfType<Quiz_Ui>();
    int right = std::stoi(ui->resultsCorrectAnswers->text());
    int wrong = std::stoi(ui->resultsWrongAnswers->text());
    // Which questions have A as their answer depends on the shuffle, so just the sum is fixed.
    // With ten questions each right answer is worth 10%: 3 right give a best score of 30.
    EXPECT_EQ(right + wrong, 10);
    EXPECT_EQ(SavingsController::Instance().GetBestQuiz(), right * 10);
}

}  // namespace

// The quiz opened from a lesson reads the lesson's own question file and is titled after it; a
// lesson authored without one leaves the scene's file.
TEST_F(QuizScene, ALessonsQuizFileIsTheOneRead) {
    // The two files name their questions Q0 to Q4 and A0 to A4, so the first letter of the current
    // question tells which file was read.
    WriteBank(Bank(5, "a", Numbered));
    std::ofstream(content / "Quizzes" / "XML" / "Quiz_Aneurysm.xml")
        << Bank(5, "b", [](int i) { return "A" + std::to_string(i); });
    LessonSceneLoader lesson;
    Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    // The session data is shared through DataService and holds a plain pointer to this local
    // lesson, so the pointer must be cleared before the lesson goes out of scope.
    bookmark.currentLesson = &lesson;
    for (auto [file, expected, title] :
         {std::tuple{"Quiz_Aneurysm", "Quiz_Aneurysm", "Welcome to Aneurysm Quiz"},
          std::tuple{"", kDefaultQuizFile, "Welcome to Craniotomies Quiz"}}) {
        // Set before Open, because the file name is taken from the lesson while the scene starts.
        lesson.quizFilename = file;
        Open(5);
        EXPECT_EQ(controller->xmlFileName, expected);
        EXPECT_EQ(ui->title->text(), title);
        Run("click button_Start\nframes 1\n");
        // file[0] is the zero character for the empty name, so that row expects a Q question from
        // the scene's default file.
        EXPECT_EQ(std::string(controller->currentQuiz.quiz._name).substr(0, 1),
                  file[0] ? "A" : "Q");
    }
    bookmark.currentLesson = nullptr;
}
