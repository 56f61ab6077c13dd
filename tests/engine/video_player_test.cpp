// The video player on small generated counter clips: which frame a seek, a second of play, a
// pause, the end and a loop show; the picture following the sound device's clock; and every kind
// of bad source ending in one error, a log line and a blank picture.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/render/live_pictures.h"
#include "engine/resources/resources.h"
#include "engine/video/audio_output.h"
#include "engine/video/video_encoder.h"
#include "engine/video/video_player.h"
#include "service/server.h"
#include "tests/support/counter_clip.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Plays generated clips whose pictures carry a readable frame number, and compares that number
// with what the player reports. A test makes a player, brings it to its first picture with
// Prepared, then drives it through Step, which waits for the decode thread before running one
// engine frame of 1/60 s. Shown and Blank look up the player's texture among the live pictures, so
// the picture itself is checked and not just the player's own count. The clip folder is shared by
// the whole suite, and some tests add clips of their own to it.
class VideoPlayerTest : public EngineTest {
  protected:
    static void SetUpTestSuite() {
        folder_ = TemporaryFolder("video-player");
        MakeCounterClip(folder_ + "/Counter.mp4", CounterClip{});
    }
    // Clip names are looked up under this root, so it must be set before a player loads anything.
    // The setting is static and outlives a test, which is why TearDown clears it.
    void SetUp() override { Resources::SetGeneratedRoot(folder_); }
    void TearDown() override { Resources::SetGeneratedRoot(""); }

    // The engine owns the player; the reference holds until its object is destroyed. Nothing is
    // loaded here, so a test can still change the source, url or looping first.
    VideoPlayer& MakePlayer(const std::string& clip = "Counter") {
        auto* player = engine->CreateObject("Video", nullptr)->AddComponent<VideoPlayer>();
        player->clip = clip;
        return *player;
    }
    // One frame, once the decode thread has caught up: the fixed-step clock never outruns it.
    void Step(VideoPlayer& player, int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            // The limit is in real time and starts anew for each frame. A decoder that hangs costs
            // five seconds a frame, after which the frame runs anyway and the test's own checks
            // fail.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!player.decoderSettled() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            Frames(1);
        }
    }
    void Prepared(VideoPlayer& player) {
        player.Prepare();
        // Stops early on an error as well, so a bad clip fails at the next line with the player's
        // message instead of using up all 300 frames.
        for (int i = 0; i < 300 && !player.isPrepared() && !player.hasError(); ++i) Step(player);
        // A failed ASSERT leaves this helper but not the test that called it, so the caller's
        // later checks still run.
        ASSERT_TRUE(player.isPrepared()) << player.error();
        Step(player, 2);
    }
    static int Shown(const VideoPlayer& player) {
        auto view = LivePictures::Find(player.texture());
        // -1 can't be mistaken for a frame, since frames count from 0.
        return view.picture ? ReadCounter(*view.picture) : -1;
    }
    static bool Blank(const VideoPlayer& player) {
        auto view = LivePictures::Find(player.texture());
        // Blank means a picture that is still registered but holds no pixels; a texture with no
        // live picture at all gives false.
        return view.picture && view.picture->rgba.empty();
    }

    static std::string folder_;
};
std::string VideoPlayerTest::folder_;

TEST_F(VideoPlayerTest, PreparedClipReportsItsLengthAndShowsItsFirstFrame) {
    VideoPlayer& player = MakePlayer();
    int prepared = 0;
    // Declared after the counter it writes to, so the subscription is destroyed first.
    auto sub = player.prepareCompleted.Subscribe([&](VideoPlayer&) { ++prepared; });
    Prepared(player);
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(player.frameCount(), 50);
    EXPECT_DOUBLE_EQ(player.frameRate(), 25);
    // 50 frames at 25 a second last 2.0 s.
    EXPECT_NEAR(player.length(), 2.0, 1e-6);
    EXPECT_EQ(player.width(), 160);
    EXPECT_EQ(player.frame(), 0);
    EXPECT_EQ(Shown(player), 0);
    EXPECT_FALSE(player.isPlaying());
}

