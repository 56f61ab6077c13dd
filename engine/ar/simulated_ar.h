// The simulated AR back-end: a virtual room (a floor and a table) seen by a camera that scripts
// and tests move, whose surfaces are "found" a configurable time after plane detection starts,
// and printed markers that scripts put in view at a pose, take out of view or make poorly
// tracked. It is the back-end of tests and headless runs, so that everything above the AR
// service runs the same without a device.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/ar/ar_service.h"

namespace trephine {

class SimulatedArService : public ArService {
  public:
    // The room, metres: a 4 m square floor at y = 0 and a 1.2 × 0.8 m table top 0.75 m high,
    // 1 m in front of the camera's start. The camera starts standing at the room's middle, at
    // eye height, looking down at the table.
    static constexpr float kFloorHalfSize = 2.0f;
    static constexpr float kTableHeight = 0.75f;
    static constexpr Vector3 kTableCentre{0, kTableHeight, 1.0f};
    static constexpr Vector2 kTableHalfSize{0.6f, 0.4f};
    static Pose StartCameraPose();

    SimulatedArService();

    // Settings
    bool available = true;         // what the next availability check finds
    double planeDelaySeconds = 1;  // from detection switched on to the planes found
    double checkSeconds = 0;       // the availability check answers this much later

    // Script controls
    void SetAvailable(bool value);  // also ends a running session when false
    void SetCameraPose(const Pose& pose) { cameraPose_ = pose; }
    // A marker in view at `inCamera` (metres, the camera's frame: x right, y up, z forward),
    // tracked; a marker not in the library is logged and ignored.
    void PlaceMarker(const std::string& name, const Pose& inCamera);
    void HideMarker(const std::string& name);   // out of view: removed
    void LimitMarker(const std::string& name);  // still seen, poorly: limited
    bool HasMarker(const std::string& name) const { return markers_.count(name) != 0; }

    // ArService
    void CheckAvailability() override;
    void StartSession() override;
    void Reset() override;
    void Update(double time) override;
    void SetPlaneDetection(bool on) override;
    bool SetReferenceLibrary(const std::vector<ReferenceImage>& images,
                             std::string* error) override;
    void BuildBackdrop(SceneObject* parent) override;

  private:
    struct Marker {
        TrackedImage image;
        Pose inCamera;
        bool reported = false;  // announced as added
        bool changed = true;
    };
    void FindPlanes();

    bool checkPending_ = false;
    double checkSince_ = -1;  // engine time the check started; negative: on the next update
    double time_ = 0;
    double detectionSince_ = -1;            // engine time detection went on; negative: off
    std::map<std::string, float> library_;  // name to width, metres
    std::map<std::string, Marker> markers_;
    std::vector<TrackedImage> removed_;
    TrackedImagesChanged changes_;  // this frame's report
    int nextId_ = 1;
};

}  // namespace trephine
