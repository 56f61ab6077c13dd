// The AR service: what the behaviours may ask of the platform's AR support, whatever answers
// (the simulated room of tests and automation, a camera on the desktop, a phone's AR library).
//
//   session     availability check and state, start, reset
//   planes      detection on and off, the planes found so far, raycasts against their outlines
//   images      a library of named reference images with their physical widths; reports of
//               images added, updated and removed, each with a pose and a tracking state
//   camera      the device's pose and field of view, and the camera picture (none: the back-end
//               builds its own backdrop)
//
// Poses are in session space, which is the scene's world space: the AR camera is moved to the
// device's pose, so a pose reported here can be given to a scene object as it is. Metres, the
// engine's axes (left-handed, y up).
//
// ArSystem holds the engine's service (the simulated one unless a runtime installs another).
// Everything runs on the main thread: a back-end that works on a worker hands its results over
// in Update.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/event/event.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/texture.h"

namespace trephine {

class SceneObject;
struct Ray;

struct Pose {
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
};

enum class ArSessionState {
    None,                  // nothing known yet
    Unsupported,           // the check ran: no AR here (see unavailableReason)
    CheckingAvailability,  // the check runs
    Ready,                 // available, no session running
    SessionInitializing,   // running, the device's pose is not known yet
    SessionTracking,       // running and tracking
};
const char* ToString(ArSessionState state);

enum class TrackingState { None, Limited, Tracking };
const char* ToString(TrackingState state);

// A detected surface: a horizontal rectangle centred on its pose (local x and z half extents).
struct ArPlane {
    int id = 0;
    Pose pose;
    Vector2 extents;  // half width (local x) and half depth (local z), metres
    // Whether a point of the plane (world space, on the plane) lies inside its outline.
    bool Contains(Vector3 world) const;
};

struct ArRaycastHit {
    Pose pose;  // on the plane, its rotation the plane's
    float distance = 0;
    int planeId = 0;
};

struct ReferenceImage {
    std::string name;
    float widthMeters = 0;
    std::string picture;  // a picture name (Resources) or a file path; may be empty in tests
};

struct TrackedImage {
    int id = 0;
    std::string referenceName;
    Pose pose;     // the image's centre; its local y is the image's normal, local z its "up"
    Vector2 size;  // metres
    TrackingState trackingState = TrackingState::None;
};

struct TrackedImagesChanged {
    std::vector<TrackedImage> added, updated, removed;
    bool empty() const { return added.empty() && updated.empty() && removed.empty(); }
};

// The hits of a ray against the inside of the planes' outlines, nearest first.
std::vector<ArRaycastHit> RaycastPlanes(const std::vector<ArPlane>& planes, const Ray& ray);

class ArService {
  public:
    virtual ~ArService() = default;

    // Session
    ArSessionState state() const { return state_; }
    // Why AR is unavailable (Unsupported), for the log and the user; empty otherwise.
    const std::string& unavailableReason() const { return reason_; }
    // Starts the availability check; the state says when it is done.
    virtual void CheckAvailability() = 0;
    virtual void StartSession() = 0;
    // Forgets the planes and tracked images, as a new session.
    virtual void Reset() = 0;
    // Once a frame, on the main thread, with the engine's time: takes up what the device found.
    virtual void Update(double time) = 0;

    // Planes
    virtual void SetPlaneDetection(bool on) = 0;
    bool planeDetection() const { return planeDetection_; }
    const std::vector<ArPlane>& planes() const { return planes_; }

    // Images. A library that cannot be used (a picture that is not one, too few features) is
    // refused with *error; what was usable is still tracked.
    virtual bool SetReferenceLibrary(const std::vector<ReferenceImage>& images,
                                     std::string* error) = 0;
    Event<const TrackedImagesChanged&> OnTrackedImagesChanged;

    // Camera
    const Pose& cameraPose() const { return cameraPose_; }
    float verticalFieldOfView() const { return fieldOfView_; }
    // The latest camera picture, or null when the back-end has none (it builds a backdrop).
    std::shared_ptr<const Texture2D> cameraPicture() const { return picture_; }
    // Puts what stands for the camera picture under `parent` (the simulated room); by default
    // nothing.
    virtual void BuildBackdrop(SceneObject* parent) { (void)parent; }

  protected:
    ArSessionState state_ = ArSessionState::None;
    std::string reason_;
    bool planeDetection_ = false;
    std::vector<ArPlane> planes_;
    Pose cameraPose_;
    float fieldOfView_ = 60;
    std::shared_ptr<const Texture2D> picture_;
};

// The engine's AR service. Tests and headless runs get the simulated back-end; a runtime may
// install another before the first scene.
class ArSystem : public EngineSubsystem {
  public:
    explicit ArSystem(Engine& engine);
    ~ArSystem() override;
    static ArSystem& Of(Engine& engine) { return engine.GetSubsystem<ArSystem>(); }
    static ArService& Service() { return Of(Engine::Current()).service(); }

    ArService& service() { return *service_; }
    void Install(std::unique_ptr<ArService> service);

  private:
    Engine& engine_;
    int hook_ = 0;  // updates the service at the start of each frame, before any behaviour
    std::unique_ptr<ArService> service_;
};

}  // namespace trephine
