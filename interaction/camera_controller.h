// The orbit camera: a pivot (the camera dummy) that gestures turn and shift, and the camera as its
// child on the pivot's local zoom axis. CameraController applies InputReceiver's gestures within a
// CameraData profile and the state machine's permissions, and runs the scripted moves the scene
// controller asks for (OnSetCameraPos/Rot/Distance). While a scripted move runs, gestures are
// ignored; when it ends, the accumulators are read back from the pivot so gestures continue from
// where the move left it. Updates allocate nothing.
//
// Index
//   CameraData        the authored profile (gains and limits)
//   IEndoscopeTrigger, IEndoscopeZoom   what the endoscope step and its screen fulfil for the
//   camera CameraController  the camera rig's behaviour
#pragma once
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/event/event.h"
#include "engine/math/vector.h"
#include "engine/physics/triangle_bvh.h"
#include "engine/render/bounds.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"

namespace trephine {

class Camera;
class InputReceiver;
class Mesh;
class Renderer;

// An orbit profile. Rotation gains are degrees per pixel per second of frame time; the yaw and
// pitch limits bound the accumulators; distances are units behind the pivot.
struct CameraData {
    float rotSpeed = 0.1f;
    float xMinRotLimit = -std::numeric_limits<float>::infinity();
    float xMaxRotLimit = std::numeric_limits<float>::infinity();
    float yMinRotLimit = -90;
    float yMaxRotLimit = 90;
    bool hasToRotateOnZ = false;  // yaw around the pivot's local z instead of y
    float distSpeed = 0.1f;
    float minCameraDist = 10;
    float maxCameraDist = 50;
    bool hasToZoomOnY = false;  // the camera moves on the pivot's local y instead of z
    float panSpeed = 0.5f;
    float maximumPanning = 0.1f;  // half-size of the box the pivot may be panned in
    // The largest share of the camera's distance to the pivot that one zoom step covers going in
    // (and the same ratio back out), so a wheel notch close to the model is a small move; 1
    // leaves the steps unbounded.
    float maxZoomStepShare = 1;
    // Zooming in stops this many near clip planes (of the nearest-clipping camera on the rig)
    // short of the first visible surface ahead, so the model is never cut open; 0: no stop.
    float surfaceStopNearPlanes = 0;
};

// The endoscope step turns the endoscope view on and off: rotation and zoom follow the flag.
class IEndoscopeTrigger {
  public:
    virtual ~IEndoscopeTrigger() = default;
    Event<bool> OnEndoscopeTriggered;
};

// The endoscope screen's zoom buttons: non-zero zooms in one step, zero zooms out one step.
class IEndoscopeZoom {
  public:
    virtual ~IEndoscopeZoom() = default;
    Event<float> OnUiZoomPerformed;
};

class CameraController : public Component {
  public:
    // Fields
    CameraData camData;
    Camera* MainCamera = nullptr;        // a child of the pivot
    SceneObject* CameraDummy = nullptr;  // the pivot
    bool isTweening = false;             // a scripted move runs; gestures are ignored
    InputReceiver* input = nullptr;      // found in the scene at start
    Vector2 NextRot;           // x yaw, y pitch (degrees); reset to (0, 0) with the camera
    float NextDist = 0;        // the camera's signed coordinate on its zoom axis
    float currZoomFactor = 1;  // pan scaling from the zoom
    Bounds posBounds;          // where the pivot may be panned
    Vector2 NexPan;            // last pan step
    bool canRotate = false, canPan = false, canZoom = false;
    Event<float> OnZoomPerformed;  // after each zoom step, with NextDist

    static constexpr double kStartDelay = 1.2;           // the scene's other parts subscribe first
    static constexpr double kAneurysmMentalDelay = 0.5;  // that scene starts faster
    // Landscape screens start the camera 1.3 units from the pivot, on the side the zoom keeps it
    // on (the zoom clamps its local z to [-maxCameraDist, -minCameraDist]), unless the scene has
    // already asked for a distance of its own.
    static constexpr float kLandscapeStartDistance = 1.3f;
    bool distanceRequested = false;
    static constexpr float kEndoscopeZoomStep = 30;

    // Gesture handlers (bound to InputReceiver). Ignored while tweening or without permission.
    void UpdateRotation(Vector2 RotDelta);
    void UpdateZoom(float DistDelta, float CamDistSpeed = 1);  // the second value is not used
    void UpdatePan(Vector2 PanDelta);

    // Scripted moves (bound to the scene controller): a sine in-out tween that starts after Delay
    // and lasts Time; the move ends Time + Delay seconds later.
    void SetCameraPos(Vector3 NewDummyPos, float Time, float Delay);   // pivot world position
    void SetCameraRot(Vector3 NewCameraRot, float Time, float Delay);  // pivot local Euler angles
    void SetCameraDistance(float NewCameraDistance, float Time,
                           float Delay);  // camera local z = -d

    // Lifecycle
    void Awake() override;
    void Start() override;

    // Distance from the camera to the first visible surface ahead of it along the zoom axis (world
    // units), or infinity when nothing is in the way.
    float SurfaceDistanceAhead();

  private:
    Routine StartAfterDelay();
    Routine EndMoveAfter(double seconds, TweenHandle tween);
    void EndMove();
    void CheckForTNS(Component* sceneController);
    // The zoom coordinate `next` after the step limits of the profile, seen from `now`.
    float LimitZoomStep(float now, float next);
    float SurfaceStopDistance();  // how far short of a surface the camera stops
    float RaycastRenderer(const Renderer& r, Vector3 origin, Vector3 direction, float maxDistance);

    // Triangle hierarchies of the meshes the zoom ray has reached, built on first use and rebuilt
    // when a mesh is edited.
    struct SurfaceMesh {
        const Mesh* mesh = nullptr;
        std::uint64_t version = 0;
        std::size_t vertexCount = 0;
        std::unique_ptr<physics::TriangleBvh> bvh;
    };
    std::vector<SurfaceMesh> surfaces_;
    std::vector<Camera*> rigCameras_;
    SubscriptionSet subs_;
};

}  // namespace trephine
