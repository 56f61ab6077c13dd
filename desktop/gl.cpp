// The function table of gl.h.
#include "desktop/gl.h"

namespace trephine::desktop::gl {

#define TREPHINE_GL_DEFINE(type, name) type name = nullptr;
// Constant-initialised to null, so no static constructor order matters; the pointers stay null
// until Load runs.
TREPHINE_GL_FUNCTIONS(TREPHINE_GL_DEFINE)
#undef TREPHINE_GL_DEFINE

namespace {
bool isLoaded = false;
}

bool Load(ProcLoader getProc, std::string* error) {
    // Cleared first because the expanded checks below can return midway; a failed reload must not
    // leave the flag from an earlier success.
    isLoaded = false;
#define TREPHINE_GL_LOAD(type, name)                                        \
    name = reinterpret_cast<type>(getProc("gl" #name));                     \
    if (!name) {                                                            \
        if (error) *error = "OpenGL function gl" #name " is not available"; \
        return false;                                                       \
    }
    // One lookup and check per row, in list order; row GetString looks up "glGetString".
    TREPHINE_GL_FUNCTIONS(TREPHINE_GL_LOAD)
#undef TREPHINE_GL_LOAD
    isLoaded = true;
    return true;
}

bool loaded() {
    return isLoaded;
}

void Unload() {
#define TREPHINE_GL_CLEAR(type, name) name = nullptr;
    TREPHINE_GL_FUNCTIONS(TREPHINE_GL_CLEAR)
#undef TREPHINE_GL_CLEAR
    isLoaded = false;
}

}  // namespace trephine::desktop::gl
