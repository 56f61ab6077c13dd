// The camera back-end's marker tracking on synthetic sequences (a project marker warped by known
// poses with noise, blur and lighting changes): recognition, pose accuracy, no false detection
// on frames without the marker, limited tracking at grazing angles and half out of view; and the
// back-end's bad inputs.
#include <gtest/gtest.h>

// The camera back-end is part of the desktop runtime (OpenCV).
#if defined(TREPHINE_HAS_DESKTOP)

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "desktop/camera_ar.h"
#include "desktop/marker_synthesis.h"
#include "desktop/marker_tracker.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::desktop;

namespace {

// Camera tests that draw the marker at a known pose and compare the tracker's answer with it.
// MarkerSynthesizer renders a shot and hands back its true rvec and tvec, the frame goes in grey
// to MarkerTracker, and Find picks the observation to compare. Rendering and tracking share one
// set of intrinsics, so a pose error comes from the tracking and not from a differing camera. The
// later tests leave the synthetic loop and drive CameraArService through files, polling it until
// it has an answer.
constexpr double kWidth = 0.15;
const cv::Size kFrame{1280, 720};

// imread gives an empty picture for a missing or unreadable file instead of throwing, and
// AddReference refuses an empty picture, so missing content shows as a failed reference.
cv::Mat MarkerPicture() {
    return cv::imread(trephine::testing::ContentDir() + "/AR/Markers/AneurysmPterional.png");
}

// The result points into the vector passed in, so a caller that reads it must keep that vector in
// a named variable. Limited observations count as found too; null means that no marker is seen at
// all.
const MarkerObservation* Find(const std::vector<MarkerObservation>& all) {
    for (const auto& o : all)
        if (o.state != TrackingState::None) return &o;
    return nullptr;
}

// Takes a copy because nth_element reorders it. No values give 1e9, which fails any upper bound
// instead of passing unnoticed. For an even count it is the upper of the two middle values: {1, 2,
// 3, 4} gives 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 1e9;
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

// Each test gets a new fixture, so no tracking state passes from one test to the next.
class MarkerTrackerTest : public ::testing::Test {
  protected:
    MarkerTrackerTest()
        : camera(CameraIntrinsics::FromFieldOfView(60, kFrame.width, kFrame.height)),
          synth(MarkerPicture(), kWidth, camera, kFrame) {
        std::string error;
        // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor
        // does not allow.
        EXPECT_TRUE(tracker.AddReference("AR Aneurysm_Pterional", kWidth, MarkerPicture(), &error))
            << error;
    }
    std::vector<MarkerObservation> Track(const cv::Mat& bgr) {
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        return tracker.Track(grey, camera);
    }
    // Must stay declared before synth: members are initialised in this order, and synth is built
    // from camera.
    CameraIntrinsics camera;
    MarkerSynthesizer synth;
    MarkerTracker tracker;
};

TEST_F(MarkerTrackerTest, RecognisesTheMarkerAlongAMovingSequenceWithAnAccuratePose) {
    constexpr int kFrames = 90;
    int eligible = 0, recognised = 0;
    std::vector<double> positionErrors, rotationErrors;
    for (int i = 0; i < kFrames; ++i) {
        // Divided by kFrames - 1 so that the last frame reaches t = 1 exactly and the path ends
        // where it should.
        double t = static_cast<double>(i) / (kFrames - 1);
        MarkerShot shot;
        // At t = 0, 0.25, 0.5 and 1 this gives 0.3, 0.65, 1 and 0.3 m, with tilts of 0, 60, 0 and
        // 0 degrees from the line below.
        shot.distance = 0.3 + 0.7 * (0.5 - 0.5 * std::cos(t * 2 * CV_PI));  // 0.3 m to 1 m, back
        // Tilted up to 60 degrees, most at mid range: a 15 cm marker at 1 m and 60 degrees would
        // be some 90 x 45 pixels, less than the printed marker is meant to be seen at.
        shot.tilt = 60 * std::pow(std::sin(t * 2 * CV_PI), 2);
        shot.turn = 20 * std::sin(t * 3 * CV_PI);
        shot.offsetX = 0.04 * std::sin(t * 5);
        shot.noise = 4;
        shot.blur = 0.8;
        shot.gain = 0.7 + 0.6 * t;
        cv::Mat rvec, tvec;
        double inView = 0;
        cv::Mat frame = synth.Render(shot, &rvec, &tvec, &inView);
        const std::vector<MarkerObservation> observations = Track(frame);
        const MarkerObservation* seen = Find(observations);
        // Skipped only after Track has run, so the tracker still gets an unbroken sequence; the
        // frame just does not count for or against it.
        if (inView < 0.7) continue;
        ++eligible;
        if (!seen) continue;
        ++recognised;
        // Limited sightings count as recognised but their poses are not judged. The distance
        // window of 0.4 to 0.6 m is passed on the way out and on the way back, at tilts of about
        // 29 to 59 degrees.
        if (seen->state != TrackingState::Tracking || std::abs(shot.distance - 0.5) > 0.1) continue;
        Pose truth = PoseFromOpenCv(rvec, tvec);
        positionErrors.push_back((seen->pose.position - truth.position).magnitude());
        rotationErrors.push_back(Quaternion::Angle(seen->pose.rotation, truth.rotation));
    }
    // Keeps the rate below from resting on a handful of frames. With all 90 eligible, 0.95 * 90 =
    // 85.5, so at least 86 must be recognised.
    ASSERT_GT(eligible, kFrames / 2);
    EXPECT_GE(recognised, 0.95 * eligible) << recognised << " of " << eligible;
    ASSERT_FALSE(positionErrors.empty());
    EXPECT_LE(Median(positionErrors), 0.01) << "metres at about 0.5 m";
    EXPECT_LE(Median(rotationErrors), 2.0) << "degrees";
}

// Followed frames only, no detection after the first: the pose must not drift away from the
// truth as the flow carries the points along a marker that moves, tilts and turns.
TEST_F(MarkerTrackerTest, APoseFollowedLongAfterItsDetectionStaysOnTheMarker) {
    MarkerTracker::Settings settings;
    // Far more than the 45 frames of the sequence, so no periodic detection can correct a drift
    // before it is measured.
    settings.redetectEvery = 1000;
    settings.smoothing = 1;  // the solver's own pose
    MarkerTracker follower(settings);
    std::string error;
    ASSERT_TRUE(follower.AddReference("m", kWidth, MarkerPicture(), &error)) << error;
    constexpr int kFrames = 45;
    double worstMetres = 0, worstDegrees = 0;
    for (int i = 0; i < kFrames; ++i) {
        double t = static_cast<double>(i) / (kFrames - 1);
        MarkerShot shot;
        // Over the sequence the marker moves from 0.4 to 0.65 m and tilts by 50 / 44, about 1.1
        // degrees, from one frame to the next.
        shot.distance = 0.4 + 0.25 * t;
        shot.tilt = 50 * t;
        shot.turn = 15 * std::sin(t * CV_PI);
        shot.offsetX = 0.03 * std::sin(t * 4);
        shot.noise = 4;
        shot.blur = 0.8;
        shot.gain = 0.8 + 0.4 * t;
        cv::Mat rvec, tvec, grey;
        cv::cvtColor(synth.Render(shot, &rvec, &tvec), grey, cv::COLOR_BGR2GRAY);
        const std::vector<MarkerObservation> observations = follower.Track(grey, camera);
        const MarkerObservation* seen = Find(observations);
        // Fatal, because seen is dereferenced below.
        ASSERT_NE(seen, nullptr) << "frame " << i;
        // Proves the premise of the test: a second detection would reset the pose and hide the
        // drift.
        ASSERT_EQ(follower.lastWasDetection(), i == 0) << "frame " << i;
        Pose truth = PoseFromOpenCv(rvec, tvec);
        worstMetres =
            std::max<double>(worstMetres, (seen->pose.position - truth.position).magnitude());
        worstDegrees =
            std::max<double>(worstDegrees, Quaternion::Angle(seen->pose.rotation, truth.rotation));
    }
    // The worst frame is held to the limit, not the median, since drift builds up and may show
    // only near the end.
    EXPECT_LE(worstMetres, 0.005);
    EXPECT_LE(worstDegrees, 1.0);
}

TEST_F(MarkerTrackerTest, NothingIsDetectedInFramesWithoutTheMarker) {
    for (int i = 0; i < 60; ++i) {
        MarkerShot shot;
        shot.noise = 4;
        // The light rises from 0.8 to about 1.1 over the 60 frames, all given to one tracker.
        shot.gain = 0.8 + 0.005 * i;
        EXPECT_EQ(Find(Track(synth.Background(shot))), nullptr) << "frame " << i;
    }
}

TEST_F(MarkerTrackerTest, AGrazingOrHalfHiddenMarkerIsNeverReportedAsTracking) {
    struct Case {
        const char* what;
        MarkerShot shot;
    };
    MarkerShot grazing;
    // cos 78 is about 0.21, so the 15 cm side looks only some 3 cm high.
    grazing.tilt = 78;
    grazing.distance = 0.4;
    MarkerShot cut;
    cut.distance = 0.4;
    // A 60 degree vertical field over 720 rows means a focal length of 360 / tan 30, about 624
    // pixels; the edge lies 640 pixels from the centre, and 640 / 624 * 0.4 = 0.41 m.
    cut.offsetX = 0.41;  // the marker's centre on the frame's right edge at 0.4 m
    for (const Case& c : {Case{"grazing", grazing}, Case{"half out of view", cut}}) {
        SCOPED_TRACE(c.what);
        // A new tracker per case, so the second cannot follow on from what the first one saw.
        MarkerTracker fresh;
        std::string error;
        ASSERT_TRUE(fresh.AddReference("m", kWidth, MarkerPicture(), &error));
        // Repeated so that the frames after the first are checked as well. Seeing nothing or
        // reporting a limited state both pass.
        for (int i = 0; i < 5; ++i) {
            cv::Mat grey;
            cv::cvtColor(synth.Render(c.shot), grey, cv::COLOR_BGR2GRAY);
            for (const auto& o : fresh.Track(grey, camera))
                EXPECT_NE(o.state, TrackingState::Tracking);
        }
    }
}

TEST(MarkerInputs, PicturesWithoutFeaturesAndNonsenseCalibrationsAreRefusedWithAReason) {
    MarkerTracker tracker;
    std::string error;
    EXPECT_FALSE(tracker.AddReference("empty", 0.1, cv::Mat(), &error));
    EXPECT_NE(error.find("not a picture"), std::string::npos);
    // A valid picture of one even grey: it gets past the check for an empty picture and fails for
    // want of corners.
    EXPECT_FALSE(tracker.AddReference("flat", 0.1,
                                      cv::Mat(400, 400, CV_8UC3, cv::Scalar(90, 90, 90)), &error));
    EXPECT_NE(error.find("too few features"), std::string::npos);
    // A refused picture must leave no half-added reference behind.
    EXPECT_EQ(tracker.referenceCount(), 0u);

    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / "trephine_calibration_test";
    fs::create_directories(dir);
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    // The last two files are well formed and have one bad number each, a focal length of -500 and
    // a centre at x = 9000 in an image 640 wide, so each reason can come only from its own check.
    for (const Case& c : {
             Case{"garbage.yml", "this is not a calibration\n\x01\x02", "calibration file"},
             Case{"negative.yml",
                  "%YAML:1.0\nimage_width: 640\nimage_height: 480\ncamera_matrix: !!opencv-matrix\n"
                  "  rows: 3\n  cols: 3\n  dt: d\n  data: [ -500, 0, 320, 0, 500, 240, 0, 0, 1 ]\n",
                  "focal lengths"},
             Case{"centre.yml",
                  "%YAML:1.0\nimage_width: 640\nimage_height: 480\ncamera_matrix: !!opencv-matrix\n"
                  "  rows: 3\n  cols: 3\n  dt: d\n  data: [ 500, 0, 9000, 0, 500, 240, 0, 0, 1 ]\n",
                  "principal point"},
         }) {
        SCOPED_TRACE(c.name);
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // Load reads it.
        std::ofstream(dir / c.name) << c.text;
        CameraIntrinsics k;
        // Otherwise a reason left by the previous case could be mistaken for this one's.
        error.clear();
        EXPECT_FALSE(CameraIntrinsics::Load((dir / c.name).string(), k, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
    fs::remove_all(dir);
}

class CameraBackEnd : public trephine::testing::EngineTest {
  protected:
    // Runs the service until its availability check has an answer (bounded).
    ArSessionState Check(CameraArService& service) {
        service.CheckAvailability();
        // At most 300 waits of 10 ms, about 3 seconds. On a timeout the state is still
        // CheckingAvailability, which fails the caller's comparison instead of hanging the test.
        for (int i = 0; i < 300 && (service.state() == ArSessionState::CheckingAvailability); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            service.Update(0);
        }
        return service.state();
    }
};

TEST_F(CameraBackEnd, NoCameraOrAFileThatIsNoVideoLeavesArUnavailableWithTheReason) {
    namespace fs = std::filesystem;
    fs::path notVideo = fs::temp_directory_path() / "trephine_not_a_video.mp4";
    std::ofstream(notVideo) << "plain text, not a video";
    struct Case {
        CameraArOptions options;
        const char* reason;
    };
    // Each sets a single option and leaves the rest at their defaults.
    CameraArOptions noCamera, badFile;
    noCamera.device = "/dev/video97";
    badFile.file = notVideo.string();
    for (const Case& c : {Case{noCamera, "no camera at /dev/video97"},
                          Case{badFile, "neither a video nor a picture"}}) {
        CameraArService service(c.options);
        EXPECT_EQ(Check(service), ArSessionState::Unsupported);
        EXPECT_NE(service.unavailableReason().find(c.reason), std::string::npos)
            << service.unavailableReason();
    }
    fs::remove(notVideo);
}

TEST_F(CameraBackEnd, AStillPictureOfTheMarkerIsTrackedAndItsPlaneBecomesASurface) {
    namespace fs = std::filesystem;
    // The service is given no calibration below, so the 0.45 m expected at the end also needs its
    // own intrinsics to agree closely with these.
    CameraIntrinsics k = CameraIntrinsics::FromFieldOfView(60, kFrame.width, kFrame.height);
    MarkerSynthesizer synth(MarkerPicture(), kWidth, k, kFrame);
    MarkerShot shot;
    shot.distance = 0.45;
    shot.tilt = 35;
    // PNG is lossless, so the service reads exactly the pixels that were rendered.
    fs::path still = fs::temp_directory_path() / "trephine_marker_still.png";
    cv::imwrite(still.string(), synth.Render(shot));
    CameraArOptions options;
    options.file = still.string();
    CameraArService service(options);
    ASSERT_EQ(Check(service), ArSessionState::Ready);
    std::vector<TrackedImage> updated;
    // Subscribed before the session starts so that no early change is missed. The lambda writes to
    // updated by reference, which is why updated is declared first and so destroyed after sub.
    auto sub = service.OnTrackedImagesChanged.Subscribe([&](const TrackedImagesChanged& c) {
        updated.insert(updated.end(), c.updated.begin(), c.updated.end());
    });
    service.StartSession();
    service.SetPlaneDetection(true);
    // Waits for both results, because the image and the plane need not arrive in the same update;
    // bounded to about 3 seconds like Check.
    for (int i = 0; i < 300 && (updated.empty() || service.planes().empty()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        service.Update(0);
    }
    // Fatal, because back() on an empty vector is undefined.
    ASSERT_FALSE(updated.empty());
    EXPECT_EQ(updated.back().referenceName, "AR Aneurysm_Pterional");
    EXPECT_EQ(updated.back().trackingState, TrackingState::Tracking);
    ASSERT_EQ(service.planes().size(), 1u);
    EXPECT_TRUE(service.cameraPicture());
    // The first marker anchors the room: it stands at the origin, and the camera 0.45 m away.
    EXPECT_LT(updated.back().pose.position.magnitude(), 1e-3f);
    EXPECT_NEAR(service.cameraPose().position.magnitude(), 0.45f, 0.01f);
    fs::remove(still);
}

}  // namespace

#endif  // TREPHINE_HAS_DESKTOP
