// A font baked into a texture atlas for UI text: Latin-1 plus the punctuation the content uses
// (bullets, dashes, curly quotes, ellipsis). Text is UTF-8; characters outside the atlas draw as
// '?'. Positions are pixels with y up, as the screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/math/vector.h"

namespace trephine::desktop {

class FontAtlas {
  public:
    struct Glyph {
        float u0, v0, u1, v1;  // atlas texture coordinates
        float x0, y0, x1, y1;  // quad relative to the pen on the baseline, y up, pixels
        float advance;         // pixels
    };

    FontAtlas() = default;
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;

    // Bakes the TrueType file at pixelHeight (glyphs scale from there). Needs a current GL
    // context for the texture. False with *error for an unreadable or invalid font file.
    bool Load(const std::string& ttfPath, float pixelHeight, std::string* error);
    bool loaded() const { return texture_ != 0; }

    float pixelHeight() const { return pixelHeight_; }
    float ascent() const { return ascent_; }    // above the baseline, at pixelHeight
    float descent() const { return descent_; }  // below the baseline (positive), at pixelHeight
    float lineHeight() const { return lineHeight_; }
    unsigned texture() const { return texture_; }
    // The glyph for a code point ('?' when absent; null when even that is missing).
    const Glyph* Find(std::uint32_t codePoint) const;
    // Width in pixels of one line of text drawn at `size` pixels.
    float MeasureWidth(std::string_view utf8, float size) const;

    // The regular and bold faces the UI uses, from the system's DejaVu fonts.
    static const char* kRegularPath;
    static const char* kBoldPath;

  private:
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
    float pixelHeight_ = 0, ascent_ = 0, descent_ = 0, lineHeight_ = 0;
    unsigned texture_ = 0;
};

// Decodes the next UTF-8 code point at text[*i] and advances *i; malformed bytes give U+FFFD.
std::uint32_t NextCodePoint(std::string_view text, std::size_t* i);

}  // namespace trephine::desktop
