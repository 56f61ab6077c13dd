// Opens web and mail addresses in the desktop's browser or mail program.
#pragma once
#include <string>

namespace trephine::desktop {

// Only http, https and mailto addresses are handed on, as one argument to xdg-open (no shell),
// so an address from the web service can never run a command or open a local file.
bool IsOpenableAddress(const std::string& url);
void OpenInDesktop(const std::string& url);

}  // namespace trephine::desktop
