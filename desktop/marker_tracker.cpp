// Marker detection (ORB, ratio-tested matches, RANSAC homography, planar PnP), tracking between
// detections by pyramidal optical flow, and the pose filter.
#include "desktop/marker_tracker.h"

#include <algorithm>
#include <cmath>

#include <opencv2/calib3d.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

namespace trephine::desktop {

namespace {

constexpr double kRatio = 0.8;           // Lowe's ratio test
constexpr double kDetectRansacPx = 4.0;  // reprojection threshold of the detection's homography
constexpr double kFollowRansacPx = 3.0;
constexpr double kMaxReprojectionPx = 3.0;  // mean, of the pose's inliers: beyond, limited
constexpr double kMinAreaPx = 900;          // a marker smaller on screen is not believed
constexpr float kJumpMetres = 0.08f;        // the filter restarts on a larger jump
constexpr float kJumpDegrees = 15;
// A lower corner threshold than ORB's own finds features on a small or blurred marker too.
constexpr int kFastThreshold = 12;
constexpr int kReplenishBelow = 80;  // followed points: fewer, and new ones are found
constexpr int kReplenishCount = 160;
constexpr float kJitterMetres = 0.004f;  // pose changes below these are smoothed as jitter
constexpr float kJitterDegrees = 1.0f;
// Alignment against the picture: its corners, found once at full resolution, are placed in the
// frame by the current homography and settled by optical flow from the picture warped there.
constexpr int kPictureCorners = 150;
constexpr double kPictureCornerSpacing = 10;  // picture pixels
constexpr double kAlignRansacPx = 1.5;
constexpr int kAlignMarginPx = 10;  // the flow's window must fit inside the patch

cv::Mat CameraMatrix(const CameraIntrinsics& c) {
    return (cv::Mat_<double>(3, 3) << c.fx, 0, c.cx, 0, c.fy, c.cy, 0, 0, 1);
}

cv::Mat Distortion(const CameraIntrinsics& c) {
    return c.distortion.empty() ? cv::Mat() : cv::Mat(c.distortion, true);
}

// The reference's corners in the frame through a homography.
std::vector<cv::Point2f> Corners(const cv::Mat& h, cv::Size size) {
    std::vector<cv::Point2f> in{{0, 0},
                                {static_cast<float>(size.width), 0},
                                {static_cast<float>(size.width), static_cast<float>(size.height)},
                                {0, static_cast<float>(size.height)}},
        out;
    cv::perspectiveTransform(in, out, h);
    return out;
}

// A quad that a flat picture can make on screen: convex and not tiny.
bool Plausible(const std::vector<cv::Point2f>& quad) {
    std::vector<cv::Point2f> q = quad;
    return cv::isContourConvex(q) && std::abs(cv::contourArea(q)) > kMinAreaPx;
}

// The share of the quad's area inside the frame.
double ShareInView(const std::vector<cv::Point2f>& quad, cv::Size frame) {
    double area = std::abs(cv::contourArea(quad));
    if (area <= 0) return 0;
    std::vector<cv::Point2f> rect{
        {0, 0},
        {static_cast<float>(frame.width), 0},
        {static_cast<float>(frame.width), static_cast<float>(frame.height)},
        {0, static_cast<float>(frame.height)}},
        inside;
    float shared = cv::intersectConvexConvex(quad, rect, inside, true);
    return shared / area;
}

template <typename T>
std::vector<T> Kept(const std::vector<T>& all, const std::vector<unsigned char>& mask) {
    std::vector<T> kept;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (mask[i]) kept.push_back(all[i]);
    return kept;
}

}  // namespace

CameraIntrinsics CameraIntrinsics::FromFieldOfView(double verticalDegrees, int width, int height) {
    CameraIntrinsics c;
    double f = 0.5 * height / std::tan(verticalDegrees * CV_PI / 360.0);
    c.fx = c.fy = f;
    c.cx = 0.5 * width;
    c.cy = 0.5 * height;
    return c;
}

double CameraIntrinsics::VerticalFieldOfView(int height) const {
    return fy > 0 ? 2 * std::atan(0.5 * height / fy) * 180.0 / CV_PI : 60;
}

bool CameraIntrinsics::Load(const std::string& path, CameraIntrinsics& out, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "calibration file " + path + ": " + why;
        return false;
    };
    cv::FileStorage fs;
    try {
        if (!fs.open(path, cv::FileStorage::READ)) return fail("cannot be read");
        cv::Mat k, d;
        fs["camera_matrix"] >> k;
        fs["distortion_coefficients"] >> d;
        int width = 0, height = 0;
        fs["image_width"] >> width;
        fs["image_height"] >> height;
        if (k.rows != 3 || k.cols != 3) return fail("no 3 x 3 camera_matrix");
        k.convertTo(k, CV_64F);
        CameraIntrinsics c;
        c.fx = k.at<double>(0, 0);
        c.fy = k.at<double>(1, 1);
        c.cx = k.at<double>(0, 2);
        c.cy = k.at<double>(1, 2);
        if (!(c.fx > 0 && c.fy > 0 && std::isfinite(c.fx) && std::isfinite(c.fy)))
            return fail("the focal lengths must be positive");
        if (width <= 0 || height <= 0) return fail("no image_width and image_height");
        if (!(c.cx > 0 && c.cx < width && c.cy > 0 && c.cy < height))
            return fail("the principal point lies outside the image");
        if (!d.empty()) {
            d.convertTo(d, CV_64F);
            d = d.reshape(1, 1);
            if (d.cols != 4 && d.cols != 5 && d.cols != 8 && d.cols != 12 && d.cols != 14)
                return fail("distortion_coefficients must have 4, 5, 8, 12 or 14 values");
            for (int i = 0; i < d.cols; ++i) {
                double v = d.at<double>(0, i);
                if (!std::isfinite(v)) return fail("a distortion coefficient is not a number");
                c.distortion.push_back(v);
            }
        }
        out = c;
        return true;
    } catch (const cv::Exception& e) {
        return fail(std::string("not a calibration file (") + e.what() + ")");
    }
}

