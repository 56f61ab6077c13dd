// Where a video's sound goes: the desktop plays it through SDL2 audio; headless runs and tests
// have none (or a test's own). The player feeds samples from the main thread and reads back how
// far the device has played, which is the clock the picture follows.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>

namespace trephine {

class AudioOutput {
  public:
    virtual ~AudioOutput() = default;
    // Interleaved float samples; false when the device cannot take that format.
    virtual bool Open(int sampleRate, int channels) = 0;
    virtual void Queue(const float* samples, std::size_t frames) = 0;
    // Sample frames played since Open or the last Flush.
    virtual double PlayedFrames() const = 0;
    virtual std::size_t QueuedFrames() const = 0;  // queued, not yet played
    virtual void SetPaused(bool paused) = 0;
    virtual void Flush() = 0;  // drops what is queued; the played count starts again at 0
};

namespace AudioOutputs {
using Factory = std::function<std::unique_ptr<AudioOutput>()>;
// The desktop runtime installs its device here; with none, videos play silent on the frame clock.
void SetFactory(Factory factory);
std::unique_ptr<AudioOutput> Make();  // null when there is no sound device
bool Available();
}  // namespace AudioOutputs

}  // namespace trephine
