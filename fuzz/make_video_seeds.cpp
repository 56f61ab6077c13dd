// Writes the video reader's fuzz seeds: two tiny H.264 MP4s, one with an AAC sound track.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/video/video_encoder.h"

// Makes the silent clip first, then the one with sound, in the folder given as the only argument.
// A wrong argument count returns 2; the first encoder failure prints its message and returns 1.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string dir = argv[1];
    for (int withSound = 0; withSound < 2; ++withSound) {
        trephine::VideoEncoderSettings s;
        s.width = 32;
        s.height = 16;
        s.frameRate = 10;
        s.keyframeInterval = 4;
        s.sampleRate = withSound ? 8000 : 0;
        std::string error;
        auto encoder = trephine::VideoEncoder::Create(
            dir + (withSound ? "/tone.mp4" : "/picture.mp4"), s, &error);
        if (!encoder) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
        std::vector<std::uint8_t> rgba(32 * 16 * 4);
        // 800 samples at 8000 Hz last 0.1 s, as long as one picture at 10 frames a second.
        std::vector<float> tone(800);
        for (int f = 0; f < 10; ++f) {
            // The cast wraps modulo 256, and f * 25 makes each frame differ from the last.
            for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = std::uint8_t(i * 7 + f * 25);
            // Adding 800 * f carries the sine's phase on from the previous block.
            for (std::size_t i = 0; i < tone.size(); ++i)
                tone[i] = 0.3f * float(std::sin(0.3 * double(i + 800 * f)));
            if (!encoder->AddFrame(rgba.data(), &error) ||
                (withSound && !encoder->AddAudio(tone.data(), tone.size(), &error)))
                return std::fprintf(stderr, "%s\n", error.c_str()), 1;
        }
        if (!encoder->Finish(&error)) return std::fprintf(stderr, "%s\n", error.c_str()), 1;
    }
    return 0;
}