Pose PoseFromOpenCv(const cv::Mat& rvec, const cv::Mat& tvec) {
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    r.convertTo(r, CV_64F);
    cv::Mat t;
    tvec.convertTo(t, CV_64F);
    // Engine camera = S * OpenCV camera (y flipped); the picture's engine axes (x right, y its
    // normal towards the viewer, z up the picture) are M applied to OpenCV's object axes.
    const cv::Matx33d s(1, 0, 0, 0, -1, 0, 0, 0, 1);
    const cv::Matx33d m(1, 0, 0, 0, 0, -1, 0, -1, 0);
    cv::Matx33d e = s * cv::Matx33d(r) * m;
    Vector3 up{static_cast<float>(e(0, 1)), static_cast<float>(e(1, 1)),
               static_cast<float>(e(2, 1))};
    Vector3 forward{static_cast<float>(e(0, 2)), static_cast<float>(e(1, 2)),
                    static_cast<float>(e(2, 2))};
    Pose pose;
    pose.position = {static_cast<float>(t.at<double>(0)), static_cast<float>(-t.at<double>(1)),
                     static_cast<float>(t.at<double>(2))};
    pose.rotation = Quaternion::LookRotation(forward, up);
    return pose;
}

struct MarkerTracker::Reference {
    std::string name;
    double width = 0;  // metres
    cv::Size size;     // pixels
    std::vector<cv::KeyPoint> keys;
    cv::Mat descriptors;
    // The picture halved per level (each level's pixel i centred on the one above's 2i), and its
    // corners at full-resolution, sub-pixel precision: ORB's keypoints lie on the grid of the
    // scale they were found at, too coarse for a pose a couple of degrees exact.
    std::vector<cv::Mat> pyramid;
    std::vector<cv::Point2f> corners;
    // Tracking
    bool tracked = false;
    int framesSinceDetection = 0;
    std::vector<cv::Point2f> objectPx, imagePx;  // the followed points: picture and frame
    cv::Mat rvec, tvec;
    bool hasPose = false;
    Pose filtered;
    TrackingState state = TrackingState::None;
    TrackingState reported = TrackingState::None;
    int inliers = 0;
};

MarkerTracker::MarkerTracker() : MarkerTracker(Settings{}) {}
MarkerTracker::MarkerTracker(const Settings& settings) : settings_(settings) {}
MarkerTracker::~MarkerTracker() = default;

std::size_t MarkerTracker::referenceCount() const {
    return refs_.size();
}

