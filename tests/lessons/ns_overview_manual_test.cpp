// The manual lesson player: the lesson's clip shown paused at its first frame, play and pause
// with the play picture shown and faded, restart, the slider's range and timer, previous and
// next lesson through a reload of the scene, and when finish takes next's place.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "catalog/data_service.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/video/video_player.h"
#include "lessons/ns_overview_manual.h"
#include "lessons/training_records.h"
#include "tests/support/counter_clip.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Exercises the manual lesson player in a small scene built in code, with a generated counter clip
// whose frame numbers can be predicted. Load sets the session's bookmark and then loads the scene,
// whose component picks its lesson from that bookmark. The tests press buttons or call the
// component directly, advance time through Step, and read back the player's frame, the slider, the
// visible buttons and the bookmark. Moving between lessons reloads the scene, so a component
// reference taken before such a move must be fetched again with Current.
constexpr const char* kScene = "Manual lesson under test";

class NsOverviewManualTest : public EngineTest {
  protected:
    // The clip is made once for the suite, since the tests only read it; the resource root is set
    // and cleared around each test.
    static void SetUpTestSuite() {
        folder_ = TemporaryFolder("manual-lesson");
        std::filesystem::create_directories(folder_ + "/Videos");
        MakeCounterClip(folder_ + "/Videos/Counter.mp4", CounterClip{});
    }
    void SetUp() override {
        Resources::SetGeneratedRoot(folder_);
        // The lessons share one clip, so tests tell them apart by the bookmark and not by the
        // picture. These names also matter for which button ends the series, as the TNS test
        // shows.
        for (const char* name : {"Aneurysm_Manual_01", "Aneurysm_Manual_02", "Aneurysm_Manual_03"})
            AddLesson(name);
        // The builder runs on every load of the scene, giving each reload a new component with
        // fresh button states.
        Registry::Get().RegisterScene(kScene, [](Scene&) {
            SceneObject* root = CreateObject("Lesson");
            auto* m = root->AddComponent<NsOverviewManual>();
            m->player = CreateObject("Video", root)->AddComponent<VideoPlayer>();
            auto button = [root](const char* name) {
                SceneObject* o = CreateObject(name, root);
                o->AddComponent<RectTransform>();
                return o->AddComponent<Button>();
            };
            m->buttonPlay = button("Button_Play");
            m->buttonRestart = button("Button_Restart");
            m->buttonNext = button("Button_Next");
            m->buttonBack = button("Button_Back");
            m->buttonFinish = button("Button_Finish");
            // Finish starts hidden, so a test that sees it shown knows the component switched it
            // on.
            m->buttonFinish->object().SetActive(false);
            m->buttonImage = m->buttonPlay->object().AddComponent<Image>();
            SceneObject* s = CreateObject("Slider", root);
            s->AddComponent<RectTransform>();
            m->slider = s->AddComponent<Slider>();
        });
    }
    void TearDown() override {
        Bookmark() = {};
        Resources::SetGeneratedRoot("");
    }

    // The word struct is needed because this function's name hides the type of the same name
    // inside the class.
    static struct Bookmark& Bookmark() { return DataService::Instance().currentSession.bookmark; }
    LessonVideoPlayer* AddLesson(const std::string& name) {
        auto lesson = std::make_unique<LessonVideoPlayer>();
        lesson->assetName = name;
        lesson->trainingType = "Manual Training";
        lesson->clip = "Videos/Counter";
        // Taken before the push, so the ID is the lesson's position: 0 for the first one added.
        lesson->ID = int(chapter.manualTraining.size());
        chapter.manualTraining.push_back(std::move(lesson));
        // The pointer stays good when more lessons are added, because the list moves its owning
        // pointers and not the lessons themselves.
        return static_cast<LessonVideoPlayer*>(chapter.manualTraining.back().get());
    }
    NsOverviewManual& Load(int lesson) {
        Bookmark().chapter = &chapter;
        // The bookmark has to be in place before the scene loads, as the component reads it when
        // it starts.
        Bookmark().currentLesson = chapter.manualTraining[lesson].get();
        engine->LoadSceneNow(kScene);
        Frames(1);  // its components start
        return Current();
    }
    NsOverviewManual& Current() {
        auto* m = FindObjectOfType<NsOverviewManual>();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    // Frames once the player's decoder has caught up, so the fixed clock never outruns it.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // Looked up on every pass, because a frame may reload the scene and replace the
            // component.
            auto* m = FindObjectOfType<NsOverviewManual>();
            // A decoder that never settles holds up a frame for five seconds at most; the frame
            // then runs anyway and the test's own checks decide.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (m && m->player && !m->player->decoderSettled() &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
    }
    static bool Shown(Button* b) { return b->object().activeSelf(); }

