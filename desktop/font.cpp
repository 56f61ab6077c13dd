// Font baking with stb_truetype, packed with oversampling so small UI text stays crisp.
#include "desktop/font.h"

#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>

#include "desktop/gl.h"

namespace trephine::desktop {

const char* FontAtlas::kRegularPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* FontAtlas::kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

namespace {

// Side of the square atlas in texels. All ranges must fit at the baked height and double
// oversampling, or Load fails, so adding ranges or baking larger uses up this room.
constexpr int kAtlasSize = 1024;
// Texels between glyphs: enough that the first mipmap level (for text drawn at under half the
// baked size) does not bleed one glyph into the next.
constexpr int kPadding = 2;

// A run of consecutive code points: {0x20, 0x5F} covers 0x20 to 0x7E, the last being first + count
// - 1.
struct Range {
    int first, count;
};
// Printable ASCII, Latin-1, and the typographic punctuation of the authored texts.
constexpr Range kRanges[] = {{0x20, 0x5F}, {0xA0, 0x60}, {0x100, 0x80}, {0x2013, 2}, {0x2018, 2}, {0x201C, 2},
                             {0x2022, 1},  {0x2026, 1},  {0x2192, 1}, {0x20AC, 1}};

}  // namespace

// Decodes one UTF-8 sequence at *i, which must lie inside s, and moves *i past it. Malformed input
// gives U+FFFD and moves one byte, so a loop over a text always advances.
std::uint32_t NextCodePoint(std::string_view s, std::size_t* i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(*i);
    // The lead byte's high bits give the number of continuation bytes; -1 marks a byte that cannot
    // start a sequence.
    int extra = c < 0x80           ? 0
                : (c >> 5) == 0x6  ? 1
                : (c >> 4) == 0xE  ? 2
                : (c >> 3) == 0x1E ? 3
                                   : -1;
    // Also catches a sequence cut off by the end of the text, before its missing bytes would be
    // read.
    if (extra < 0 || *i + extra >= s.size()) {
        ++*i;
        return 0xFFFD;
    }
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one to three extra bytes. For
    // E2 82 AC, 0xE2 gives 2, then 0x82, then 0x20AC.
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        unsigned char cont = byte(*i + k);
        // Only the lead byte is skipped, so the byte that broke the sequence is decoded afresh on
        // the next call.
        if ((cont & 0xC0) != 0x80) {
            ++*i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cont & 0x3F);
    }
    *i += extra + 1;
    return cp;
}

FontAtlas::~FontAtlas() {
    if (texture_ && gl::loaded()) gl::DeleteTextures(1, &texture_);
}

// All failures return before the members are touched, so a failed reload keeps the earlier glyphs
// and texture. A successful one needs a current GL context for the upload.
bool FontAtlas::Load(const std::string& path, float pixelHeight, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    auto fail = [&](const std::string& why) {
        if (error) *error = "font " + path + ": " + why;
        return false;
    };
    // A missing file and an empty one both arrive here as no bytes.
    if (ttf.empty()) return fail("cannot be read");
    stbtt_fontinfo info;
    if (stbtt_GetFontOffsetForIndex(ttf.data(), 0) < 0 || !stbtt_InitFont(&info, ttf.data(), 0))
        return fail("is not a TrueType font");

    std::vector<unsigned char> coverage(kAtlasSize * kAtlasSize);
    stbtt_pack_context pack;
    if (!stbtt_PackBegin(&pack, coverage.data(), kAtlasSize, kAtlasSize, 0, kPadding, nullptr))
        return fail("cannot start packing");
    stbtt_PackSetOversampling(&pack, 2, 2);
    constexpr int kRangeCount = static_cast<int>(std::size(kRanges));
    std::vector<std::vector<stbtt_packedchar>> packed(kRangeCount);
    std::vector<stbtt_pack_range> ranges(kRangeCount);
    for (int r = 0; r < kRangeCount; ++r) {
        // Sized before its data pointer is handed to the packer, which writes through it; resizing
        // later would leave that pointer dangling.
        packed[r].resize(kRanges[r].count);
        ranges[r] = {};
        ranges[r].font_size = pixelHeight;
        ranges[r].first_unicode_codepoint_in_range = kRanges[r].first;
        ranges[r].num_chars = kRanges[r].count;
        ranges[r].chardata_for_range = packed[r].data();
    }
    int ok = stbtt_PackFontRanges(&pack, ttf.data(), 0, ranges.data(), kRangeCount);
    stbtt_PackEnd(&pack);
    if (!ok) return fail("glyphs do not fit the atlas");

    glyphs_.clear();
    for (int r = 0; r < kRangeCount; ++r)
        for (int k = 0; k < kRanges[r].count; ++k) {
            const stbtt_packedchar& p = packed[r][k];
            // A blank glyph with an advance is kept, because it still moves the pen.
            if (p.x1 == p.x0 && p.xadvance == 0) continue;  // absent from the font
            constexpr float inv = 1.0f / kAtlasSize;
            // stb's y grows downward from the baseline; ours grows upward.
            glyphs_[static_cast<std::uint32_t>(kRanges[r].first + k)] = {
                p.x0 * inv, p.y0 * inv, p.x1 * inv, p.y1 * inv, p.xoff,
                -p.yoff2,   p.xoff2,    -p.yoff,    p.xadvance};
        }
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
    // The font's descent is negative below the baseline and is stored as a positive distance. With
    // asc 1900, desc -500, gap 0 and a height of 24 the scale is 0.01, giving 19, 5 and a line
    // height of 24.
    ascent_ = asc * scale;
    descent_ = -desc * scale;
    lineHeight_ = (asc - desc + gap) * scale;
    pixelHeight_ = pixelHeight;

    // White with coverage as alpha, so text and solid rects share one textured-quad shader.
    std::vector<unsigned char> rgba(coverage.size() * 4);
    for (std::size_t i = 0; i < coverage.size(); ++i) {
        rgba[i * 4 + 0] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = coverage[i];
    }
    // A second Load refills the same texture, so its name stays valid for whoever holds it.
    if (!texture_) gl::GenTextures(1, &texture_);
    gl::BindTexture(GL_TEXTURE_2D, texture_);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kAtlasSize, kAtlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   rgba.data());
    // Small UI text samples a half-size level instead of skipping texels of the full one.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1);
    // Runs after the level limit is set, so only the 512-texel level is generated.
    gl::GenerateMipmap(GL_TEXTURE_2D);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// A character missing from the atlas is shown as '?'; null is left for a font without that either.
// The pointer is good only until the next Load, which clears the glyphs.
const FontAtlas::Glyph* FontAtlas::Find(std::uint32_t cp) const {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return &it->second;
    if (auto it = glyphs_.find('?'); it != glyphs_.end()) return &it->second;
    return nullptr;
}

// Adds the advances at the baked height and scales once: 480 at a baked 48 becomes 120 at size 12.
// Kerning is not applied, and line breaks get no special treatment.
float FontAtlas::MeasureWidth(std::string_view text, float size) const {
    if (pixelHeight_ <= 0) return 0;
    float width = 0;
    // The loop has no step of its own, as NextCodePoint moves i.
    for (std::size_t i = 0; i < text.size();) {
        const Glyph* g = Find(NextCodePoint(text, &i));
        if (g) width += g->advance;
    }
    return width * size / pixelHeight_;
}

}  // namespace trephine::desktop
