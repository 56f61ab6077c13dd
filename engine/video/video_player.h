// VideoPlayer: plays a clip from the content (or the generated assets) or an http(s) address
// onto a live picture that images, raw images and materials show by name (texture()).
//
//   source     Clip (a resource name) or Url, with clip / url
//   lifecycle  Prepare, Play, Pause, Stop; isPrepared, isPlaying
//   position   time / SetTime, frame / SetFrame, frameCount, frameRate, length
//   options    isLooping, playbackSpeed, audio (the first sound track; the device is the clock)
//   events     prepareCompleted, loopPointReached, errorReceived
//
// Decoding runs on the player's own thread, a few frames ahead; the main thread only copies the
// frame due at the current time into the picture. With a sound device the picture follows the
// sound's played position; without one (headless, tests) it follows the frame clock, waiting
// for the decoder rather than skipping when it falls behind. A source that cannot be played
// raises errorReceived once with a message (also logged), leaves the picture blank and the
// player stopped.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/event/event.h"
#include "engine/scene/object.h"
#include "engine/video/video_decoder.h"

namespace trephine {

class AudioOutput;

class VideoPlayer : public Component {
  public:
    enum class Source { Clip, Url };

    VideoPlayer();
    ~VideoPlayer() override;

    // Scene data
    Source source = Source::Clip;
    std::string clip;  // resource name ("Videos/Pterional_Opening"), resolved as Resources does
    std::string url;   // http:// or https:// only
    bool playOnAwake = false;
    bool isLooping = false;
    bool audio = true;  // play the first sound track where there is a sound device
    void SetPlaybackSpeed(double speed);  // > 0; sound plays only at speed 1
    double playbackSpeed() const { return speed_; }

    // Lifecycle of a clip
    void Prepare();  // opens the source on the decode thread; prepareCompleted when it can play
    void Play();     // prepares first when needed, and plays once prepared
    void Pause();
    void Stop();  // stops and goes back to the first frame
    bool isPrepared() const { return prepared_; }
    bool isPlaying() const { return playing_; }
    bool hasError() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

    // Position
    double time() const { return clock_; }
    void SetTime(double seconds);
    std::int64_t frame() const { return shownFrame_; }  // the frame shown; -1 before the first
    void SetFrame(std::int64_t index);                  // clamped to [0, frameCount - 1]
    std::int64_t frameCount() const;
    double frameRate() const;
    double length() const;  // seconds
    int width() const;
    int height() const;

    // The live picture's name; blank until the first frame and after an error.
    const std::string& texture() const { return texture_; }

    // Events
    Event<VideoPlayer&> prepareCompleted;
    Event<VideoPlayer&> loopPointReached;  // the end was reached (once per pass)
    Event<VideoPlayer&, const std::string&> errorReceived;

    // Whether the decode thread has done what it can for now (its queue full, the end or an
    // error reached, or nothing asked of it): a fixed-step run waits on this before a frame.
    bool decoderSettled() const;
    // Every live player's decoder settled: an automation run waits on this before stepping
    // simulated time, as it waits for web requests, so a scripted walk sees the frames it would
    // see in real time. Main thread only.
    static bool AllDecodersSettled();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    class Decoding;
    void Open();
    void Close();
    void Fail(const std::string& message);
    void Seek(std::int64_t index);
    void ShowDueFrame();
    void FeedAudio();
    double AudioClock() const;
    void ReachEnd();

    std::unique_ptr<Decoding> decoding_;
    std::unique_ptr<AudioOutput> audioOut_;
    std::string texture_;
    std::string error_;
    bool prepared_ = false, playing_ = false, playWhenPrepared_ = false;
    bool endRaised_ = false;
    bool seeking_ = false;  // waiting for the first frame after a seek
    double speed_ = 1;
    double clock_ = 0;      // seconds of video time
    double audioBase_ = 0;  // video time of the first sample queued since the last flush
    std::int64_t shownFrame_ = -1;
    double soundQueuedSinceFlush_ = 0;  // sample frames handed to the device since the last flush
    VideoInfo info_;
    VideoFrame current_;  // the frame shown; its buffer is reused
    AudioChunk chunk_;
};

}  // namespace trephine