    // Owns the lessons the bookmark points to. TearDown clears the bookmark before this member is
    // destroyed, so the session is not left with dangling pointers.
    ApproachData chapter;
    static std::string folder_;
};
std::string NsOverviewManualTest::folder_;

TEST_F(NsOverviewManualTest, StartsOnTheLessonsClipPausedAtItsFirstFrame) {
    NsOverviewManual& m = Load(0);
    Step(10);
    EXPECT_EQ(m.player->clip, "Videos/Counter");
    EXPECT_TRUE(m.player->isPrepared()) << m.player->error();
    EXPECT_FALSE(m.isPlaying);
    EXPECT_FALSE(m.player->isPlaying());
    EXPECT_EQ(m.player->frame(), 0);
    EXPECT_FLOAT_EQ(m.slider->minValue(), 0);
    EXPECT_FLOAT_EQ(m.slider->maxValue(), 49);  // frame count - 1
    EXPECT_TRUE(Shown(m.buttonNext));
    EXPECT_FALSE(Shown(m.buttonFinish));
}

TEST_F(NsOverviewManualTest, PlayPausesAndRestartsWithThePlayPictureShownThenFaded) {
    NsOverviewManual& m = Load(0);
    Step(10);
    m.buttonPlay->onClick.Raise();
    EXPECT_TRUE(m.isPlaying);
    EXPECT_FLOAT_EQ(m.buttonImage->color().a, 1);
    m.SpawnTimer();
    // Sixty frames of the fixed clock make one second, past the 0.7 s that the picture takes to
    // go, and the clip advances at 25 frames a second.
    Step(60);  // one second: the picture gone after 0.4 + 0.3 s, 25 frames on
    EXPECT_TRUE(m.player->isPlaying());
    EXPECT_FLOAT_EQ(m.buttonImage->color().a, 0);
    EXPECT_NEAR(m.player->frame(), 25, 1);
    EXPECT_NEAR(m.slider->value(), 25, 1);

    m.buttonPlay->onClick.Raise();  // pause: the picture back at once
    EXPECT_FALSE(m.isPlaying);
    EXPECT_FLOAT_EQ(m.buttonImage->color().a, 1);
    const std::int64_t held = m.player->frame();
    const float slider = m.slider->value();
    // Half a second, in which a clip still running would move on by about 12 frames.
    Step(30);
    EXPECT_EQ(m.player->frame(), held);
    EXPECT_FLOAT_EQ(m.slider->value(), slider);  // the timer ends with the playing

    m.buttonRestart->onClick.Raise();
    // Restart also sets a paused lesson playing again, and the slider is back at 0 before another
    // frame has run.
    EXPECT_TRUE(m.isPlaying);
    EXPECT_FLOAT_EQ(m.slider->value(), 0);
    Step(3);
    // Three frames at 60 a second are 0.05 s, or 1.25 clip frames, so the player may have reached
    // 1 or 2 but no more.
    EXPECT_LE(m.player->frame(), 2);
    EXPECT_TRUE(m.player->isPlaying());
}

