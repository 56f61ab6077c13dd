// The engine's log: developer messages with a level. Tests capture it with LogCapture.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace trephine {

namespace Log {
enum class Level { Info, Warning, Error };
void Info(std::string_view message);
void Warning(std::string_view message);
void Error(std::string_view message);
void Write(Level level, std::string_view message);
const char* LevelName(Level level);
}  // namespace Log

// While alive, every log line is recorded here (and not printed); captures nest.
class LogCapture {
public:
    struct Entry {
        Log::Level level;
        std::string message;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Entry> entries() const;
    bool Contains(std::string_view text) const;  // any line containing text
    int Count(Log::Level level) const;
    std::string All() const;  // every line, one per row
    void Clear();

private:
    friend void Log::Write(Log::Level, std::string_view);
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
    LogCapture* previous_;
};

}  // namespace trephine
