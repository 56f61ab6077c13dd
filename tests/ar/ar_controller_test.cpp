// The switch between the standard and the AR view and the placement of the model on the
// simulated room's surfaces: hidden until the first touch of a surface, following the finger,
// locked on lift, unlocked by a view switch, put back on exit; and the companions.
#include <gtest/gtest.h>

#include <cmath>

#include "ar/ar_companions.h"
#include "ar/ar_controller.h"
#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/simulated_ar.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Fixture with a standard camera, an AR rig and the controller that switches between them. The
// tests toggle the view and touch points on the simulated room's surfaces, found by projecting
// world points through the AR camera, while counters record placements, exits and the camera last
// announced.
class ArControllerTest : public EngineTest {
  protected:
    ArControllerTest() {
        SceneObject* normal = CreateObject("MainCamera");
        normal->tag = "MainCamera";
        normalCamera = normal->AddComponent<Camera>();
        SceneObject* rig = CreateObject("Ar_GO");
        CreateObject("ArSession", rig)->AddComponent<ArSession>();
        SceneObject* planes = CreateObject("ArPlanes", rig);
        planeManager = planes->AddComponent<ArPlaneManager>();
        raycaster = planes->AddComponent<ArRaycastManager>();
        // Both start disabled, like the AR camera's object below, so the switch has to turn plane
        // detection on.
        planeManager->SetEnabled(false);
        raycaster->SetEnabled(false);
        SceneObject* cameraObject = CreateObject("ArCamera", rig);
        arCamera = cameraObject->AddComponent<Camera>();
        cameraObject->AddComponent<ArCameraBackground>();
        cameraObject->SetActive(false);
        // The raycaster gets the AR camera, the same one OnScreen() uses, so a projected point
        // leads back to the intended surface.
        raycaster->camera = arCamera;
        root = CreateObject("Root");
        root->transform().SetLocalScale({1, 1, 1});
        shownInAr = CreateObject("ShownInAr");
        shownInAr->SetActive(false);
        controller = CreateObject("ArController")->AddComponent<ArController>();
        controller->Root = root;
        controller->arPlaneManager = planeManager;
        controller->arRaycastManager = raycaster;
        controller->ArCamera = arCamera;
        controller->normalCamera = normalCamera;
        // The AR camera's object is switched through this list like other objects, and the
        // standard camera through the next one.
        controller->objectsToEnableInAR = {cameraObject, shownInAr};
        controller->objectsToDisableInAR = {normal};
        placedSub = controller->OnARModelPlaced.Subscribe([this] { ++placed; });
        exitSub = controller->OnARExit.Subscribe([this] { ++exits; });
        // This event belongs to the class and not to one controller. Subscribing before the first
        // frame catches the announcement made at the start.
        cameraSub = ArController::OnCameraChange.Subscribe([this](Camera* c) { announced = c; });
        Frames(1);
    }

    SimulatedArService& room() {
        // The cast to a reference throws if the engine runs another AR service, so a wrong setup
        // shows at once.
        return dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service());
    }
    // Into AR, with the room's surfaces found.
    void EnterAr() {
        controller->ToggleAr();
        // The simulated room reports its planes after a delay; a touch made earlier would find no
        // surface. The extra 0.1 s takes the wait past it.
        Seconds(room().planeDelaySeconds + 0.1);
    }
    // The screen point of a world point as the AR camera sees it.
    Vector2 OnScreen(Vector3 world) {
        Vector3 p = arCamera->WorldToScreenPoint(world);
        // The depth is dropped, as a touch has only two coordinates.
        return {p.x, p.y};
    }
    Vector2 Table() { return OnScreen(SimulatedArService::kTableCentre); }
    // A point at height 0, so a placement here can be told from one on the table by its y value.
    Vector2 Floor() { return OnScreen({0.9f, 0, 1.2f}); }
    // Puts a finger down, runs a frame, moves it and runs another. It stays down until Lift(), and
    // equal points give a touch that does not move.
    void Touch(Vector2 from, Vector2 to) {
        auto& sim = Input::Simulator();
        sim.BeginTouch(0, from);
        Frames(1);
        sim.MoveTouch(0, to);
        Frames(1);
    }
    void Lift() {
        Input::Simulator().EndTouch(0);
        Frames(2);
    }

    Camera *normalCamera = nullptr, *arCamera = nullptr;
    ArPlaneManager* planeManager = nullptr;
    ArRaycastManager* raycaster = nullptr;
    SceneObject *root = nullptr, *shownInAr = nullptr;
    ArController* controller = nullptr;
    int placed = 0, exits = 0;
    Camera* announced = nullptr;
    Subscription placedSub, exitSub, cameraSub;
};

