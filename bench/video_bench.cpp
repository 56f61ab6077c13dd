// The video player on a 10-second 1280 x 720 H.264 clip made here by the engine's encoder:
// - decoding the whole clip to pictures on one core, against the codec alone on the same bytes
//   (the reference: what the decode costs without the colour conversion), as a multiple of
//   real time;
// - seeking a player to 50 random frames, from the call to the frame on its picture (median);
// - the main thread's frames (engine step, upload, render of a full-screen raw image, GL
//   finish) at 60 Hz while the clip plays, against the same frames with the player paused.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

#include "desktop/gl.h"
#include "desktop/runtime.h"
#include "desktop/ui_renderer.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"
#include "engine/video/video_decoder.h"
#include "engine/video/video_encoder.h"
#include "engine/video/video_player.h"
#include "scenes/ui_builder.h"

using namespace trephine;
using Clock = std::chrono::steady_clock;

namespace {

// Clip() writes the test clip once and hands its directory to every benchmark. The decode pair run
// DecodeAll straight on the file, while the seek and playback benchmarks build a PlayerRig, which
// points Resources at that directory and steps an engine until the player is prepared. Each
// benchmark times its own stretch and reports it through SetIterationTime, so set-up, file opening
// and pacing sleeps stay out of the figures. Seek and playback also keep every sample and reduce
// them with Percentile.
constexpr int kWidth = 1280, kHeight = 720, kFps = 25, kSeconds = 10;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Takes the samples by value, so sorting leaves the caller's order alone, and picks the nearest
// rank without interpolating. With 240 samples and q = 0.99, 0.99 * 239 + 0.5 = 237.11, so index
// 237, the third largest, is returned. The vector must not be empty, because size() - 1 would
// wrap.
double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

// A picture with detail and motion everywhere (a moving gradient, bars and a disc), so the
// encoder and decoder do real work on every block.
const std::string& Clip() {
    // The static initialiser runs once per process. The result is the directory, not the file:
    // DecodeAll appends the file name, and PlayerRig uses the directory as a resource root.
    static const std::string path = [] {
        std::string dir =
            (std::filesystem::temp_directory_path() / "trephine-video-bench").string();
        std::filesystem::create_directories(dir);
        std::string file = dir + "/Clip720.mp4";
        // Only the file's existence is checked, so after a change to the size, rate, length or
        // picture formula the old clip has to be deleted before the change shows.
        if (std::filesystem::exists(file)) return dir;
        VideoEncoderSettings s;
        s.width = kWidth;
        s.height = kHeight;
        s.frameRate = kFps;
        s.keyframeInterval = kFps;
        std::string error;
        auto encoder = VideoEncoder::Create(file, s, &error);
        std::vector<std::uint8_t> rgba(std::size_t(kWidth) * kHeight * 4);
        const auto start = Clock::now();
        for (int f = 0; f < kFps * kSeconds; ++f) {
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    std::uint8_t* p = &rgba[(std::size_t(y) * kWidth + x) * 4];
                    // The disc's centre swings up to 300 pixels sideways and 200 up or down around
                    // (640, 360), the middle of the picture. With a radius of 120 it stays within
                    // x 220 to 1060 and y 40 to 680, so it is never cut off. These literals do not
                    // follow kWidth and kHeight.
                    const int dx = x - 640 - int(300 * std::cos(f * 0.05)),
                              dy = y - 360 - int(200 * std::sin(f * 0.07));
                    const bool disc = dx * dx + dy * dy < 120 * 120;
                    p[0] = std::uint8_t(disc ? 230 : (x + f * 4) & 255);
                    p[1] = std::uint8_t(disc ? 60 : (y * 2 + f * 3) & 255);
                    // Blue ignores the disc, so the bars run through it. Bars are 40 pixels wide
                    // and swap every 5 frames: at f = 0, x = 0 to 39 shows the x ^ y texture and x
                    // = 40 to 79 the flat 200; at f = 5 they change places.
                    p[2] = std::uint8_t(((x / 40 + f / 5) % 2) ? 200 : (x ^ y) & 255);
                    p[3] = 255;
                }
            encoder->AddFrame(rgba.data(), &error);
        }
        encoder->Finish(&error);
        std::printf("encoded the %d-second %dx%d clip in %.1f s (%s)\n", kSeconds, kWidth, kHeight,
                    Seconds(start, Clock::now()), error.c_str());
        return dir;
    }();
    return path;
}

// Both decode benchmarks share this loop and differ only in the flag passed to Next, so the gap
// between their times is the cost of the conversion. Counters are overwritten on each iteration
// and so describe the last one.
void DecodeAll(benchmark::State& state, bool toRgba) {
    const std::string file = Clip() + "/Clip720.mp4";
    for (auto _ : state) {
        std::string error;
        auto decoder = VideoDecoder::Open(file, &error);
        if (!decoder) return state.SkipWithError(error.c_str());
        VideoFrame frame;
        AudioChunk audio;
        int frames = 0;
        // The clock starts after Open, which keeps opening the file out of the decode time.
        const auto start = Clock::now();
        for (;;) {
            auto read = decoder->Next(frame, audio, &error, toRgba);
            if (read == VideoDecoder::Read::Video) ++frames;
            // An error ends the pass just as the end of the clip does; the frames counter tells
            // them apart, since 250 frames are fed to the encoder.
            if (read == VideoDecoder::Read::End || read == VideoDecoder::Read::Error) break;
        }
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        state.counters["frames"] = frames;
        // If the 10-second clip decodes in 0.5 s, this gives 20, and fps gives 500 for 250 frames.
        state.counters["x_real_time"] = kSeconds / seconds;
        state.counters["fps"] = frames / seconds;
    }
}

