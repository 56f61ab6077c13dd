// Small generated videos for the player's tests: every frame shows its own number as a grid of
// black and white cells (big enough to survive H.264), so a test reads which frame is shown from
// the player's picture. A sound track (a quiet tone) is optional.
#pragma once
#include <cstdint>
#include <string>

#include "engine/render/texture.h"

namespace trephine::testing {

struct CounterClip {
    int frames = 50;
    int frameRate = 25;
    int width = 160, height = 96;
    int sampleRate = 0;    // 0: no sound
    int soundFrames = -1;  // the frames the sound lasts (-1: all of them)
    int keyframeInterval = 10;
};

// Writes the clip (once per path and settings within a test run) and returns its path.
std::string MakeCounterClip(const std::string& path, const CounterClip& clip);
// The number a counter frame shows; -1 when the picture is not one.
int ReadCounter(const Texture2D& picture);
int ReadCounter(const std::uint8_t* rgba, int width, int height);
// A fresh folder under the system's temporary folder for one test.
std::string TemporaryFolder(const std::string& name);

}  // namespace trephine::testing
