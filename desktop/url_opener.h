// Opens web and mail addresses in the desktop's browser or mail program, and tells when it
// could not: xdg-open runs without the app waiting for it; its exit status is collected a frame
// later, and an address it could not hand on (no browser, no mail program) is shown to the user
// in a pop-up instead of vanishing.
#pragma once
#include <string>
#include <vector>

namespace trephine {
class Engine;
}

namespace trephine::desktop {

// Only http, https and mailto addresses are handed on, as one argument to the opener (no shell),
// so an address from the web service can never run a command or open a local file.
bool IsOpenableAddress(const std::string& url);
void OpenInDesktop(const std::string& url);
// The program given the address (xdg-open; tests name one that fails).
void SetOpenerProgram(const std::string& program);
// Addresses whose opener has ended in failure since the last call (never waits).
std::vector<std::string> TakeFailedOpens();

// Each frame, shows the addresses that could not be opened (ShowUnopenedLink).
void WatchUrlOpens(Engine& engine);
// A pop-up on top of the current scene with the address in a field that can be selected and
// copied, a Copy button (the system clipboard) and Close; Escape closes it.
void ShowUnopenedLink(const std::string& url);

}  // namespace trephine::desktop
