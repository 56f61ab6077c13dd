// SdlAudioOutput: SDL_QueueAudio takes the samples; what has been played is what was queued
// minus what still waits in SDL's queue, which makes the device's own clock the video's.
#include "desktop/sdl_audio_output.h"

#include <SDL.h>

#include "engine/core/log.h"

namespace trephine::desktop {

namespace {

// Pushes float samples into an SDL device queue and works out the playback position from what is
// left there. Open must succeed first, since it sets the frame size that QueuedFrames divides by.
class SdlAudioOutput : public AudioOutput {
  public:
    ~SdlAudioOutput() override {
        if (device_) SDL_CloseAudioDevice(device_);
    }
    bool Open(int sampleRate, int channels) override {
        SDL_AudioSpec want{}, have{};
        want.freq = sampleRate;
        want.format = AUDIO_F32SYS;
        want.channels = static_cast<Uint8>(channels);
        want.samples = 1024;
        // The last 0 allows no format changes: SDL converts for the hardware itself, so the
        // requested channel count gives the right frame size. The device opens paused and plays
        // nothing until SetPaused(false).
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (!device_) {
            Log::Warning(std::string("video sound: no audio device (") + SDL_GetError() + ")");
            return false;
        }
        bytesPerFrame_ = sizeof(float) * channels;
        return true;
    }
    void Queue(const float* samples, std::size_t frames) override {
        SDL_QueueAudio(device_, samples, static_cast<Uint32>(frames * bytesPerFrame_));
        queuedFrames_ += frames;
    }
    // In stereo a frame is 8 bytes: with 4800 frames queued and 19200 bytes left, 2400 wait and
    // 2400 have played.
    double PlayedFrames() const override { return double(queuedFrames_ - QueuedFrames()); }
    std::size_t QueuedFrames() const override {
        return SDL_GetQueuedAudioSize(device_) / bytesPerFrame_;
    }
    void SetPaused(bool paused) override { SDL_PauseAudioDevice(device_, paused ? 1 : 0); }
    void Flush() override {
        SDL_ClearQueuedAudio(device_);
        // Reset together with the queue, or the dropped frames would count as played.
        queuedFrames_ = 0;
    }

  private:
    SDL_AudioDeviceID device_ = 0;
    std::size_t bytesPerFrame_ = 0;
    std::size_t queuedFrames_ = 0;
};

}  // namespace

void InstallSdlAudio() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("video sound: SDL audio is not available (") + SDL_GetError() +
                     ")");
        return;
    }
    // Reached only once SDL audio is running; each output starts without a device until Open.
    AudioOutputs::SetFactory([] { return std::make_unique<SdlAudioOutput>(); });
}

}  // namespace trephine::desktop