TEST_F(ArControllerTest, EnteringArHidesTheModelUntilTheFirstTouchOfASurfacePlacesIt) {
    EXPECT_EQ(announced, normalCamera) << "SetupScene announces the camera of the state";
    EnterAr();
    EXPECT_EQ(controller->currentState, ArController::State::On);
    // The model is hidden by a zero scale and not by switching its object off, so the first
    // placement has to restore the scale.
    EXPECT_EQ(root->transform().localScale(), Vector3::zero());
    EXPECT_EQ(announced, arCamera);
    EXPECT_TRUE(shownInAr->activeSelf());
    EXPECT_FALSE(normalCamera->object().activeSelf());
    EXPECT_EQ(DataService::Instance().currentSession.currentArSelection, ArState::On);
    ASSERT_EQ(planeManager->trackables().size(), 2u) << "the floor and the table";
    for (SceneObject* plane : planeManager->trackables()) EXPECT_TRUE(plane->activeSelf());

    Touch(Table(), Table());
    // More than zero and not exactly one, because the touch lasts several frames and each may
    // place the model.
    EXPECT_GT(placed, 0);
    EXPECT_EQ(root->transform().localScale(), Vector3::one());
    Vector3 at = root->transform().position();
    EXPECT_NEAR(at.y, SimulatedArService::kTableHeight, 1e-3f) << "on the table, not the floor";
    EXPECT_NEAR(at.z, SimulatedArService::kTableCentre.z, 0.02f);
    // Facing the camera, then a half turn: its back (-forward) points at the camera.
    Vector3 toCamera = arCamera->transform().position() - at;
    // The height is left out, so only the turn about the vertical axis is compared; the model
    // stays upright when the camera looks down.
    toCamera.y = 0;
    Vector3 back = root->transform().rotation() * Vector3{0, 0, -1};
    // A dot product of 0.999 allows about 2.6 degrees between the two directions.
    EXPECT_GT(Vector3::Dot(back, toCamera.normalized()), 0.999f);

    // The model follows the finger across the surfaces while it is down.
    Touch(Table(), Floor());
    EXPECT_NEAR(root->transform().position().y, 0, 1e-3f) << "now on the floor";
}

TEST_F(ArControllerTest, ALiftBeforeAnyPlacementDoesNotLockAndALiftAfterOneDoes) {
    EnterAr();
    Vector2 sky{OnScreen({0, 3, 1.9f})};  // the wall's top: no plane there
    Touch(sky, sky);
    Lift();
    EXPECT_EQ(placed, 0);
    // Without a placement the lift must not lock, or the model would stay hidden with no touch
    // able to place it.
    EXPECT_FALSE(controller->isLocked);
    Touch(Table(), Table());
    EXPECT_GT(placed, 0) << "the next touch still places";
    Lift();
    // The first lift after a placement ends the session: the position is locked, plane detection
    // stops and the planes are hidden.
    EXPECT_TRUE(controller->isLocked);
    EXPECT_FALSE(controller->isSessionStarted);
    EXPECT_FALSE(planeManager->enabled());
    for (SceneObject* plane : planeManager->trackables()) EXPECT_FALSE(plane->activeSelf());

    // Count and position are taken after the lock, so any reaction to the next touch would show.
    int before = placed;
    Vector3 fixed = root->transform().position();
    Touch(Floor(), Floor());
    Lift();
    EXPECT_EQ(placed, before) << "later touches do nothing";
    EXPECT_EQ(root->transform().position(), fixed);
}

TEST_F(ArControllerTest, SwitchingToTheStandardViewAndBackUnlocksAndExitPutsTheRootBack) {
    EnterAr();
    Touch(Table(), Table());
    Lift();
    ASSERT_TRUE(controller->isLocked);

    controller->ToggleAr();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(controller->currentState, ArController::State::Off);
    EXPECT_EQ(root->transform().localScale(), Vector3::one());
    // Leaving AR undoes the placement: scale one, position zero and no rotation, whatever the
    // touch had set.
    EXPECT_EQ(root->transform().position(), Vector3::zero());
    EXPECT_LT(Quaternion::Angle(root->transform().rotation(), Quaternion::identity()), 1e-3f);
    EXPECT_EQ(announced, normalCamera);
    EXPECT_TRUE(normalCamera->object().activeSelf());
    EXPECT_FALSE(shownInAr->activeSelf());
    // Leaving also takes back the lock, without which the second visit below could not place the
    // model.
    EXPECT_FALSE(controller->isLocked);
    EXPECT_EQ(DataService::Instance().currentSession.currentArSelection, ArState::Off);
    Touch(Table(), Table());
    Lift();
    EXPECT_EQ(root->transform().position(), Vector3::zero()) << "touches are ignored out of AR";

    EnterAr();
    // Earlier placements are still counted, so the second visit is measured against this value.
    int before = placed;
    Touch(Table(), Table());
    EXPECT_GT(placed, before) << "placement works again";
}

