// The orbit camera: gesture limits, zoom factor, pan box, scripted moves, start-up and the
// endoscope hook.
#include <gtest/gtest.h>

#include <cmath>

#include "app/scene_controller.h"
#include "engine/render/camera.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "interaction/camera_controller.h"
#include "interaction/state_controller.h"
#include "tests/interaction/interaction_fixture.h"

using namespace trephine;
using trephine::testing::InteractionTest;

namespace {

// Checks the orbit camera by calling its rotate, pan and zoom methods directly or by raising the
// events it listens to, then reading back the pivot and camera. The pivot carries rotation and
// panning, while the camera's local position below it carries the distance, as a negative z. Rig
// builds both and runs one frame, because gestures are scaled by the frame time of 1/60 s: a
// rotation of 600 at 0.1 gives 1 degree. Anything the controller looks up, such as a scene
// controller or an input receiver, must be created before Rig is called.
class Endoscope : public SceneController, public IEndoscopeTrigger {};
// Joins the zoom interface to a component so that a scene object can carry it; the test raises its
// event as the screen would.
class EndoscopeScreen : public Component, public IEndoscopeZoom {};

class CameraTest : public InteractionTest {
  protected:
    // Pivot at the origin, camera 20 units behind it; the scene controller (if any) must exist
    // before the camera, which looks for it when it is created.
    CameraController* Rig(CameraData data = {}) {
        // The controller's data, pivot and camera are all filled in before EndBuild, so they are
        // set by the time the build is complete.
        engine->BeginBuild();
        pivot = CreateObject("CameraDummy");
        SceneObject* camObject = CreateObject("MainCamera", pivot);
        camObject->transform().SetLocalPosition({0, 0, -20});
        camera = camObject->AddComponent<Camera>();
        auto* c = pivot->AddComponent<CameraController>();
        c->camData = data;
        c->CameraDummy = pivot;
        c->MainCamera = camera;
        engine->EndBuild();
        Frames(1);  // a frame time for the handlers called directly
        return c;
    }
    // Farther away is more negative: -50 is the far limit and -10 the near one with the default
    // data.
    float CameraZ() const { return camera->transform().localPosition().z; }

