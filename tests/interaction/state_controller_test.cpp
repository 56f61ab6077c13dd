// The interaction state machine: numbers to types to permissions, and what it leaves alone.
#include <gtest/gtest.h>

#include <string>

#include "app/contracts.h"
#include "engine/render/camera.h"
#include "interaction/camera_controller.h"
#include "interaction/state_controller.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;
using Command = StateController::Command;
using Type = State::Type;

namespace {

// Checks how a number raised by a screen becomes a set of permissions. The StateContainer beside
// the screen maps the number to a state type, and the StateController takes the first possible
// state of that type and raises one event for each operation it lists. The fixture writes those
// events into one shared log, so a test can compare both values and order. Tests build their
// screens and cameras first and then run a frame to start them before raising numbers.
class Screen : public Component, public IChangeState {};

State Make(Type type, std::vector<PossibleOperation> ops) {
    return State{type, std::move(ops)};
}

class StateMachineTest : public EngineTest {
  protected:
    StateMachineTest() {
        states = CreateObject("StateController")->AddComponent<StateController>();
        states->PossibleStates = {
            Make(Type::Standard, {{Command::Rotating, true},
                                  {Command::Panning, true},
                                  {Command::Zooming, true},
                                  {Command::Drawing, false}}),
            Make(Type::Draw, {{Command::Drawing, true}}),
            Make(Type::Pause, {{Command::Rotating, false},
                               {Command::Panning, false},
                               {Command::Zooming, false},
                               {Command::Gyroscope, false},
                               {Command::Deform, false}}),
            Make(Type::Draw, {{Command::Rotating, false}}),  // a second Draw: never chosen
        };
        // All six events write to the same string, "+" for allowed and "-" for refused, so the
        // order between different events shows as well.
        for (auto* e : {&states->CanRotate, &states->CanPan, &states->CanZoom, &states->CanDraw,
                        &states->CanGyro, &states->CanDeform})
            subs += e->Subscribe([this, e](bool v) { log += Name(e) + (v ? "+ " : "- "); });
    }
    // A screen with its container mapping `hotspots`.
    Screen* AddScreen(const std::string& name, std::vector<Hotspot> hotspots) {
        // The container sits on the same object as the screen whose numbers it maps, and gets its
        // hotspots before the first frame runs.
        SceneObject* o = CreateObject(name);
        auto* screen = o->AddComponent<Screen>();
        o->AddComponent<StateContainer>()->Hotspots = std::move(hotspots);
        return screen;
    }
    // Events are told apart by address. Anything unmatched is reported as "deform", so another
    // event added to the log needs its own line here.
    std::string Name(const Event<bool>* e) const {
        if (e == &states->CanRotate) return "rotate";
        if (e == &states->CanPan) return "pan";
        if (e == &states->CanZoom) return "zoom";
        if (e == &states->CanDraw) return "draw";
        if (e == &states->CanGyro) return "gyro";
        return "deform";
    }

    StateController* states = nullptr;
    SubscriptionSet subs;
    std::string log;
};

// The cases share one controller and run in order, so each starts from the state the previous one
// left. Number 2 logs only "draw+ ", which shows that the second Draw state, with its "rotate- ",
// is passed over.
TEST_F(StateMachineTest, NumbersBecomeTypesAndTheFirstStateOfThatTypeRaisesItsListInOrder) {
    struct Case {
        int number;
        std::string raised;
    } cases[] = {
        {1, "rotate+ pan+ zoom+ draw- "},
        {2, "draw+ "},  // only drawing: rotation, pan and zoom keep their values
        {5, "rotate- pan- zoom- gyro- deform- "},
        {9, ""},  // a number no hotspot maps
        {4, ""},  // mapped to a type with no state
    };
    // AR is mapped here but has no entry in PossibleStates, which is what number 4 relies on.
    Screen* screen = AddScreen(
        "UiController", {{Type::Standard, 1}, {Type::Draw, 2}, {Type::Pause, 5}, {Type::AR, 4}});
    Frames(1);
    for (const Case& c : cases) {
        log.clear();
        screen->OnChangeState.Raise(c.number);
        EXPECT_EQ(log, c.raised) << c.number;
    }
    ASSERT_TRUE(states->currentState);
    // Number 5 was the last to find a state; 9 has no mapping and 4 has no state, and neither
    // replaced Pause.
    EXPECT_EQ(states->currentState->type, Type::Pause);  // unmapped numbers left it alone
}

TEST_F(StateMachineTest, ADrawingOnlyStateLeavesTheCameraPermissionsAsTheyWere) {
    Screen* screen = AddScreen("UiController", {{Type::Pause, 5}, {Type::Draw, 2}});
    auto* cam = CreateObject("Rig")->AddComponent<CameraController>();
    Frames(1);
    // Pause refuses rotation, pan and zoom. Draw then lists drawing alone, so the camera must keep
    // the three refusals and not fall back to its defaults.
    screen->OnChangeState.Raise(5);
    screen->OnChangeState.Raise(2);
    EXPECT_FALSE(cam->canRotate);
    EXPECT_FALSE(cam->canPan);
    EXPECT_FALSE(cam->canZoom);
}

// A number has meaning only within its own container: 1 is Standard for the first screen and Draw
// for the second, yet both act on the same controller.
TEST_F(StateMachineTest, TwoContainersDriveOneControllerAndRepeatedKeysRaiseInOrder) {
    Screen* ui = AddScreen("UiController", {{Type::Standard, 1}, {Type::Draw, 2}});
    Screen* drawing =
        AddScreen("DrawingPackage", {{Type::Draw, 1}, {Type::Standard, 0}, {Type::Pause, 0}});
    Frames(1);
    drawing->OnChangeState.Raise(1);
    EXPECT_EQ(log, "draw+ ");
    log.clear();
    ui->OnChangeState.Raise(1);
    EXPECT_EQ(log, "rotate+ pan+ zoom+ draw- ");
    log.clear();
    drawing->OnChangeState.Raise(0);  // two hotspots with key 0: Standard, then Pause
    // Both lists are raised in full, four events and then five, so rotation is allowed and then
    // refused, and the later state is the one that stays current.
    EXPECT_EQ(log, "rotate+ pan+ zoom+ draw- rotate- pan- zoom- gyro- deform- ");
    EXPECT_EQ(states->currentState->type, Type::Pause);
}

TEST_F(StateMachineTest, TheInitialStateIsAppliedOnceWhenTheControllerStarts) {
    // Index 2 is Pause. It is set before the first frame because the controller applies its
    // initial state on starting.
    states->currentState = states->PossibleStates[2];
    auto* cam = CreateObject("Rig")->AddComponent<CameraController>();  // subscribes when created
    EXPECT_EQ(log, "");
    Frames(1);
    EXPECT_EQ(log, "rotate- pan- zoom- gyro- deform- ");
    EXPECT_FALSE(cam->canRotate);
    Frames(3);
    // Three more frames add nothing to the log, so the state is applied at the start and not
    // repeated each frame.
    EXPECT_EQ(log, "rotate- pan- zoom- gyro- deform- ");
}

TEST(StepRecord, OpensAndClosesItsRootOnlyWhenItHasOne) {
    // This test doesn't use the fixture, so it makes its own engine before creating objects.
    trephine::Engine engine;
    Step step;
    step.Open();  // no root: nothing happens
    SceneObject* root = CreateObject("Step");
    // Starts inactive, so that Open has a visible effect.
    root->SetActive(false);
    step.SetRoot(root);
    step.Open();
    EXPECT_TRUE(root->activeSelf());
    step.Close();
    EXPECT_FALSE(root->activeSelf());
}

}  // namespace
