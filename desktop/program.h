// GLSL program building for the desktop renderers.
#pragma once
#include <string>

namespace trephine::desktop {

// Compiles and links a vertex and fragment shader; attribute locations are bound in order of
// `attributes` (comma-separated names). Returns 0 with the driver's log in *error on failure.
unsigned BuildProgram(const char* vertexSource, const char* fragmentSource, const char* attributes,
                      std::string* error);

}  // namespace trephine::desktop
