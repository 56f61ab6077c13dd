// End-to-end runs of the transsphenoidal lessons through the automation driver: the mental steps
// (the anatomy, the corridor with its two toggles) on to the endoscope step, then the recorded
// approach stage by stage from the nostril to the sellar floor across two lesson windows, with
// the scope's view and the endoscope driven by the input zone.
#include <gtest/gtest.h>

#include "ar/ns_box_ar.h"
#include "catalog/data_service.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/chapter_reader.h"
#include "lessons/training_records.h"
#include "modules/transsphenoidal/tns_step02.h"
#include "tests/support/app_fixture.h"
#include "ui/draw_controller.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class TnsScripts : public AppTest {
  protected:
    void StartLesson(int index) {
        ApproachData* tns = ChapterLibrary::Find("TNS Approach");
        ASSERT_NE(tns, nullptr);
        ASSERT_GE(tns->mentalTraining.size(), 5u);
        auto& bookmark = DataService::Instance().currentSession.bookmark;
        bookmark.chapter = tns;
        bookmark.currentLesson = tns->mentalTraining[index].get();
    }
    void TearDown() override { DataService::Instance().currentSession.bookmark = {}; }
};

TEST_F(TnsScripts, TheMentalStepsLeadToTheEndoscopeStep) {
    StartLesson(0);
    ASSERT_EQ(RunScript(R"(
load TNS_Step01
seconds 2
expect-contains chapterTitle "Anatomy and indications"
expect-active Step_Anatomy true
expect-active Button_PreviousStep false
expect-active Button_NextStep true
click Button_NextStep
frames 1
expect-active Button_NextStep false
seconds 3
expect-active Step_Corridor true
expect-contains chapterTitle "The corridor and its landmarks"
expect-contains description "optico-carotid recess"
expect-active Button_PreviousStep true
expect-active SphenoidFace false
toggle swap1 on
expect-active SphenoidFace true
toggle swap2 on
expect-active SellarFloor true
toggle swap1 off
expect-active SphenoidFace false
click Button_NextStep
seconds 3
expect-scene TNS_Step02
)"),
              0)
        << scriptErrors;
    auto& bookmark = DataService::Instance().currentSession.bookmark;
    ASSERT_NE(bookmark.currentLesson, nullptr);
    EXPECT_EQ(bookmark.currentLesson->ID, 2);
}

TEST_F(TnsScripts, TheEndoscopeStepGoesFromTheNostrilToTheSella) {
    StartLesson(2);
    const AnimationData* record = DataService::Instance().FindAnimation("Transsphenoidal");
    ASSERT_NE(record, nullptr);
    ASSERT_GE(record->openingValues.size(), 7u);
    const auto& m = record->openingValues;
    // The first window: three stages from the nostril, ending on the sphenoid ostium, where the
    // next lesson's button takes the floating button's place.
    std::string script =
        "load TNS_Step02\nseconds 1.5\nexpect-scene TNS_Step02\n"
        "expect-contains Slider_Animation/Text_Title \"" +
        m[0].title + "\"\n";
    for (int i = 1; i <= 3; ++i)
        script += "click NextFrameButton\nseconds " +
                  std::to_string(m[i].time - m[i - 1].time + 1) +
                  "\nexpect-contains Text_TimeMarkers \"" + m[i - 1].title + "\"\n";
    script +=
        "expect-active Container_Next true\nexpect-active Group_Play false\n"
        "click Button_Next\nseconds 2.5\n"
        "expect-contains Text_TimeMarkers \"" +
        m[3].title + "\"\n";
    // The second window on to the sellar floor, then the scope's view of it and the endoscope
    // driven in and out through the input zone.
    for (int i = 4; i <= 5; ++i)
        script += "click NextFrameButton\nseconds " +
                  std::to_string(m[i].time - m[i - 1].time + 1) +
                  "\nexpect-contains Text_TimeMarkers \"" + m[i - 1].title + "\"\n";
    script +=
        "toggle Toggle_Camera on\nframes 2\nexpect-active EndoscopePicture true\n"
        "toggle Toggle_Endoscope on\nframes 2\n"
        "expect-active EndoscopePicture false\nexpect-active Panel_Endoscope true\n"
        "expect-active EndoscopeVignette true\n";
    ASSERT_EQ(RunScript(script), 0) << scriptErrors << "\n" << script;
    // One drawing controller: the step's own (a second would draw every stroke twice).
    EXPECT_EQ(FindObjectsOfType<DrawController>(true).size(), 1u);
    auto* ui = FindObjectOfType<EndoscopeUI>();
    ASSERT_NE(ui, nullptr);
    const float depth = ui->slider_depth->value();
    EXPECT_NEAR(depth, m[5].time / 100 + 0.05f, 1e-4);  // from the time it stopped at
    // A drag to the right in the input zone pushes the scope in, a step a frame.
    auto* zone = FindObject("InputZone");
    ASSERT_NE(zone, nullptr);
    const Rect r = zone->GetComponent<RectTransform>()->screenRect();
    const int x = static_cast<int>(r.center().x), y = static_cast<int>(r.center().y);
    ASSERT_EQ(RunScript("drag " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(x + 120) + " " + std::to_string(y) + " 0.3\nframes 1\n"),
              0)
        << scriptErrors;
    EXPECT_TRUE(log.Contains("trovato input corrett"));
    EXPECT_TRUE(log.Contains("destra"));
    EXPECT_GT(ui->currentZoom, 0);
    EXPECT_LE(ui->currentZoom, ui->maximumMovement + 1e-5f);
    EXPECT_GT(ui->slider_depth->value(), depth);
    ASSERT_EQ(
        RunScript("toggle Toggle_Endoscope off\nframes 2\n"
                  "expect-active Panel_Endoscope false\nexpect-active EndoscopeVignette false\n"),
        0)
        << scriptErrors;
}

TEST_F(TnsScripts, TheBoxLessonOpensItsViewAndMovesAlongTheHybridSeries) {
    ApproachData* tns = ChapterLibrary::Find("TNS Approach");
    ASSERT_NE(tns, nullptr);
    ASSERT_EQ(tns->hybridTraning.size(), 2u);
    auto& bookmark = DataService::Instance().currentSession.bookmark;
    bookmark.chapter = tns;
    bookmark.currentLesson = tns->hybridTraning[0].get();
    ASSERT_EQ(RunScript(R"(
load "NS_TNS Hybrid"
seconds 1.5
expect-active Button_Back false
ar-marker Box_Transsphenoidal 0 -0.05 0.45 0 -50 0
seconds 1
expect-active Box_Transsphenoidal true
click Button_Next
frames 2
expect-active Button_Back true
expect-active Button_Finish true
expect-active Button_Next false
)"),
              0)
        << scriptErrors;
    EXPECT_EQ(bookmark.currentLesson, tns->hybridTraning[1].get());
    auto* box = FindObjectOfType<NS_BoxAr>();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Animation);
    ASSERT_EQ(RunScript("click Button_Back\nframes 2\nexpect-active Button_Next true\n"), 0)
        << scriptErrors;
    EXPECT_EQ(bookmark.currentLesson, tns->hybridTraning[0].get());
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Bones);
}

}  // namespace
