/*
 * Compares the characters typed this frame with one key on a desktop, and reads no input on a
 * mobile platform.
 */
#include "ar/poster_debug_keys.h"

#include <cctype>

#include "engine/input/input.h"
#include "engine/platform/application.h"

namespace trephine {

bool DebugKeyTyped(char key) {
    if (Application::isMobilePlatform()) return false;
    // The cast matters because tolower is undefined for negative char values.
    for (char c : Input::inputString())
        if (std::tolower(static_cast<unsigned char>(c)) == key) return true;
    return false;
}

}  // namespace trephine