TEST_F(VideoPlayerTest, SeekingToAFrameShowsThatFrame) {
    VideoPlayer& player = MakePlayer();
    Prepared(player);
    // Forward, back, across key frames, onto one, and past either end (clamped).
    const struct {
        std::int64_t asked, shown;
    } cases[] = {{7, 7}, {23, 23}, {3, 3}, {20, 20}, {49, 49}, {120, 49}, {-4, 0}, {31, 31}};
    // One player takes all the seeks in turn, so each starts from where the last one ended: 23 to
    // 3 is a step back, 3 to 20 a jump ahead. The last of 50 frames is 49, which is where 120 ends
    // up.
    for (auto c : cases) {
        player.SetFrame(c.asked);
        Step(player, 2);
        EXPECT_EQ(player.frame(), c.shown) << "asked " << c.asked;
        EXPECT_EQ(Shown(player), c.shown) << "asked " << c.asked;
    }
}

TEST_F(VideoPlayerTest, PlayingForOneSecondAdvancesByTheFrameRateAndPauseHolds) {
    VideoPlayer& player = MakePlayer();
    Prepared(player);
    player.Play();
    Step(player, 60);
    // 60 steps of 1/60 s make one second, and 25 frames a second from frame 0 lead to frame 25.
    EXPECT_EQ(player.frame(), 25);
    EXPECT_EQ(Shown(player), 25);
    player.Pause();
    Step(player, 30);
    // The 30 paused steps would have added half a second, about 12 frames, had the clock kept
    // running.
    EXPECT_EQ(player.frame(), 25);
    EXPECT_NEAR(player.time(), 1.0, 1e-6);
    // Half speed: half a second of video in one second.
    player.SetPlaybackSpeed(0.5);
    player.Play();
    Step(player, 60);
    // The clip stood at 1.0 s and gains 0.5 s, so it is at 1.5 s: 1.5 * 25 = 37.5, and frame 37 is
    // still showing.
    EXPECT_EQ(player.frame(), 37);
}

TEST_F(VideoPlayerTest, TheEndIsReachedOnceAndLoopingWraps) {
    VideoPlayer& player = MakePlayer();
    int ends = 0;
    auto sub = player.loopPointReached.Subscribe([&](VideoPlayer&) { ++ends; });
    Prepared(player);
    player.Play();
    Step(player, 180);  // three seconds of a two-second clip
    // The clip ends after about 120 steps; the other 60 must not report the end again or move off
    // the last frame.
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(Shown(player), 49);
    EXPECT_FALSE(player.hasError()) << player.error();

    // Played again from its end, it starts over; looping, it wraps.
    player.isLooping = true;
    player.Play();
    Step(player, 150);  // 2.5 s: round once, then about half a second in
    // The count carries on from the first run: one end there and one at the wrap here.
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(player.isPlaying());
    // 2.5 s less one round of 2.0 s leaves 0.5 s, or 12.5 frames, so a neighbouring frame is
    // accepted. The picture must still match the reported frame exactly.
    EXPECT_NEAR(double(player.frame()), 12, 1);
    EXPECT_EQ(Shown(player), player.frame());

    // Stop goes back to the first frame.
    player.Stop();
    Step(player, 2);
    EXPECT_EQ(player.frame(), 0);
    EXPECT_FALSE(player.isPlaying());
}

// A sound device whose clock runs half a percent fast against the frame clock, as real ones
// drift: the picture must follow it, not the frame clock.
class DriftingDevice : public AudioOutput {
  public:
    // Kept outside the device because the factory hands the device itself over as a unique_ptr.
    // The test holds this state and moves the clock by hand; played and queued are counted in
    // sound frames, not seconds.
    struct Shared {
        double rate = 0, played = 0, queued = 0;
        bool paused = true;
    };
    explicit DriftingDevice(Shared& s) : s_(s) {}
    // The comma stores the rate and then returns true. A rate still at 0 therefore tells the test
    // that no device was opened.
    bool Open(int sampleRate, int) override { return s_.rate = sampleRate, true; }
    // The samples are dropped; their number alone is needed to know how far the clock may run.
    void Queue(const float*, std::size_t frames) override { s_.queued += double(frames); }
    double PlayedFrames() const override { return s_.played; }
    // The difference must not be negative when it becomes unsigned. The tests see to that by
    // holding played at or below queued.
    std::size_t QueuedFrames() const override { return std::size_t(s_.queued - s_.played); }
    void SetPaused(bool paused) override { s_.paused = paused; }
    // Clearing both counts together keeps the queue length at 0 and starts the clock from 0 again.
    void Flush() override { s_.played = s_.queued = 0; }

