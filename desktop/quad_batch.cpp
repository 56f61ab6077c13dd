// The 2D batch: one shader (texture × colour), a white texel for solid quads.
#include "desktop/quad_batch.h"

#include <algorithm>
#include <cmath>

#include "desktop/font.h"
#include "desktop/frame_hash.h"
#include "desktop/gl.h"
#include "desktop/program.h"

namespace trephine::desktop {

namespace {

// Takes positions in screen pixels and maps them to clip space: on a screen 800 wide, x = 200
// becomes 200 / 800 * 2 - 1 = -0.5. The y axis is not flipped, which keeps the origin at the
// bottom left.
const char* kVertexShader = R"(#version 330 core
in vec2 aPosition;
in vec2 aUv;
in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

// Clamps before scaling, so a colour above 1 saturates instead of wrapping in the byte; 0.5 gives
// 127.5 and rounds to 128.
std::uint8_t ToByte(float v) {
    return static_cast<std::uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f));
}

}  // namespace

// Without loaded GL functions there is nothing to call. Names still 0, as after a failed or absent
// Init, are skipped.
QuadBatch::~QuadBatch() {
    if (!gl::loaded()) return;
    if (program_) gl::DeleteProgram(program_);
    if (vao_) gl::DeleteVertexArrays(1, &vao_);
    if (vbo_) gl::DeleteBuffers(1, &vbo_);
    if (white_) gl::DeleteTextures(1, &white_);
}

bool QuadBatch::Init(std::string* error) {
    // The order of these names fixes the locations 0, 1 and 2 that End() uses for its attribute
    // pointers; change both together.
    program_ = BuildProgram(kVertexShader, kFragmentShader, "aPosition,aUv,aColor", error);
    if (!program_) return false;
    uScreen_ = gl::GetUniformLocation(program_, "uScreen");
    uTexture_ = gl::GetUniformLocation(program_, "uTexture");
    gl::GenVertexArrays(1, &vao_);
    gl::GenBuffers(1, &vbo_);
    gl::GenTextures(1, &white_);
    const std::uint8_t texel[4] = {255, 255, 255, 255};
    gl::BindTexture(GL_TEXTURE_2D, white_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
    // GL's default minifying filter expects mipmaps, and this texture has only level 0. Without
    // this line it would be incomplete and solid quads would lose their colour.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

// Starts a new frame: the quads and the clip of the last one are dropped, while the GL buffer and
// its capacity are kept for reuse.
void QuadBatch::Begin(int screenWidth, int screenHeight) {
    width_ = screenWidth;
    height_ = screenHeight;
    vertices_.clear();
    runs_.clear();
    clip_ = {};
    quadCount_ = 0;
}

// Only remembers the rectangle. The next quad compares it with the clip of the last run and opens
// a new run if they differ.
void QuadBatch::SetClip(const Rect& clip) {
    clip_ = clip;
}

void QuadBatch::Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                     unsigned texture, Color color, float shiftBottom, float shiftTop) {
    // Solid quads that pass 0 and those that pass white_ then compare equal and share a run.
    if (!texture) texture = white_;
    // Only the last run can be extended, which keeps the drawing order: textures A, B, A make
    // three runs, since merging both As would put the second one under B.
    if (runs_.empty() || runs_.back().texture != texture || runs_.back().clip != clip_)
        runs_.push_back({texture, clip_, vertices_.size(), 0});
    const std::uint8_t c[4] = {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    auto v = [&](float x, float y, float u, float w) {
        vertices_.push_back({x, y, u, w, {c[0], c[1], c[2], c[3]}});
    };
    // Two triangles share the diagonal from bottom left to top right. There is no index buffer, so
    // its two corners are stored twice, which gives the six vertices counted below.
    v(x0 + shiftBottom, y0, u0, v0);
    v(x1 + shiftBottom, y0, u1, v0);
    v(x1 + shiftTop, y1, u1, v1);
    v(x0 + shiftBottom, y0, u0, v0);
    v(x1 + shiftTop, y1, u1, v1);
    v(x0 + shiftTop, y1, u0, v1);
    runs_.back().count += 6;
    ++quadCount_;
}

void QuadBatch::DrawRect(const Rect& r, Color color) {
    Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), 0, 0, 1, 1, white_, color);
}

void QuadBatch::DrawTexturedRect(const Rect& r, unsigned texture, Color tint, const Rect& uv) {
    Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax(),
         texture, tint);
}

