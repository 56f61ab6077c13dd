/*
 * When TREPHINE_HAS_DESKTOP is defined, hands text to SDL, up to its first zero byte.
 */
#include "desktop/clipboard.h"

#if defined(TREPHINE_HAS_DESKTOP)
#include <SDL2/SDL_clipboard.h>
#endif

namespace trephine::desktop {

void SetClipboardText(const std::string& text) {
#if defined(TREPHINE_HAS_DESKTOP)
    SDL_SetClipboardText(text.c_str());
#endif
}

}  // namespace trephine::desktop
