// Printed-marker tracking in camera frames, on OpenCV. Each reference image's ORB features are
// computed once; a frame is matched against them (ratio test), a RANSAC homography keeps the
// consistent matches, and the pose comes from solvePnP on those points laid out at the image's
// physical width with the camera's intrinsics. Between detections the inlier points are followed
// with pyramidal optical flow, which costs a fraction of a detection. After each detection and
// each flow step the picture's own full-resolution corners are placed by the homography found and
// settled on the frame against the picture warped there, so the pose rests on sub-pixel points
// tied to the picture rather than on ORB's coarse-scale keypoints or on flow that drifts from
// frame to frame. A filter smooths the pose against jitter; the tracking state follows the
// inliers (limited when few or when the marker is seen at a grazing angle or half out of the
// frame, none when lost), so a poorly seen marker never shows a model at a wild pose.
//
// Poses are in the engine's camera frame (x right, y up, z forward), in the tracked image's
// convention: local y is the picture's normal towards the viewer, local z its "up".
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "engine/ar/ar_service.h"

namespace trephine::desktop {

struct CameraIntrinsics {
    double fx = 0, fy = 0, cx = 0, cy = 0;
    std::vector<double> distortion;  // OpenCV's order; empty: none
    // From a vertical field of view (degrees) for a frame size, square pixels, centred.
    static CameraIntrinsics FromFieldOfView(double verticalDegrees, int width, int height);
    // An OpenCV calibration file (camera_matrix, distortion_coefficients, image size); false with
    // *error when it is not one or holds nonsense (non-positive focal lengths, a centre outside
    // the image).
    static bool Load(const std::string& path, CameraIntrinsics& out, std::string* error);
    double VerticalFieldOfView(int height) const;
};

struct MarkerObservation {
    std::string name;
    Pose pose;  // in the camera's frame (engine axes)
    TrackingState state = TrackingState::None;
    int inliers = 0;
};

class MarkerTracker {
  public:
    struct Settings {
        int detectFeatures = 2000;     // ORB features per frame when detecting
        int referenceFeatures = 2000;  // and of a reference picture, over more scales, so
        int referenceLevels = 12;      // that a small, far marker still matches
        int minReferenceFeatures = 60;
        int minInliers = 15;       // below: not recognised
        int trackingInliers = 30;  // below: limited
        int redetectEvery = 15;    // frames of flow between detections while tracked
        double maxViewAngle =
            70;  // degrees between the normal and the line of sight: beyond, limited
        double minInView = 0.6;  // share of the marker's corners' area inside the frame
        double smoothing = 0.5;  // pose filter: weight of the new pose (1: none)
    };

    MarkerTracker();
    explicit MarkerTracker(const Settings& settings);
    ~MarkerTracker();

    // A reference picture (grey or colour); false with *error when it is empty or has too few
    // features to be recognised.
    bool AddReference(const std::string& name, double widthMeters, const cv::Mat& picture,
                      std::string* error);
    std::size_t referenceCount() const;

    // One frame (8-bit grey). Returns every reference's observation that is not None, and None
    // for the ones lost this frame.
    std::vector<MarkerObservation> Track(const cv::Mat& grey, const CameraIntrinsics& camera);

    // Whether the last Track ran a full detection (for measurements).
    bool lastWasDetection() const { return lastDetection_; }

  private:
    struct Reference;
    bool Detect(Reference& ref, const cv::Mat& grey, const std::vector<cv::KeyPoint>& keys,
                const cv::Mat& descriptors, const CameraIntrinsics& camera);
    bool Follow(Reference& ref, const cv::Mat& grey, const CameraIntrinsics& camera);
    bool Align(Reference& ref, const cv::Mat& grey, const cv::Mat& h);
    void Replenish(Reference& ref, const cv::Mat& grey, const cv::Mat& h);
    bool Solve(Reference& ref, const std::vector<cv::Point2f>& objectPx,
               const std::vector<cv::Point2f>& image, const CameraIntrinsics& camera,
               cv::Size frame);
    Settings settings_;
    std::vector<std::unique_ptr<Reference>> refs_;
    cv::Mat previous_;
    bool lastDetection_ = false;
};

// Engine axes from an OpenCV pose (rvec, tvec) of a picture whose object points are laid out as
// (x right, y down the picture, z into it).
Pose PoseFromOpenCv(const cv::Mat& rvec, const cv::Mat& tvec);

}  // namespace trephine::desktop
