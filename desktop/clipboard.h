// The system clipboard, for text the user copies out of the app.
#pragma once
#include <string>

namespace trephine::desktop {

// Puts the text on the window system's clipboard; without a window system (a windowless build)
// there is no clipboard and nothing happens.
void SetClipboardText(const std::string& text);

}  // namespace trephine::desktop
