// The camera-fed AR back-end: the worker that reads and tracks frames, and the main thread's
// take-up of its latest result.
#include "desktop/camera_ar.h"

#include <algorithm>
#include <cctype>
#include <chrono>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

#include "engine/ar/reference_library.h"
#include "engine/core/log.h"
#include "engine/render/texture.h"

namespace trephine::desktop {

namespace {

constexpr int kMaxMissedFrames = 30;  // reads in a row that fail before the camera counts as gone
// Paces the worker for a picture, a live camera, and a video whose reported rate is not strictly
// between 1 and 240.
constexpr double kStillFps = 30;

// The cast to unsigned char matters: isdigit is undefined for negative char values.
bool AllDigits(const std::string& s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A picture from Resources by name, or a file path, as OpenCV's BGR.
cv::Mat ReadPicture(const std::string& name) {
    // Resources win over a file of the same name. A name that neither can supply gives an empty
    // Mat, which callers must test for.
    std::string error;
    if (auto picture = Pictures::Load(name, &error)) {
        // This Mat only borrows the picture's pixels. The conversion writes into bgr's own memory,
        // so the result outlives the picture.
        cv::Mat rgba(picture->height, picture->width, CV_8UC4, picture->rgba.data());
        cv::Mat bgr;
        cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
        return bgr;
    }
    try {
        return cv::imread(name, cv::IMREAD_COLOR);
    } catch (const cv::Exception&) {
        return {};
    }
}

std::shared_ptr<const Texture2D> ToTexture(const cv::Mat& bgr) {
    auto texture = std::make_shared<Texture2D>();
    texture->width = bgr.cols;
    texture->height = bgr.rows;
    texture->rgba.resize(static_cast<std::size_t>(bgr.cols) * bgr.rows * 4);
    // Wraps the texture's own buffer. Size and type already match what cvtColor needs, so it
    // writes in place; with a mismatch it would allocate elsewhere and leave the texture blank.
    cv::Mat rgba(bgr.rows, bgr.cols, CV_8UC4, texture->rgba.data());
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    return texture;
}

// With a at (1, 0, 0) unrotated and b at (0, 0, 2), the result stands at (1, 0, 2).
Pose Compose(const Pose& a, const Pose& b) {  // b given in a's frame, into a's parent
    return {a.position + a.rotation * b.position, a.rotation * b.rotation};
}

}  // namespace

CameraArService::CameraArService(CameraArOptions options) : options_(std::move(options)) {
    fieldOfView_ = static_cast<float>(options_.fieldOfView);
    std::string error;
    if (auto library = LoadReferenceLibrary(&error)) {
        if (!SetReferenceLibrary(*library, &error)) Log::Warning("AR: " + error);
    } else {
        Log::Warning("AR: " + error + "; no markers are tracked until a scene gives its own");
    }
}

// The worker uses this object's members, so it must end before they go. The flag comes first, or
// join would wait on a loop that never stops.
CameraArService::~CameraArService() {
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

// Runs on the worker, so it only leaves the reason in the shared slot; Update turns it into the
// session's state on the main thread.
void CameraArService::Fail(const std::string& why) {
    std::lock_guard<std::mutex> lock(slot_);
    failed_ = true;
    failure_ = why;
}

// Only the first call starts the worker, because the state then leaves None. Assigning over a
// running std::thread would end the program.
void CameraArService::CheckAvailability() {
    if (state_ != ArSessionState::None) return;
    state_ = ArSessionState::CheckingAvailability;
    worker_ = std::thread([this] { Run(); });
}

void CameraArService::StartSession() {
    if (state_ == ArSessionState::Ready) state_ = ArSessionState::SessionInitializing;
}

// Reports each known marker as removed and forgets the anchor, so the next tracked marker defines
// a new origin. The maps are emptied before the event is raised, so handlers see the cleared
// state. Ids keep counting up and are not reused.
void CameraArService::Reset() {
    TrackedImagesChanged changes;
    for (auto& [name, image] : seen_) {
        image.trackingState = TrackingState::None;
        changes.removed.push_back(image);
    }
    seen_.clear();
    planes_.clear();
    anchor_.clear();
    if (!changes.empty()) OnTrackedImagesChanged.Raise(changes);
}

void CameraArService::SetPlaneDetection(bool on) {
    planeDetection_ = on;
}

// Builds a whole new tracker on the calling thread and leaves it for the worker, which adopts it
// before its next frame. One bad picture makes the result false, yet the good ones still take
// effect.
bool CameraArService::SetReferenceLibrary(const std::vector<ReferenceImage>& images,
                                          std::string* error) {
    auto tracker = std::make_unique<MarkerTracker>();
    std::string faults;
    for (const ReferenceImage& image : images) {
        std::string why;
        cv::Mat picture = ReadPicture(image.picture);
        if (picture.empty())
            why = "reference image \"" + image.name + "\": " + image.picture + " is not a picture";
        else
            tracker->AddReference(image.name, image.widthMeters, picture, &why);
        if (!why.empty()) faults += (faults.empty() ? "" : "; ") + why;
    }
    {
        std::lock_guard<std::mutex> lock(slot_);
        pendingTracker_ = std::move(tracker);
    }
    if (!faults.empty() && error) *error = faults;
    return faults.empty();
}

// The worker's body: opens the source, then reads, tracks and publishes one frame per turn. It
// leaves state_ alone and reaches the main thread only through fields guarded by slot_.
void CameraArService::Run() {
    cv::VideoCapture capture;
    cv::Mat still;
    double fps = kStillFps;
    const std::string source = options_.file.empty() ? options_.device : options_.file;
    try {
        if (!options_.file.empty()) {
            still = cv::imread(options_.file, cv::IMREAD_COLOR);  // a picture stands still
            // Video files go through FFmpeg alone, the decoder the rest of the app plays clips
            // with: letting OpenCV try every back-end in turn starts GStreamer and device probes
            // for a plain file, slow and noisy when the file is not a video.
            if (still.empty() && capture.open(options_.file, cv::CAP_FFMPEG) &&
                capture.isOpened()) {
                // A file can open and still yield no frame, so one is read as a trial. On failure
                // the release leads to the error below; on success the rewind keeps the first
                // frame in the playback.
                cv::Mat first;
                if (!capture.read(first) || first.empty())
                    capture.release();
                else
                    capture.set(cv::CAP_PROP_POS_FRAMES, 0);
            }
            if (still.empty() && !capture.isOpened()) {
                return Fail(options_.file + " is neither a video nor a picture");
            } else if (capture.isOpened()) {
                double f = capture.get(cv::CAP_PROP_FPS);
                if (f > 1 && f < 240) fps = f;
            }
        } else {
            // "0" is opened as a device index, "/dev/video0" as a path.
            bool opened = AllDigits(options_.device)
                              ? capture.open(std::stoi(options_.device), cv::CAP_V4L2)
                              : capture.open(options_.device, cv::CAP_V4L2);
            if (!opened || !capture.isOpened())
                return Fail("no camera at " + options_.device + " (it cannot be opened)");
        }
    } catch (const cv::Exception& e) {
        return Fail(source + " cannot be read: " + e.what());
    }

    std::unique_ptr<MarkerTracker> tracker = std::make_unique<MarkerTracker>();
    CameraIntrinsics intrinsics;
    bool haveIntrinsics = false;
    int missed = 0;
    std::uint64_t frameNo = 0;
    auto next = std::chrono::steady_clock::now();
    const auto period = std::chrono::duration<double>(1.0 / fps);
    cv::Mat frame, grey;
    while (!stop_) {
        if (!still.empty()) {
            frame = still;
        } else if (!capture.read(frame) || frame.empty()) {
            // The end of the video also shows up as a failed read. Rewinding makes the next read
            // succeed, which sets missed back to 0; only an unbroken run of failures falls through
            // to the error.
            if (!options_.file.empty() && frameNo > 0) {  // a video plays round and round
                capture.set(cv::CAP_PROP_POS_FRAMES, 0);
                if (++missed < kMaxMissedFrames) continue;
            }
            if (++missed >= kMaxMissedFrames) return Fail(source + " stopped delivering frames");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        missed = 0;
        // Waits for a real frame because the field-of-view route needs its size. As opened_ is set
        // here, the session becomes Ready only once the source has delivered a picture.
        if (!haveIntrinsics) {
            std::string why;
            if (!options_.calibration.empty()) {
                if (!CameraIntrinsics::Load(options_.calibration, intrinsics, &why))
                    return Fail(why);
            } else {
                intrinsics =
                    CameraIntrinsics::FromFieldOfView(options_.fieldOfView, frame.cols, frame.rows);
            }
            haveIntrinsics = true;
            std::lock_guard<std::mutex> lock(slot_);
            opened_ = true;
            fieldOfViewFound_ = intrinsics.VerticalFieldOfView(frame.rows);
        }
        {
            std::lock_guard<std::mutex> lock(slot_);
            // Swapped between frames on the worker itself, so a tracker is never replaced while it
            // is tracking.
            if (pendingTracker_) tracker = std::move(pendingTracker_);
        }
        cv::cvtColor(frame, grey, cv::COLOR_BGR2GRAY);
        // Tracking and conversion run outside the lock, so the main thread waits only for the
        // brief hand-over.
        std::vector<MarkerObservation> observations = tracker->Track(grey, intrinsics);
        auto picture = ToTexture(frame);
        {
            std::lock_guard<std::mutex> lock(slot_);
            latest_.picture = std::move(picture);
            // Reports of a frame the main thread has not taken yet are kept, so a marker lost
            // between two takes is still reported as lost.
            if (latest_.fresh) {
                // Merges by name, the newer report replacing the older. If A is lost in one frame
                // and B is found in the next, the main thread receives both.
                for (auto& o : observations) {
                    auto same =
                        std::find_if(latest_.observations.begin(), latest_.observations.end(),
                                     [&](const MarkerObservation& e) { return e.name == o.name; });
                    if (same != latest_.observations.end())
                        *same = o;
                    else
                        latest_.observations.push_back(o);
                }
            } else {
                latest_.observations = std::move(observations);
            }
            latest_.fresh = true;
            ++frameNo;
        }
        // The deadline advances by a fixed step, so work time is absorbed: at 25 frames a second,
        // 15 ms of work leaves 25 ms of sleep. After an overrun the sleep returns at once until
        // the loop catches up.
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
}

// Takes the worker's result under the lock and does the rest without it, so an event handler may
// call SetReferenceLibrary, which takes the same lock, without a deadlock.
void CameraArService::Update(double) {
    Result result;
    {
        std::lock_guard<std::mutex> lock(slot_);
        // The state test lets a failure be logged once, not on every update.
        if (failed_ && state_ != ArSessionState::Unsupported) {
            state_ = ArSessionState::Unsupported;
            reason_ = failure_;
            Log::Error("AR: " + failure_);
        }
        if (opened_ && state_ == ArSessionState::CheckingAvailability) {
            state_ = ArSessionState::Ready;
            fieldOfView_ = static_cast<float>(fieldOfViewFound_);
        }
        if (latest_.fresh) {
            result = latest_;
            latest_.observations.clear();
            latest_.fresh = false;
        }
    }
    if (state_ == ArSessionState::Unsupported) {
        // No frozen frame: a camera gone leaves the view dark, with the reason in the log.
        picture_.reset();
        if (!seen_.empty()) Reset();
        return;
    }
    if (state_ == ArSessionState::SessionInitializing && result.picture)
        state_ = ArSessionState::SessionTracking;
    // Results that arrive before StartSession are taken and dropped here.
    if (state_ != ArSessionState::SessionTracking || !result.picture) return;
    picture_ = result.picture;

    // The anchor sets the camera's pose: the anchor stands at the session's origin, its plane
    // the floor.
    for (const MarkerObservation& o : result.observations) {
        // The first tracked marker becomes the anchor and stays so until Reset; while it is out of
        // sight the camera keeps its last pose. An unrotated anchor seen at (0, 0, 2) puts the
        // camera at (0, 0, -2), and composing the two returns the anchor to the origin. This loop
        // must finish first, as the next one places every marker through cameraPose_.
        if (o.state != TrackingState::Tracking) continue;
        if (anchor_.empty()) anchor_ = o.name;
        if (o.name != anchor_) continue;
        Quaternion rotation = Quaternion::Inverse(o.pose.rotation);
        cameraPose_ = {Vector3{} - rotation * o.pose.position, rotation};
    }

    TrackedImagesChanged changes;
    for (const MarkerObservation& o : result.observations) {
        auto known = seen_.find(o.name);
        if (o.state == TrackingState::None) {
            // A marker that was never announced is not reported as removed.
            if (known == seen_.end()) continue;
            known->second.trackingState = TrackingState::None;
            changes.removed.push_back(known->second);
            seen_.erase(known);
            continue;
        }
        TrackedImage& image = seen_[o.name];
        // An id of 0 marks an entry that the lookup has just created.
        bool added = image.id == 0;
        if (added) {
            image.id = nextId_++;
            image.referenceName = o.name;
        }
        image.trackingState = o.state;
        image.pose = Compose(cameraPose_, o.pose);
        // A new marker appears in both lists, copied only after its state and pose are set.
        if (added) changes.added.push_back(image);
        changes.updated.push_back(image);
        if (o.state != TrackingState::Tracking || !planeDetection_) continue;
        // The plane shares its marker's id, so a marker seen again moves its plane instead of
        // adding another.
        auto plane = std::find_if(planes_.begin(), planes_.end(),
                                  [&](const ArPlane& p) { return p.id == image.id; });
        ArPlane surface{image.id, image.pose, {options_.planeHalfExtent, options_.planeHalfExtent}};
        if (plane == planes_.end())
            planes_.push_back(surface);
        else
            *plane = surface;
    }
    if (!changes.empty()) OnTrackedImagesChanged.Raise(changes);
}

}  // namespace trephine::desktop