    SceneObject* pivot = nullptr;
    Camera* camera = nullptr;
};

TEST_F(CameraTest, PitchStopsAtTheProfileLimitsWhileYawIsUnbounded) {
    auto* c = Rig();
    const float perFrame = 1.0f / 60;
    c->UpdateRotation({0, 100000});  // 0.1 deg per pixel-second: 166 degrees up
    EXPECT_FLOAT_EQ(c->NextRot.y, 90);
    // NextRot.y and the pivot's x angle have opposite signs: 90 up is stored as +90 but applied as
    // -90, which reads back as 270.
    EXPECT_NEAR(pivot->transform().localEulerAngles().x, 270, 1e-3);  // -90
    c->UpdateRotation({0, -300000});
    // The step is -500 degrees, from 90 to -410, and is cut to -90.
    EXPECT_FLOAT_EQ(c->NextRot.y, -90);
    c->UpdateRotation({60000, 0});  // 100 degrees of yaw, three times
    c->UpdateRotation({60000, 0});
    c->UpdateRotation({60000, 0});
    // The three turns add up to 300 degrees, far past the limits that hold for pitch.
    EXPECT_NEAR(c->NextRot.x, 3 * 60000 * 0.1f * perFrame, 1e-2);
}

TEST_F(CameraTest, YawTurnsAroundZWhenTheProfileSaysSo) {
    CameraData data;
    data.hasToRotateOnZ = true;
    auto* c = Rig(data);
    c->UpdateRotation({600, 0});  // 1 degree
    Vector3 e = pivot->transform().localEulerAngles();
    EXPECT_NEAR(e.z, 1, 1e-3);
    EXPECT_NEAR(e.y, 0, 1e-3);
}

TEST_F(CameraTest, ZoomStaysBetweenTheNearestAndFarthestDistance) {
    struct Case {
        float delta;
        float z;
    } cases[] = {{1e6f, -10}, {-1e6f, -50}, {600, -49}};
    // One rig serves all cases, so each starts where the last one stopped. The first two steps are
    // over 1600 units and end on a limit; the third adds 1 to -50.
    auto* c = Rig();
    std::vector<float> announced;
    auto sub = c->OnZoomPerformed.Subscribe([&](float d) { announced.push_back(d); });
    for (const Case& k : cases) {
        c->UpdateZoom(k.delta, 1);
        EXPECT_FLOAT_EQ(CameraZ(), k.z) << k.delta;
        EXPECT_FLOAT_EQ(c->NextDist, k.z);
    }
    // Listeners get the distance after limiting, once for each zoom, and not the amount asked for.
    EXPECT_EQ(announced, (std::vector<float>{-10, -50, -49}));  // -50 + 600 * 0.1 / 60
    EXPECT_EQ(camera->transform().localPosition(), (Vector3{0, 0, -49}));
}

TEST_F(CameraTest, ZoomOnYMovesTheCameraOnThePivotsUpAxisOnly) {
    CameraData data;
    data.hasToZoomOnY = true;
    auto* c = Rig(data);
    // Put off the axis on purpose: the zoom must reset x and z to 0 and change y alone, from -20
    // to -19.9.
    camera->transform().SetLocalPosition({3, -20, 4});
    c->UpdateZoom(60, 1);  // +0.1
    EXPECT_EQ(camera->transform().localPosition(), (Vector3{0, -19.9f, 0}));
}

TEST_F(CameraTest, PanUsesFactorOneBeforeAnyZoomThenTheShareOfTheFarthestDistanceSameWayRound) {
    CameraData data;
    data.maximumPanning = 100;
    auto* c = Rig(data);
    Seconds(1.3);  // the pan box is set when the camera starts
    EXPECT_FLOAT_EQ(c->currZoomFactor, 1);
    c->UpdatePan({60, 0});  // 60 * 0.5 / 60
    EXPECT_NEAR(c->NexPan.x, 0.5f, 1e-5);
    struct Case {
        float zoom, factor;
    } cases[] = {{-1e6f, 1}, {1e6f, 0.2f}};  // the farthest (50) and the nearest (10) distance
    // The factor is the distance over the farthest one: 50 / 50 = 1, then 10 / 50 = 0.2. The same
    // gesture thus moves 0.5 far out and 0.1 close in.
    for (const Case& k : cases) {
        c->UpdateZoom(k.zoom, 1);
        EXPECT_FLOAT_EQ(c->currZoomFactor, k.factor) << k.zoom;
        c->UpdatePan({60, 0});
        // NexPan holds the step of the latest call, not a running sum.
        EXPECT_NEAR(c->NexPan.x, 0.5f * k.factor, 1e-5) << k.zoom;  // the same way as before
    }
}

TEST_F(CameraTest, PanningStopsAtTheEdgeOfThePanBox) {
    CameraData data;
    data.maximumPanning = 0.1f;
    auto* c = Rig(data);
    // Moved before the wait because the box is centred on wherever the pivot stands when the
    // camera starts.
    pivot->transform().SetPosition({1, 2, 3});
    Seconds(1.3);
    EXPECT_EQ(c->posBounds.center, (Vector3{1, 2, 3}));
    // One call asks for 600 * 0.5 / 60 = 5 units, far outside a box reaching 0.1 to each side. The
    // repeats show that the edge holds and that the limit is measured from the box's centre, not
    // from the last position.
    for (int i = 0; i < 10; ++i) c->UpdatePan({600, -600});
    Vector3 p = pivot->transform().position();
    EXPECT_NEAR(p.x, 1.1f, 1e-5);
    EXPECT_NEAR(p.y, 1.9f, 1e-5);
    EXPECT_NEAR(p.z, 3, 1e-5);
}

TEST_F(CameraTest, GesturesWaitForTheStartAndLandscapeScreensStartAtDepthOnePointThree) {
    struct Case {
        int w, h;
        // A square screen counts as landscape; the portrait one keeps the distance of 20 that Rig
        // gave it.
        float z;
    } cases[] = {{1280, 720, -1.3f}, {720, 720, -1.3f}, {720, 1280, -20}};
    for (const Case& k : cases) {
        // The old engine goes before the new one is made, and the screen size is set before the
        // rig exists, since the start move depends on it.
        engine.reset();
        engine = std::make_unique<Engine>();
        engine->application().screenWidth = k.w;
        engine->application().screenHeight = k.h;
        auto* input = CreateObject("InputReceiver")->AddComponent<InputReceiver>();
        auto* c = Rig();
        input->OnRotate.Raise({600, 0});
        EXPECT_EQ(c->NextRot.x, 0) << "before the start";
        Seconds(1.25);
        // -1.3 is closer than the near limit of 10 that gestures obey, so the start move isn't
        // bound by it.
        EXPECT_NEAR(CameraZ(), k.z, 1e-5) << k.w << "x" << k.h;
        EXPECT_FALSE(c->isTweening);
        // Nothing assigned the receiver; the controller found it by itself.
        EXPECT_EQ(c->input, input);
        input->OnRotate.Raise({600, 0});
        EXPECT_NEAR(c->NextRot.x, 1, 1e-4);
    }
}

TEST_F(CameraTest, TheLandscapeStartNeverOverridesTheScenesOwnDistance) {
    auto* scene = CreateObject("SceneController")->AddComponent<SceneController>();
    auto* c = Rig();
    Frames(1);
    scene->OnSetCameraDistance.Raise(0.45f, 0.5f, 0);  // a step frames its field at once
    // Long enough for both the scene's half-second move and the time at which the landscape start
    // would be over. Ending at -1.3 would mean that the start had won.
    Seconds(1.5);
    EXPECT_NEAR(CameraZ(), -0.45f, 1e-5);
    EXPECT_FALSE(c->isTweening);
}

TEST_F(CameraTest, GesturesDuringAScriptedMoveChangeNothingAndLaterOnesContinueFromTheMove) {
    auto* scene = CreateObject("SceneController")->AddComponent<SceneController>();
    engine->application().screenHeight = 2000;  // portrait: no start move
    auto* c = Rig();
    c->UpdateRotation({600, 600});  // (1, 1)
    scene->OnSetCameraRot.Raise({-20, 90, 0}, 0.5f, 0.2f);
    EXPECT_TRUE(c->isTweening);
    // 0.3 s lies inside the move, whose two times add up to 0.7 s.
    Seconds(0.3);
    Quaternion during = pivot->transform().localRotation();
    c->UpdateRotation({6000, 0});
    c->UpdateZoom(600, 1);
    c->UpdatePan({600, 0});
    // No frame has run since the rotation was sampled, so any difference could come only from the
    // gestures.
    EXPECT_EQ(pivot->transform().localRotation(), during);
    EXPECT_FLOAT_EQ(CameraZ(), -20);
    EXPECT_NEAR(c->NextRot.x, 1, 1e-5);
    EXPECT_NEAR(c->NextRot.y, 1, 1e-5);
    Seconds(0.5);
    EXPECT_FALSE(c->isTweening);
    // When the move ends, the stored angles are taken from the pivot. If the old (1, 1) were kept,
    // the next gesture would throw the camera back to yaw 2 instead of going on to 91.
    EXPECT_NEAR(c->NextRot.x, 90, 1e-3);
    EXPECT_NEAR(c->NextRot.y, 20, 1e-3);  // pitch -20 read back as +20
    c->UpdateRotation({600, 0});
    Vector3 e = pivot->transform().localEulerAngles();
    EXPECT_NEAR(e.y, 91, 1e-3);
    // Pitch is still -20, read as 340: a pure yaw gesture leaves it alone.
    EXPECT_NEAR(e.x, 340, 1e-3);
}

TEST_F(CameraTest, OverlappingMovesEachEndOnTheirOwnTimerAndTheFirstClearsTheFlag) {
    auto* scene = CreateObject("SceneController")->AddComponent<SceneController>();
    engine->application().screenHeight = 2000;
    auto* c = Rig();
    scene->OnSetCameraPos.Raise({0, 1, 0}, 1.0f, 0);
    scene->OnSetCameraRot.Raise({0, 30, 0}, 0.3f, 0);
    scene->OnSetCameraDistance.Raise(12, 0.6f, 0.2f);
    // By 0.4 s the rotation's 0.3 s are over, while the position needs 1.0 s and the distance 0.8
    // s in all. The three moves share one flag, so the first to end clears it for everybody.
    Seconds(0.4);
    EXPECT_FALSE(c->isTweening);  // the rotation ended first
    c->UpdateRotation({600, 0});  // gestures are back while the others still run
    EXPECT_NEAR(c->NextRot.x, 31, 1e-3);
    // 1.1 s in total, past the end of both remaining moves.
    Seconds(0.7);
    EXPECT_NEAR(pivot->transform().position().y, 1, 1e-4);
    EXPECT_NEAR(CameraZ(), -12, 1e-4);
    // The stored distance follows the move too, so a later zoom starts from -12.
    EXPECT_NEAR(c->NextDist, -12, 1e-4);
}

TEST_F(CameraTest, WithoutAStateMachineEveryPermissionIsOn) {
    auto* c = Rig();
    EXPECT_TRUE(c->canRotate);
    EXPECT_TRUE(c->canPan);
    EXPECT_TRUE(c->canZoom);
}

TEST_F(CameraTest, TheEndoscopeTurnsRotationAndZoomWithItsFlagAndItsScreenZoomsInSteps) {
    auto* step = CreateObject("SceneController")->AddComponent<Endoscope>();
    auto* screen = CreateObject("EndoscopeUI")->AddComponent<EndoscopeScreen>();
    auto* c = Rig();
    // Panning isn't tied to this flag and stays on.
    step->OnEndoscopeTriggered.Raise(false);
    EXPECT_FALSE(c->canRotate);
    EXPECT_FALSE(c->canZoom);
    EXPECT_TRUE(c->canPan);
    screen->OnUiZoomPerformed.Raise(1);
    EXPECT_FLOAT_EQ(CameraZ(), -20) << "zoom is off";
    step->OnEndoscopeTriggered.Raise(true);
    screen->OnUiZoomPerformed.Raise(1);  // in: -30 * 0.1 / 60
    EXPECT_NEAR(CameraZ(), -20.05f, 1e-4);
    // 0 is a step the other way, not an empty one: it takes back the 0.05 of the step before.
    screen->OnUiZoomPerformed.Raise(0);
    EXPECT_NEAR(CameraZ(), -20, 1e-4);
}

TEST_F(CameraTest, WithoutPivotOrCameraTheGesturesAreIgnored) {
    auto* c = Rig();
    // Cleared on the controller alone; the fixture still points to both objects, so they can be
    // checked for movement.
    c->CameraDummy = nullptr;
    c->MainCamera = nullptr;
    c->UpdateRotation({600, 600});
    c->UpdatePan({600, 600});
    c->UpdateZoom(600, 1);
    // The angle isn't stored up either, so nothing would jump if a pivot were set again.
    EXPECT_EQ(c->NextRot, (Vector2{0, 0}));
    EXPECT_EQ(pivot->transform().position(), (Vector3{0, 0, 0}));
    EXPECT_FLOAT_EQ(CameraZ(), -20);
}

}  // namespace

