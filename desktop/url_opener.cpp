#include "desktop/url_opener.h"

#include <signal.h>
#include <spawn.h>

#include <algorithm>
#include <cctype>

#include "engine/core/log.h"

extern char** environ;

namespace trephine::desktop {

bool IsOpenableAddress(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

void OpenInDesktop(const std::string& url) {
    if (!IsOpenableAddress(url)) {
        Log::Warning("not opening an address that is not a web or mail link");
        return;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    // xdg-open hands the address on and exits; the app never waits for it, so let the system
    // reap it rather than leave a zombie behind.
    static bool reaping = [] { return signal(SIGCHLD, SIG_IGN) != SIG_ERR; }();
    (void)reaping;
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0)
        Log::Warning("could not start xdg-open to open " + url);
}

}  // namespace trephine::desktop