void BM_Decode720pToPicturesOneCore(benchmark::State& state) {
    DecodeAll(state, true);
}
void BM_Decode720pCodecOnlyReference(benchmark::State& state) {
    DecodeAll(state, false);
}

// The constructor gives up after 2000 rounds of at least 1 ms each, or on a player error, and does
// not report it, so callers must check isPrepared() before using the player.
struct PlayerRig {
    Engine engine;
    VideoPlayer* player = nullptr;
    PlayerRig() {
        Resources::SetGeneratedRoot(Clip());
        player = engine.CreateObject("Video", nullptr)->AddComponent<VideoPlayer>();
        player->clip = "Clip720";
        player->Prepare();
        for (int i = 0; i < 2000 && !player->isPrepared() && !player->hasError(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            engine.Step(1.0 / 60);
        }
    }
};

void BM_SeekToRandomFrame(benchmark::State& state) {
    PlayerRig rig;
    if (!rig.player->isPrepared()) return state.SkipWithError(rig.player->error().c_str());
    std::mt19937 random(7);
    // Both bounds are inclusive, hence the - 1. The fixed seed repeats the same targets from run
    // to run with the same library and clip.
    std::uniform_int_distribution<std::int64_t> pick(0, rig.player->frameCount() - 1);
    std::vector<double> seeks;
    for (auto _ : state) {
        const std::int64_t target = pick(random);
        const auto start = Clock::now();
        rig.player->SetFrame(target);
        // Step(0) lets the engine take up the new frame without advancing its time. A seek that
        // misses the 2-second limit is still recorded, so a max_ms near 2000 means a timeout. The
        // 200-microsecond sleep limits how finely a seek can be timed.
        while (rig.player->frame() != target && Seconds(start, Clock::now()) < 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            rig.engine.Step(0);
        }
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        seeks.push_back(seconds);
    }
    state.counters["median_ms"] = Percentile(seeks, 0.5) * 1e3;
    state.counters["max_ms"] = Percentile(seeks, 1.0) * 1e3;
}

void PlaybackFrames(benchmark::State& state, bool playing) {
    PlayerRig rig;
    if (!rig.player->isPrepared()) return state.SkipWithError(rig.player->error().c_str());
    desktop::Runtime runtime;
    std::string error;
    if (!runtime.OpenOffscreen(kWidth, kHeight, &error)) return state.SkipWithError(error.c_str());
    // Held until the function returns, and destroyed before the runtime and the rig because locals
    // go in reverse order.
    auto ui = desktop::InstallUiRenderer(runtime, rig.engine);
    SceneObject* canvas = ui_build::MakeCanvas("Canvas");
    RectTransform* rect = ui_build::MakeRect(canvas, "Video");  // fills the canvas
    rect->object().AddComponent<RawImage>()->texture = rig.player->texture();
    // A few untimed frames and a Finish get first-use work out of the way before the measured
    // loop.
    for (int i = 0; i < 5; ++i) {
        rig.engine.Step(1.0 / 60);
        runtime.Render();
    }
    desktop::gl::Finish();
    if (playing) rig.player->Play();
    std::vector<double> frames;
    auto next = Clock::now();
    for (auto _ : state) {
        const auto start = Clock::now();
        rig.engine.Step(1.0 / 60);
        runtime.Render();
        desktop::gl::Finish();
        const double seconds = Seconds(start, Clock::now());
        state.SetIterationTime(seconds);
        frames.push_back(seconds);
        // The deadline moves by a fixed step rather than from the current time, so one late frame
        // does not shift the schedule: sleep_until returns at once until the loop has caught up.
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    const double median = Percentile(frames, 0.5);
    state.counters["median_ms"] = median * 1e3;
    state.counters["p99_ms"] = Percentile(frames, 0.99) * 1e3;
    state.counters["max_ms"] = Percentile(frames, 1.0) * 1e3;
    state.counters["max_over_median"] = Percentile(frames, 1.0) / median;
    // This is the player's position plus one, not a tally of pictures drawn, so skipped frames
    // count too.
    state.counters["frames_shown"] = double(rig.player->frame() + 1);
}

void BM_MainThreadFramesWhilePlaying(benchmark::State& state) {
    PlaybackFrames(state, true);
}
void BM_MainThreadFramesPausedReference(benchmark::State& state) {
    PlaybackFrames(state, false);
}

}  // namespace

BENCHMARK(BM_Decode720pToPicturesOneCore)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decode720pCodecOnlyReference)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeekToRandomFrame)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);
// 240 frames at 60 Hz last 4 seconds, well inside the 10-second clip, so playback does not run out
// during the measurement.
BENCHMARK(BM_MainThreadFramesWhilePlaying)
    ->Iterations(240)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainThreadFramesPausedReference)
    ->Iterations(240)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
