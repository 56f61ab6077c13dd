/*
 * Writes test videos whose pictures carry their own frame number, and reads the number back from a
 * decoded picture. Each frame is a grid of black and white cells, one bit per cell, so a test can
 * tell exactly which frame it was given. Writer and reader share the grid constants and must
 * change together.
 */
#include "tests/support/counter_clip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/video/video_encoder.h"

namespace trephine::testing {

namespace {
constexpr int kColumns = 4, kRows = 3;  // 12 bits: frame numbers up to 4095
}

std::string TemporaryFolder(const std::string& name) {
    namespace fs = std::filesystem;
    fs::path dir =
        fs::temp_directory_path() / ("trephine-" + name + "-" + std::to_string(::getpid()));
    // Clears what an earlier run with the same process number may have left.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string MakeCounterClip(const std::string& path, const CounterClip& c) {
    VideoEncoderSettings s;
    s.width = c.width;
    s.height = c.height;
    s.frameRate = c.frameRate;
    s.keyframeInterval = c.keyframeInterval;
    s.sampleRate = c.sampleRate;
    s.channels = 1;
    s.quality = 18;
    std::string error;
    auto encoder = VideoEncoder::Create(path, s, &error);
    EXPECT_TRUE(encoder) << error;
    if (!encoder) return path;
    std::vector<std::uint8_t> rgba(std::size_t(c.width) * c.height * 4);
    std::vector<float> tone;
    // Kept across frames so the tone runs on without a jump at each frame border.
    double phase = 0;
    for (int f = 0; f < c.frames; ++f) {
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                // At 160 by 120, pixel (90, 50) lies in column 2 of row 1, which is bit 6, so it
                // is white in frame 64.
                int bit = (y * kRows / c.height) * kColumns + (x * kColumns / c.width);
                std::uint8_t v = (f >> bit) & 1 ? 255 : 0;
                std::uint8_t* p = &rgba[(std::size_t(y) * c.width + x) * 4];
                p[0] = p[1] = p[2] = v;
                p[3] = 255;
            }
        EXPECT_TRUE(encoder->AddFrame(rgba.data(), &error)) << error;
        // A negative soundFrames means sound to the end; otherwise the sound stops after that many
        // frames while the picture goes on.
        if (c.sampleRate > 0 && (c.soundFrames < 0 || f < c.soundFrames)) {
            tone.resize(std::size_t(c.sampleRate / c.frameRate));
            for (float& sample : tone) {
                sample = 0.2f * float(std::sin(phase));
                phase += 2 * M_PI * 440.0 / c.sampleRate;
            }
            EXPECT_TRUE(encoder->AddAudio(tone.data(), tone.size(), &error)) << error;
        }
    }
    EXPECT_TRUE(encoder->Finish(&error)) << error;
    return path;
}

int ReadCounter(const std::uint8_t* rgba, int width, int height) {
    if (!rgba || width <= 0 || height <= 0) return -1;
    int n = 0;
    for (int bit = 0; bit < kColumns * kRows; ++bit) {
        // Samples the middle of the cell, away from edges that compression blurs. Bit 6 at 160 by
        // 120 is read at (100, 60).
        int cx = (bit % kColumns) * width / kColumns + width / (2 * kColumns);
        int cy = (bit / kColumns) * height / kRows + height / (2 * kRows);
        const std::uint8_t* p = &rgba[(std::size_t(cy) * width + cx) * 4];
        int luma = (p[0] + p[1] + p[2]) / 3;
        if (luma > 200)
            n |= 1 << bit;
        else if (luma > 55)
            return -1;  // neither black nor white: not a counter frame
    }
    return n;
}

int ReadCounter(const Texture2D& picture) {
    // The pointer version cannot check the buffer's length, so a short one is turned away here.
    if (picture.rgba.size() < std::size_t(picture.width) * picture.height * 4) return -1;
    return ReadCounter(picture.rgba.data(), picture.width, picture.height);
}

}  // namespace trephine::testing
