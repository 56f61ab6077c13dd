// The input snapshot: one-frame flags, queued events that must not be lost, touch phases, axes,
// keys and typed text, the gyroscope, and per-engine state.
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Events go into the simulator's queue and reach Input at the next frame, so the tests queue them,
// run a frame and then read the snapshot.
class InputTest : public EngineTest {
  protected:
    InputSimulator& sim() { return Input::Simulator(); }
};

TEST_F(InputTest, ButtonFlagsLastOneFrameAndAQuickClickIsNotLost) {
    sim().MoveMouse({100, 50});
    sim().PressMouseButton(0);
    sim().ReleaseMouseButton(0);  // same frame: the release waits for the next one
    // If both events were applied in this frame, the button would already be up again when the
    // frame's code asks for it, and the click would be missed.
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(100, 50, 0));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    Frames(1);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
    // Nothing may stay in the queue once the held-back release has been delivered.
    EXPECT_EQ(sim().pendingEvents(), 0u);
    // Buttons out of range read as never pressed.
    EXPECT_FALSE(Input::GetMouseButton(7));
    EXPECT_FALSE(Input::GetMouseButtonDown(-1));
}

TEST_F(InputTest, AxesFollowTheMouseAndTheWheel) {
    // The first frame only sets a starting point. From there the mouse moves by 20 and -5, and a
    // factor of 0.1 makes the axes 2 and -0.5.
    sim().MoveMouse({10, 10});
    Frames(1);
    sim().MoveMouse({30, 5});
    sim().ScrollWheel({0, 1});
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);  // 20 px * 0.1
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse ScrollWheel"), 0.1f);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 1));
    EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    // Axes and the wheel hold one frame's movement, so a frame without events brings them back to
    // 0.
    Frames(1);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::mouseScrollDelta(), Vector2(0, 0));
}

// Touches are read by index, here in the order they began, while the events name them by finger
// id.
TEST_F(InputTest, TouchPhasesAndDeltas) {
    sim().BeginTouch(3, {100, 100});
    sim().MoveTouch(3, {110, 100});  // moves in the frame it began: still Began
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(110, 100));

    sim().MoveTouch(3, {120, 90});
    sim().BeginTouch(5, {400, 400});
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, -10));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);

    Frames(1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(0, 0));

    sim().EndTouch(3);
    sim().CancelTouch(5);
    Frames(1);
    // An ended or cancelled touch stays in the list for one frame so that its last phase can be
    // read, and is gone in the next.
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Canceled);
    Frames(1);
    EXPECT_EQ(Input::touchCount(), 0);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);  // out of range: a default touch
}

TEST_F(InputTest, ATapWithinOneFrameBeginsThenEnds) {
    sim().BeginTouch(0, {5, 5});
    sim().EndTouch(0);
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    // The end was held back like the release of a quick click; applied at once, it would have
    // hidden the Began phase.
    Frames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    // Events for fingers that never began change nothing.
    sim().MoveTouch(9, {1, 1});
    sim().EndTouch(9);
    Frames(2);
    EXPECT_EQ(Input::touchCount(), 0);
}

TEST_F(InputTest, TheFirstFingerDrivesMouseButtonZero) {
    sim().BeginTouch(0, {200, 300});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(200, 300, 0));
    sim().BeginTouch(1, {600, 300});  // a second finger does not
    sim().MoveTouch(0, {220, 300});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(220, 300, 0));
    // Lifting a finger that does not drive the button must leave it pressed.
    sim().EndTouch(1);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButton(0));
    sim().EndTouch(0);
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    EXPECT_FALSE(Input::GetMouseButton(0));
}

// The mouse release and the lifted finger both let go of button 0 in one frame. Whichever is
// handled second must still end the first finger's hold on the button, or finger 1 could not press
// it later.
TEST_F(InputTest, TheFirstFingerEndingAsTheMouseReleasesStillHandsButtonZeroToTheNextFinger) {
    sim().BeginTouch(0, {200, 300});
    Frames(1);
    sim().ReleaseMouseButton(0);  // a real mouse lets go in the frame the finger lifts
    sim().EndTouch(0);
    Frames(3);
    EXPECT_EQ(Input::touchCount(), 0);
    sim().BeginTouch(1, {400, 300});
    Frames(1);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), Vector3(400, 300, 0));
}

TEST_F(InputTest, KeysAndTypedTextKeepTheirOrder) {
    sim().TypeText("ab");
    // One PressKey queues both the press and the release, and the press also types a character:
    // Backspace gives "\b" and Return gives "\n".
    sim().PressKey(KeyCode::Backspace);
    sim().TypeText("\xC3\xA9");  // é
    Frames(1);
    // The key's release waits for the next frame, and what was typed after it waits with it.
    EXPECT_EQ(Input::inputString(), "ab\b");
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Backspace));
    EXPECT_TRUE(Input::GetKey(KeyCode::Backspace));
    Frames(1);
    EXPECT_EQ(Input::inputString(), "\xC3\xA9");
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Backspace));
    EXPECT_FALSE(Input::GetKey(KeyCode::Backspace));
    sim().PressKey(KeyCode::Return);
    Frames(1);
    EXPECT_EQ(Input::inputString(), "\n");
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::None));
}

TEST_F(InputTest, GyroscopeOnlyWorksWhenPresent) {
    // Without a gyroscope this request has no effect, so the test asks again once the device is
    // present.
    Input::gyro().SetEnabled(true);
    EXPECT_FALSE(Input::gyro().enabled);
    sim().SetGyroscopePresent(true);
    sim().SetGyroscopeAttitude(Quaternion::Euler(0, 90, 0));
    Frames(1);
    Input::gyro().SetEnabled(true);
    EXPECT_TRUE(Input::gyro().enabled);
    EXPECT_NEAR(Quaternion::Angle(Input::gyro().attitude, Quaternion::Euler(0, 90, 0)), 0.0f,
                0.01f);
    sim().SetGyroscopePresent(false);
    Frames(1);
    EXPECT_FALSE(Input::gyro().enabled);
}

TEST_F(InputTest, EachEngineStartsClean) {
    // Button 1 is used because the touch below drives button 0 and would blur the check.
    sim().PressMouseButton(1);
    sim().BeginTouch(0, {1, 1});
    Frames(1);
    ASSERT_TRUE(Input::GetMouseButton(1));
    {
        // While this second engine lives, Input reads its state; when the block ends, the first
        // engine's state is back unchanged.
        Engine other;
        other.Step(1.0 / 60);
        EXPECT_FALSE(Input::GetMouseButton(1));
        EXPECT_EQ(Input::touchCount(), 0);
    }
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_EQ(Input::touchCount(), 1);
}

}  // namespace
