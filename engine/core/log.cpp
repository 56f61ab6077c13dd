/*
 * Sends each log message to one of two places: the innermost live capture, or stderr when no
 * capture exists. A process-wide mutex guards the pointer to that capture, and each capture has
 * its own mutex for its entries. Writing takes the global lock first and the capture's lock
 * second, while the query methods take only the latter.
 */
#include "engine/core/log.h"

#include <cstdio>

namespace trephine {

namespace {
std::mutex g_logMutex;
LogCapture* g_capture = nullptr;
}  // namespace

const char* Log::LevelName(Level level) {
    switch (level) {
        case Level::Info: return "info";
        case Level::Warning: return "warning";
        case Level::Error: return "error";
    }
    return "?";
}

void Log::Write(Level level, std::string_view message) {
    std::lock_guard lock(g_logMutex);
    if (g_capture) {
        std::lock_guard inner(g_capture->mutex_);
        g_capture->entries_.push_back({level, std::string(message)});
        return;
    }
    // The precision argument bounds the print, because a string_view need not end in a null
    // character.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

void Log::Info(std::string_view m) { Write(Level::Info, m); }
void Log::Warning(std::string_view m) { Write(Level::Warning, m); }
void Log::Error(std::string_view m) { Write(Level::Error, m); }

LogCapture::LogCapture() {
    std::lock_guard lock(g_logMutex);
    previous_ = g_capture;
    g_capture = this;
}

// Captures must end in reverse order of construction: each one puts back the pointer it found, so
// ending an outer one first would later leave g_capture pointing at a dead object.
LogCapture::~LogCapture() {
    std::lock_guard lock(g_logMutex);
    g_capture = previous_;
}

std::vector<LogCapture::Entry> LogCapture::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

bool LogCapture::Contains(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const auto& e : entries_)
        if (e.message.find(text) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(Log::Level level) const {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& e : entries_) n += e.level == level;
    return n;
}

std::string LogCapture::All() const {
    std::lock_guard lock(mutex_);
    std::string out;
    for (const auto& e : entries_) out += std::string(Log::LevelName(e.level)) + ": " + e.message + "\n";
    return out;
}

void LogCapture::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace trephine
