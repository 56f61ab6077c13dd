// The aneurysm approach's lesson scenes as a resident goes through them, through the automation
// driver and the simulated AR back-end: the mental training's five steps for two cases (hotspot,
// case and look, craniotomy and ghost head, on to the dissection lesson whose description follows
// the case, then the clipping lesson), and the hybrid lesson from the marker found to the opening
// animation, with the marker lost during the mental view.
#include <gtest/gtest.h>

#include "app/scene_names.h"
#include "ar/ar_animation_controller.h"
#include "ar/change_materials.h"
#include "ar/image_tracking.h"
#include "catalog/data_service.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "lessons/chapter_reader.h"
#include "lessons/overview_ar_bot.h"
#include "lessons/training_records.h"
#include "modules/aneurysm/aneurysm_button.h"
#include "modules/aneurysm/aneurysm_mental_steps.h"
#include "modules/aneurysm/ns_aneurysm.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class AneurysmScenes : public AppTest {
  protected:
    void SetUp() override {
        chapter = ChapterLibrary::Find("Aneurysm Approach");
        ASSERT_NE(chapter, nullptr);
        bookmark().chapter = chapter;
    }
    void TearDown() override { DataService::Instance().currentSession.bookmark = {}; }
    Bookmark& bookmark() { return DataService::Instance().currentSession.bookmark; }
    Session& session() { return DataService::Instance().currentSession; }
    void Run(const std::string& script) { ASSERT_EQ(RunScript(script), 0) << scriptErrors; }
    ApproachData* chapter = nullptr;
};

struct MentalCase {
    const char* name;
    const char* craniotomy;      // the button pressed in the craniotomy step (its key)
    const char* dissectionHint;  // a text of the dissection lesson's hint entry for the case
};

TEST_F(AneurysmScenes, TheMentalTrainingGoesThroughItsFiveStepsForTwoCases) {
    for (const MentalCase& c :
         {MentalCase{"MCA", "Pterional", "Open the Sylvian fissure from distal to proximal"},
          MentalCase{"BasilarTip", "Orbitozygomatic", "drill the posterior clinoid process"}}) {
        SCOPED_TRACE(c.name);
        session().aneurysmSelected.clear();
        bookmark().currentLesson = chapter->mentalTraining[0].get();
        const std::string name = c.name;
        Run(std::string("load \"") + SceneNames::AneurysmMentalTraining + "\"\nseconds 2\n" +
            "expect-active Step01_Aneurysm true\n" + "click Hotspot_" + name + "\n" +
            "expect-active Hotspot_" + name + "/txt true\n" +
            "expect-active Button_NextStep true\nclick Button_NextStep\nseconds 2\n" +
            "expect-active Step02_Case true\n");
        EXPECT_EQ(session().aneurysmSelected, name);
        EXPECT_EQ(bookmark().currentLesson, chapter->mentalTraining[1].get());

        // The case step re-presses the session's case; the angiography look goes on it.
        auto* step2 = FindObjectOfType<Aneurysm_Mental_Step02>();
        ASSERT_NE(step2, nullptr);
        ASSERT_NE(step2->currentAneurysmSelected, nullptr);
        EXPECT_EQ(step2->currentAneurysmSelected->name, name);
        Run("click Case_" + name + "\ntoggle toggle_Angio on\n");
        EXPECT_EQ(step2->currentAneurysmSelected->renderer->sharedMaterial(),
                  step2->currentAneurysmSelected->angiography);

        // The craniotomy step on the head; leaving the case step restored the MR look.
        Run(std::string(
                "click Button_NextStep\nseconds 2\nexpect-active Step03_Craniotomy true\n") +
            "expect-text aneurysmSelected " + name + "\nclick CraniotomyButton_" + c.craniotomy +
            "\ntoggle toggleGhost on\nexpect-active GhostHead true\nexpect-active Skin false\n");
        EXPECT_EQ(step2->currentAneurysmSelected->renderer->sharedMaterial(), step2->risonanza);
        ASSERT_NE(session().Craniotomy, nullptr);
        EXPECT_EQ(session().Craniotomy->name,
                  std::string(c.craniotomy) == "Pterional" ? "Pterional" : "Orbitozygomatic");

        // Step 4 leaves for the dissection lesson, described for the case; then the clipping.
        Run(std::string("click Button_NextStep\nseconds 3\nexpect-scene ") +
            SceneNames::AneurysmStep04 + "\nseconds 1\nexpect-contains description " + "\"" +
            c.dissectionHint + "\"\nclick Button_Next\nseconds 3\nexpect-scene " +
            SceneNames::AneurysmStep05 + "\nexpect-active Button_Finish true\n");
        EXPECT_EQ(bookmark().currentLesson, chapter->mentalTraining[4].get());
        auto* feedback = FindObjectOfType<AneurysmFeedback>();
        ASSERT_NE(feedback, nullptr);
        ASSERT_NE(feedback->currentSelected, nullptr);
        EXPECT_EQ(feedback->currentSelected->name(), name + "_Case");
        EXPECT_TRUE(feedback->currentSelected->activeInHierarchy());
    }
}

