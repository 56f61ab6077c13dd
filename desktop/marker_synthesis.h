// Camera frames of a printed marker at known poses, made by warping its picture: the synthetic
// sequences that measure the tracker (tests, benchmarks) and the video that lets anyone try the
// camera back-end without a camera.
#pragma once
#include <random>

#include <opencv2/core.hpp>

#include "desktop/marker_tracker.h"

namespace trephine::desktop {

struct MarkerShot {
    double distance = 0.5;            // metres from the camera to the marker's centre
    double tilt = 0;                  // degrees the marker leans back about its horizontal axis
    double turn = 0;                  // degrees about its normal
    double offsetX = 0, offsetY = 0;  // metres, the centre off the optical axis (x right, y down)
    double noise = 0;                 // standard deviation of the added noise, grey levels
    double blur = 0;                  // Gaussian blur sigma, pixels
    double gain = 1;                  // lighting: the picture's brightness factor
};

class MarkerSynthesizer {
  public:
    MarkerSynthesizer(cv::Mat picture, double widthMeters, CameraIntrinsics camera, cv::Size frame,
                      unsigned seed = 1);

    // A BGR frame of the marker at the shot's pose over a cluttered background; the true pose
    // (OpenCV rvec and tvec) and the share of the marker inside the frame.
    cv::Mat Render(const MarkerShot& shot, cv::Mat* rvec = nullptr, cv::Mat* tvec = nullptr,
                   double* inView = nullptr);
    // The background alone (no marker), with the same noise and lighting.
    cv::Mat Background(const MarkerShot& shot);

  private:
    cv::Mat picture_, background_;
    double width_;
    CameraIntrinsics camera_;
    cv::Size frame_;
    std::mt19937 rng_;
};

}  // namespace trephine::desktop
