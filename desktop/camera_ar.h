// The desktop's camera-fed AR back-end: frames from a V4L2 webcam, a video file or a still
// picture (for trying AR without a camera), printed markers tracked in them, and the frame shown
// behind the AR camera's view.
//
// A worker thread reads and tracks frames and leaves the latest result in one slot; the main
// thread takes it in Update, so tracking never holds up a frame. Without depth there are no
// real surfaces: the plane of each tracked marker counts as a detected surface of a configurable
// half extent, and the first marker tracked anchors the room, its plane being the floor of the
// session (the camera's pose is then known relative to it, so the model stays put on the marker
// as the camera moves). A camera that cannot be opened, that stops delivering frames, a file
// that is neither a video nor a picture, or a calibration that is nonsense makes the session
// Unsupported with the reason in the log.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "desktop/marker_tracker.h"
#include "engine/ar/ar_service.h"

namespace trephine::desktop {

struct CameraArOptions {
    std::string device;            // a V4L2 device (/dev/video0) or its index ("0")
    std::string file;              // a video file or a still picture
    std::string calibration;       // an OpenCV calibration file; empty: the field of view below
    double fieldOfView = 60;       // vertical, degrees
    float planeHalfExtent = 0.5f;  // metres, of the surface each tracked marker stands for
};

class CameraArService : public ArService {
  public:
    explicit CameraArService(CameraArOptions options);
    ~CameraArService() override;

    void CheckAvailability() override;
    void StartSession() override;
    void Reset() override;
    void Update(double time) override;
    void SetPlaneDetection(bool on) override;
    bool SetReferenceLibrary(const std::vector<ReferenceImage>& images,
                             std::string* error) override;

  private:
    struct Result {
        std::shared_ptr<const Texture2D> picture;
        std::vector<MarkerObservation> observations;
        bool fresh = false;  // not taken by the main thread yet
    };
    void Run();  // the worker
    void Fail(const std::string& why);

    CameraArOptions options_;
    std::thread worker_;
    std::atomic<bool> stop_{false};
    std::mutex slot_;  // guards everything below it, shared with the worker
    Result latest_;
    bool failed_ = false;
    std::string failure_;
    bool opened_ = false;
    int frameHeight_ = 0;
    std::unique_ptr<MarkerTracker> pendingTracker_;  // a new library for the worker to take
    double fieldOfViewFound_ = 0;                    // from the intrinsics, once opened
    bool resetRequested_ = false;

    // Main thread
    std::map<std::string, TrackedImage> seen_;  // reported and not yet removed
    int nextId_ = 1;
    std::string anchor_;  // the marker whose plane is the session's floor
    Pose anchorPose_;     // where the anchor stands in the world
};

}  // namespace trephine::desktop
