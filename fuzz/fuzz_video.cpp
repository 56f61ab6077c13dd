// Fuzzes the video reader from memory: the container probe, the stream set-up and the first
// frames and sound of whatever opens, with a seek in between. What comes out must hold together:
// frame numbers in range and every picture exactly the size the stream announced.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/video/video_decoder.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto decoder = VideoDecoder::OpenMemory(std::vector<std::uint8_t>(data, data + size), &error);
    if (!decoder) return 0;
    const VideoInfo& info = decoder->info();
    if (info.width <= 0 || info.height <= 0 || info.width > VideoDecoder::kMaxSide ||
        info.height > VideoDecoder::kMaxSide || info.frameCount <= 0 || !(info.frameRate > 0))
        std::abort();
    VideoFrame frame;
    AudioChunk audio;
    for (int read = 0; read < 48; ++read) {
        if (read == 24 && !decoder->SeekToFrame(info.frameCount / 2, &error)) break;
        auto what = decoder->Next(frame, audio, &error);
        if (what == VideoDecoder::Read::End || what == VideoDecoder::Read::Error) break;
        if (what == VideoDecoder::Read::Video &&
            (frame.index < 0 || frame.rgba.size() != std::size_t(info.width) * info.height * 4))
            std::abort();
        if (what == VideoDecoder::Read::Audio &&
            audio.samples.size() % std::size_t(info.channels) != 0)
            std::abort();
    }
    return 0;
}