// Both edges shift in proportion to their height over baseY: with baseY 100 and slant 0.2, a rect
// from y 100 to 120 keeps its bottom and moves its top 4 pixels right. An edge below baseY moves
// left.
void QuadBatch::DrawSlantedRect(const Rect& r, unsigned texture, Color tint, const Rect& uv,
                                float baseY, float slant) {
    Quad(r.xMin(), r.yMin(), r.xMax(), r.yMax(), uv.xMin(), uv.yMin(), uv.xMax(), uv.yMax(),
         texture, tint, (r.yMin() - baseY) * slant, (r.yMax() - baseY) * slant);
}

float QuadBatch::DrawText(const FontAtlas& font, std::string_view text, Vector2 baseline,
                          float size, Color color) {
    if (!font.loaded() || font.pixelHeight() <= 0) return baseline.x;
    // Glyph boxes and advances are in atlas pixels; an atlas 32 high drawn at size 16 scales them
    // by 0.5.
    const float scale = size / font.pixelHeight();
    float pen = baseline.x;
    for (std::size_t i = 0; i < text.size();) {
        // NextCodePoint moves i past the bytes it read, which is why the loop header has no step.
        const FontAtlas::Glyph* g = font.Find(NextCodePoint(text, &i));
        // A code point with no glyph draws nothing and leaves the pen where it is.
        if (!g) continue;
        // A glyph with an empty box, such as a space, adds no quad but still advances the pen.
        if (g->x1 > g->x0) {
            // The atlas's v0 is the glyph's top row; our quads grow upward.
            Quad(pen + g->x0 * scale, baseline.y + g->y0 * scale, pen + g->x1 * scale,
                 baseline.y + g->y1 * scale, g->u0, g->v1, g->u1, g->v0, font.texture(), color);
        }
        pen += g->advance * scale;
    }
    return pen;
}

std::uint64_t QuadBatch::Signature() const {
    FrameHash hash;
    hash.Add(width_);
    hash.Add(height_);
    // The raw bytes can be hashed because Vertex has no padding: four floats and four bytes make
    // 20. Padding would bring in undefined bytes and make equal frames differ.
    hash.AddBytes(vertices_.data(), vertices_.size() * sizeof(Vertex));
    for (const Run& run : runs_) {
        // This is the texture's name, not its pixels, so new contents under the same name do not
        // change the signature.
        hash.Add(run.texture);
        hash.Add(run.clip);
        hash.Add(run.first);
        hash.Add(run.count);
    }
    return hash.value();
}

// Draws into whichever framebuffer is bound, so the caller binds the target first. The quads stay
// collected until the next Begin().
void QuadBatch::End() {
    if (vertices_.empty()) return;
    gl::BindVertexArray(vao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = vertices_.size() * sizeof(Vertex);
    if (bytes > capacity_) {
        // Doubling spares reallocation while a batch grows: a need of 3000 bytes reserves 6000,
        // and later batches up to that size only upload.
        capacity_ = bytes * 2;
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr,
                       GL_STREAM_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(Vertex));
        // The vertex array remembers these settings, so setting them here is enough: capacity_
        // starts at 0, and the first batch with vertices therefore comes through. The offsets 8
        // and 16 follow the layout of Vertex.
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        gl::EnableVertexAttribArray(1);
        gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
        gl::EnableVertexAttribArray(2);
        // GL_TRUE turns the colour bytes 0..255 into 0..1 for the shader.
        gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                reinterpret_cast<void*>(16));
    }
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());

    gl::Viewport(0, 0, width_, height_);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: alpha 0.5 over 1 gives 0.5
    // + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::UseProgram(program_);
    gl::Uniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
    gl::Uniform1i(uTexture_, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    for (const Run& run : runs_) {
        if (run.clip.width > 0 && run.clip.height > 0) {
            // The pixels whose centres lie inside the clip, as the quads themselves are filled:
            // a clip edge at x.7 must not let the content cover pixel x.
            auto first = [](float edge) { return static_cast<int>(std::ceil(edge - 0.5f)); };
            // For a clip from x 10.7 to 20.3 the edges become 11 and 20, so pixels 11 to 19 are
            // drawn, nine in all.
            const int x0 = first(run.clip.xMin()), y0 = first(run.clip.yMin());
            gl::Enable(GL_SCISSOR_TEST);
            gl::Scissor(x0, y0, std::max(0, first(run.clip.xMax()) - x0),
                        std::max(0, first(run.clip.yMax()) - y0));
        } else {
            gl::Disable(GL_SCISSOR_TEST);
        }
        gl::BindTexture(GL_TEXTURE_2D, run.texture);
        gl::DrawArrays(GL_TRIANGLES, static_cast<GLint>(run.first),
                       static_cast<GLsizei>(run.count));
    }
    // A scissor left on would also crop later clears and framebuffer blits.
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
    gl::BindVertexArray(0);
}

}  // namespace trephine::desktop
