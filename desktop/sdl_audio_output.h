// The desktop's sound device for videos: SDL2's queued audio, float samples at the video's rate.
#pragma once
#include <memory>

#include "engine/video/audio_output.h"

namespace trephine::desktop {

// Installs SDL audio as the videos' sound device (a windowed run; headless runs stay silent).
// Without a device the videos play silent on the frame clock.
void InstallSdlAudio();

}  // namespace trephine::desktop
