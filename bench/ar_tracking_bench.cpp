// Marker tracking in 1280 x 720 frames on one core, over a 300-frame synthetic sequence (the
// project's aneurysm marker warped along a moving path with noise, blur and lighting changes):
// a frame-to-frame tracking step and a full detection, against the reference of one grey
// conversion and pyramid of the same frame, measured in the same run. The counters give each
// as a multiple of the reference, and the share of frames recognised.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "desktop/marker_synthesis.h"
#include "desktop/marker_tracker.h"

using namespace trephine;
using namespace trephine::desktop;

namespace {

constexpr int kFrames = 300;
constexpr double kWidth = 0.15;

struct Sequence {
    CameraIntrinsics camera = CameraIntrinsics::FromFieldOfView(60, 1280, 720);
    cv::Mat picture;
    std::vector<cv::Mat> grey, empty;  // the sequence, and as many frames without the marker
    std::vector<Pose> truth;
    std::vector<double> distance, inView;
    Sequence() {
        cv::setNumThreads(1);  // one core
        picture = cv::imread(std::string(TREPHINE_SOURCE_DIR) +
                             "/content/AR/Markers/AneurysmPterional.png");
        MarkerSynthesizer synth(picture, kWidth, camera, {1280, 720});
        for (int i = 0; i < kFrames; ++i) {
            double t = static_cast<double>(i) / (kFrames - 1);
            MarkerShot shot;
            shot.distance = 0.3 + 0.7 * (0.5 - 0.5 * std::cos(t * 2 * CV_PI));
            shot.tilt = 60 * std::pow(std::sin(t * 2 * CV_PI), 2);
            shot.turn = 20 * std::sin(t * 3 * CV_PI);
            shot.noise = 4;
            shot.blur = 0.8;
            shot.gain = 0.7 + 0.6 * t;
            cv::Mat g, rvec, tvec;
            double share = 0;
            cv::cvtColor(synth.Render(shot, &rvec, &tvec, &share), g, cv::COLOR_BGR2GRAY);
            grey.push_back(g);
            truth.push_back(PoseFromOpenCv(rvec, tvec));
            distance.push_back(shot.distance);
            inView.push_back(share);
            cv::Mat none;  // a buffer of its own: g's is the sequence's frame now
            cv::cvtColor(synth.Background(shot), none, cv::COLOR_BGR2GRAY);
            empty.push_back(none);
        }
    }
};

const Sequence& Frames() {
    static const Sequence sequence;
    return sequence;
}

// The reference: a grey conversion and an optical-flow pyramid of one frame.
void BM_GreyAndPyramid(benchmark::State& state) {
    const Sequence& s = Frames();
    MarkerSynthesizer synth(s.picture, kWidth, s.camera, {1280, 720});
    cv::Mat colour = synth.Render({});
    cv::Mat grey;
    std::vector<cv::Mat> pyramid;
    for (auto _ : state) {
        cv::cvtColor(colour, grey, cv::COLOR_BGR2GRAY);
        cv::buildOpticalFlowPyramid(grey, pyramid, cv::Size(21, 21), 3);
        benchmark::DoNotOptimize(pyramid.data());
    }
}
BENCHMARK(BM_GreyAndPyramid)->Unit(benchmark::kMillisecond);

// Every frame of the sequence through the tracker: detection where it must, flow between.
// Reports the median of the flow steps and of the detections, and the share recognised.
void BM_TrackSequence(benchmark::State& state) {
    const Sequence& s = Frames();
    std::vector<double> follow, detect, positionError, rotationError;
    int recognised = 0, eligible = 0;
    for (auto _ : state) {
        MarkerTracker tracker;
        tracker.AddReference("marker", kWidth, s.picture, nullptr);
        for (std::size_t i = 0; i < s.grey.size(); ++i) {
            auto start = cv::getTickCount();
            auto seen = tracker.Track(s.grey[i], s.camera);
            double ms = (cv::getTickCount() - start) * 1000.0 / cv::getTickFrequency();
            (tracker.lastWasDetection() ? detect : follow).push_back(ms);
            const MarkerObservation* found = nullptr;
            for (const auto& o : seen)
                if (o.state != TrackingState::None) found = &o;
            if (s.inView[i] >= 0.7) {
                ++eligible;
                if (found) ++recognised;
            }
            if (found && found->state == TrackingState::Tracking &&
                std::abs(s.distance[i] - 0.5) <= 0.05) {
                positionError.push_back((found->pose.position - s.truth[i].position).magnitude());
                rotationError.push_back(
                    Quaternion::Angle(found->pose.rotation, s.truth[i].rotation));
            }
        }
    }
    auto median = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    state.counters["follow_ms_median"] = median(follow);
    state.counters["detect_ms_median"] = median(detect);
    state.counters["detections"] = static_cast<double>(detect.size()) / state.iterations();
    state.counters["recognised_share"] = static_cast<double>(recognised) / std::max(1, eligible);
    state.counters["position_error_mm_at_0.5m"] = median(positionError) * 1000;
    state.counters["rotation_error_deg_at_0.5m"] = median(rotationError);
}
BENCHMARK(BM_TrackSequence)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same number of frames without the marker: the detections found (none wanted).
void BM_NoMarker(benchmark::State& state) {
    const Sequence& s = Frames();
    int found = 0;
    for (auto _ : state) {
        MarkerTracker tracker;
        tracker.AddReference("marker", kWidth, s.picture, nullptr);
        for (const cv::Mat& g : s.empty)
            for (const auto& o : tracker.Track(g, s.camera))
                if (o.state != TrackingState::None) ++found;
    }
    state.counters["false_detections"] = found;
}
BENCHMARK(BM_NoMarker)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