TEST_F(ArControllerTest, TouchesOverTheUserInterfaceNeitherPlaceNorLock) {
    EnterAr();
    // The flag is set by hand, so no interface element is needed under the finger.
    controller->isOverUI = true;
    Touch(Table(), Table());
    EXPECT_EQ(placed, 0);
    Vector2 position;
    EXPECT_FALSE(controller->TryToGetTouch(position)) << "the finger is over the UI";
    controller->isOverUI = false;
    // The finger is still down from the touch above; only the flag has changed between the two
    // calls.
    EXPECT_TRUE(controller->TryToGetTouch(position));
    EXPECT_EQ(position, Table());
    Lift();
    EXPECT_FALSE(controller->TryToGetTouch(position)) << "no finger down";
    // When there is no touch the output is set to zero, so the last position does not linger in
    // it.
    EXPECT_EQ(position, Vector2{});
}

TEST_F(ArControllerTest, ARRotationReplacesTheFacingRotationAfterEachPlacement) {
    auto* fixed = CreateObject("Rotation")->AddComponent<ARRotation>();
    fixed->Root = root;
    fixed->_arController = controller;
    // A fixed 30 degree turn. The placement sets its own rotation towards the camera first, so
    // this one holds only if it is applied afterwards.
    fixed->rotation = Quaternion::Euler(0, 30, 0);
    // The hint gets no controller from the test and still has to notice the placement.
    auto* hint = CreateObject("Hint")->AddComponent<DisableOnArPlaced>();
    Frames(1);
    EnterAr();
    // Placed on the table and moved to the floor, so the rotation has to hold after later
    // placements too.
    Touch(Table(), Floor());
    EXPECT_LT(Quaternion::Angle(root->transform().rotation(), fixed->rotation), 1e-3f);
    EXPECT_FALSE(hint->object().activeSelf()) << "the hint goes with the first placement";
}

TEST_F(ArControllerTest, AMissingCameraOrPlaneDetectorIsLoggedAndStopsTheSwitchThere) {
    controller->ArCamera = nullptr;
    controller->arPlaneManager = nullptr;
    // The switch to AR sets the state and the object lists before it meets the missing camera, so
    // both are already changed when it stops.
    controller->ToggleAr();
    EXPECT_EQ(controller->currentState, ArController::State::On);
    EXPECT_TRUE(shownInAr->activeSelf()) << "the lists were switched before";
    EXPECT_TRUE(log.Contains("Manca Ar camera"));
    // The way back reports the missing plane detector, yet the exit event is still raised once.
    controller->ToggleAr();
    EXPECT_TRUE(log.Contains("Manca il plane manager"));
    EXPECT_EQ(exits, 1);
}

TEST_F(ArControllerTest, ExitBehaviourLowersAndTurnsItsRootOnExitAndSquaresItWithTheArCamera) {
    SceneObject* model = CreateObject("Model", root);
    auto* exit = CreateObject("Exit")->AddComponent<ArExitBehaviour>();
    exit->_arController = controller;
    exit->root = model;
    exit->arCamera = arCamera;
    // Turned by 45 degrees first, so that the rotation checked after entering is a real change.
    model->transform().SetLocalRotation(Quaternion::Euler(0, 45, 0));
    Frames(1);
    EnterAr();
    EXPECT_LT(Quaternion::Angle(model->transform().localRotation(), Quaternion::identity()), 1e-3f);
    controller->ToggleAr();
    // On exit the model is lowered by 0.05 and turned by 180 degrees, both relative to its parent,
    // which the controller resets itself.
    EXPECT_EQ(model->transform().localPosition(), (Vector3{0, -0.05f, 0}));
    EXPECT_LT(Quaternion::Angle(model->transform().localRotation(), Quaternion::Euler(0, 180, 0)),
              1e-3f);
}

TEST_F(ArControllerTest, TheTitleFollowsTheArTimelinesMarkers) {
    // A local event takes the place of the timeline's. The title utility holds only a pointer to
    // it, set before the first frame.
    Event<std::string> reached;
    auto* utility = CreateObject("Title")->AddComponent<TitleARUtility>();
    utility->timeStampReached = &reached;
    utility->title = CreateObject("Text_Title")->AddComponent<Text>();
    Frames(1);
    reached.Raise("Dural opening");
    EXPECT_EQ(utility->title->text(), "Dural opening");
}

}  // namespace
