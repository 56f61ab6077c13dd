// Warping a marker's picture into a frame at a known pose.
#include "desktop/marker_synthesis.h"

#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

namespace trephine::desktop {

MarkerSynthesizer::MarkerSynthesizer(cv::Mat picture, double widthMeters, CameraIntrinsics camera,
                                     cv::Size frame, unsigned seed)
    : picture_(std::move(picture)),
      width_(widthMeters),
      camera_(camera),
      frame_(frame),
      rng_(seed) {
    // A cluttered scene behind the marker: blobs and strokes of many sizes, with features of its
    // own that must not be taken for the marker.
    background_ = cv::Mat(frame, CV_8UC3, cv::Scalar(110, 120, 125));
    std::uniform_int_distribution<int> x(0, frame.width), y(0, frame.height), c(30, 220), r(4, 60);
    for (int i = 0; i < 400; ++i) {
        cv::Scalar colour(c(rng_), c(rng_), c(rng_));
        if (i % 2)
            cv::circle(background_, {x(rng_), y(rng_)}, r(rng_), colour, cv::FILLED);
        else
            cv::line(background_, {x(rng_), y(rng_)}, {x(rng_), y(rng_)}, colour, 1 + r(rng_) / 15);
    }
    cv::GaussianBlur(background_, background_, {0, 0}, 1.2);
}

namespace {
void Finish(cv::Mat& frame, const MarkerShot& shot, std::mt19937& rng) {
    if (shot.blur > 0) cv::GaussianBlur(frame, frame, {0, 0}, shot.blur);
    frame.convertTo(frame, -1, shot.gain, 0);
    if (shot.noise > 0) {
        cv::Mat noise(frame.size(), CV_16SC3);
        cv::randn(noise, 0, shot.noise);
        cv::Mat wide;
        frame.convertTo(wide, CV_16SC3);
        wide += noise;
        wide.convertTo(frame, CV_8UC3);
    }
    (void)rng;
}
}  // namespace

cv::Mat MarkerSynthesizer::Background(const MarkerShot& shot) {
    cv::Mat frame = background_.clone();
    Finish(frame, shot, rng_);
    return frame;
}

cv::Mat MarkerSynthesizer::Render(const MarkerShot& shot, cv::Mat* rvecOut, cv::Mat* tvecOut,
                                  double* inView) {
    // The marker faces the camera, then leans back by `tilt` and turns by `turn` about its normal.
    const double d2r = CV_PI / 180;
    cv::Mat lean = (cv::Mat_<double>(3, 1) << shot.tilt * d2r, 0, 0);
    cv::Mat spin = (cv::Mat_<double>(3, 1) << 0, 0, shot.turn * d2r);
    cv::Mat rl, rs;
    cv::Rodrigues(lean, rl);
    cv::Rodrigues(spin, rs);
    cv::Mat r = rl * rs;
    cv::Mat rvec;
    cv::Rodrigues(r, rvec);
    cv::Mat tvec = (cv::Mat_<double>(3, 1) << shot.offsetX, shot.offsetY, shot.distance);

    // Picture pixels to metres on the marker (centred, x right, y down), then through the pose
    // and the camera.
    const double s = width_ / picture_.cols;
    cv::Mat toMarker =
        (cv::Mat_<double>(3, 3) << s, 0, -0.5 * width_, 0, s, -0.5 * picture_.rows * s, 0, 0, 1);
    cv::Mat k =
        (cv::Mat_<double>(3, 3) << camera_.fx, 0, camera_.cx, 0, camera_.fy, camera_.cy, 0, 0, 1);
    cv::Mat rt(3, 3, CV_64F);
    r.col(0).copyTo(rt.col(0));
    r.col(1).copyTo(rt.col(1));
    tvec.copyTo(rt.col(2));
    cv::Mat h = k * rt * toMarker;

    cv::Mat frame = background_.clone();
    cv::Mat warped, mask;
    cv::warpPerspective(picture_, warped, h, frame_, cv::INTER_LINEAR, cv::BORDER_CONSTANT);
    cv::warpPerspective(cv::Mat(picture_.size(), CV_8U, cv::Scalar(255)), mask, h, frame_,
                        cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    warped.copyTo(frame, mask);
    if (inView) {
        std::vector<cv::Point2f> corners{
            {0, 0},
            {static_cast<float>(picture_.cols), 0},
            {static_cast<float>(picture_.cols), static_cast<float>(picture_.rows)},
            {0, static_cast<float>(picture_.rows)}},
            out;
        cv::perspectiveTransform(corners, out, h);
        double whole = std::abs(cv::contourArea(out));
        *inView = whole > 0 ? cv::countNonZero(mask) / whole : 0;
    }
    Finish(frame, shot, rng_);
    if (rvecOut) *rvecOut = rvec;
    if (tvecOut) *tvecOut = tvec;
    return frame;
}

}  // namespace trephine::desktop