  private:
    Shared& s_;
};

TEST_F(VideoPlayerTest, ThePictureFollowsTheSoundClockWithinFortyMilliseconds) {
    // 300 frames at 25 a second last 12 s, so the ten seconds played below stay clear of the end.
    MakeCounterClip(folder_ + "/Tone.mp4", CounterClip{.frames = 300, .sampleRate = 48000});
    DriftingDevice::Shared device;
    // The factory must be in place before the player prepares its sound. It refers to a local
    // variable, so it is removed again before the test returns.
    AudioOutputs::SetFactory([&] { return std::make_unique<DriftingDevice>(device); });
    VideoPlayer& player = MakePlayer("Tone");
    Prepared(player);
    ASSERT_GT(device.rate, 0) << "the clip's sound track did not reach the device";
    player.Play();
    double worst = 0;
    for (int i = 0; i < 600; ++i) {  // ten seconds of frames
        // The device moves before the player's frame, so the player reads the new clock. One step
        // plays 48000 * 1.005 / 60 = 804 sound frames instead of 800, but no more than have been
        // queued.
        if (!device.paused)
            device.played = std::min(device.queued, device.played + device.rate * 1.005 / 60);
        Step(player);
        const double soundClock = device.played / device.rate;
        if (player.frame() < 0) continue;
        // frame / 25 is the moment the frame begins, and a frame stays up for 40 ms. A correct
        // picture can thus trail the sound by almost that much: at 1.039 s, frame 25 is 39 ms
        // behind.
        worst = std::max(worst, std::abs(soundClock - player.frame() / 25.0));
    }
    AudioOutputs::SetFactory(nullptr);
    EXPECT_LT(worst, 0.040);
    // The frame clock alone would be 50 ms behind by now; the picture is where the sound is.
    EXPECT_NEAR(player.time(), device.played / device.rate, 1e-9);
    // 600 steps bring the sound to 10.05 s and the frame clock to 10.00 s; 10.02 lies between them
    // and tells the two apart.
    EXPECT_GT(player.time(), 10.02);
}

TEST_F(VideoPlayerTest, ASoundTrackShorterThanThePictureStillPlaysToTheEnd) {
    MakeCounterClip(folder_ + "/ShortTone.mp4",
                    CounterClip{.sampleRate = 48000, .soundFrames = 20});
    DriftingDevice::Shared device;
    AudioOutputs::SetFactory([&] { return std::make_unique<DriftingDevice>(device); });
    VideoPlayer& player = MakePlayer("ShortTone");
    int ends = 0;
    auto sub = player.loopPointReached.Subscribe([&](VideoPlayer&) { ++ends; });
    Prepared(player);
    player.Play();
    // 240 steps are four seconds, twice the clip's length, so a player that stops with its sound
    // fails the count below instead of looping forever.
    for (int i = 0; i < 240 && ends == 0; ++i) {
        if (!device.paused)
            device.played = std::min(device.queued, device.played + device.rate / 60);
        Step(player);
    }
    AudioOutputs::SetFactory(nullptr);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(Shown(player), 49);
}

