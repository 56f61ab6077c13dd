// `trephine render-video`: a scripted walk through a scene becomes an MP4 of the frames between
// its record lines, at the rate and size asked for; a command line without what it needs fails.
#include <gtest/gtest.h>

// render-video draws through the desktop runtime.
#if defined(TREPHINE_HAS_DESKTOP)

#include <fstream>
#include <string>
#include <vector>

#include "desktop/cli.h"
#include "engine/video/video_decoder.h"
#include "scenes/module_scene.h"
#include "tests/support/counter_clip.h"

using namespace trephine;

namespace {

// Builds an argv like the one main gets, with the program name first, and hands it to
// ParseOptions. The pointers in argv point into the strings of args, which is this function's own
// copy and is not resized after the insert, so they stay valid through the call.
std::optional<Options> Parse(std::vector<std::string> args, std::string* error) {
    args.insert(args.begin(), "trephine");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(RenderVideo, RecordsTheFramesBetweenTheRecordLines) {
    const std::string dir = trephine::testing::TemporaryFolder("render-video");
    // The stream is a temporary, so the script is flushed and closed at the end of this statement,
    // before render-video reads it.
    std::ofstream(dir + "/walk.txt")
        << "seconds 1\nrecord true\nseconds 2\nrecord false\nseconds 1\n";
    std::string error;
    auto o = Parse({"render-video", "--scene", kModuleDemoScene, "--script", dir + "/walk.txt",
                    "--out", dir + "/walk.mp4", "--size", "320x180", "--fps", "25"},
                   &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Options::Command::RenderVideo);
    ASSERT_EQ(RunRenderVideo(*o), 0);
    auto decoder = VideoDecoder::Open(dir + "/walk.mp4", &error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_EQ(decoder->info().width, 320);
    EXPECT_EQ(decoder->info().height, 180);
    EXPECT_DOUBLE_EQ(decoder->info().frameRate, 25);
    // Two simulated seconds lie between the record lines, so 2 * 25 = 50 frames; recording the
    // whole four-second walk would give 100. One frame either way is allowed.
    EXPECT_NEAR(double(decoder->info().frameCount), 50, 1);
}

TEST(RenderVideo, ACommandLineWithoutItsPartsFails) {
    // Each row breaks one thing: no --out, no --scene, an odd width, a frame rate of zero.
    const std::vector<std::vector<std::string>> bad = {
        {"render-video", "--scene", "S", "--script", "f"},
        {"render-video", "--script", "f", "--out", "o.mp4"},
        {"render-video", "--scene", "S", "--script", "f", "--out", "o.mp4", "--size", "321x180"},
        {"render-video", "--scene", "S", "--script", "f", "--out", "o.mp4", "--fps", "0"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(Parse(args, &error)) << args.back();
        EXPECT_NE(error.find("render-video"), std::string::npos) << error;
    }
}

}  // namespace

#endif  // TREPHINE_HAS_DESKTOP
