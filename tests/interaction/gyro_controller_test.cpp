// The gyroscope look: locking with full screen and the locker, hiding without a gyroscope,
// following the attitude, and the ghost camera.
#include <gtest/gtest.h>

#include "app/scene_ui.h"
#include "interaction/gyro_controller.h"
#include "interaction/state_controller.h"
#include "tests/interaction/interaction_fixture.h"

using namespace trephine;
using trephine::testing::InteractionTest;

namespace {

// Drives a GyroController with simulated sensor attitudes and with events raised by a screen, a
// locker toggle, a reset button and a state machine. The Gyro helper builds that scene and keeps
// its parts in the fixture, so a test can act on one part and read the effect on the pivot or the
// controller. Simulated input and timed steps show only after frames have run. The last test
// builds its own small scene for the ghost camera.
class Screen : public SceneUI {};

class GyroTest : public InteractionTest {
  protected:
    // Sensor presence is set, and a frame run, before the controller exists. The pivot, locker,
    // button and setup counter are all in place before the frame that follows its creation, so its
    // start sees a complete scene and no setup event is missed.
    GyroController* Gyro(bool present) {
        sim().SetGyroscopePresent(present);
        Frames(1);
        ui = CreateObject("UiController")->AddComponent<Screen>();
        states = CreateObject("StateController")->AddComponent<StateController>();
        pivot = CreateObject("CameraDummy");
        auto* g = CreateObject("GyroController")->AddComponent<GyroController>();
        g->cameraDummy = pivot;
        locker = CreateObject("Toggle_GyroLock")->AddComponent<Toggle>();
        g->locker = locker;
        reset = CreateObject("Button_ResetGyroScope")->AddComponent<Button>();
        g->Button_ResetGyroScope = reset;
        subs += g->OnGyroSetup.Subscribe([this] { ++setups; });
        Frames(1);
        return g;
    }
    Screen* ui = nullptr;
    StateController* states = nullptr;
    SceneObject* pivot = nullptr;
    Toggle* locker = nullptr;
    Button* reset = nullptr;
    int setups = 0;
};

// Full screen locks in both cases. With the locker off, isLocked goes false, true, false; with it
// on, it stays true throughout, so leaving full screen must not simply unlock.
TEST_F(GyroTest, FullScreenLocksAndLeavingRestoresTheLockersLastChoice) {
    struct Case {
        bool lockerOn;
        bool afterLeaving;
    } cases[] = {{false, false}, {true, true}};
    auto* g = Gyro(true);
    for (const Case& c : cases) {
        locker->SetIsOn(c.lockerOn);
        EXPECT_EQ(g->isLocked, c.lockerOn);
        ui->OnFullScreenToggled.Raise(true);
        EXPECT_TRUE(g->isLocked);
        ui->OnFullScreenToggled.Raise(false);
        EXPECT_EQ(g->isLocked, c.afterLeaving);
    }
}

TEST_F(GyroTest, WithoutAGyroscopeTheLockerAndResetAreHiddenAfterATenthOfASecond) {
    Gyro(false);
    EXPECT_TRUE(locker->object().activeSelf());
    EXPECT_EQ(setups, 0);
    // Just past the tenth of a second. The checks above ran after a single frame with the
    // controller, when the locker was still showing and setup had not been announced.
    Seconds(0.12);
    EXPECT_FALSE(locker->object().activeSelf());
    EXPECT_FALSE(reset->object().activeSelf());
    EXPECT_EQ(setups, 1);
}

TEST_F(GyroTest, WithAGyroscopeThePivotEasesTowardsTheCalibratedAttitude) {
    auto* g = Gyro(true);
    Seconds(0.12);
    EXPECT_TRUE(locker->object().activeSelf());
    EXPECT_EQ(setups, 1);
    EXPECT_TRUE(Input::gyro().enabled);
    Quaternion attitude = Quaternion::AngleAxis(30, Vector3::up());
    sim().SetGyroscopeAttitude(attitude);
    Frames(1);
    reset->onClick.Raise();  // calibrate against this attitude
    Quaternion q = g->referenceRotation * attitude;
    // The sign changes on z and w mirror the rotation between the sensor's handedness and the
    // scene's.
    Quaternion goal = Quaternion{q.x, q.y, -q.z, -q.w}.normalized();
    Seconds(5);
    // A quaternion and its negative are the same rotation, hence the absolute value. The limit of
    // 0.9999 allows about 1.6 degrees of remaining easing.
    EXPECT_GT(std::abs(Quaternion::Dot(pivot->transform().rotation(), goal)), 0.9999f);

    // Locked, or forbidden by the state machine: the pivot stays where it is.
    pivot->transform().SetRotation(Quaternion::identity());
    locker->SetIsOn(true);
    Frames(10);
    EXPECT_EQ(pivot->transform().rotation(), Quaternion::identity());
    // Unlocked first, so that only the state machine's refusal can hold the pivot still.
    locker->SetIsOn(false);
    states->CanGyro.Raise(false);
    EXPECT_FALSE(g->gyroEnabled);
    Frames(10);
    EXPECT_EQ(pivot->transform().rotation(), Quaternion::identity());
}

TEST_F(GyroTest, CalibrationTurnsUpOntoTheAttitudesBackwardDirection) {
    auto* g = Gyro(true);
    sim().SetGyroscopeAttitude(Quaternion::AngleAxis(90, Vector3::up()));  // backward -> (-1, 0, 0)
    Frames(1);
    g->InitializeGyro();
    Vector3 up = g->calibration * Vector3::up();
    EXPECT_NEAR(up.x, -1, 1e-5);
    EXPECT_NEAR(up.y, 0, 1e-5);
    Quaternion expected = Quaternion::Inverse(Quaternion::AngleAxis(90, Vector3::right())) *
                          Quaternion::Inverse(g->calibration);
    EXPECT_GT(std::abs(Quaternion::Dot(g->referenceRotation, expected)), 0.99999f);
    sim().SetGyroscopeAttitude(Quaternion::identity());  // backward is (0, 0, -1): no x or y
    Frames(1);
    // The second call must replace the calibration left by the first, not keep it.
    g->InitializeGyro();
    EXPECT_EQ(g->calibration, Quaternion::identity());
}

TEST_F(GyroTest, TheGhostCopiesThePivotsWorldRotation) {
    SceneObject* pivot = CreateObject("CameraDummy");
    SceneObject* parent = CreateObject("Parent");
    // A ghost that copied the rotation as a local one would end up 45 degrees off in the world.
    parent->transform().SetEulerAngles({0, 45, 0});
    auto* ghost = CreateObject("Ghost", parent)->AddComponent<GhostCameraController>();
    ghost->cameraDummy = pivot;
    pivot->transform().SetEulerAngles({10, 20, 30});
    Frames(1);
    EXPECT_GT(
        std::abs(Quaternion::Dot(ghost->transform().rotation(), pivot->transform().rotation())),
        0.99999f);
}

}  // namespace
