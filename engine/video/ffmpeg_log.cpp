/*
 * Installs, once per process, a libavutil callback that passes messages of error level or worse to
 * the engine log as warnings.
 */
#include "engine/video/ffmpeg_log.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "engine/core/log.h"

extern "C" {
#include <libavutil/log.h>
}

namespace trephine {

void RouteFfmpegLog() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback([](void* context, int level, const char* format, va_list args) {
            // libavutil hands a custom callback messages of every level, so the filter has to be
            // applied here; larger numbers are less severe.
            if (level > av_log_get_level()) return;
            char line[512];
            int prefix = 1;
            av_log_format_line(context, level, format, args, line, sizeof line, &prefix);
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
            if (!text.empty()) Log::Warning("ffmpeg: " + text);
        });
    });
}

}  // namespace trephine
