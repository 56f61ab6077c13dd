// Step 6: the closing phase with its offset, the delayed start, drawing mode and Rewind.
#include "modules/craniotomy/ns_craniotomies_step06.h"

#include "tests/modules/craniotomy_b_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Drives the closing phase of a craniotomy on a slider whose zero is the first closing marker, so
// slider time and clip time differ by that offset. Started() builds and wires the step, connects
// Rewind and the drawing event, starts recording and then waits out the start delay. A test that
// changes the fixture's closing markers must therefore do so before calling it. After that the
// tests press the floating button, let PlayUntilStopped() run to the next stop, and compare the
// slider, the flap's position and the announced hotspots.
class Step06Test : public OperationFieldTest {
  protected:
    NS_Craniotomies_Step06* Started() {
        step = CreateObject("Controller")->AddComponent<NS_Craniotomies_Step06>();
        Wire(step);
        rewind = CreateObject("Button_Rewind")->AddComponent<Button>();
        step->Button_Rewind = rewind;
        // Must be set before the wait below: the step subscribes to it when the start delay has
        // passed.
        step->drawToggledSource = &drawToggled;
        // Recording begins before the delay ends, so the hotspot announced during setup is caught
        // too.
        Record(step);
        Seconds(NS_Craniotomies_Step06::kStartDelay + 0.05);
        return step;
    }
    // The limit of simulated seconds keeps a step that never stops from hanging the test; the
    // assertions after it then fail instead.
    void PlayUntilStopped(double maxSeconds = 20) {
        for (double t = 0; t < maxSeconds && step->isPlaying; t += 1.0 / 60) Frames(1);
    }
    // The flap moves one unit per second of the clip, so its x reads as clip time: 5 at the first
    // closing marker, kClipLength on the last frame.
    float FlapX() const { return Flap()->transform().localPosition().x; }

    NS_Craniotomies_Step06* step = nullptr;
    Button* rewind = nullptr;
    Event<bool> drawToggled;
};

TEST_F(Step06Test, NothingIsSetUpBeforeTheShortWait) {
    step = CreateObject("Controller")->AddComponent<NS_Craniotomies_Step06>();
    Wire(step);
    step->drawToggledSource = &drawToggled;
    Frames(2);
    EXPECT_EQ(HeadRoot->FindChild(kTestCranioKey), nullptr);
    EXPECT_EQ(drawToggled.ListenerCount(), 0u);
    Seconds(0.1);
    EXPECT_NE(HeadRoot->FindChild(kTestCranioKey), nullptr);
    EXPECT_EQ(drawToggled.ListenerCount(), 1u);
}

TEST_F(Step06Test, TheClosingPhaseRunsFromTheFirstClosingMarkerToTheClipEnd) {
    Started();
    // Closing markers at clip times 5, 7 and 9 of a 10-second clip.
    EXPECT_FLOAT_EQ(step->offset(), 5);
    // 10 s of clip less the offset of 5.
    EXPECT_FLOAT_EQ(slider->maxValue(), 5);
    std::vector<float> marks;
    for (const auto& m : marksParent->object().children())
        marks.push_back(m->GetComponent<RectTransform>()->anchoredPosition().x);
    // The markers at 5, 7 and 9 become 0, 2 and 4 on a slider of 5, which is 0, 2/5 and 4/5 of a
    // bar 1000 wide.
    EXPECT_EQ(marks, (std::vector<float>{0, 400, 800}));
    EXPECT_NEAR(FlapX(), 5, 1e-3f);  // the field at the start of the closing
    EXPECT_EQ(announced, (std::vector<std::string>{"HS_Dura"}));
    EXPECT_EQ(markerText->text(), "");

    // The first closing marker lies at the slider's start: its text shows at the first press.
    floating->onClick.Raise();
    EXPECT_EQ(markerText->text(), "\n<b>Dura closure</b>\n\nClose the dura\n");
    PlayUntilStopped();
    // Play stops on the first frame at or past the marker, so a few frames of overshoot are
    // allowed, but no value below 2.
    EXPECT_GE(slider->value(), 2);
    EXPECT_LT(slider->value(), 2.05f);
    EXPECT_NEAR(FlapX(), 5 + slider->value(), 1e-3f);
    EXPECT_EQ(announced.back(), "HS_Bone");

    floating->onClick.Raise();
    PlayUntilStopped();
    EXPECT_EQ(announced.back(), "HS_Skin");
    floating->onClick.Raise();
    // Counted after the last press, so an announcement at the clip's end would show up as a
    // difference.
    std::size_t before = announced.size();
    PlayUntilStopped();
    EXPECT_FLOAT_EQ(slider->value(), 5);
    EXPECT_NEAR(FlapX(), kClipLength, 1e-3f);  // the clip's last frame
    EXPECT_EQ(announced.size(), before);
}