bool MarkerTracker::AddReference(const std::string& name, double widthMeters,
                                 const cv::Mat& picture, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = "reference image \"" + name + "\": " + why;
        return false;
    };
    if (picture.empty()) return fail("not a picture");
    if (!(widthMeters > 0)) return fail("needs a positive physical width");
    cv::Mat grey;
    if (picture.channels() == 1)
        grey = picture;
    else
        cv::cvtColor(picture, grey,
                     picture.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    auto ref = std::make_unique<Reference>();
    ref->name = name;
    ref->width = widthMeters;
    ref->size = grey.size();
    auto orb = cv::ORB::create(settings_.referenceFeatures, 1.2f, settings_.referenceLevels);
    orb->detectAndCompute(grey, cv::noArray(), ref->keys, ref->descriptors);
    if (static_cast<int>(ref->keys.size()) < settings_.minReferenceFeatures)
        return fail("too few features to be recognised (" + std::to_string(ref->keys.size()) +
                    ", at least " + std::to_string(settings_.minReferenceFeatures) + ")");
    ref->pyramid.push_back(grey.clone());
    while (std::min(ref->pyramid.back().cols, ref->pyramid.back().rows) >= 64) {
        cv::Mat half;
        cv::pyrDown(ref->pyramid.back(), half);
        ref->pyramid.push_back(half);
    }
    cv::goodFeaturesToTrack(grey, ref->corners, kPictureCorners, 0.01, kPictureCornerSpacing);
    if (!ref->corners.empty())
        cv::cornerSubPix(
            grey, ref->corners, cv::Size(5, 5), cv::Size(-1, -1),
            cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01));
    refs_.push_back(std::move(ref));
    return true;
}

bool MarkerTracker::Solve(Reference& ref, const std::vector<cv::Point2f>& objectPx,
                          const std::vector<cv::Point2f>& image, const CameraIntrinsics& camera,
                          cv::Size frame) {
    const double metresPerPx = ref.width / ref.size.width;
    std::vector<cv::Point3f> object;
    object.reserve(objectPx.size());
    for (const cv::Point2f& p : objectPx)
        object.emplace_back(static_cast<float>((p.x - 0.5 * ref.size.width) * metresPerPx),
                            static_cast<float>((p.y - 0.5 * ref.size.height) * metresPerPx), 0.0f);
    cv::Mat k = CameraMatrix(camera), d = Distortion(camera);
    cv::Mat rvec, tvec;
    bool ok = ref.hasPose && ref.tracked
                  ? (rvec = ref.rvec.clone(), tvec = ref.tvec.clone(),
                     cv::solvePnP(object, image, k, d, rvec, tvec, true, cv::SOLVEPNP_ITERATIVE))
                  : cv::solvePnP(object, image, k, d, rvec, tvec, false, cv::SOLVEPNP_IPPE);
    if (!ok || tvec.at<double>(2) <= 0) return false;
    // IPPE's pose comes from the points' homography, which minimises an algebraic error, not the
    // reprojection: near a face-on view that leaves a degree or so of tilt, which a few
    // Levenberg-Marquardt steps on the reprojection remove.
    if (!(ref.hasPose && ref.tracked)) cv::solvePnPRefineLM(object, image, k, d, rvec, tvec);

    std::vector<cv::Point2f> projected;
    cv::projectPoints(object, rvec, tvec, k, d, projected);
    double error = 0;
    for (std::size_t i = 0; i < projected.size(); ++i) error += cv::norm(projected[i] - image[i]);
    error /= std::max<std::size_t>(1, projected.size());

    // How the marker is seen: the angle between its normal and the line of sight, and how much of
    // it is in the frame.
    cv::Mat r;
    cv::Rodrigues(rvec, r);
    cv::Vec3d normal(-r.at<double>(0, 2), -r.at<double>(1, 2), -r.at<double>(2, 2));
    cv::Vec3d toCamera(-tvec.at<double>(0), -tvec.at<double>(1), -tvec.at<double>(2));
    double cosAngle = normal.dot(toCamera) / cv::norm(toCamera);
    double angle = std::acos(std::clamp(cosAngle, -1.0, 1.0)) * 180.0 / CV_PI;
    std::vector<cv::Point3f> cornersObj{
        {static_cast<float>(-0.5 * ref.width),
         static_cast<float>(-0.5 * ref.size.height * metresPerPx), 0},
        {static_cast<float>(0.5 * ref.width),
         static_cast<float>(-0.5 * ref.size.height * metresPerPx), 0},
        {static_cast<float>(0.5 * ref.width),
         static_cast<float>(0.5 * ref.size.height * metresPerPx), 0},
        {static_cast<float>(-0.5 * ref.width),
         static_cast<float>(0.5 * ref.size.height * metresPerPx), 0}};
    std::vector<cv::Point2f> corners;
    cv::projectPoints(cornersObj, rvec, tvec, k, d, corners);
    bool grazing = angle > settings_.maxViewAngle;
    bool cut = ShareInView(corners, frame) < settings_.minInView;
    bool few = ref.inliers < settings_.trackingInliers;
    ref.state = (grazing || cut || few || error > kMaxReprojectionPx) ? TrackingState::Limited
                                                                      : TrackingState::Tracking;
    ref.rvec = rvec;
    ref.tvec = tvec;

    Pose pose = PoseFromOpenCv(rvec, tvec);
    bool jump = !ref.hasPose || (pose.position - ref.filtered.position).magnitude() > kJumpMetres ||
                Quaternion::Angle(pose.rotation, ref.filtered.rotation) > kJumpDegrees;
    if (jump) {
        ref.filtered = pose;
    } else {
        // Small changes are jitter and are smoothed; larger ones are motion and pass nearly
        // whole, so a moving marker's pose does not lag behind it.
        float moved =
            std::max((pose.position - ref.filtered.position).magnitude() / kJitterMetres,
                     Quaternion::Angle(pose.rotation, ref.filtered.rotation) / kJitterDegrees);
        float a = std::clamp(moved, static_cast<float>(settings_.smoothing), 1.0f);
        ref.filtered.position = ref.filtered.position + (pose.position - ref.filtered.position) * a;
        ref.filtered.rotation = Quaternion::Slerp(ref.filtered.rotation, pose.rotation, a);
    }
    ref.hasPose = true;
    return true;
}

