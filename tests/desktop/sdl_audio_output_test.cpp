// The desktop's video sound through SDL audio (its dummy driver, which plays at the real rate
// into nothing): samples queued are played and counted, pausing holds the count, and a flush
// starts it again at zero.
#include <gtest/gtest.h>

// The sound output is part of the desktop runtime (SDL2).
#if defined(TREPHINE_HAS_DESKTOP)

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "desktop/sdl_audio_output.h"

using namespace trephine;

namespace {

TEST(SdlAudioOutput, PlaysQueuedSoundAndCountsWhatWasPlayed) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    desktop::InstallSdlAudio();
    ASSERT_TRUE(AudioOutputs::Available());
    auto out = AudioOutputs::Make();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->Open(48000, 2));
    std::vector<float> second(48000 * 2, 0.0f);
    out->Queue(second.data(), 48000);
    EXPECT_NEAR(double(out->QueuedFrames()), 48000, 1);
    EXPECT_EQ(out->PlayedFrames(), 0);

    out->SetPaused(false);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (out->PlayedFrames() < 4800 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(out->PlayedFrames(), 4800);
    EXPECT_LE(out->PlayedFrames() + double(out->QueuedFrames()), 48000);

    out->SetPaused(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double held = out->PlayedFrames();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(out->PlayedFrames(), held);

    out->Flush();
    EXPECT_EQ(out->PlayedFrames(), 0);
    EXPECT_EQ(out->QueuedFrames(), 0u);
    out.reset();
    AudioOutputs::SetFactory(nullptr);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace

#endif  // TREPHINE_HAS_DESKTOP
