// The hybrid lesson controller over the aneurysm module: each step shows its own root and title,
// offers the craniotomy choice only on the landmarks and choice steps (the choice step with every
// outline), presses the step's first button, moves the bookmark with the steps, and an index past
// the last step changes nothing.
#include <gtest/gtest.h>

#include "lessons/chapter_reader.h"
#include "lessons/overview_ar_bot.h"
#include "tests/modules/aneurysm_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

class OverviewArBotTest : public EngineTest {
  protected:
    void SetUp() override {
        DataService::Instance();
        chapter = ChapterLibrary::Find("Aneurysm Approach");
        ASSERT_NE(chapter, nullptr);
        bookmark().chapter = chapter;
        bookmark().currentLesson = chapter->hybridTraning[0].get();
        model = std::make_unique<TestAneurysmModel>();
        screen = std::make_unique<TestAneurysmScreen>();
        screen->UseModelMaterial(*model);
        bot = CreateObject("OverviewArBot")->AddComponent<OverviewArBot>();
        bot->controller = screen->controller;
        bot->craniotomySelection = CreateObject("CraniotomySelection");
        bot->Text_Title = CreateObject("Text_Title")->AddComponent<Text>();
        bot->previousCr = CreateObject("previousCr")->AddComponent<Text>();
        bot->previousAN = CreateObject("previousAN")->AddComponent<Text>();
        bot->next = CreateObject("next")->AddComponent<Button>();
        bot->back = CreateObject("back")->AddComponent<Button>();
        bot->UICanvas = CreateObject("UICanvas");
        for (int i = 0; i < 4; ++i) {
            HybridStep step;
            step.root = CreateObject("Step" + std::to_string(i));
            step.title = "Title " + std::to_string(i);
            step.id = i;
            step.animationToggle = i == 3 ? screen->controller->Toggle_Animation : nullptr;
            bot->steps.push_back(step);
        }
        Seconds(1);  // the module connects; the first step finds no button to press yet
        screen->controller->SetupAneurysm(model->object);
        Frames(1);
    }
    void TearDown() override { bookmark() = {}; }
    Bookmark& bookmark() { return DataService::Instance().currentSession.bookmark; }

    ApproachData* chapter = nullptr;
    std::unique_ptr<TestAneurysmModel> model;
    std::unique_ptr<TestAneurysmScreen> screen;
    OverviewArBot* bot = nullptr;
};

TEST_F(OverviewArBotTest, StepsShowTheirRootTitleAndChoiceAndMoveTheBookmark) {
    NS_Aneurysm* c = screen->controller;
    EXPECT_EQ(bot->currentLesson, 0);
    EXPECT_FALSE(bot->next->object().activeSelf());
    EXPECT_FALSE(bot->back->object().activeSelf());
    EXPECT_FALSE(bot->craniotomySelection->activeSelf());

    c->caseToggle[1]->onClick.Raise();  // a choice completes the step
    EXPECT_TRUE(bot->next->object().activeSelf());

    bot->next->onClick.Raise();
    EXPECT_EQ(bot->currentLesson, 1);
    EXPECT_EQ(bot->Text_Title->text(), "Title 1");
    EXPECT_TRUE(bot->steps[1].root->activeSelf());
    EXPECT_FALSE(bot->steps[0].root->activeSelf());
    EXPECT_TRUE(bot->craniotomySelection->activeSelf());
    EXPECT_FALSE(c->isStepTwo);
    EXPECT_EQ(bookmark().currentLesson, chapter->hybridTraning[1].get());
    EXPECT_EQ(bot->previousAN->text(), "MCA");
    EXPECT_FALSE(bot->UICanvas->activeSelf()) << "the step changes behind the fade";
    Seconds(1);
    EXPECT_TRUE(bot->UICanvas->activeSelf());
    EXPECT_EQ(c->currentCraniotomySelected, "Pterional") << "the step's first button pressed";

    bot->NextStep();
    EXPECT_TRUE(c->isStepTwo);
    bot->NextStep();  // the opening: its animation toggle on
    EXPECT_EQ(bot->currentLesson, 3);
    EXPECT_FALSE(bot->craniotomySelection->activeSelf());
    EXPECT_TRUE(c->Toggle_Animation->isOn());
    EXPECT_TRUE(model->Craniotomy(0).root_Animation->activeSelf());

    bot->Setlesson(4);  // past the last step: nothing changes
    EXPECT_EQ(bot->currentLesson, 3);
    EXPECT_TRUE(bot->steps[3].root->activeSelf());

    bot->back->onClick.Raise();
    EXPECT_EQ(bot->currentLesson, 2);
    EXPECT_EQ(bookmark().currentLesson, chapter->hybridTraning[2].get());
    EXPECT_FALSE(model->reference->root_PossibleCraniotomies->activeSelf())
        << "leaving the opening takes the outlines off";
}

TEST_F(OverviewArBotTest, TheAnimationLessonOpensThePterionalOpeningOnceTheModelIsTakenOver) {
    // The lesson opened on the opening step (as the bookmark's lesson makes it at start).
    bookmark().currentLesson = chapter->hybridTraning[3].get();
    bot->Setlesson(3);
    TestAneurysmModel second("AR Aneurysm_Second");
    screen->controller->SetupAneurysm(second.object);
    Seconds(0.2);
    NS_Aneurysm* c = screen->controller;
    EXPECT_EQ(c->currentReference, second.reference);
    EXPECT_EQ(c->currentCraniotomySelected, "Pterional");
    EXPECT_TRUE(second.Craniotomy(0).root_Animation->activeSelf());
    EXPECT_FALSE(c->isStepTwo);
}

}  // namespace