TEST_F(Step06Test, ScrubbingToTheMaximumShowsTheLastFrameWithoutAMarkerEvent) {
    Started();
    floating->onClick.Raise();
    PlayUntilStopped();
    floating->onClick.Raise();  // towards the marker at 9 - 5 = 4 on the slider
    announced.clear();
    slider->SetValue(slider->maxValue());
    EXPECT_FALSE(step->isPlaying);
    EXPECT_TRUE(announced.empty() || announced.back().empty());
    Frames(1);  // the pose is written by the frame's animation pass
    EXPECT_NEAR(FlapX(), kClipLength, 1e-3f);
}

TEST_F(Step06Test, EndingDrawingStaysAtAMarkerAndResumesBetweenMarkers) {
    Started();
    floating->onClick.Raise();
    PlayUntilStopped();
    ASSERT_EQ(announced.back(), "HS_Bone");
    drawToggled.Raise(true);
    drawToggled.Raise(false);
    EXPECT_FALSE(step->isPlaying);

    floating->onClick.Raise();
    // A third of a second carries play off the marker at 2 and leaves it well short of the one at
    // 4.
    Frames(20);
    drawToggled.Raise(true);
    EXPECT_FALSE(step->isPlaying);
    EXPECT_FALSE(floating->interactable());
    drawToggled.Raise(false);
    EXPECT_TRUE(step->isPlaying);
}

TEST_F(Step06Test, RewindRaisesThePopUpEveryTimeAndChangesNothing) {
    Started();
    int popUps = 0;
    Subscription s = step->OnPopUp.Subscribe([&] { ++popUps; });
    float value = slider->value();
    rewind->onClick.Raise();
    rewind->onClick.Raise();
    EXPECT_EQ(popUps, 2);
    EXPECT_FLOAT_EQ(slider->value(), value);
    EXPECT_FALSE(step->isPlaying);
}

TEST_F(Step06Test, TooFewClosingMarkersAreLoggedAndPlayToTheEnd) {
    // The marker at 5 remains, so the offset and the maximum of 5 are unchanged and play has no
    // stop on its way to the end.
    animation->closingValues.resize(1);
    Started();
    EXPECT_GT(log.Count(Log::Level::Warning), 0);
    floating->onClick.Raise();
    PlayUntilStopped();
    EXPECT_FLOAT_EQ(slider->value(), 5);
    EXPECT_NEAR(FlapX(), kClipLength, 1e-3f);
}

TEST_F(Step06Test, NoClosingMarkerLeavesAnEmptyPhase) {
    animation->closingValues.clear();
    Started();
    EXPECT_GT(log.Count(Log::Level::Error), 0);
    EXPECT_FLOAT_EQ(slider->maxValue(), 0);
    EXPECT_FALSE(slider->interactable());
    // Pressing play on a range of zero length has no expected value; the step just has to get
    // through these frames.
    floating->onClick.Raise();
    Frames(10);
}

}  // namespace
