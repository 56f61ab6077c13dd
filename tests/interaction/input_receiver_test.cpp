// Gestures from touches, mouse and wheel, and the over-UI latch.
#include <gtest/gtest.h>

#include "tests/interaction/interaction_fixture.h"

using namespace trephine;
using trephine::testing::InteractionTest;

namespace {

// Feeds simulated touches, mouse moves and wheel notches to an InputReceiver and checks the
// rotations, pinches and pans the fixture records. Each step sets the input, runs a frame so the
// receiver reads it, and then looks at what was sent. The over-UI flag is followed alongside,
// because where a press began decides whether its drag may rotate. The recorded lists keep
// growing, so tests clear them before a step whose output they want alone.
const Vector2 kFree{640, 400};  // nowhere near the button
// The middle of the fixture's 200 by 100 button.
const Vector2 kOnButton{100, 50};

class InputReceiverTest : public InteractionTest {};

TEST_F(InputReceiverTest, OneFingerRotationIsHalvedOnAndroidOnly) {
    struct Case {
        RuntimePlatform platform;
        float expected;
    } cases[] = {{RuntimePlatform::Android, 5},
                 {RuntimePlatform::LinuxPlayer, 10},
                 {RuntimePlatform::WindowsEditor, 10}};
    // One receiver serves the three platforms, so the halving has to follow the platform in force
    // at the time of the gesture, not the one at creation.
    Receiver();
    for (const Case& c : cases) {
        engine->application().platform = c.platform;
        ClearGestures();
        sim().BeginTouch(0, kFree);
        Frames(1);
        sim().MoveTouch(0, kFree + Vector2{10, 0});
        Frames(1);
        sim().EndTouch(0);
        Frames(1);
        ASSERT_GE(rotations.size(), 2u);
        // Entry 0 comes from the frame the finger lands and entry 1 from the move: 10 pixels gives
        // 5 on Android and 10 elsewhere.
        EXPECT_EQ(rotations[1], (Vector2{c.expected, 0})) << static_cast<int>(c.platform);
    }
}

TEST_F(InputReceiverTest, TwoFingersPinchPanOrDoNothingByTheirDirections) {
    struct Case {
        const char* name;
        Vector2 move0, move1;
        std::vector<float> pinch;
        std::vector<Vector2> pan;
    } cases[] = {
        // 100 apart, each moves 10 outwards: the distance grows by 20, zoom by half of it.
        {"apart", {-10, 0}, {10, 0}, {10}, {}},
        {"together", {6, 0}, {-6, 0}, {-6}, {}},
        {"same way", {10, 4}, {10, 4}, {}, {{5, 2}}},
        // 60 degrees apart (dot 0.5): between the two thresholds nothing is sent.
        {"at an angle", {10, 0}, {5, 8.660254f}, {}, {}},
    };
    Receiver();
    for (const Case& c : cases) {
        Vector2 a{500, 300}, b{600, 300};
        sim().BeginTouch(0, a);
        sim().BeginTouch(1, b);
        Frames(1);
        ClearGestures();  // the frame they land moves nothing
        sim().MoveTouch(0, a + c.move0);
        sim().MoveTouch(1, b + c.move1);
        Frames(1);
        // For "together" the distance falls from 100 to 88, so the change of -12 is sent as -6.
        EXPECT_EQ(pinches, c.pinch) << c.name;
        // The pan is half of the step the fingers share: (10, 4) becomes (5, 2).
        EXPECT_EQ(pans, c.pan) << c.name;
        EXPECT_TRUE(rotations.empty()) << c.name;
        sim().EndTouch(0);
        sim().EndTouch(1);
        // Frames without touches let the receiver see the gesture end before the next pair lands.
        Frames(2);
    }
}

TEST_F(InputReceiverTest, ThreeFingersSendNothingAndCountAsOverTheInterface) {
    auto* r = Receiver();
    std::vector<bool> reported;
    auto sub = InputReceiver::OnUiInput.Subscribe([&](bool over) { reported.push_back(over); });
    // The fingers land from x 640 to 760, well away from the button, so the flag below comes from
    // their number and not from what they touch.
    for (int f = 0; f < 3; ++f) sim().BeginTouch(f, kFree + Vector2{f * 60.0f, 0});
    Frames(1);
    for (int f = 0; f < 3; ++f) sim().MoveTouch(f, kFree + Vector2{f * 60.0f + 20, 0});
    Frames(1);
    EXPECT_TRUE(r->isOverUI);
    EXPECT_TRUE(rotations.empty());
    EXPECT_TRUE(pinches.empty());
    EXPECT_TRUE(pans.empty());
    EXPECT_EQ(reported, (std::vector<bool>{true, true}));  // raised every frame
}

TEST_F(InputReceiverTest, ADragThatBeganOnAButtonNeverRotatesUntilTheFingerLifts) {
    auto* r = Receiver();
    sim().BeginTouch(0, kOnButton);
    Frames(1);
    EXPECT_TRUE(r->isOverUI);
    for (int i = 1; i <= 10; ++i) {  // far off the button
        // The first step, to (160, 80), is still on the button; the second, to (220, 110), is off
        // it, and the last ends at (700, 350).
        sim().MoveTouch(0, kOnButton + Vector2{60.0f * i, 30.0f * i});
        Frames(1);
    }
    EXPECT_TRUE(r->isOverUI);
    EXPECT_TRUE(rotations.empty());
    sim().EndTouch(0);
    Frames(1);
    // A fresh drag off the interface rotates again.
    ClearGestures();
    sim().BeginTouch(0, kFree);
    Frames(1);
    sim().MoveTouch(0, kFree + Vector2{8, 0});
    Frames(1);
    EXPECT_FALSE(r->isOverUI);
    // Exactly two, the zero rotation of the landing and the move, since the finger is still down.
    ASSERT_EQ(rotations.size(), 2u);
    EXPECT_EQ(rotations[1], (Vector2{8, 0}));
}

// The over-UI flag alone can't block this drag, because the wheel or the right button clears it
// while the left button is still held. The receiver also has to remember that the press began on
// the button.
TEST_F(InputReceiverTest, AMouseDragThatBeganOnAButtonNeverRotatesWhenTheWheelOrRightButtonClearTheFlag) {
    auto* r = Receiver();
    for (bool wheel : {true, false}) {
        ClearGestures();
        sim().MoveMouse(kOnButton);
        sim().PressMouseButton(0);
        Frames(1);
        EXPECT_TRUE(r->isOverUI) << wheel;
        sim().MoveMouse(kFree);
        if (wheel)
            sim().ScrollWheel({0, 1});  // over the model: the flag clears
        else
            sim().PressMouseButton(1);
        Frames(1);
        EXPECT_FALSE(r->isOverUI) << wheel;
        // The left button is still down and the flag is clear, so this move would rotate if only
        // the flag were asked.
        sim().MoveMouse(kFree + Vector2{40, 0});
        Frames(1);
        EXPECT_TRUE(rotations.empty()) << wheel;
        sim().ReleaseMouseButton(0);
        sim().ReleaseMouseButton(1);
        // The next pass must start with no button held, or its press would not count as a new one.
        Frames(2);
    }
}

TEST_F(InputReceiverTest, MouseRotatesWithTheLeftButtonPansWithTheRightAndZoomsWithTheWheel) {
    auto* r = Receiver();
    sim().MoveMouse(kFree);
    sim().PressMouseButton(0);
    Frames(1);
    sim().MoveMouse(kFree + Vector2{30, 10});
    Frames(1);
    sim().ReleaseMouseButton(0);
    Frames(1);
    // The press sends a zero rotation and the move sends its pixels; the frame of the release adds
    // nothing.
    EXPECT_EQ(rotations, (std::vector<Vector2>{{0, 0}, {30, 10}}));
    // The last delta is still readable after the release.
    EXPECT_EQ(r->RotDelta, (Vector2{30, 10}));

    sim().PressMouseButton(1);
    Frames(1);
    // Drops whatever the press frame sent, so that the single pan counted below is the move's.
    pans.clear();
    sim().MoveMouse(kFree + Vector2{50, 20});  // 20 and 10 pixels: axes 2 and 1
    Frames(1);
    sim().ReleaseMouseButton(1);
    Frames(1);
    ASSERT_EQ(pans.size(), 1u);
    // The pan runs against the drag at 50 per axis unit: 2 becomes -100 and 1 becomes -50.
    EXPECT_NEAR(pans[0].x, -100, 1e-3);
    EXPECT_NEAR(pans[0].y, -50, 1e-3);

    sim().ScrollWheel({0, 1});  // one notch reads 0.1 on the wheel axis
    Frames(1);
    ASSERT_EQ(pinches.size(), 1u);
    // An axis reading of 0.1 times 300.
    EXPECT_NEAR(pinches[0], 30, 1e-4);
}

TEST_F(InputReceiverTest, TheWheelOverTheInterfaceDoesNotZoom) {
    auto* r = Receiver();
    sim().MoveMouse(kOnButton);
    sim().ScrollWheel({0, 1});
    Frames(1);
    EXPECT_TRUE(r->isOverUI);
    EXPECT_TRUE(pinches.empty());
}

TEST_F(InputReceiverTest, UiInputIsNeverWithoutAListenerAndCastACheckRaisesNothing) {
    // Read before this test creates a receiver, so the listener doesn't depend on one.
    EXPECT_GE(InputReceiver::OnUiInput.ListenerCount(), 1u);
    auto* r = Receiver();
    // Disabling stops the receiver's own pass each frame, which would raise the event and spoil
    // the count. CastACheck still works, and it updates its answer when a press begins or ends:
    // true for the press and release on the button, held while the pointer only moves, false once
    // a press begins off it.
    r->SetEnabled(false);  // only the explicit check runs
    int raised = 0;
    auto sub = InputReceiver::OnUiInput.Subscribe([&](bool) { ++raised; });
    sim().MoveMouse(kOnButton);
    sim().PressMouseButton(0);
    Frames(1);
    EXPECT_TRUE(r->CastACheck());
    sim().ReleaseMouseButton(0);
    Frames(1);
    EXPECT_TRUE(r->CastACheck());
    sim().MoveMouse(kFree);
    Frames(1);
    EXPECT_TRUE(r->CastACheck());  // nothing began or ended: the value holds
    sim().PressMouseButton(0);
    Frames(1);
    EXPECT_FALSE(r->CastACheck());
    EXPECT_EQ(raised, 0);
}

}  // namespace
