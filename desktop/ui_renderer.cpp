// UI drawing: rich-text layout with the real font metrics, images through the texture cache,
// state tints of widgets, input-field carets, mask clipping, and the immediate-mode labels.
#include "desktop/ui_renderer.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "desktop/font.h"
#include "desktop/quad_batch.h"
#include "desktop/runtime.h"
#include "engine/core/engine.h"
#include "engine/core/immediate_gui.h"
#include "engine/render/camera.h"
#include "engine/render/world_label.h"
#include "engine/ui/input_field.h"
#include "engine/ui/ui_system.h"

namespace trephine::desktop {

namespace {

// Code points the atlases bake (the widest range FontAtlas covers).
constexpr std::uint32_t kLastMeasured = 0x2200;
// A caret on for half of each second, as text fields blink.
constexpr double kBlinkPeriod = 1.0;
// Cached layouts of texts not drawn for this many frames are dropped.
constexpr std::uint64_t kCacheFrames = 120;
// Horizontal shift per pixel of height for italics (about 12 degrees).
constexpr float kItalicSlant = 0.21f;
// Line height per pixel of font size, at least.
constexpr float kMinLineHeight = 1.17f;

float Horizontal(TextAnchor a) {
    switch (a) {
        case TextAnchor::UpperCenter:
        case TextAnchor::MiddleCenter:
        case TextAnchor::LowerCenter:
            return 0.5f;
        case TextAnchor::UpperRight:
        case TextAnchor::MiddleRight:
        case TextAnchor::LowerRight:
            return 1.0f;
        default:
            return 0.0f;
    }
}

// The share of the free height left above the text. DrawLayout and the caret in DrawText must use
// it the same way, or the caret leaves its line.
float Vertical(TextAnchor a) {  // 0 top, 0.5 middle, 1 bottom
    switch (a) {
        case TextAnchor::MiddleLeft:
        case TextAnchor::MiddleCenter:
        case TextAnchor::MiddleRight:
            return 0.5f;
        case TextAnchor::LowerLeft:
        case TextAnchor::LowerCenter:
        case TextAnchor::LowerRight:
            return 1.0f;
        default:
            return 0.0f;
    }
}

// Returns -1 for anything but a hex digit. The cast to unsigned char matters because tolower is
// undefined for negative values other than EOF.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// "#RRGGBB" or "#RRGGBBAA"; nothing for anything else.
std::optional<Color> ParseHexColor(std::string_view v) {
    // Strips one pair of matching quotes, so color="#FF0000" reads the same as color=#FF0000.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    if (v.empty() || v.front() != '#' || (v.size() != 7 && v.size() != 9)) return std::nullopt;
    // Alpha stays 1 when only six digits are given. Each pair becomes a share of 255: "80" is 8 *
    // 16 + 0 = 128, about 0.502.
    float c[4] = {1, 1, 1, 1};
    for (std::size_t k = 0; k * 2 + 1 < v.size(); ++k) {
        int hi = HexDigit(v[1 + k * 2]), lo = HexDigit(v[2 + k * 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        c[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{c[0], c[1], c[2], c[3]};
}

// `value` is a view into the parsed text, not a copy, so a Tag must not outlive that text.
struct Tag {
    enum class Kind { Bold, Italic, Color, Size, Less } kind;  // Less: <lt>, a literal '<'
    bool closing;
    std::string_view value;
};

// The tag starting at text[i] ('<'), the same ones Text::StripMarkup removes; *end is one past '>'.
std::optional<Tag> ParseTag(std::string_view text, std::size_t i, std::size_t* end) {
    std::size_t close = text.find('>', i + 1);
    // With no '>' ahead, or with an unknown name below, nothing is returned and `*end` stays
    // untouched; Build then sets the '<' as an ordinary character.
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view body = text.substr(i + 1, close - i - 1);
    Tag tag{Tag::Kind::Bold, false, {}};
    if (!body.empty() && body.front() == '/') {
        tag.closing = true;
        body.remove_prefix(1);
    }
    // Without '=' the position is npos, and substr(0, npos) takes the whole body as the name. Only
    // the name is lowered; the value keeps its case.
    std::size_t eq = body.find('=');
    std::string name;
    for (char c : body.substr(0, eq))
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (eq != std::string_view::npos) tag.value = body.substr(eq + 1);
    // `lt`, `b` and `i` count as tags only without a value, so <b=1> stays visible text. `color`
    // and `size` are accepted even with none, and Build then keeps the current colour or size.
    if (name == "lt" && eq == std::string_view::npos && !tag.closing)
        tag.kind = Tag::Kind::Less;
    else if (name == "b" && eq == std::string_view::npos)
        tag.kind = Tag::Kind::Bold;
    else if (name == "i" && eq == std::string_view::npos)
        tag.kind = Tag::Kind::Italic;
    else if (name == "color")
        tag.kind = Tag::Kind::Color;
    else if (name == "size")
        tag.kind = Tag::Kind::Size;
    else
        return std::nullopt;
    *end = close + 1;
    return tag;
}

// The input field whose label this text is, if any (the label is the field's child or itself).
const InputField* FieldOf(const Text& text) {
    for (const SceneObject* o = &text.object(); o; o = o->parent()) {
        if (auto* f = o->GetComponent<InputField>(); f && f->textComponent == &text) return f;
        // Stops after the direct parent: a field further up does not claim the text.
        if (o != &text.object()) break;
    }
    return nullptr;
}

// Used for both measuring and drawing, so the size a text reports and the lines it is drawn with
// come from the same settings. `maxWidth` is in the same units as the font size; 0 or less means
// no wrapping.
TextLayout::Options OptionsFor(const Text& text, float maxWidth) {
    using Style = Text::FontStyle;
    TextLayout::Options o;
    const bool typed = FieldOf(text) != nullptr;
    o.richText = text.supportRichText && !typed;  // what a person types is never markup
    o.wrap = !typed;                              // an input field is a single line
    o.bold = text.fontStyle == Style::Bold || text.fontStyle == Style::BoldAndItalic;
    o.italic = text.fontStyle == Style::Italic || text.fontStyle == Style::BoldAndItalic;
    o.fontSize = static_cast<float>(text.fontSize());
    o.lineSpacing = text.lineSpacing;
    o.maxWidth = maxWidth;
    o.alignment = text.alignment;
    return o;
}

// Strict comparisons: rectangles that merely share an edge do not overlap.
bool Overlaps(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

}  // namespace

// ---- metrics ----------------------------------------------------------------------------------

FontMetrics FontMetrics::From(const FontAtlas& font) {
    FontMetrics m;
    // A font that is not loaded gives default metrics, and this also keeps the division below away
    // from zero.
    if (!font.loaded() || font.pixelHeight() <= 0) return m;
    // Everything is stored per pixel of font size, so one table serves all sizes. A glyph
    // advancing 16 in an atlas 32 high is stored as 0.5 and takes 10 at size 20.
    const float inv = 1.0f / font.pixelHeight();
    const FontAtlas::Glyph* missing = font.Find('?');
    for (std::uint32_t cp = 0x20; cp <= kLastMeasured; ++cp) {
        const FontAtlas::Glyph* g = font.Find(cp);
        // A code point that only yields the '?' glyph is left out of the table; Advance covers it
        // with the fallback, which is that same glyph's width.
        if (g && (g != missing || cp == '?')) m.advance[cp] = g->advance * inv;
    }
    if (missing) m.fallbackAdvance = missing->advance * inv;
    m.ascent = font.ascent() * inv;
    m.descent = font.descent() * inv;
    // Faces without a line gap (DejaVu) would set lines touching; UI text wants some air.
    m.lineHeight = std::max(font.lineHeight() * inv, kMinLineHeight);
    return m;
}

float FontMetrics::Advance(std::uint32_t cp) const {
    if (auto it = advance.find(cp); it != advance.end()) return it->second;
    return fallbackAdvance;
}

// ---- layout -----------------------------------------------------------------------------------

void TextLayout::Build(std::string_view text, const Options& o, const FontMetrics& regular,
                       const FontMetrics& boldFace) {
    // The layout object is reused by the cache, so the earlier result is cleared first. The text
    // is then walked once, placing glyphs from x = 0 on each line and cutting lines as needed;
    // alignment and baselines follow in a second pass, when the line widths are known.
    glyphs.clear();
    width = height = 0;
    // Covers glyphs [first, end); `size` is the largest glyph size on the line and sets its
    // height.
    struct Line {
        std::size_t first, end;
        float width, size;
    };
    std::vector<Line> lines;
    std::vector<std::optional<Color>> colors;
    std::vector<float> sizes;
    // Depths rather than flags, so nested tags pair up: in <b><b>x</b>y</b> the y is still bold. A
    // base style counts as one open level.
    int boldDepth = o.bold ? 1 : 0, italicDepth = o.italic ? 1 : 0;
    float x = 0;
    std::size_t lineStart = 0, breakAt = std::string_view::npos;

    // Ends the line before glyph `end` and starts the next one there. Spaces do not extend the
    // width, so a trailing space cannot push centred or right-aligned text aside, though they do
    // count for the line's size.
    auto closeLine = [&](std::size_t end) {
        float w = 0, size = 0;
        for (std::size_t k = lineStart; k < end; ++k) {
            size = std::max(size, glyphs[k].size);
            if (glyphs[k].codePoint != ' ') w = std::max(w, glyphs[k].x + glyphs[k].advance);
        }
        // A line without glyphs takes the size in force, so a blank line keeps its height.
        if (size == 0) size = sizes.empty() ? o.fontSize : sizes.back();
        lines.push_back({lineStart, end, w, size});
        lineStart = end;
        breakAt = std::string_view::npos;
    };

    for (std::size_t i = 0; i < text.size();) {
        std::optional<std::uint32_t> escaped;  // a '<' written as <lt>
        if (o.richText && text[i] == '<') {
            std::size_t end = 0;
            if (auto tag = ParseTag(text, i, &end)) {
                switch (tag->kind) {
                    case Tag::Kind::Less:
                        // Unlike the other tags this one yields a character, so it does not skip
                        // the rest of the loop but is laid out as a plain '<'.
                        escaped = '<';
                        break;
                    case Tag::Kind::Bold:
                        boldDepth += tag->closing ? (boldDepth > 0 ? -1 : 0) : 1;
                        break;
                    case Tag::Kind::Italic:
                        italicDepth += tag->closing ? (italicDepth > 0 ? -1 : 0) : 1;
                        break;
                    case Tag::Kind::Color:
                        if (tag->closing) {
                            if (!colors.empty()) colors.pop_back();
                        } else {
                            // An unreadable colour keeps the current one, so its closing tag pairs.
                            auto c = ParseHexColor(tag->value);
                            colors.push_back(c ? c : colors.empty() ? std::nullopt : colors.back());
                        }
                        break;
                    case Tag::Kind::Size:
                        if (tag->closing) {
                            if (!sizes.empty()) sizes.pop_back();
                        } else {
                            // strtof needs a terminated string, which a view does not promise.
                            // Unreadable text gives 0, and a size outside 0 to 1000 repeats the
                            // current one so that the closing tag still has something to pop.
                            float s = std::strtof(std::string(tag->value).c_str(), nullptr);
                            sizes.push_back(s > 0 && s < 1000 ? s
                                            : sizes.empty()   ? o.fontSize
                                                              : sizes.back());
                        }
                        break;
                }
                i = end;
                if (!escaped) continue;
            }
        }
        std::uint32_t cp = escaped ? *escaped : NextCodePoint(text, &i);
        // Dropping '\r' makes "\r\n" a single line break.
        if (cp == '\r') continue;
        if (cp == '\n') {
            closeLine(glyphs.size());
            x = 0;
            continue;
        }
        if (cp == '\t') cp = ' ';
        const bool bold = boldDepth > 0;
        const float size = sizes.empty() ? o.fontSize : sizes.back();
        const float advance = (bold ? boldFace : regular).Advance(cp) * size;
        // A space never starts a wrap; it may hang past the edge, where the width ignores it. The
        // last condition leaves at least one glyph on each wrapped line, so a box narrower than a
        // single letter still makes progress.
        if (cp != ' ' && o.wrap && o.maxWidth > 0 && x + advance > o.maxWidth &&
            glyphs.size() > lineStart) {
            // Wrap after the last space on the line; a word wider than the line breaks anywhere.
            std::size_t cut =
                breakAt != std::string_view::npos && breakAt > lineStart ? breakAt : glyphs.size();
            // The glyphs after the cut move to the new line's start. With advance 10 and maxWidth
            // 60, "abc defg" overflows at f (60 + 10): the cut is at glyph 4, shift is 40, d and e
            // land on 0 and 10, and f continues at x = 20.
            float shift = cut < glyphs.size() ? glyphs[cut].x : x;
            closeLine(cut);
            for (std::size_t k = cut; k < glyphs.size(); ++k) glyphs[k].x -= shift;
            x -= shift;
        }
        Glyph g{};
        g.codePoint = cp;
        g.bold = bold;
        g.italic = italicDepth > 0;
        g.hasColor = !colors.empty() && colors.back().has_value();
        if (g.hasColor) g.color = *colors.back();
        g.size = size;
        g.x = x;
        g.advance = advance;
        glyphs.push_back(g);
        x += advance;
        // Points one past the space, so the space stays on the old line and the new one starts
        // with the word.
        if (cp == ' ') breakAt = glyphs.size();
    }
    // Kept apart from the line's width because it includes trailing spaces: the caret has to move
    // when a space is typed.
    const float penOnLastLine = x;
    closeLine(glyphs.size());

    for (const Line& l : lines) width = std::max(width, l.width);
    // With no maximum width, lines are aligned against the widest one.
    const float alignWidth = o.maxWidth > 0 ? o.maxWidth : width;
    const float h = Horizontal(o.alignment);
    float baseline = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const Line& l = lines[n];
        const FontMetrics& m = regular;
        // The first baseline lies one ascent below the top; each later one advances by its own
        // line's size. At size 20 with ascent 0.9, line height 1.17 and spacing 1, the baselines
        // are 18 and 41.4. Regular metrics are used throughout, so bold words do not change the
        // spacing.
        baseline += n == 0 ? l.size * m.ascent : l.size * m.lineHeight * o.lineSpacing;
        const float offset = (alignWidth - l.width) * h;
        for (std::size_t k = l.first; k < l.end; ++k) {
            glyphs[k].x += offset;
            glyphs[k].baseline = baseline;
        }
        // At least one line is closed even for empty text, so the caret values are set for an
        // empty field too.
        if (n + 1 == lines.size()) {
            height = baseline + l.size * m.descent;
            caretX = offset + penOnLastLine;
            caretBaseline = baseline;
            caretSize = l.size;
        }
    }
}

// ---- renderer ---------------------------------------------------------------------------------

UiRenderer::UiRenderer(const FontAtlas& regular, const FontAtlas& bold)
    : regular_(regular),
      bold_(bold),
      regularMetrics_(std::make_shared<FontMetrics>(FontMetrics::From(regular))),
      boldMetrics_(
          std::make_shared<FontMetrics>(FontMetrics::From(bold.loaded() ? bold : regular))) {}

// Needs only metrics, not a renderer or GL, and builds a fresh layout outside the cache. Empty
// text takes no room, although its layout would be one line high.
Vector2 MeasureText(const Text& text, float maxWidth, const FontMetrics& regular,
                    const FontMetrics& bold) {
    if (text.text().empty()) return {0, 0};
    TextLayout layout;
    layout.Build(text.text(), OptionsFor(text, maxWidth), regular, bold);
    // Rounded up, so a rect sized to the text never wraps it again for a rounding error.
    return {std::ceil(layout.width), std::ceil(layout.height)};
}

Vector2 UiRenderer::Measure(const Text& text, float maxWidth) const {
    return MeasureText(text, maxWidth, *regularMetrics_, *boldMetrics_);
}

// Keyed by the owner's address, but the text and options are compared too, so a new object at an
// old address gets its own layout. Any new option that affects Build must join this comparison, or
// stale layouts would be drawn.
const TextLayout& UiRenderer::LayoutFor(const void* key, const std::string& text,
                                        const TextLayout::Options& o) {
    CachedText& c = cache_[key];
    // Stamped on hits as well, which is what keeps a text on screen from being pruned.
    c.seen = frame_;
    const bool same = c.text == text && c.options.richText == o.richText &&
                      c.options.bold == o.bold && c.options.italic == o.italic &&
                      c.options.fontSize == o.fontSize && c.options.lineSpacing == o.lineSpacing &&
                      c.options.maxWidth == o.maxWidth && c.options.wrap == o.wrap &&
                      c.options.alignment == o.alignment && c.built;
    if (same) return c.layout;
    c.text = text;
    c.options = o;
    c.layout.Build(text, o, *regularMetrics_, *boldMetrics_);
    c.built = true;
    ++stats_.relayouts;
    return c.layout;
}

// Sweeps only on each 120th frame. A text last drawn in frame 100 is 20 old at frame 120 and
// stays, then 140 old at frame 240 and goes.
void UiRenderer::PruneCache() {
    if (frame_ % kCacheFrames != 0) return;
    for (auto it = cache_.begin(); it != cache_.end();)
        it = frame_ - it->second.seen > kCacheFrames ? cache_.erase(it) : std::next(it);
}

void UiRenderer::Draw(QuadBatch& batch, int screenWidth, int screenHeight, double time) {
    const auto start = std::chrono::steady_clock::now();
    ++frame_;
    stats_ = {};
    // Comes before anything asks for a texture, so this frame starts with a full upload budget and
    // without released pictures.
    textures_.DropReleased();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine) return;
    UiSystem& ui = UiSystem::Of(*engine);
    // Layout has to be settled before the screen and clip rectangles are read below.
    ui.EnsureLayout();
    const Rect screen{0, 0, static_cast<float>(screenWidth), static_cast<float>(screenHeight)};
    // Under the canvases: a panel over the 3D view covers the names in it too.
    DrawWorldLabels(batch);
    for (Canvas* canvas : ui.canvases()) {
        if (!canvas->isActiveAndEnabled()) continue;
        for (Graphic* g : canvas->graphics()) {
            if (!g->alive() || !g->enabled()) continue;
            if (!Overlaps(g->screenRect(), screen)) continue;
            DrawGraphic(batch, *g, time);
        }
    }
    // The last graphic's clip would otherwise still cut the immediate-mode labels.
    batch.SetClip({});
    DrawLabels(batch, screenHeight);
    PruneCache();
    stats_.cpuSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Cheap rejections come first: nearly transparent, empty or fully masked graphics return before
// they are counted or ask for a texture. The clip is set for each graphic drawn, so none inherits
// its neighbour's.
void UiRenderer::DrawGraphic(QuadBatch& batch, const Graphic& g, double time) {
    const Color color = g.drawColor();
    if (color.a <= 0.002f) return;
    const Rect rect = g.screenRect();
    if (UiRect::Empty(rect)) return;
    const Rect clip = g.screenClipRect();
    if (clip == UiRect::Infinite()) {
        batch.SetClip({});
    } else {
        // A zero clip would switch clipping off in the batch: nothing of it is visible anyway.
        if (UiRect::Empty(clip) || !Overlaps(rect, clip)) return;
        batch.SetClip(clip);
    }
    ++stats_.graphics;
    if (auto* text = dynamic_cast<const Text*>(&g))
        return DrawText(batch, *text, rect, color, time);
    if (auto* raw = dynamic_cast<const RawImage*>(&g))
        return DrawRawImage(batch, *raw, rect, color);
    if (auto* image = dynamic_cast<const Image*>(&g)) return DrawImage(batch, *image, rect, color);
    // A graphic of no known kind is drawn as a plain rectangle in its colour.
    batch.DrawRect(rect, color);
}

void UiRenderer::DrawImage(QuadBatch& batch, const Image& image, const Rect& rect, Color color) {
    const float fill = Mathf::Clamp01(image.fillAmount);
    if (fill <= 0) return;
    unsigned texture = 0;
    Rect r = rect;
    if (!image.sprite.empty()) {
        const TextureCache::Entry& e = textures_.Get(image.sprite);
        if (e.pending) return;  // drawn from the next frame on
        texture = e.texture;
        if (texture && image.preserveAspect && e.width > 0 && e.height > 0) {
            // Fit the picture inside the rect, centred, keeping its proportions.
            float aspect = static_cast<float>(e.width) / static_cast<float>(e.height);
            // A 200 x 100 picture in a 100 x 100 rect has aspect 2: w = min(100, 200) = 100 and h
            // = 50, so it sits 25 above the rect's bottom.
            float w = std::min(r.width, r.height * aspect), h = w / aspect;
            r = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
        }
    }
    // Filled from the left edge: the part of the picture under the drawn part stays in place.
    r.width *= fill;
    batch.DrawTexturedRect(r, texture, color, Rect{0, 0, fill, 1});
}

void UiRenderer::DrawRawImage(QuadBatch& batch, const RawImage& image, const Rect& rect,
                              Color color) {
    if (image.texture.empty()) return;
    const TextureCache::Entry& e = textures_.Get(image.texture);
    // Covers a missing picture and one still waiting for its upload, since both have texture 0.
    if (!e.texture) return;
    batch.DrawTexturedRect(rect, e.texture, color, image.uvRect);
}

void UiRenderer::DrawText(QuadBatch& batch, const Text& text, const Rect& rect, Color color,
                          double time) {
    const InputField* field = FieldOf(text);
    const bool caret =
        field && field->isFocused() && std::fmod(time, kBlinkPeriod) < kBlinkPeriod / 2;
    if (text.text().empty() && !caret) return;
    RectTransform* rt = text.rectTransform();
    // Text is laid out in the rect's own units and scaled only when drawn, so a change of scale
    // alone neither rewraps it nor rebuilds the cached layout.
    const Rect local = rt ? rt->rect() : rect;
    // Pixels per canvas unit for this text: the canvas scale and every Transform scale above it.
    float scale = local.height > 0  ? rect.height / local.height
                  : local.width > 0 ? rect.width / local.width
                                    : 1.0f;
    const TextLayout& layout = LayoutFor(&text, text.text(), OptionsFor(text, local.width));
    const float caretWidth = std::max(1.0f, std::round(scale * 2));
    Rect at = rect;
    if (field && layout.width > local.width) {
        // A field's single line wider than the field: while editing it slides left so the caret
        // (where typing continues) stays in view; either way it is cut at the field's text area.
        if (field->isFocused())
            at.x -= std::max(0.0f, layout.caretX * scale + caretWidth - rect.width);
        // Intersected with the mask's clip, so that cutting at the field does not undo an
        // enclosing mask.
        batch.SetClip(UiRect::Intersect(rect, text.screenClipRect()));
    }
    DrawLayout(batch, layout, at, scale, local.height, text.alignment, color);
    if (!caret) return;
    // Must match the top and baseline worked out in DrawLayout, including the rounding, for the
    // caret to stand on the text's line.
    const float top =
        rect.yMax() - (local.height - layout.height) * Vertical(text.alignment) * scale;
    const float size = layout.caretSize * scale;
    const float baseline = std::round(top - layout.caretBaseline * scale);
    const float x = std::round(at.x + layout.caretX * scale);
    // Reaches from a fifth of the size below the baseline to four fifths above it.
    batch.DrawRect({x, baseline - size * 0.2f, caretWidth, size}, color);
}

void UiRenderer::DrawLayout(QuadBatch& batch, const TextLayout& layout, const Rect& rect,
                            float scale, float localHeight, TextAnchor alignment, Color color) {
    // y grows upward, so the free height is taken off the top. For 40 units of height, 20 of text,
    // middle alignment and scale 2, the text starts 20 pixels below the rect's top.
    const float top = rect.yMax() - (localHeight - layout.height) * Vertical(alignment) * scale;
    const float left = std::round(rect.x);
    for (const TextLayout::Glyph& gl : layout.glyphs) {
        if (gl.codePoint == ' ') continue;
        // Falls back to the regular face just as the constructor does for the bold metrics, so
        // glyphs and advances come from the same font.
        const FontAtlas& font = gl.bold && bold_.loaded() ? bold_ : regular_;
        if (!font.loaded()) return;
        const FontAtlas::Glyph* g = font.Find(gl.codePoint);
        if (!g || g->x1 <= g->x0) continue;
        const float s = gl.size * scale / font.pixelHeight();
        // Baselines on whole pixels keep small text sharp.
        const float baseline = std::round(top - gl.baseline * scale);
        const float pen = left + gl.x * scale;
        // A tag's colour replaces the text's, but its alpha is multiplied by the text's, so
        // coloured words fade with the rest.
        Color c =
            gl.hasColor ? Color{gl.color.r, gl.color.g, gl.color.b, gl.color.a * color.a} : color;
        const Rect quad{pen + g->x0 * s, baseline + g->y0 * s, (g->x1 - g->x0) * s,
                        (g->y1 - g->y0) * s};
        // The v range is reversed: the quad's lower edge samples v1 and its upper edge v0.
        const Rect uv{g->u0, g->v1, g->u1 - g->u0, g->v0 - g->v1};
        // No oblique face is baked: italics are the upright glyphs slanted.
        if (gl.italic)
            batch.DrawSlantedRect(quad, font.texture(), c, uv, baseline, kItalicSlant);
        else
            batch.DrawTexturedRect(quad, font.texture(), c, uv);
    }
}

// Collects the active labels, keeps those that can be placed, sorts them by depth, spreads their
// boxes and draws in two passes. From the sort on, `worldLabels_` and `labelBoxes_` are matched by
// index, so neither may be reordered alone.
void UiRenderer::DrawWorldLabels(QuadBatch& batch) {
    worldLabels_.clear();
    Engine::Current().ForEachObject([this](SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components())
            if (auto* label = dynamic_cast<const WorldLabel*>(c.get());
                label && label->isActiveAndEnabled() && !label->text.empty())
                worldLabels_.push_back({label, {}});
    });
    if (worldLabels_.empty()) return;
    Camera::GetAllCameras(cameras_);
    constexpr float kPadX = 0.45f, kPadY = 0.22f;  // of the letter height
    // Used once to size the box and again to draw the name. Both calls pass the same options, so
    // the second finds the layout in the cache.
    auto layoutOf = [this](const WorldLabel::Placement& place, const WorldLabel* label) -> auto& {
        TextLayout::Options o;
        o.richText = false;  // a name, shown as it is written
        o.wrap = false;
        o.fontSize = std::round(place.pixelSize);  // whole pixels: sharp, and laid out less often
        return LayoutFor(label, label->text, o);
    };
    std::size_t shown = 0;
    for (auto& item : worldLabels_) {
        item.place = item.label->Place(cameras_);
        // Compacts in place: `shown` never runs ahead of the item being read, so nothing is
        // overwritten before it has been looked at.
        if (item.place.visible) worldLabels_[shown++] = item;
    }
    worldLabels_.resize(shown);
    // The nearest keep their places when names crowd; the farthest are drawn first, under them.
    std::sort(worldLabels_.begin(), worldLabels_.end(),
              [](const auto& a, const auto& b) { return a.place.depth < b.place.depth; });
    labelBoxes_.clear();
    for (auto& item : worldLabels_) {
        const TextLayout& layout = layoutOf(item.place, item.label);
        const float size = std::round(item.place.pixelSize);
        // At letter size 20 the padding is 9 and 4.4, so a name laid out 100 x 24 gets a box of
        // 118 x 32.8.
        const float padX = size * kPadX, padY = size * kPadY;
        const float w = layout.width + 2 * padX, h = layout.height + 2 * padY;
        labelBoxes_.push_back({std::round(item.place.point.x - w / 2),
                               std::round(item.place.point.y + item.label->lift), w, h});
    }
    SpreadLabels(labelBoxes_);
    // Leaders and points first, then the names farthest first: the nearest lie on top, and a
    // crowd's leaders and points pass under the boxes instead of across their letters.
    for (std::size_t i = 0; i < worldLabels_.size(); ++i) {
        const auto& item = worldLabels_[i];
        const Vector2 p = item.place.point;
        // Measured after spreading, so the leader still reaches from the point to the bottom of a
        // box that was moved.
        const float length = labelBoxes_[i].yMin() - p.y;
        const float dot = std::max(3.0f, std::round(item.place.pixelSize * 0.3f));
        // Keeps a label inside the view of the camera it was placed for.
        batch.SetClip(item.place.camera->pixelRect());
        batch.DrawRect({p.x - 1.5f, p.y, 3, length}, item.label->backdrop);
        batch.DrawRect({p.x - 0.5f, p.y, 1, length}, item.label->color);
        batch.DrawRect({p.x - dot / 2 - 1, p.y - dot / 2 - 1, dot + 2, dot + 2},
                       item.label->backdrop);
        batch.DrawRect({p.x - dot / 2, p.y - dot / 2, dot, dot}, item.label->color);
    }
    // Tests before decrementing, because the index is unsigned and could never fall below zero.
    for (std::size_t i = worldLabels_.size(); i-- > 0;) {
        const auto& item = worldLabels_[i];
        const WorldLabel& label = *item.label;
        const Rect& box = labelBoxes_[i];
        batch.SetClip(item.place.camera->pixelRect());
        batch.DrawRect(box, label.backdrop);
        const TextLayout& layout = layoutOf(item.place, item.label);
        const float size = std::round(item.place.pixelSize);
        const Rect text{box.x + size * kPadX, box.y + size * kPadY, layout.width, layout.height};
        // Scale 1, because the font size given to the layout is already in screen pixels.
        DrawLayout(batch, layout, text, 1.0f, layout.height, TextAnchor::UpperLeft, label.color);
    }
    batch.SetClip({});
}

void UiRenderer::DrawLabels(QuadBatch& batch, int screenHeight) {
    for (const GuiLabel& label : GUI::Labels()) {
        if (label.text.empty() || label.color.a <= 0) continue;
        // Immediate-mode rects start at the top-left; the batch's y grows upward.
        const Rect r{label.rect.x,
                     static_cast<float>(screenHeight) - label.rect.y - label.rect.height,
                     label.rect.width, label.rect.height};
        // Any other alignment is drawn from the upper left.
        TextAnchor a = label.alignment == GuiLabel::Alignment::UpperCenter ? TextAnchor::UpperCenter
                       : label.alignment == GuiLabel::Alignment::MiddleCenter
                           ? TextAnchor::MiddleCenter
                           : TextAnchor::UpperLeft;
        TextLayout::Options o;
        o.fontSize = static_cast<float>(label.fontSize);
        o.maxWidth = r.width;
        o.alignment = a;
        const TextLayout& layout = LayoutFor(&label, label.text, o);
        DrawLayout(batch, layout, r, 1.0f, r.height, a, label.color);
    }
}

// Connects drawing and measuring. The overlay shares ownership of the renderer, so it lives on
// even if the caller drops the result, but it holds the runtime by reference and must not run
// after the runtime is gone.
std::shared_ptr<UiRenderer> InstallUiRenderer(Runtime& runtime, Engine& engine) {
    auto ui = std::make_shared<UiRenderer>(runtime.regularFont(), runtime.boldFont());
    runtime.SetOverlay([ui, &runtime](QuadBatch& batch) {
        // Looked up on each draw rather than captured, so the overlay does not depend on `engine`
        // staying alive.
        Engine* e = Engine::CurrentOrNull();
        double time = e ? e->clock().realtimeSinceStartup : 0.0;
        ui->Draw(batch, runtime.width(), runtime.height(), time);
    });
    // The measurer holds the metrics (plain data), not the renderer, so it never reaches a font
    // whose GL texture went with the runtime.
    auto regular = ui->regularMetrics();
    auto bold = ui->boldMetrics();
    UiSystem::Of(engine).textMeasurer = [regular, bold](const Text& text, float maxWidth) {
        return MeasureText(text, maxWidth, *regular, *bold);
    };
    // Asks for a new layout, since sizes worked out before the measurer was set did not use these
    // metrics.
    UiSystem::Of(engine).dirty = true;
    return ui;
}

}  // namespace trephine::desktop
