// The AR service as scene components, one per concern, so that scenes wire AR like any other
// part: the session, the plane detector, the raycaster, the tracked-image manager and the
// camera that follows the device with the camera picture behind its view.
#pragma once
#include <memory>
#include <vector>

#include "engine/ar/ar_service.h"
#include "engine/scene/object.h"

namespace trephine {

class Camera;
class Material;

// The AR session of the scene: checks availability when it is enabled, starts the session once
// the check says AR is there, and resets it on request.
class ArSession : public Component {
  public:
    static ArSessionState state() { return ArSystem::Service().state(); }
    void Reset() { ArSystem::Service().Reset(); }

    void OnEnable() override;
    void Update() override;
};

// Plane detection: on while the component is enabled. Each detected plane is shown by a
// see-through child object, which can be hidden with SetPlanesVisible.
class ArPlaneManager : public Component {
  public:
    // The detected planes' objects so far ("ARPlane <id>").
    const std::vector<SceneObject*>& trackables() const { return visuals_; }
    void SetPlanesVisible(bool visible);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

  private:
    void SyncVisuals();
    std::vector<SceneObject*> visuals_;
    std::vector<int> ids_;
    std::shared_ptr<Material> material_;
};

// Raycasts from a screen point through `camera` against the inside of the planes' outlines.
class ArRaycastManager : public Component {
  public:
    Camera* camera = nullptr;  // the AR camera; scene data, else the main camera
    // True when something was hit (hits nearest first); false and empty hits when disabled.
    bool Raycast(Vector2 screenPoint, std::vector<ArRaycastHit>& hits) const;
};

// Hands the service's tracked-image reports on while enabled.
class ArTrackedImageManager : public Component {
  public:
    std::vector<ReferenceImage> referenceLibrary;  // scene data, given to the service at start
    Event<const TrackedImagesChanged&> trackedImagesChanged;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

  private:
    Subscription sub_;
    bool started_ = false;
};

// On the AR camera: follows the device's pose and field of view every frame and keeps the
// camera picture behind the view (the simulated room's backdrop when there is no picture).
class ArCameraBackground : public Component {
  public:
    SceneObject* backdropParent = nullptr;  // where a backdrop goes; scene data, else the parent

    void Start() override;
    void Update() override;
    void LateUpdate() override;

  private:
    void Follow();
    bool backdropBuilt_ = false;
};

}  // namespace trephine
