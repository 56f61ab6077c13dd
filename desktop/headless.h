// Running the app: headless at a fixed 60 frames per second (automation, CI) or in a window.
#pragma once
#include "desktop/cli.h"

namespace trephine {

inline constexpr int kDefaultHeadlessFrames = 120;

int RunApp(const Options& options);

}  // namespace trephine