TEST_F(VideoPlayerTest, BadSourcesEndInOneErrorAndABlankPicture) {
    namespace fs = std::filesystem;
    std::ofstream(folder_ + "/Text.mp4") << "this is not a video\n";
    {
        // The first two thirds of a clip: its index promises frames the file does not hold.
        std::ifstream in(folder_ + "/Counter.mp4", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Written before the codec name is changed, so this file differs from the good clip in its
        // length alone.
        std::ofstream(folder_ + "/Truncated.mp4", std::ios::binary)
            << bytes.substr(0, bytes.size() * 2 / 3);
        // The same pictures under a codec name no decoder knows.
        for (std::size_t at = bytes.find("avc1"); at != std::string::npos;
             at = bytes.find("avc1", at))
            bytes.replace(at, 4, "zzzz");
        std::ofstream(folder_ + "/Unknown.mp4", std::ios::binary) << bytes;
    }
    {
        VideoEncoderSettings wide;
        // Only the width exceeds 4096. The small height keeps the one frame at 8192 * 64 * 4
        // bytes, about 2 MB.
        wide.width = 8192;
        wide.height = 64;
        wide.frameRate = 25;
        std::string error;
        auto encoder = VideoEncoder::Create(folder_ + "/Wide.mp4", wide, &error);
        ASSERT_TRUE(encoder) << error;
        std::vector<std::uint8_t> black(std::size_t(8192) * 64 * 4, 0);
        ASSERT_TRUE(encoder->AddFrame(black.data(), &error)) << error;
        ASSERT_TRUE(encoder->Finish(&error)) << error;
    }
    const struct {
        const char* what;
        VideoPlayer::Source source;
        // Given to the player both as clip and as url; source decides which one counts.
        const char* name;
        const char* logged;
    } cases[] = {
        {"not a video", VideoPlayer::Source::Clip, "Text", "cannot open the video"},
        {"cut short", VideoPlayer::Source::Clip, "Truncated", "video:"},
        {"8K wide", VideoPlayer::Source::Clip, "Wide", "larger than 4096"},
        {"an unknown codec", VideoPlayer::Source::Clip, "Unknown", "unsupported codec"},
        {"missing", VideoPlayer::Source::Clip, "Nowhere", "video clip not found"},
        {"a local file by address", VideoPlayer::Source::Url, "file:///etc/passwd",
         "only http and https"},
        {"another scheme", VideoPlayer::Source::Url, "ftp://127.0.0.1/a.mp4",
         "only http and https"},
        {"nothing listening", VideoPlayer::Source::Url, "http://127.0.0.1:9/a.mp4",
         "cannot open the video"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, a message left by an earlier case could satisfy the check below.
        log.Clear();
        VideoPlayer& player = MakePlayer(c.name);
        player.source = c.source;
        player.url = c.name;
        int errors = 0;
        auto sub =
            player.errorReceived.Subscribe([&](VideoPlayer&, const std::string&) { ++errors; });
        player.Play();
        for (int i = 0; i < 240 && !player.hasError(); ++i) Step(player);
        // The extra half second gives a second error time to show up; the count must still be 1.
        Step(player, 30);
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(log.Contains(c.logged)) << log.All();
        EXPECT_TRUE(Blank(player));
        EXPECT_FALSE(player.isPlaying());
        // All cases share one engine, so the failed player is removed before the next is made.
        engine->Destroy(&player.object());
        Frames(1);
    }
}

// The local service streams the clip by byte ranges; a missing one and a cut one end in errors.
TEST_F(VideoPlayerTest, StreamsFromTheLocalServiceAndReportsBrokenStreams) {
    {
        std::ifstream in(folder_ + "/Counter.mp4", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(folder_ + "/Cut.mp4", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    service::TarvessaService::Options options;
    options.port = 0;  // a free one, on loopback
    options.dataFile = ":memory:";
    options.mediaDir = folder_;
    service::TarvessaService service(options);
    service.Start();
    // Built after Start, because asking for port 0 leaves the number unknown until then.
    const std::string origin = "http://127.0.0.1:" + std::to_string(service.port()) + "/media/";

    VideoPlayer& player = MakePlayer();
    player.source = VideoPlayer::Source::Url;
    player.url = origin + "Counter.mp4";
    Prepared(player);
    EXPECT_EQ(player.frameCount(), 50);
    player.SetFrame(40);
    Step(player, 2);
    EXPECT_EQ(Shown(player), 40);
    // Back to the start, so one second of play must again end on frame 25, this time over the
    // stream.
    player.SetFrame(0);
    player.Play();
    Step(player, 60);
    EXPECT_EQ(Shown(player), 25);

    // Missing.mp4 is never written to the folder, while Cut.mp4 exists but holds half the bytes.
    // The first player goes on running in the same engine, so the service has to stay up until the
    // loop is done.
    for (const char* name : {"Missing.mp4", "Cut.mp4"}) {
        SCOPED_TRACE(name);
        VideoPlayer& broken = MakePlayer();
        broken.source = VideoPlayer::Source::Url;
        broken.url = origin + name;
        int errors = 0;
        auto sub =
            broken.errorReceived.Subscribe([&](VideoPlayer&, const std::string&) { ++errors; });
        broken.Play();
        for (int i = 0; i < 240 && !broken.hasError(); ++i) Step(broken);
        EXPECT_EQ(errors, 1);
        EXPECT_TRUE(Blank(broken));
    }
    service.Stop();
}

}  // namespace
