// The manual lesson scene as a resident uses it, through the automation driver: the aneurysm
// chapter's second video lesson plays under its slider, next moves to the last lesson (finish in
// next's place), and finish closes the series with the training pop-up.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "engine/resources/resources.h"
#include "engine/ui/selectable.h"
#include "engine/video/video_player.h"
#include "lessons/chapter_reader.h"
#include "lessons/ns_overview_manual.h"
#include "lessons/training_records.h"
#include "tests/support/app_fixture.h"
#include "tests/support/counter_clip.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Drives the authored manual lesson scene with automation scripts, then inspects the live objects
// the scripts leave behind. SetUp supplies clips and points the session's bookmark at the second
// manual lesson, which the scene opens when the script loads it. The bookmark and the resource
// root are shared by the whole program, so both must be set before the load and are put back in
// TearDown.
class ManualLessonScene : public AppTest {
  protected:
    void SetUp() override {
        // Counter clips under the lessons' clip names stand in for the generated ones.
        const std::string folder = trephine::testing::TemporaryFolder("manual-scene");
        std::filesystem::create_directories(folder + "/Videos");
        trephine::testing::MakeCounterClip(folder + "/Videos/Aneurysm_Manual_02.mp4", {});
        // copy_file throws if the target already exists, so the temporary folder must not hold
        // this clip beforehand. Both lessons get identical pictures and are told apart by clip
        // name.
        std::filesystem::copy_file(folder + "/Videos/Aneurysm_Manual_02.mp4",
                                   folder + "/Videos/Aneurysm_Manual_03.mp4");
        Resources::SetGeneratedRoot(folder);
        chapter = ChapterLibrary::Find("Aneurysm Approach");
        ASSERT_NE(chapter, nullptr);
        Bookmark& b = DataService::Instance().currentSession.bookmark;
        b.chapter = chapter;
        // Index 1 of three lessons, which the scene's label counts from one: "2 of 3".
        b.currentLesson = chapter->manualTraining[1].get();
    }
    void TearDown() override {
        DataService::Instance().currentSession.bookmark = {};
        Resources::SetGeneratedRoot("");
    }
    ApproachData* chapter = nullptr;
};

TEST_F(ManualLessonScene, PlaysTheLessonMovesOnAndFinishesTheSeries) {
    ASSERT_EQ(RunScript(std::string("load ") + SceneNames::AneurysmManualTraining +
                        "\nseconds 3\nexpect-text numberTypeTrainingOf 2 of 3\\nManual Training\n"
                        "expect-active Button_Next true\nexpect-active Button_Finish false\n"
                        "click Button_Play\nseconds 1\n"),
              0)
        << scriptErrors;
    auto* manual = FindObjectOfType<NsOverviewManual>();
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->isPlaying);
    EXPECT_EQ(manual->player->clip, "Videos/Aneurysm_Manual_02");
    EXPECT_FLOAT_EQ(manual->slider->maxValue(), 49);
    // The clip has 50 frames, hence the slider's maximum of 49, and runs 25 of them a second. One
    // second of play lands near 25, with two frames of slack.
    EXPECT_NEAR(manual->slider->value(), 25, 2);
    EXPECT_NEAR(double(manual->player->frame()), 25, 2);

    ASSERT_EQ(
        RunScript(
            "click Button_Next\nseconds 3\nexpect-text numberTypeTrainingOf 3 of 3\\nManual "
            "Training\nexpect-active Button_Next false\nexpect-active Button_Finish true\n"
            "click Button_Finish\nframes 2\nexpect-text textTrainingCompleted Manual Training\n"),
        0)
        << scriptErrors;
    // Finish leaves the bookmark on the last lesson rather than clearing it or moving on.
    EXPECT_EQ(DataService::Instance().currentSession.bookmark.currentLesson,
              chapter->manualTraining[2].get());
    // The player is looked up again because Next reloads the scene, so the earlier pointer belongs
    // to the scene that was left.
    EXPECT_EQ(FindObjectOfType<NsOverviewManual>()->player->clip, "Videos/Aneurysm_Manual_03");
}

}  // namespace
