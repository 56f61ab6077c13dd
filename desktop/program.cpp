// Shader compile and link with the driver's messages kept for the caller.
#include "desktop/program.h"

#include <sstream>
#include <vector>

#include "desktop/gl.h"

namespace trephine::desktop {

namespace {

// Returns the new shader's name, or 0 after deleting the failed shader, so the caller has nothing
// to clean up for a failed stage.
unsigned Compile(GLenum kind, const char* source, std::string* error) {
    GLuint shader = gl::CreateShader(kind);
    gl::ShaderSource(shader, 1, &source, nullptr);
    gl::CompileShader(shader);
    GLint ok = 0;
    gl::GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    GLint length = 0;
    gl::GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL counts the terminating null in the length and reports 0 when there is no log, so the
    // buffer holds at least one byte.
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    gl::GetShaderInfoLog(shader, length, nullptr, log.data());
    if (error)
        *error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                 " shader does not compile: " + log;
    gl::DeleteShader(shader);
    return 0;
}

}  // namespace

unsigned BuildProgram(const char* vertexSource, const char* fragmentSource, const char* attributes,
                      std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexSource, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentSource, error);
    if (!fs) {
        // The vertex shader compiled and has no other owner yet, so it goes before the early
        // return.
        gl::DeleteShader(vs);
        return 0;
    }
    GLuint program = gl::CreateProgram();
    gl::AttachShader(program, vs);
    gl::AttachShader(program, fs);
    std::stringstream names(attributes);
    std::string name;
    // Names take locations in list order: "aPosition,aUv,aColor" gives 0, 1 and 2. Bindings take
    // effect only at the next link, so this loop must stay ahead of LinkProgram.
    for (GLuint location = 0; std::getline(names, name, ','); ++location)
        gl::BindAttribLocation(program, location, name.c_str());
    gl::LinkProgram(program);
    // Deleting an attached shader only marks it; GL frees it once the program goes, so this is
    // right whether or not the link succeeded.
    gl::DeleteShader(vs);
    gl::DeleteShader(fs);
    GLint ok = 0;
    gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok) return program;
    GLint length = 0;
    gl::GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string log(static_cast<std::size_t>(length > 0 ? length : 1), '\0');
    gl::GetProgramInfoLog(program, length, nullptr, log.data());
    if (error) *error = "shader program does not link: " + log;
    gl::DeleteProgram(program);
    return 0;
}

}  // namespace trephine::desktop
