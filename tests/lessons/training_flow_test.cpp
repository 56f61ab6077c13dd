// The training flow on the real scenes: the lesson header, the training pop-up's three choices,
// the lesson frame's buttons, the chapter screen and its cards, the tips panel and module cards.
#include <gtest/gtest.h>

#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "dashboard/ns_dashboard.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "lessons/chapter_reader.h"
#include "lessons/module_behaviour.h"
#include "lessons/overview_ui.h"
#include "lessons/pop_up_training.h"
#include "lessons/tips_controller.h"
#include "lessons/ui_approach_controller.h"
#include "tests/lessons/lesson_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Plays a trainee's way through the real scenes: a test puts a chapter and lesson in the session's
// bookmark, loads a scene, presses its controls through RunScript and reads back texts, active
// states and the bookmark. The bookmark carries the state between scenes, so it is set before a
// load and checked after a press. Scenes open and change behind a fade, which is why the tests let
// seconds pass before they look. Objects are reached by path, and a lesson is recognised by its
// address in the chapter that owns it.
class TrainingFlow : public AppTest {
  protected:
    Bookmark& bookmark() { return DataService::Instance().currentSession.bookmark; }
    // "A/B/C": C somewhere under B somewhere under A, as the scripts name objects.
    static SceneObject* Find(const std::string& path) {
        // For "PanelMainFlow/description" the slash is at 13: FindObject gets "PanelMainFlow", and
        // the loop then looks for "description" below it. Without a slash the whole path is one
        // name and the loop never runs.
        std::size_t slash = path.find('/');
        SceneObject* o = FindObject(path.substr(0, slash));
        while (o && slash != std::string::npos) {
            std::size_t next = path.find('/', slash + 1);
            // For the last part next is npos, so the count comes out far larger than what is left
            // and substr stops at the end of the string. Setting slash to npos then ends the loop;
            // a part that isn't found ends it with null.
            o = o->FindDescendant(path.substr(slash + 1, next - slash - 1));
            slash = next;
        }
        return o;
    }
    // A missing object is recorded as a failure and read as an empty text, so the test goes on to
    // its other checks. The object named must carry the Text itself; its children are not
    // searched.
    std::string TextOf(const std::string& path) {
        SceneObject* o = Find(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->GetComponent<Text>()->text() : std::string();
    }
    // A missing object counts as inactive, and so does an active one below an inactive parent.
    bool Active(const std::string& path) {
        SceneObject* o = Find(path);
        return o && o->activeInHierarchy();
    }
    // The lesson frame on `lesson` of `chapter`.
    void OpenFrame(ApproachData* chapter, OverviewLesson* lesson) {
        Frames(1);
        // The load gets only a scene name, so the bookmark is what tells the frame which lesson to
        // show and has to be in place first.
        bookmark().chapter = chapter;
        bookmark().currentLesson = lesson;
        engine->LoadSceneNow("Trephine Lesson Frame");
        Seconds(1.2);  // the scene opens behind the loading screen's fade
    }
    // Both accessors dereference the result at once, so the two chapters have to be in the
    // library. They return the library's own objects, which lets tests compare lessons by pointer.
    ApproachData& Aneurysm() { return *ChapterLibrary::Find("Aneurysm Approach"); }
    ApproachData& Tns() { return *ChapterLibrary::Find("TNS Approach"); }
};

TEST_F(TrainingFlow, TheHeaderCountsTheSeriesAndDescribesTheChosenAneurysm) {
    ApproachData& a = Aneurysm();
    // The header counts from one: index 2 of five lessons reads "3 of 5".
    OpenFrame(&a, a.mentalTraining[2].get());
    EXPECT_EQ(TextOf("numberTypeTrainingOf"), "3 of 5\nMental Training");
    EXPECT_EQ(TextOf("chapterTitle"), "The craniotomy");

    // The fourth lesson describes the aneurysm chosen earlier, whatever case its names are in.
    DataService::Instance().currentSession.aneurysmSelected = "mca";
    // The frame is loaded again after the session has changed, so the description is made from the
    // new choice: "mca" selects the MCA text.
    OpenFrame(&a, a.mentalTraining[3].get());
    EXPECT_EQ(TextOf("PanelMainFlow/description"),
              "\nOpen the Sylvian fissure from distal to proximal, on the frontal side of the "
              "superficial "
              "Sylvian veins.\nFind the M2 branches on the insula and follow them back to the "
              "bifurcation; "
              "secure M1 before touching the dome.");
    EXPECT_EQ(TextOf("numberTypeTrainingOf"), "4 of 5\nMental Training");
}

TEST_F(TrainingFlow, FinishingASeriesOffersTheQuizTheNextSeriesOrTheDashboard) {
    // One finished series and what the pop-up should offer for it. The field next is null where
    // the row for the next series stays hidden, and its label is then not read.
    struct Case {
        const char* what;
        OverviewLesson* lesson;
        const char* completed;
        bool quiz, nextRow;
        const char* next;
        const char* icon;
    };
    ApproachData &a = Aneurysm(), &t = Tns();
    // The quiz goes with the chapter: on for the three aneurysm series, off for both TNS ones. The
    // next row is missing after the last series offered, which is manual for the aneurysm chapter
    // and already hybrid for TNS.
    const Case cases[] = {
        {"aneurysm mental", a.mentalTraining.back().get(), "Mental Training", true, true,
         "Proceed to Hybrid Training", "Icon_mental"},
        {"aneurysm hybrid", a.hybridTraning.back().get(), "Hybrid Training", true, true,
         "Proceed to Manual Training", "Icon_hybrid"},
        {"aneurysm manual", a.manualTraining.back().get(), "Manual Training", true, false, nullptr,
         "Icon_manual"},
        {"tns mental", t.mentalTraining.back().get(), "Mental Training", false, true,
         "Proceed to Hybrid Training", "Icon_mental"},
        {"tns hybrid", t.hybridTraning.back().get(), "Hybrid Training", false, false, nullptr,
         "Icon_hybrid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A case holds no chapter, so it is worked out from the lesson's address: the two TNS
        // lessons select t, the rest select a.
        OpenFrame(
            c.lesson == t.mentalTraining.back().get() || c.lesson == t.hybridTraning.back().get()
                ? &t
                : &a,
            c.lesson);
        // RunScript returns 0 when every command went through. A failed press ends the test here,
        // because the checks below would be reading a pop-up that never opened.
        ASSERT_EQ(RunScript("click Button_Finish\nframes 1\n"), 0) << scriptErrors;
        EXPECT_EQ(bookmark().currentLesson, c.lesson);  // the finish button moves nothing
        EXPECT_TRUE(Active("PopUpTraining"));
        EXPECT_EQ(TextOf("textTrainingCompleted"), c.completed);
        EXPECT_EQ(Active("PopUpTraining/quizButton"), c.quiz);
        EXPECT_EQ(TextOf("descriptionText"),
                  c.quiz ? PopUpTraining::kWithQuiz : PopUpTraining::kWithoutQuiz);
        EXPECT_EQ(Active("PopUpTraining/nextTrainingButton"), c.nextRow);
        if (c.next) {
            EXPECT_EQ(TextOf("nextTrainingButton/Text"), c.next);
        }
        // Exactly one of the three icons may show: after the hybrid series Icon_hybrid is active
        // and the other two are not.
        for (const char* icon : {"Icon_mental", "Icon_hybrid", "Icon_manual"})
            EXPECT_EQ(Active(std::string("PopUpTraining/") + icon), std::string(icon) == c.icon)
                << icon;
        // Closing unbinds the buttons; opening again binds them afresh, once.
        ASSERT_EQ(
            RunScript(
                "click PopUpTraining/Button_Close\nframes 1\nclick Button_Finish\nframes 1\n"),
            0)
            << scriptErrors;
        EXPECT_TRUE(Active("PopUpTraining"));
    }
}

TEST_F(TrainingFlow, TheNextSeriesMovesTheBookmarkAndTheDashboardReopensTheChapter) {
    ApproachData& a = Aneurysm();
    OpenFrame(&a, a.mentalTraining.back().get());
    // The hybrid series' scene loads, the bookmark on its first lesson.
    ASSERT_EQ(RunScript("click Button_Finish\nframes 1\nclick nextTrainingButton\nframes 2\n"), 0)
        << scriptErrors;
    // The bookmark has already moved two frames after the press, while the scene is only expected
    // after the three seconds below.
    EXPECT_EQ(bookmark().currentLesson, a.hybridTraning.front().get());
    ASSERT_EQ(RunScript("seconds 3\nexpect-scene \"NS_Aneurysm AR Training\"\n"), 0)
        << scriptErrors;

    // Back to the dashboard from a lesson of the chapter: the chapter screen opens by itself.
    ASSERT_EQ(
        RunScript("click Button_Finish\nframes 1\nclick backButton\n"
                  "seconds 1.5\nexpect-scene NS_Dashboard\nframes 2\n"
                  "expect-active Panel_Chapter true\nexpect-text Panel_Chapter/title Aneurysm\n"),
        0)
        << scriptErrors;
}

TEST_F(TrainingFlow, PreviousAndNextMoveTheBookmarkAndReloadTheLesson) {
    ApproachData& a = Aneurysm();
    // Starting on the second lesson leaves room to move both ways.
    OpenFrame(&a, a.mentalTraining[1].get());
    // Each press reloads the lesson, which opens behind the loading screen's fade.
    ASSERT_EQ(RunScript("click Button_Next\nseconds 2.5\n"), 0) << scriptErrors;
    EXPECT_EQ(bookmark().currentLesson, a.mentalTraining[2].get());
    EXPECT_EQ(TextOf("numberTypeTrainingOf"), "3 of 5\nMental Training");
    // From index 2 the presses lead to 1 and then 0; the third has no lesson before it and must
    // leave the bookmark on the first.
    ASSERT_EQ(RunScript("click Button_Previous\nseconds 2.5\nclick Button_Previous\nseconds 2.5\n"
                        "click Button_Previous\nseconds 2.5\n"),
              0)
        << scriptErrors;
    EXPECT_EQ(bookmark().currentLesson, a.mentalTraining[0].get());
}

TEST_F(TrainingFlow, TheMenuOpensItsPanelsAndReturnsToItsRestingEntry) {
    ApproachData& a = Aneurysm();
    OpenFrame(&a, a.mentalTraining[0].get());
    // Entry 1 closes the credits that entry 0 opened. Choosing entry 1 twice in a row must leave
    // its panel open, not toggle it, and the label reads Menu again after a choice.
    ASSERT_EQ(
        RunScript("select HamburgerMenu 0\nexpect-active panel_Credits true\nexpect-text "
                  "HamburgerMenu/Label Menu\n"
                  "select HamburgerMenu 1\nexpect-active panel_Credits false\n"
                  "expect-active panel_Bibliography true\nselect HamburgerMenu 1\n"
                  "expect-active panel_Bibliography true\nclick panel_Bibliography/Button_Close\n"
                  "expect-active panel_Bibliography false\nselect HamburgerMenu 2\n"),
        0)
        << scriptErrors;
    // Calling back() on an empty list is undefined, hence the assertion. The rfind from position 0
    // can match only at the very start, so it tests for the prefix.
    ASSERT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back().rfind("mailto:", 0), 0u);
}

TEST_F(TrainingFlow, TheChapterScreenListsTheCardsWithTheBestScore) {
    // The score is saved before the dashboard loads, so the panel has it when the chapter screen
    // is filled.
    SavingsController::Instance().SaveQuiz(73);
    engine->LoadSceneNow("NS_Dashboard");
    SavingsController::Instance().SetDisclaimerValueToTrue();
    Frames(2);
    ASSERT_EQ(RunScript("click Button_OpenAneurysm\nframes 2\n"), 0) << scriptErrors;
    EXPECT_EQ(bookmark().chapter, &Aneurysm());
    EXPECT_EQ(TextOf("Panel_Chapter/title"), "Aneurysm");
    EXPECT_EQ(TextOf("Panel_Mental Training/sliderText"), "73%");
    SceneObject* mental = FindObject("content_Mental Training");
    ASSERT_NE(mental, nullptr);
    EXPECT_TRUE(mental->activeInHierarchy());  // the mental series opens
    EXPECT_FALSE(FindObject("content_Hybrid Training")->activeInHierarchy());
    // Ends the test on a wrong count before the second card is taken by index.
    ASSERT_EQ(mental->children().size(), 5u);
    auto* card = mental->children()[1]->GetComponent<OverviewLessonBehaviour>();
    EXPECT_EQ(card->title->text(), "The clinical case");
    EXPECT_EQ(card->numberOf->text(), "2");
    EXPECT_TRUE(card->start->interactable());  // its scene is built

    // Another chapter replaces the cards; the panel's toggle folds and unfolds it.
    ASSERT_EQ(
        RunScript(
            "click backButton\nframes 1\nexpect-active Panel_Chapter false\n"
            "toggle Toggle_Section_Training on\nclick Button_OpenTNS\nframes 2\n"
            "expect-text Panel_Chapter/title TNS\nclick \"Panel_Mental Training/closeButton\"\n"
            "expect-active \"content_Mental Training\" false\n"
            "toggle \"Panel_Hybrid Training/openButton\" on\n"
            "expect-active \"content_Hybrid Training\" true\n"
            "click \"Panel_Hybrid Training/closeButton\"\nexpect-active \"content_Hybrid "
            "Training\" false\n"),
        0)
        << scriptErrors;
    Frames(1);
    // The aneurysm cards must be gone, not just hidden: had the TNS cards been added to them, the
    // count would be five too high.
    EXPECT_EQ(FindObject("content_Mental Training")->children().size(),
              Tns().mentalTraining.size());
}

TEST_F(TrainingFlow, AStartedCardSetsTheSessionAndLoadsItsLessonAfterTheFade) {
    // A chapter whose lessons open a scene that is built.
    std::string text = trephine::testing::ChapterText(2, 1, 1, false);
    // Each pass swaps one occurrence of the ten-character scene name. The new name doesn't contain
    // the old one, so the search runs out and the loop ends.
    for (std::size_t at; (at = text.find("TNS_Step01")) != std::string::npos;)
        text.replace(at, 10, "NS_Craniotomies_Step01");
    // The test owns this chapter, while the dashboard and the bookmark get plain pointers into it,
    // so it has to live until the last check.
    auto chapter = ReadChapter(text, "test");
    engine->LoadSceneNow("NS_Dashboard");
    SavingsController::Instance().SetDisclaimerValueToTrue();
    Frames(2);
    // The chapter is made by the test, so it is handed to the dashboard through its event rather
    // than by one of the chapter buttons.
    FindObjectOfType<NS_Dashboard>()->OnApproachPressed.Raise(chapter.get());
    Frames(1);
    // One frame after the press the loading canvas is up but the dashboard is still the scene; the
    // lesson's scene takes over only within the next 1.2 seconds.
    ASSERT_EQ(
        RunScript(
            "click \"content_Mental Training/start\"\nframes 1\nexpect-active canvasLoading true\n"
            "expect-scene NS_Dashboard\nseconds 1.2\nexpect-scene NS_Craniotomies_Step01\n"),
        0)
        << scriptErrors;
    EXPECT_EQ(bookmark().currentLesson, chapter->mentalTraining[0].get());
    ASSERT_NE(DataService::Instance().CastToCraniotomy(), nullptr);
    EXPECT_EQ(DataService::Instance().CastToCraniotomy()->name, "Pterional");
}

TEST_F(TrainingFlow, TipsListEveryTipOfAVideoLessonAndOnlyTheChosenOnesElsewhere) {
    ApproachData& a = Aneurysm();
    OpenFrame(&a, a.manualTraining[0].get());
    ASSERT_EQ(RunScript("click Button_Tips\nframes 1\nexpect-active TipsPanel true\n"), 0)
        << scriptErrors;
    // Each tip gives its heading, a bulleted description and an empty line before the next
    // heading.
    EXPECT_EQ(TextOf("TipsPanel/tipsTxt"),
              "\nHead holder\n• " + a.manualTraining[0]->hint.possibleTips[0].descriptions[0] +
                  "\n\nRotation\n• " + a.manualTraining[0]->hint.possibleTips[1].descriptions[0] +
                  "\n");
    EXPECT_EQ(TextOf("TipsPanel/authorTxt"), "Trephine faculty");
    EXPECT_FALSE(Active("TipsPanel/image"));  // no sponsor logo
    ASSERT_EQ(RunScript("click TipsPanel/close\nexpect-active TipsPanel false\n"), 0)
        << scriptErrors;

    // A mental lesson shows the tips named after the craniotomy or the aneurysm chosen, no
    // headings.
    DataService::Instance().currentSession.aneurysmSelected = "ACoA";
    OpenFrame(&a, a.mentalTraining[2].get());  // tips for Pterional, MiniPterional, Supraorbital
    // The craniotomy is chosen after the frame has loaded and before the press, and the panel must
    // still follow it: of the three tips only the one at index 2, Supraorbital, appears.
    DataService::Instance().InitCraniotomy("Supraorbital");
    ASSERT_EQ(RunScript("click Button_Tips\nframes 1\n"), 0) << scriptErrors;
    EXPECT_EQ(TextOf("TipsPanel/tipsTxt"),
              "\n• " + a.mentalTraining[2]->hint.possibleTips[2].descriptions[0] + "\n \n");
    EXPECT_EQ(TextOf("TipsPanel/title"), "Planning the opening\n \n");
}

TEST_F(TrainingFlow, ALessonWithoutTipsHidesTheTipsButton) {
    std::string text = trephine::testing::ChapterText(1, 1, 1);
    // Cuts from "tip." through the end of that line: found at 40 with the line break at 59, it
    // removes 59 - 40 + 1 = 20 characters. The chapter is then read with no tips.
    for (std::size_t at; (at = text.find("tip.")) != std::string::npos;)
        text.erase(at, text.find('\n', at) - at + 1);
    auto chapter = ReadChapter(text, "test");
    OpenFrame(chapter.get(), chapter->mentalTraining[0].get());
    EXPECT_FALSE(Active("Button_Tips"));
    // The counter-check: the same lookup finds the button active on a lesson with tips, so the
    // hidden one above was hidden by its lesson.
    ApproachData& a = Aneurysm();
    OpenFrame(&a, a.mentalTraining[0].get());
    EXPECT_TRUE(Active("Button_Tips"));
}

TEST_F(TrainingFlow, AModuleCardWithoutASceneDoesNothing) {
    engine->LoadSceneNow("NS_Dashboard");
    Frames(1);
    SceneObject* o = CreateObject("ModuleCard");
    auto* card = o->AddComponent<ModuleBehaviour>();
    ApproachData& a = Aneurysm();
    card->lesson = a.mentalTraining[0].get();
    card->ButtonPressed();
    // Waits as long as a real load needs, so a scene change that came late would still be seen.
    Seconds(1.2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "NS_Dashboard");
    EXPECT_EQ(bookmark().currentLesson, nullptr);
    card->sceneToLoad = "NS_Craniotomies_Step01";
    card->ButtonPressed();
    // The bookmark moves during the press itself, before the scene does. The first press, with no
    // scene set, must leave it null.
    EXPECT_EQ(bookmark().currentLesson, a.mentalTraining[0].get());
    Seconds(1.2);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "NS_Craniotomies_Step01");
}

}  // namespace