TEST_F(AneurysmScenes, TheHybridLessonRunsFromTheMarkerToTheOpeningAnimation) {
    bookmark().currentLesson = chapter->hybridTraning[0].get();
    DataService::Instance().InitCraniotomy("Pterional");
    Run(std::string("load \"") + SceneNames::AneurysmArTraining + "\"\nseconds 1.5\n" +
        "expect-active Panel_ARHelp true\nexpect-active root_UI false\n" +
        "ar-marker \"AR Aneurysm_Pterional\" 0 -0.05 0.45 0 -60 0\nseconds 1.5\n" +
        "expect-active Panel_Hybrid true\nexpect-active Panel_ARHelp false\n" +
        "expect-active CraniotomySelection false\n");
    auto* module = FindObjectOfType<NS_Aneurysm>();
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->currentReference, nullptr);
    EXPECT_EQ(module->caseToggle.size(), 4u);
    auto* tracking = FindObjectOfType<ImageTracking>();
    ASSERT_NE(tracking, nullptr);

    // Back to the case view: the AR session pauses, and losing the marker there changes nothing.
    Run("click Button_Back\nseconds 0.5\nexpect-active Panel_Mental true\n"
        "ar-marker \"AR Aneurysm_Pterional\" none\nseconds 0.5\nclick ButtonMCA\n"
        "expect-text Text_CaseSelected MCA\nexpect-contains caseTitle \"Case 2 - MCA\"\n"
        "expect-active Button_LessonNext true\n");
    EXPECT_TRUE(tracking->isSessionPaused);
    EXPECT_TRUE(tracking->enabled()) << "paused by its flag, not disabled";
    EXPECT_EQ(session().aneurysmSelected, "MCA");
    EXPECT_EQ(module->currentReference->root_toMove->parent(),
              module->currentReference->mentalRotation);

    // On the marker again: the help until the marker is seen, then the hybrid screen.
    Run("click Button_Next\nseconds 0.5\nexpect-active Panel_ARHelp true\n"
        "expect-active root_UI false\n"
        "ar-marker \"AR Aneurysm_Pterional\" 0 -0.05 0.45 0 -60 0\nseconds 1\n"
        "expect-active root_UI true\nexpect-active Panel_ARHelp false\n");
    EXPECT_FALSE(tracking->isSessionPaused);
    EXPECT_TRUE(tracking->enabled());
    EXPECT_EQ(module->currentReference->root_toMove->parent(),
              module->currentReference->hybridRotation);

    // The lesson's steps: the craniotomy choice, the outlines, then the opening animation.
    Run("click Button_LessonNext\nseconds 1.5\nexpect-active CraniotomySelection true\n"
        "expect-active Button_LessonNext true\nclick Button_LessonNext\nseconds 1.5\n"
        "click Button_LessonNext\nseconds 1.5\nexpect-active Group_Finish true\n"
        "expect-active Panel_UI true\n");
    auto* bot = FindObjectOfType<OverviewArBot>();
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->currentLesson, 3);
    EXPECT_EQ(bookmark().currentLesson, chapter->hybridTraning[3].get());
    EXPECT_TRUE(module->Toggle_Animation->isOn());
    ASSERT_NE(module->currentCraniotomy, nullptr);
    EXPECT_TRUE(module->currentCraniotomy->root_Animation->activeSelf());
    auto* timeline = FindObjectOfType<ARAnimationController>();
    ASSERT_NE(timeline, nullptr);
    EXPECT_TRUE(timeline->isAnimationSelected);

    // The opening's bones in the animation view's common material, their own afterwards.
    auto* look = FindObjectOfType<ChangeMaterials>();
    ASSERT_NE(look, nullptr);
    Renderer* bone = module->currentCraniotomy->bones
                         ? module->currentCraniotomy->bones->GetComponentInChildren<Renderer>()
                         : nullptr;
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(bone->sharedMaterial(), look->toChange);
    module->OnSetAnimationView.Raise(false);
    EXPECT_NE(bone->sharedMaterial(), look->toChange);
}

}  // namespace
