// Writes an H.264 MP4 (libavcodec's x264 encoder), optionally with an AAC sound track, from
// RGBA pictures and float samples. The file is written beside its name and moved into place by
// Finish, so a failed or interrupted run never leaves a half video under the real name. The
// index sits at the front of the file, so the video streams from its first bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace trephine {

struct VideoEncoderSettings {
    int width = 1280, height = 720;  // even numbers (4:2:0 colour)
    int frameRate = 25;
    int keyframeInterval = 25;  // frames between seek points
    int quality = 23;           // x264's constant rate factor: lower is better and larger
    int sampleRate = 0;         // 0: no sound track
    int channels = 1;
};

class VideoEncoder {
  public:
    static std::unique_ptr<VideoEncoder> Create(const std::string& path,
                                                const VideoEncoderSettings& settings,
                                                std::string* error);
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // One picture of width x height RGBA, top row first.
    bool AddFrame(const std::uint8_t* rgba, std::string* error);
    // Interleaved samples, `frames` per channel.
    bool AddAudio(const float* samples, std::size_t frames, std::string* error);
    bool Finish(std::string* error);
    std::int64_t framesWritten() const;

  private:
    struct Impl;
    explicit VideoEncoder(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace trephine
