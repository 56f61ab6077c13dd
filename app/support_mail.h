// The menus' "support" entry: a mail to the support address, which is a setting.
#pragma once
#include <string_view>

namespace trephine {

// Opens a mail link to the `supportMail` setting; with none set, the log says so (naming the
// screen that asked) and nothing opens.
void OpenSupportMail(std::string_view screen);

}  // namespace trephine
