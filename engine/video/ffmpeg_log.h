// FFmpeg's own messages go to the engine's log (errors only; its chatter stays out), so a bad
// video is reported once, where the rest of the app reports, and tests can capture it.
#pragma once

namespace trephine {
void RouteFfmpegLog();  // idempotent; any thread
}