bool MarkerTracker::Detect(Reference& ref, const cv::Mat& grey,
                           const std::vector<cv::KeyPoint>& keys, const cv::Mat& descriptors,
                           const CameraIntrinsics& camera) {
    if (descriptors.empty()) return false;
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    std::vector<std::vector<cv::DMatch>> knn;
    matcher.knnMatch(ref.descriptors, descriptors, knn, 2);
    std::vector<cv::Point2f> src, dst;
    for (const auto& m : knn)
        if (m.size() == 2 && m[0].distance < kRatio * m[1].distance) {
            src.push_back(ref.keys[m[0].queryIdx].pt);
            dst.push_back(keys[m[0].trainIdx].pt);
        }
    if (static_cast<int>(src.size()) < settings_.minInliers) return false;
    std::vector<unsigned char> mask;
    cv::Mat h = cv::findHomography(src, dst, cv::RANSAC, kDetectRansacPx, mask, 2000, 0.995);
    if (h.empty()) return false;
    int inliers = cv::countNonZero(mask);
    if (inliers < settings_.minInliers || !Plausible(Corners(h, ref.size))) return false;
    ref.objectPx = Kept(src, mask);
    ref.imagePx = Kept(dst, mask);
    ref.inliers = inliers;
    Align(ref, grey, h);
    ref.tracked = false;  // a fresh start for the pose solver
    if (!Solve(ref, ref.objectPx, ref.imagePx, camera, grey.size())) return false;
    ref.tracked = true;
    ref.framesSinceDetection = 0;
    return true;
}

