// Draws the retained UI over the 3D frame: every root canvas by sorting order, each graphic in
// its canvas's draw order at its screen rect, with its inherited alpha and mask clip; then this
// frame's immediate-mode labels on top. It reads the widgets and decides nothing.
//
// Index
//   FontMetrics    advances and vertical metrics of the UI faces, CPU only (layout, measuring)
//   TextLayout     rich text laid out in a rect: <b>, <i> (slanted), <color=#RRGGBB[AA]>, <size=n>,
//                  <lt> (a literal '<', how outside text is escaped), word wrap, line breaks, the
//                  nine alignments
//   UiRenderer     the drawing; Measure is what the engine's layout asks for text sizes
//   InstallUiRenderer  the runtime's overlay and the engine's text measurer in one call
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "desktop/texture_cache.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/render/world_label.h"
#include "engine/ui/graphic.h"

namespace trephine {
class Camera;
class Engine;
}  // namespace trephine

namespace trephine::desktop {

class FontAtlas;
class QuadBatch;
class Runtime;

// What layout needs of a face, for glyph sizes given in pixels (a Text's fontSize).
struct FontMetrics {
    std::unordered_map<std::uint32_t, float> advance;         // per pixel of size
    float fallbackAdvance = 0.5f;                             // for code points the face lacks
    float ascent = 0.8f, descent = 0.2f, lineHeight = 1.17f;  // per pixel of size

    static FontMetrics From(const FontAtlas& font);
    float Advance(std::uint32_t codePoint) const;
};

// A text laid out in its rect's own units (canvas units, y up). Glyph x is from the rect's left
// edge, baselines are below the rect's top edge; both already aligned for the rect's width.
struct TextLayout {
    struct Glyph {
        std::uint32_t codePoint;
        bool bold;
        bool italic;
        bool hasColor;  // false: the Text's own colour
        Color color;
        float size;
        float x;  // pen position
        float advance;
        float baseline;  // distance below the block's top
    };
    std::vector<Glyph> glyphs;
    float width = 0, height = 0;                         // the block
    float caretX = 0, caretBaseline = 0, caretSize = 0;  // where typing would continue

    struct Options {
        bool richText = true;
        bool bold = false;
        bool italic = false;
        float fontSize = 14;
        float lineSpacing = 1;
        float maxWidth = 0;  // 0: no wrapping
        bool wrap = true;    // false: one line per line break, still aligned within maxWidth
        TextAnchor alignment = TextAnchor::UpperLeft;
    };
    void Build(std::string_view text, const Options& options, const FontMetrics& regular,
               const FontMetrics& bold);
};

class UiRenderer {
  public:
    UiRenderer(const FontAtlas& regular, const FontAtlas& bold);

    // Draws the canvases of the current engine, then its immediate-mode labels. `time` (seconds)
    // drives the caret's blink.
    void Draw(QuadBatch& batch, int screenWidth, int screenHeight, double time);
    // The size a text asks for, canvas units, no wider than maxWidth (0: unconstrained).
    Vector2 Measure(const Text& text, float maxWidth) const;

    TextureCache& textures() { return textures_; }
    std::shared_ptr<const FontMetrics> regularMetrics() const { return regularMetrics_; }
    std::shared_ptr<const FontMetrics> boldMetrics() const { return boldMetrics_; }

    struct Stats {
        int graphics = 0;       // drawn this frame
        int relayouts = 0;      // texts laid out again this frame (changed text, size or width)
        double cpuSeconds = 0;  // walking the canvases and building quads (no GL calls)
    };
    const Stats& stats() const { return stats_; }

  private:
    struct CachedText {
        std::string text;
        TextLayout::Options options;
        TextLayout layout;
        std::uint64_t seen = 0;
        bool built = false;
    };
    void DrawGraphic(QuadBatch& batch, const Graphic& g, double time);
    void DrawImage(QuadBatch& batch, const Image& image, const Rect& rect, Color color);
    void DrawRawImage(QuadBatch& batch, const RawImage& image, const Rect& rect, Color color);
    void DrawText(QuadBatch& batch, const Text& text, const Rect& rect, Color color, double time);
    void DrawLayout(QuadBatch& batch, const TextLayout& layout, const Rect& rect, float scale,
                    float localHeight, TextAnchor alignment, Color color);
    void DrawLabels(QuadBatch& batch, int screenHeight);
    // The names in the 3D view (WorldLabel), each through the camera that shows its point.
    void DrawWorldLabels(QuadBatch& batch);
    const TextLayout& LayoutFor(const void* key, const std::string& text,
                                const TextLayout::Options& options);
    void PruneCache();

    const FontAtlas& regular_;
    const FontAtlas& bold_;
    std::shared_ptr<const FontMetrics> regularMetrics_, boldMetrics_;
    TextureCache textures_;
    std::unordered_map<const void*, CachedText> cache_;
    struct PlacedLabel {
        const WorldLabel* label;
        WorldLabel::Placement place;
    };
    std::vector<PlacedLabel> worldLabels_;  // reused every frame
    std::vector<Rect> labelBoxes_;
    std::vector<Camera*> cameras_;
    std::uint64_t frame_ = 0;
    Stats stats_;
};

// The size a text asks for with these faces, canvas units, no wider than maxWidth (0: any).
Vector2 MeasureText(const Text& text, float maxWidth, const FontMetrics& regular,
                    const FontMetrics& bold);

// Draws the UI of the runtime's engine on the runtime's overlay (the renderer is returned for
// its stats; the overlay keeps it alive) and installs the real font
// metrics as the engine's text measurer. The measurer keeps its own copy of the metrics, so it
// stays valid if the engine outlives the runtime.
std::shared_ptr<UiRenderer> InstallUiRenderer(Runtime& runtime, Engine& engine);

}  // namespace trephine::desktop
