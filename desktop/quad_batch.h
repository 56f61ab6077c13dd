// Batched 2D drawing in screen pixels (origin bottom-left, as the engine's screen points):
// solid and textured rectangles and single-line text, blended over the 3D frame. Quads are
// collected between Begin and End and drawn in order, one draw call per run of one texture.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix.h"

namespace trephine::desktop {

class FontAtlas;

class QuadBatch {
  public:
    QuadBatch() = default;
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    bool Init(std::string* error);  // needs a current GL context

    void Begin(int screenWidth, int screenHeight);
    void DrawRect(const Rect& rect, Color color);
    // uv: the texture's sub-rectangle (0..1, v up); texture 0 draws a solid rect.
    void DrawTexturedRect(const Rect& rect, unsigned texture, Color tint,
                          const Rect& uv = {0, 0, 1, 1});
    // A textured rect slanted by `slant` (x shift per pixel of height above `baseY`): italics.
    void DrawSlantedRect(const Rect& rect, unsigned texture, Color tint, const Rect& uv,
                         float baseY, float slant);
    // One line of UTF-8 text with its baseline starting at `baseline`, glyphs `size` pixels high.
    // Returns the pen's x after the last glyph.
    float DrawText(const FontAtlas& font, std::string_view utf8, Vector2 baseline, float size,
                   Color color);
    // Clips following quads to a rectangle (scroll views, masks); a zero-size rect turns it off.
    void SetClip(const Rect& clip);
    void End();  // draws everything collected

    // What the collected quads would draw (positions, colours, textures, clips), for telling
    // an unchanged frame from a changed one before drawing it.
    std::uint64_t Signature() const;

    int quadCount() const { return quadCount_; }

  private:
    struct Vertex {
        float x, y, u, v;
        std::uint8_t rgba[4];
    };
    struct Run {
        unsigned texture;
        Rect clip;
        std::size_t first, count;  // vertices
    };
    void Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              unsigned texture, Color color, float shiftBottom = 0, float shiftTop = 0);

    unsigned program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    int uScreen_ = -1, uTexture_ = -1;
    std::size_t capacity_ = 0;
    std::vector<Vertex> vertices_;
    std::vector<Run> runs_;
    Rect clip_;
    int width_ = 0, height_ = 0, quadCount_ = 0;
};

}  // namespace trephine::desktop