// The picture's own corners settled in the frame: the homography places them and the picture,
// warped there over the frame and brought to its brightness, is followed onto the frame by flow
// over a few pixels. The points then carry the picture's full-resolution positions and the
// frame's sub-pixel ones, and, taken afresh from the picture each time, they do not drift.
// False (and nothing changed) when too few settle consistently.
bool MarkerTracker::Align(Reference& ref, const cv::Mat& grey, const cv::Mat& h) {
    if (ref.corners.empty()) return false;
    std::vector<cv::Point2f> quad = Corners(h, ref.size);
    cv::Rect frameRect(0, 0, grey.cols, grey.rows);
    cv::Rect roi = cv::boundingRect(quad);
    roi = cv::Rect(roi.x - kAlignMarginPx, roi.y - kAlignMarginPx, roi.width + 2 * kAlignMarginPx,
                   roi.height + 2 * kAlignMarginPx) &
          frameRect;
    if (roi.width <= 2 * kAlignMarginPx || roi.height <= 2 * kAlignMarginPx) return false;

    // The coarsest level of the picture still at least as fine as the frame sees it along its
    // least foreshortened side (a tilted marker is squeezed along one axis only).
    double scale = 0;
    for (std::size_t i = 0; i < quad.size(); ++i) {
        double side = i % 2 ? ref.size.height : ref.size.width;
        scale = std::max(scale, cv::norm(quad[(i + 1) % quad.size()] - quad[i]) / side);
    }
    std::size_t level = 0;
    while (level + 1 < ref.pyramid.size() && scale * (2 << level) <= 1.0) ++level;
    const double up = static_cast<double>(1 << level);
    cv::Mat toPatch = (cv::Mat_<double>(3, 3) << 1, 0, -roi.x, 0, 1, -roi.y, 0, 0, 1);
    cv::Mat fromLevel = (cv::Mat_<double>(3, 3) << up, 0, 0, 0, up, 0, 0, 0, 1);
    cv::Mat placed = toPatch * h;
    cv::Mat warped;
    cv::warpPerspective(ref.pyramid[level], warped, placed * fromLevel, roi.size(),
                        cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    std::vector<cv::Point> outline;
    for (const cv::Point2f& q : quad)
        outline.emplace_back(cvRound(q.x - roi.x), cvRound(q.y - roi.y));
    cv::Mat inside = cv::Mat::zeros(roi.size(), CV_8U);
    cv::fillConvexPoly(inside, outline, cv::Scalar(255));
    const cv::Mat seen = grey(roi);
    cv::Scalar pictureMean, pictureSpread, seenMean, seenSpread;
    cv::meanStdDev(warped, pictureMean, pictureSpread, inside);
    cv::meanStdDev(seen, seenMean, seenSpread, inside);
    if (pictureSpread[0] < 1 || seenSpread[0] < 1) return false;
    double gain = seenSpread[0] / pictureSpread[0];
    cv::Mat patch = seen.clone();
    warped.convertTo(warped, -1, gain, seenMean[0] - gain * pictureMean[0]);
    warped.copyTo(patch, inside);

    std::vector<cv::Point2f> projected, object, start;
    cv::perspectiveTransform(ref.corners, projected, placed);
    const cv::Rect2f usable(kAlignMarginPx, kAlignMarginPx, roi.width - 2 * kAlignMarginPx,
                            roi.height - 2 * kAlignMarginPx);
    for (std::size_t i = 0; i < projected.size(); ++i)
        if (usable.contains(projected[i])) {
            object.push_back(ref.corners[i]);
            start.push_back(projected[i]);
        }
    if (static_cast<int>(object.size()) < settings_.minInliers) return false;
    std::vector<cv::Point2f> settled;
    std::vector<unsigned char> status;
    std::vector<float> err;
    cv::calcOpticalFlowPyrLK(
        patch, seen, start, settled, status, err, cv::Size(15, 15), 1,
        cv::TermCriteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 20, 0.01));
    object = Kept(object, status);
    settled = Kept(settled, status);
    if (static_cast<int>(object.size()) < settings_.minInliers) return false;
    for (cv::Point2f& p : settled)
        p += cv::Point2f(static_cast<float>(roi.x), static_cast<float>(roi.y));
    std::vector<unsigned char> mask;
    cv::Mat refined =
        cv::findHomography(object, settled, cv::RANSAC, kAlignRansacPx, mask, 500, 0.995);
    if (refined.empty()) return false;
    // Most of the corners settle on one homography near the first when the picture and the frame
    // agree; fewer means the picture is seen too differently (a strong blur, a reflection) and
    // the points it was placed by stay.
    int inliers = cv::countNonZero(mask);
    if (inliers < settings_.minInliers || 2 * inliers < static_cast<int>(object.size()) ||
        !Plausible(Corners(refined, ref.size)))
        return false;
    ref.objectPx = Kept(object, mask);
    ref.imagePx = Kept(settled, mask);
    ref.inliers = inliers;
    return true;
}

