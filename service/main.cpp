// trephine-service: runs the local web service until interrupted.
//   trephine-service [--port N] [--db FILE] [--media DIR]
// Port 0 picks a free port; the address in use is printed on the first line.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "service/server.h"

namespace {

// Turns the command line into options, starts the service, prints its address and port, then
// sleeps in short turns until SIGINT or SIGTERM sets this flag, and stops the service from the
// main thread. The handler does nothing but set the flag, because a signal can land in the middle
// of any other work.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
    g_stop = 1;
}

int Usage(const char* message) {
    if (message) std::fprintf(stderr, "trephine-service: %s\n", message);
    std::fprintf(
        stderr,
        "usage: trephine-service [--port N] [--db FILE] [--media DIR]\n"
        "  --port N     port on 127.0.0.1 (default 8765; 0 picks a free one)\n"
        "  --db FILE    SQLite data file, created and seeded when new (default "
        "trephine-service.db)\n"
        "  --media DIR  folder served under /media/ (pictures of news, banners, modules); given\n"
        "               again, a further folder searched after it (the generated lesson clips)\n");
    return 2;
}

// Accepts the text only when strtol consumed all of it: "80a" leaves `end` on the "a" and is
// refused, as is an empty text. `port` is written only on success.
bool ParsePort(const char* text, int& port) {
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (!*text || *end || value < 0 || value > 65535) return false;
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    trephine::service::TarvessaService::Options options;
    options.port = 8765;
    options.dataFile = "trephine-service.db";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // The comma drops the 2 that Usage returns, so asking for help exits with 0.
        if (arg == "--help" || arg == "-h") return Usage(nullptr), 0;
        if (i + 1 >= argc) return Usage(("missing value after " + arg).c_str());
        const char* value = argv[++i];
        if (arg == "--port") {
            if (!ParsePort(value, options.port))
                return Usage("the port must be a number from 0 to 65535");
        } else if (arg == "--db") {
            options.dataFile = value;
        } else if (arg == "--media") {
            // Given again, a further folder searched after the first.
            if (options.mediaDir.empty())
                options.mediaDir = value;
            else
                options.moreMediaDirs.push_back(value);
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }

    trephine::service::TarvessaService service(options);
    try {
        service.Start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trephine-service: %s\n", e.what());
        return 1;
    }
    std::printf("listening on %s\n", service.baseUrl().c_str());
    std::printf("port %d\n", service.port());
    // Into a pipe stdout is fully buffered; without the flush a program waiting for the port would
    // read nothing while the service runs.
    std::fflush(stdout);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A signal landing between this test and the sleep is noticed about 100 ms later, on the next
    // turn.
    while (!g_stop) {
        struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    service.Stop();
    return 0;
}