TEST_F(CameraTest, ZoomingInStopsShortOfTheFirstVisibleSurfaceAheadInSharesOfTheDistance) {
    CameraData data;
    data.minCameraDist = 1;
    data.maxZoomStepShare = 0.1f;
    data.surfaceStopNearPlanes = 2;
    struct Case {
        const char* what;
        float riderNearPlane;  // a second camera riding on the main one; 0: none
        // The sphere's radius is 2 * 2 = 4. The stop lies two near planes before it, counting the
        // largest near plane riding along: 2 * 0.3 = 0.6 gives -4.6, and 2 * 0.5 = 1 gives -5.
        float stopZ;           // the sphere's surface at -4, less two near planes
    } cases[] = {{"main camera only", 0, -4.6f}, {"a rider clipping farther", 0.5f, -5}};
    for (const Case& k : cases) {
        auto* c = Rig(data);
        SceneObject* ball = CreateObject("Ball");
        ball->transform().SetLocalScale({2, 2, 2});
        ball->AddComponent<MeshFilter>()->sharedMesh = Primitives::CreateSphere(2, 32, 16);
        ball->AddComponent<MeshRenderer>();
        // Made a child of the main camera, so it moves with the zoom and its near plane meets the
        // surface at the same time.
        if (k.riderNearPlane > 0)
            CreateObject("Rider", &camera->object())->AddComponent<Camera>()->nearClipPlane =
                k.riderNearPlane;
        // A notch moves a tenth of the way to the pivot, and the same ratio back out.
        c->UpdateZoom(1e6f, 1);
        EXPECT_NEAR(CameraZ(), -18, 1e-4) << k.what;
        c->UpdateZoom(-1e6f, 1);
        // The way out divides by 0.9 where the way in multiplied by it: 18 / 0.9 = 20. A tenth of
        // the present distance would end at -19.8.
        EXPECT_NEAR(CameraZ(), -20, 1e-4) << k.what;
        // Left to themselves, 100 notches of 0.9 would shrink 20 to nearly nothing and stop at the
        // minimum of 1, so ending earlier must be the sphere's doing.
        for (int i = 0; i < 100; ++i) c->UpdateZoom(1e6f, 1);
        EXPECT_NEAR(CameraZ(), k.stopZ, 1e-3) << k.what;
        EXPECT_NEAR(c->SurfaceDistanceAhead(), -k.stopZ - 4, 1e-3) << k.what;
        c->UpdateZoom(-60, 1);  // and back out as usual
        // 60 * 0.1 / 60 = 0.1, below the tenth allowed for one notch, so it applies in full.
        EXPECT_NEAR(CameraZ(), k.stopZ - 0.1f, 1e-3) << k.what;
        // Moved in closer by the scene, the camera zooms no closer, but still out.
        camera->transform().SetLocalPosition({0, 0, -4.2f});
        c->UpdateZoom(600, 1);
        EXPECT_NEAR(CameraZ(), -4.2f, 1e-4) << k.what;
        c->UpdateZoom(-6, 1);
        EXPECT_NEAR(CameraZ(), -4.21f, 1e-4) << k.what;
        ball->SetActive(false);  // the next case builds its own
    }
}