// New corners to follow inside the marker's outline, mapped back onto the picture through the
// homography, so the followed points do not thin out between detections.
void MarkerTracker::Replenish(Reference& ref, const cv::Mat& grey, const cv::Mat& h) {
    std::vector<cv::Point2f> quad = Corners(h, ref.size);
    std::vector<cv::Point> outline(quad.begin(), quad.end());
    cv::Mat mask = cv::Mat::zeros(grey.size(), CV_8U);
    cv::fillConvexPoly(mask, outline, cv::Scalar(255));
    std::vector<cv::Point2f> found, onPicture;
    cv::goodFeaturesToTrack(grey, found, kReplenishCount, 0.03, 6, mask, 7);
    if (found.empty()) return;
    cv::perspectiveTransform(found, onPicture, h.inv());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const cv::Point2f& p = onPicture[i];
        if (p.x < 0 || p.y < 0 || p.x >= ref.size.width || p.y >= ref.size.height) continue;
        ref.objectPx.push_back(p);
        ref.imagePx.push_back(found[i]);
    }
}

bool MarkerTracker::Follow(Reference& ref, const cv::Mat& grey, const CameraIntrinsics& camera) {
    std::vector<cv::Point2f> next;
    std::vector<unsigned char> status;
    std::vector<float> err;
    cv::calcOpticalFlowPyrLK(previous_, grey, ref.imagePx, next, status, err, cv::Size(21, 21), 3);
    std::vector<cv::Point2f> obj = Kept(ref.objectPx, status), img = Kept(next, status);
    if (static_cast<int>(img.size()) < settings_.minInliers) return false;
    std::vector<unsigned char> mask;
    cv::Mat h = cv::findHomography(obj, img, cv::RANSAC, kFollowRansacPx, mask, 500, 0.995);
    if (h.empty()) return false;
    int inliers = cv::countNonZero(mask);
    if (inliers < settings_.minInliers || !Plausible(Corners(h, ref.size))) return false;
    ref.objectPx = Kept(obj, mask);
    ref.imagePx = Kept(img, mask);
    ref.inliers = inliers;
    bool aligned = Align(ref, grey, h);
    if (!Solve(ref, ref.objectPx, ref.imagePx, camera, grey.size())) return false;
    ++ref.framesSinceDetection;
    if (!aligned && static_cast<int>(ref.imagePx.size()) < kReplenishBelow) Replenish(ref, grey, h);
    return true;
}

std::vector<MarkerObservation> MarkerTracker::Track(const cv::Mat& grey,
                                                    const CameraIntrinsics& camera) {
    lastDetection_ = false;
    std::vector<cv::KeyPoint> keys;
    cv::Mat descriptors;
    bool described = false;
    for (auto& ref : refs_) {
        bool ok = false;
        if (ref->tracked && !previous_.empty() && previous_.size() == grey.size())
            ok = Follow(*ref, grey, camera);
        // A detection now and then renews the followed points (flow drifts and loses points);
        // when it fails the flow's result stands.
        bool renew = ok && ref->framesSinceDetection >= settings_.redetectEvery;
        if (!ok || renew) {
            if (!described) {
                auto orb = cv::ORB::create(settings_.detectFeatures, 1.2f, 8, 31, 0, 2,
                                           cv::ORB::HARRIS_SCORE, 31, kFastThreshold);
                orb->detectAndCompute(grey, cv::noArray(), keys, descriptors);
                described = true;
                lastDetection_ = true;
            }
            Reference kept = *ref;
            // A renewal is taken when it matched well, or better than the flow follows: a far
            // or tilted marker may match worse than it is followed, and a few matches would
            // lose it on the next frame.
            if (Detect(*ref, grey, keys, descriptors, camera) &&
                (!renew || ref->inliers >= std::min(kept.inliers, settings_.trackingInliers))) {
                ok = true;
            } else if (renew) {
                *ref = std::move(kept);
                ref->framesSinceDetection = 0;
            }
        }
        if (!ok) {
            ref->tracked = false;
            ref->hasPose = false;
            ref->state = TrackingState::None;
        }
    }
    previous_ = grey.clone();
    std::vector<MarkerObservation> out;
    for (auto& ref : refs_) {
        if (ref->state != TrackingState::None || ref->reported != TrackingState::None)
            out.push_back({ref->name, ref->filtered, ref->state, ref->inliers});
        ref->reported = ref->state;
    }
    return out;
}

}  // namespace trephine::desktop