TEST_F(NsOverviewManualTest, SetFrameClampsToTheClipAndMovesTheSlider) {
    NsOverviewManual& m = Load(0);
    Step(10);
    // Pairs of the frame asked for and the frame expected. The clip's frames run from 0 to 49, so
    // 400 becomes 49 and -3 becomes 0.
    for (auto [asked, shown] : {std::pair{12, 12}, {400, 49}, {-3, 0}}) {
        m.SetFrame(asked, m.player);
        Step(3);
        EXPECT_EQ(m.player->frame(), shown) << asked;
        EXPECT_FLOAT_EQ(m.slider->value(), float(shown)) << asked;
    }
    m.SetFrame(5, nullptr);  // no video: nothing
    // Still 0 from the clamped -3 above; a slider moved without a video would read 5.
    EXPECT_FLOAT_EQ(m.slider->value(), 0);
}

TEST_F(NsOverviewManualTest, NextAndPreviousMoveTheBookmarkAndReloadTheScene) {
    Load(0).buttonNext->onClick.Raise();
    Step(2);
    EXPECT_EQ(Bookmark().currentLesson, chapter.manualTraining[1].get());
    EXPECT_EQ(SceneManager::ActiveSceneName(), kScene);
    EXPECT_TRUE(Shown(Current().buttonNext));

    Current().buttonBack->onClick.Raise();
    Step(2);
    EXPECT_EQ(Bookmark().currentLesson, chapter.manualTraining[0].get());
    // The first lesson stays the first; the scene reloads all the same.
    Current().buttonBack->onClick.Raise();
    Step(2);
    EXPECT_EQ(Bookmark().currentLesson, chapter.manualTraining[0].get());

    // The last lesson: finish instead of next, and next does nothing.
    NsOverviewManual& last = Load(2);
    Step(2);
    EXPECT_FALSE(Shown(last.buttonNext));
    EXPECT_TRUE(Shown(last.buttonFinish));
    last.NextLesson();
    Step(2);
    EXPECT_EQ(Bookmark().currentLesson, chapter.manualTraining[2].get());
    // The same component is still there, which shows that the refused move did not reload the
    // scene, unlike the previous button on the first lesson.
    EXPECT_EQ(&Current(), &last);  // not reloaded

    // Without a bookmark neither moves nor reloads.
    Bookmark() = {};
    // With neither chapter nor lesson set, both calls must return without touching the scene.
    last.NextLesson();
    last.PreviousLesson();
    Step(2);
    EXPECT_EQ(&Current(), &last);
}

TEST_F(NsOverviewManualTest, TnsLessonsSayThemselvesWhetherTheyEndTheSeries) {
    // A TNS lesson in the middle of its series that ends the manual part, and a last one that
    // does not say so.
    LessonVideoPlayer* ending = AddLesson("TNS_Manual_01");
    ending->isLastManualLesson = true;
    AddLesson("TNS_Manual_02");
    // Index 3 is the first TNS lesson, after the three from SetUp. Another lesson follows it, yet
    // its flag alone brings up Finish.
    NsOverviewManual& middle = Load(3);
    Step(2);
    EXPECT_FALSE(Shown(middle.buttonNext));
    EXPECT_TRUE(Shown(middle.buttonFinish));
    // Index 4 is last in the list, but without the flag it keeps Next. For the Aneurysm names the
    // last position was enough.
    NsOverviewManual& last = Load(4);
    Step(2);
    EXPECT_TRUE(Shown(last.buttonNext));
    EXPECT_FALSE(Shown(last.buttonFinish));
}

TEST_F(NsOverviewManualTest, OpenHintsAsksForTheTipsPanel) {
    NsOverviewManual& m = Load(0);
    int asked = 0;
    auto sub = m.OnHintsRequested.Subscribe([&] { ++asked; });
    m.OpenHints();
    // No frame runs between the call and this check, so the event must be raised within OpenHints
    // itself, and once only.
    EXPECT_EQ(asked, 1);
}

}  // namespace
