// The orbit camera's gestures and scripted moves.
#include "interaction/camera_controller.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/scene_controller.h"
#include "app/scene_names.h"
#include "engine/core/engine.h"
#include "engine/math/mathf.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "interaction/input_receiver.h"
#include "interaction/state_controller.h"

namespace trephine {

namespace {
// Moves an orbit rig from two sources, gestures and scripted tweens, that share the rig's
// transforms and the isTweening flag. Awake wires the permissions and scripted moves at once,
// while gestures are subscribed only after StartAfterDelay has waited and found the input. A
// rotation, zoom or pan first checks the flag, its permission and its object, then limits the step
// and writes the transform. A scripted move raises the flag, starts a tween and leaves a timer
// routine to finish it through EndMove, which rebuilds the gesture state from the transforms.
constexpr Ease kMoveEase = Ease::InOutSine;

TweenOptions MoveOptions(float delay) {
    TweenOptions o;
    o.delay = delay;
    o.ease = kMoveEase;
    return o;
}

// Maps an angle from 0 to 360 onto -180 to 180, so it can be compared with limits that lie around
// zero: 350 becomes -10, while 180 stays 180.
float Signed(float degrees) {
    return degrees > 180 ? degrees - 360 : degrees;
}

// Infinity lets a miss take part in the nearest-distance comparisons without a separate flag.
constexpr float kNoSurface = std::numeric_limits<float>::infinity();
}  // namespace

void CameraController::Awake() {
    if (auto* states = FindObjectOfType<StateController>(true)) {
        subs_ += states->CanRotate.Subscribe([this](bool v) { canRotate = v; });
        subs_ += states->CanPan.Subscribe([this](bool v) { canPan = v; });
        subs_ += states->CanZoom.Subscribe([this](bool v) { canZoom = v; });
    } else {
        // The permissions default to false, so without a state controller nothing else here would
        // switch panning on.
        canRotate = canPan = canZoom = true;
    }
    if (auto* scene = FindObjectOfType<SceneController>(true)) {
        subs_ += scene->OnSetCameraPos.Subscribe(
            [this](Vector3 p, float t, float d) { SetCameraPos(p, t, d); });
        subs_ += scene->OnSetCameraRot.Subscribe(
            [this](Vector3 r, float t, float d) { SetCameraRot(r, t, d); });
        subs_ += scene->OnSetCameraDistance.Subscribe(
            [this](float dist, float t, float d) { SetCameraDistance(dist, t, d); });
        CheckForTNS(scene);
    }
}

void CameraController::CheckForTNS(Component* sceneController) {
    // The cast tests whether this scene's controller also implements the endoscope interface; a
    // null result just skips the subscription. Panning permission is left as it was by this event.
    if (auto* endoscope = dynamic_cast<IEndoscopeTrigger*>(sceneController))
        subs_ += endoscope->OnEndoscopeTriggered.Subscribe(
            [this](bool on) { canRotate = canZoom = on; });
    if (auto* screen = FindObjectOfType<IEndoscopeZoom>(true))
        subs_ += screen->OnUiZoomPerformed.Subscribe([this](float value) {
            // Going through UpdateZoom keeps the button under the same checks and limits as a
            // pinch. The step is also scaled: 30 at distSpeed 0.1 and a 0.02 s frame moves 0.06
            // units before limiting.
            UpdateZoom(value != 0 ? -kEndoscopeZoomStep : kEndoscopeZoomStep);
        });
}

void CameraController::Start() {
    StartRoutine(StartAfterDelay());
}

Routine CameraController::StartAfterDelay() {
    bool fast = SceneManager::ActiveSceneName() == SceneNames::AneurysmMentalTraining;
    co_await Wait::Seconds(fast ? kAneurysmMentalDelay : kStartDelay);
    int height = Application::screenHeight();
    // The height test must come first because it guards the division. A 1920 by 1080 screen passes
    // and 1080 by 1920 does not. distanceRequested is read after the wait, so a distance asked for
    // during the delay is kept.
    if (height > 0 && Application::screenWidth() / height >= 1 && !distanceRequested)
        SetCameraDistance(kLandscapeStartDistance, 0, 0);
    input = FindObjectOfType<InputReceiver>();
    // The pan box is centred on where the pivot stands now and does not follow later scripted
    // moves. A maximumPanning of 0.1 gives sides of 0.2.
    if (CameraDummy)
        posBounds = Bounds(CameraDummy->transform().position(),
                           Vector3::one() * (2 * camData.maximumPanning));
    if (!input) co_return;
    subs_ += input->OnRotate.Subscribe([this](Vector2 d) { UpdateRotation(d); });
    subs_ += input->OnPinch.Subscribe([this](float d, float s) { UpdateZoom(d, s); });
    subs_ += input->OnPan.Subscribe([this](Vector2 d) { UpdatePan(d); });
}

// ---- gestures -------------------------------------------------------------------------------

void CameraController::UpdateRotation(Vector2 RotDelta) {
    if (isTweening || !CameraDummy || !canRotate) return;
    NextRot += RotDelta * (camData.rotSpeed * Time::deltaTime());
    // Clamping the accumulator itself, not just the applied angle, means a drag past the limit
    // stores no excess that would have to be undone before the view turns back.
    NextRot.x = Mathf::Clamp(NextRot.x, camData.xMinRotLimit, camData.xMaxRotLimit);
    NextRot.y = Mathf::Clamp(NextRot.y, camData.yMinRotLimit, camData.yMaxRotLimit);
    Vector3 euler = camData.hasToRotateOnZ ? Vector3{-NextRot.y, 0, NextRot.x}
                                           : Vector3{-NextRot.y, NextRot.x, 0};
    CameraDummy->transform().SetLocalEulerAngles(euler);
}

void CameraController::UpdateZoom(float DistDelta, float) {
    if (isTweening || !MainCamera || !canZoom) return;
    Transform& cam = MainCamera->transform();
    // The current coordinate is read from the transform, not from NextDist, so the step starts
    // from wherever the camera really is.
    Vector3 local = cam.localPosition();
    float now = camData.hasToZoomOnY ? local.y : local.z;
    float next = LimitZoomStep(now, now + DistDelta * camData.distSpeed * Time::deltaTime());
    // Distances are positive but the coordinate is negative, so the limits swap places: 10 and 50
    // become the range -50 to -10. This clamp comes last, so the profile's range has the final say
    // over the step limits.
    NextDist = Mathf::Clamp(next, -camData.maxCameraDist, -camData.minCameraDist);
    // Writing a multiple of the axis also sets the other two local coordinates to zero, which
    // keeps the camera on the zoom axis.
    cam.SetLocalPosition((camData.hasToZoomOnY ? Vector3::up() : Vector3::forward()) * NextDist);
    // Listeners run before currZoomFactor is updated, so during this event it still holds the
    // value of the previous zoom.
    OnZoomPerformed.Raise(NextDist);
    // The share of the farthest distance the camera is at: pans slow down as it comes closer.
    // NextDist is a signed coordinate (behind the pivot it is negative); its sign must not reach
    // the pan, or the first zoom would turn the pan direction round against the fingers.
    currZoomFactor = std::fabs(NextDist) / camData.maxCameraDist;
}

float CameraController::LimitZoomStep(float now, float next) {
    // Depths along the zoom axis on the camera's own side of the pivot: positive, shrinking
    // towards the pivot.
    const float side = now > 0 ? 1.0f : -1.0f;
    const float depthNow = now * side;
    float depth = next * side;
    // At the pivot itself there is no depth to take a share of, so the step passes through
    // unchanged.
    if (depthNow <= 0) return next;
    const float share = camData.maxZoomStepShare;
    // With a share of 0.2 at depth 10, one step reaches 8 at the nearest or 12.5 at the farthest,
    // and from 8 the outward bound is 10 again. A share of 0 would freeze the zoom and 1 would
    // divide by zero, so both skip this limit.
    if (share > 0 && share < 1) {
        // Steps in proportion to the distance: n steps in and n back out land where they began.
        depth = Mathf::Clamp(depth, depthNow * (1 - share), depthNow / (1 - share));
    }
    // Only an inward step casts the ray. Zooming out is never held by a surface and does not pay
    // for the scene walk.
    if (depth < depthNow && camData.surfaceStopNearPlanes > 0) {
        const float ahead = SurfaceDistanceAhead();
        if (ahead < kNoSurface) {
            // World units ahead become zoom units through the pivot's scale.
            const float worldDepth = Vector3::Distance(
                MainCamera->transform().position(),
                MainCamera->transform().parent() ? MainCamera->transform().parent()->position()
                                                 : Vector3{});
            const float unitsPerWorld = worldDepth > 0 ? depthNow / worldDepth : 1;
            // If depth 5 spans 10 world units, the ratio is 0.5. A surface 4 ahead with a stop of
            // 1 then leaves 3 world units, or 1.5 zoom units, so the depth may not go below 3.5.
            // Inside the stop distance the travel is zero: the camera holds its place and is not
            // pushed back.
            const float travel = std::max(0.0f, ahead - SurfaceStopDistance()) * unitsPerWorld;
            depth = std::max(depth, depthNow - travel);
        }
    }
    return depth * side;
}

float CameraController::SurfaceStopDistance() {
    float nearest = MainCamera->nearClipPlane;
    // A camera riding on the main one (a microscope view) clips with its own near plane.
    rigCameras_.clear();
    MainCamera->object().GetComponentsInChildren<Camera>(rigCameras_, false);
    for (const Camera* c : rigCameras_) nearest = std::max(nearest, c->nearClipPlane);
    return nearest * camData.surfaceStopNearPlanes;
}

// Casts from the camera towards its parent, or along its own forward axis without one. Each
// object's bounds are tested first, and triangles only when the bounds could hold something nearer
// than the best hit so far.
float CameraController::SurfaceDistanceAhead() {
    if (!MainCamera) return kNoSurface;
    Transform& cam = MainCamera->transform();
    const Transform* pivot = cam.parent();
    const Vector3 origin = cam.position();
    Vector3 direction = pivot ? pivot->position() - origin : cam.forward();
    // A camera exactly at its pivot has no direction to normalise, so this reports no surface.
    if (direction.sqrMagnitude() <= 0) return kNoSurface;
    direction = direction.normalized();
    // One small capture, so the walk over the scene allocates nothing per zoom step.
    struct Walk {
        Ray ray;
        const Transform* rig;
        float nearest = kNoSurface;
    } walk{Ray(origin, direction), pivot ? pivot : &cam};
    ForEachObject([this, &walk](SceneObject& o) {
        // Whatever hangs under the pivot moves with the camera and must not stop it.
        if (!o.activeInHierarchy() || o.transform().IsChildOf(*walk.rig)) return;
        auto* r = o.GetComponent<Renderer>();
        if (!r || !r->enabled() || !r->mesh() || !MainCamera->RendersLayer(o.layer())) return;
        std::optional<float> entry = r->bounds().IntersectRay(walk.ray);
        if (!entry || *entry >= walk.nearest) return;
        walk.nearest = std::min(
            walk.nearest, RaycastRenderer(*r, walk.ray.origin, walk.ray.direction, walk.nearest));
    });
    return walk.nearest;
}

// Returns maxDistance on a miss, so the caller can take the minimum without telling hit from miss.
// Hierarchies are cached by mesh address, so renderers sharing a mesh share one.
float CameraController::RaycastRenderer(const Renderer& r, Vector3 origin, Vector3 direction,
                                        float maxDistance) {
    const Mesh& mesh = *r.mesh();
    auto it = std::find_if(surfaces_.begin(), surfaces_.end(),
                           [&](const SurfaceMesh& s) { return s.mesh == &mesh; });
    if (it == surfaces_.end()) {
        // The zero vertex count differs from that of a mesh with vertices, so the check below
        // builds the new entry.
        surfaces_.push_back({&mesh, 0, 0, std::make_unique<physics::TriangleBvh>()});
        // push_back may reallocate the vector, so the iterator has to be taken again.
        it = surfaces_.end() - 1;
    }
    if (it->version != mesh.version() || it->vertexCount != mesh.vertices().size()) {
        it->bvh->Build(mesh.vertices(), mesh.triangles());
        it->version = mesh.version();
        it->vertexCount = mesh.vertices().size();
    }
    // Into the mesh's space, where a parameter t still measures world distance along the ray.
    const Matrix4x4 toMesh = r.object().transform().worldToLocalMatrix();
    const Vector3 localOrigin = toMesh.MultiplyPoint3x4(origin);
    // The direction must stay unnormalised. With a scale of 2 a unit direction shrinks to 0.5, and
    // a surface 4 world units away lies 2 local units away, so t is 2 / 0.5 = 4.
    const Vector3 localDirection = toMesh.MultiplyVector(direction);
    physics::TriangleBvh::Hit hit;
    if (!it->bvh->Raycast(localOrigin, localDirection, maxDistance, true, hit)) return maxDistance;
    return hit.t;
}

void CameraController::UpdatePan(Vector2 PanDelta) {
    if (isTweening || !CameraDummy || !canPan) return;
    NexPan = PanDelta * (camData.panSpeed * Time::deltaTime() * currZoomFactor);
    Transform& pivot = CameraDummy->transform();
    // The shift follows the pivot's own axes, so a drag moves across the view however the rig is
    // turned. The clamp after it works on the world position.
    pivot.Translate({NexPan.x, NexPan.y, 0}, Space::Self);
    pivot.SetPosition(posBounds.ClosestPoint(pivot.position()));
}

// ---- scripted moves -------------------------------------------------------------------------

void CameraController::SetCameraPos(Vector3 NewDummyPos, float Time, float Delay) {
    if (!CameraDummy) return;
    // Raised at once, so gestures are also ignored during Delay, before anything moves.
    isTweening = true;
    auto tween = Tween::Move(CameraDummy->transform(), NewDummyPos, Time, MoveOptions(Delay));
    StartRoutine(EndMoveAfter(Time + Delay, tween));
}

void CameraController::SetCameraRot(Vector3 NewCameraRot, float Time, float Delay) {
    if (!CameraDummy) return;
    isTweening = true;
    auto tween =
        Tween::RotateLocal(CameraDummy->transform(), NewCameraRot, Time, MoveOptions(Delay));
    StartRoutine(EndMoveAfter(Time + Delay, tween));
}

void CameraController::SetCameraDistance(float NewCameraDistance, float Time, float Delay) {
    if (!MainCamera) return;
    distanceRequested = true;
    isTweening = true;
    Transform* cam = &MainCamera->transform();
    // Two separate callbacks need the starting value and both outlive this call, so they share it
    // on the heap.
    auto start = std::make_shared<float>(0.0f);
    float target = -NewCameraDistance;
    auto tween = Engine::Current().tweens().Add(
        MainCamera->object().life(), Time, MoveOptions(Delay),
        [cam, start] { *start = cam->localPosition().z; },
        [cam, start, target](float p) {
            Vector3 local = cam->localPosition();
            // Only z changes; x and y keep their current values. From -20 to -10, p = 0.5 gives
            // -15.
            local.z = *start + (target - *start) * p;
            cam->SetLocalPosition(local);
        });
    StartRoutine(EndMoveAfter(Time + Delay, tween));
}

Routine CameraController::EndMoveAfter(double seconds, TweenHandle tween) {
    co_await Wait::Seconds(seconds);
    // The timer and the tween's last step may fall in the same frame, timer first: land the move
    // before reading the pose back, so gestures continue from its target.
    if (tween.IsActive()) tween.Kill(true);
    EndMove();
}

void CameraController::EndMove() {
    isTweening = false;
    if (CameraDummy) {
        Vector3 e = CameraDummy->transform().eulerAngles();
        float yaw = camData.hasToRotateOnZ ? e.z : e.y;
        // Reverses the signs used in UpdateRotation, where pitch is applied negated: an x angle of
        // 330 reads as -30 and is stored as a pitch of 30. Without this, the next drag would snap
        // the view back to its pose before the move.
        NextRot = {Signed(yaw), -Signed(e.x)};
    }
    // NextDist keeps one meaning, the camera's signed coordinate on its zoom axis, whichever
    // path set it last.
    if (MainCamera) {
        Vector3 local = MainCamera->transform().localPosition();
        NextDist = camData.hasToZoomOnY ? local.y : local.z;
    }
}

}  // namespace trephine
