// Reads a video (a file, an http(s) address, or bytes in memory) through FFmpeg's libraries: its
// picture frames as RGBA with their frame index, and its first sound track as interleaved float
// samples. Not thread-safe: one thread at a time (the player's decode thread) uses a decoder.
// Every failure is a message naming the source; nothing here throws or aborts on bad input.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace trephine {

struct VideoInfo {
    int width = 0, height = 0;
    double frameRate = 0;  // frames per second
    std::int64_t frameCount = 0;
    double length = 0;  // seconds
    bool hasAudio = false;
    int sampleRate = 0, channels = 0;  // of the samples handed out (float, interleaved)
    std::string codec;
};

struct VideoFrame {
    std::int64_t index = -1;  // frame number from 0
    double time = 0;          // seconds from the start
    int width = 0, height = 0;
    std::vector<std::uint8_t>
        rgba;  // top row first, each pixel blue, green, red, alpha (Texture2D::bgra)
};

struct AudioChunk {
    double time = 0;             // seconds from the start of the first sample
    std::vector<float> samples;  // interleaved, VideoInfo::channels per frame
};

class VideoDecoder {
  public:
    // Pictures larger than this either way are refused: their frames would not fit a texture on
    // the devices the app targets, and a queue of them would not fit memory.
    static constexpr int kMaxSide = 4096;

    enum class Read { Video, Audio, End, Error };

    // Opens a file path or an http/https address (streamed: FFmpeg's HTTP asks for byte ranges,
    // so playback starts before the whole file is down). Any other scheme is refused. Nothing,
    // with *error, when the source is not a playable video.
    // `stop`, when given, is watched during blocking reads (the open included): once set, they
    // give up at once.
    static std::unique_ptr<VideoDecoder> Open(const std::string& source, std::string* error,
                                              const std::atomic<bool>* stop = nullptr);
    // The same from bytes in memory (the container probe of the fuzz target).
    static std::unique_ptr<VideoDecoder> OpenMemory(std::vector<std::uint8_t> bytes,
                                                    std::string* error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    const VideoInfo& info() const { return info_; }
    // An address is the only source the player may reach over the network.
    static bool IsWebAddress(const std::string& source);

    // The next picture (into frame) or sound chunk (into audio), or the end, or an error
    // (*error set). decodePicture false skips the RGBA conversion (frames passed over on a seek).
    Read Next(VideoFrame& frame, AudioChunk& audio, std::string* error, bool decodePicture = true);
    // Positions the decoder so that the next picture read is the frame `index` (clamped), sound
    // from about the same time. The frames before it in its group are decoded and dropped.
    bool SeekToFrame(std::int64_t index, std::string* error);

  private:
    struct Impl;
    explicit VideoDecoder(std::unique_ptr<Impl> impl);
    static std::unique_ptr<VideoDecoder> OpenWith(std::unique_ptr<Impl> impl,
                                                  const std::string& url, const std::string& name,
                                                  std::string* error,
                                                  const std::atomic<bool>* stop);
    bool Setup(std::string* error);
    bool ConvertPicture(VideoFrame& frame);
    std::unique_ptr<Impl> impl_;
    VideoInfo info_;
    std::int64_t skipUntil_ = -1;  // after a seek: picture frames before this index are dropped
    const std::atomic<bool>* stop_ = nullptr;
};

}  // namespace trephine