TEST_F(CameraTest, HiddenMeshesAndLayersTheCameraDoesNotDrawNeverStopTheZoom) {
    CameraData data;
    data.minCameraDist = 1;
    data.surfaceStopNearPlanes = 2;
    auto* c = Rig(data);
    camera->cullingMask = ~Camera::LayerBit(5);
    // Returns the wall so that each caller can rule it out in its own way.
    auto wall = [&](const char* name, float z) {
        SceneObject* o = CreateObject(name);
        o->transform().SetPosition({0, 0, z});
        o->transform().SetLocalEulerAngles({-90, 0, 0});  // facing the camera
        o->AddComponent<MeshFilter>()->sharedMesh = Primitives::CreatePlane(4, 4);
        o->AddComponent<MeshRenderer>();
        return o;
    };
    // The four walls stand between the camera at -20 and the pivot, each at its own depth. If one
    // of them counted, the zoom would halt just before it, and the final z would show which.
    wall("Hidden", -15)->SetActive(false);
    wall("OtherLayer", -12)->SetLayer(5);
    wall("Switched off", -9)->GetComponent<MeshRenderer>()->SetEnabled(false);
    wall("CameraRig", -6)->transform().SetParent(&pivot->transform(), true);  // the rig's own
    c->UpdateZoom(1e6f, 1);
    // No step share is set here, so one huge zoom goes straight to minCameraDist.
    EXPECT_FLOAT_EQ(CameraZ(), -1);
}
