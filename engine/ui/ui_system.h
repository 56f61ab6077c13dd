// The engine's UI pass: keeps every canvas's layout, draw order and hit list up to date, and owns
// the event system. One per engine, created when the first UI component appears.
//
// A frame in which nothing changed costs one walk over each canvas's active objects (to notice
// activation, re-parenting, re-ordering and Transform moves) and allocates nothing; the layout is
// recomputed only when a setter marked it dirty or the walk found a change.
#pragma once
#include <functional>
#include <vector>

#include "engine/core/engine.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect_transform.h"

namespace trephine {

class Graphic;
class Text;

class UiSystem : public EngineSubsystem {
  public:
    explicit UiSystem(Engine& engine);
    ~UiSystem() override;

    static UiSystem& Of(Engine& engine) { return engine.GetSubsystem<UiSystem>(); }
    static UiSystem& Current() { return Of(Engine::Current()); }
    // Marks the running engine's layout dirty (no-op without an engine).
    static void MarkDirty();

    // Brings layout, draw order and hit list up to date (cheap when nothing changed).
    void EnsureLayout();
    EventSystem& eventSystem() { return events_; }
    Engine& engine() { return engine_; }

    // Root canvases, back to front (by sorting order, then creation).
    const std::vector<Canvas*>& canvases();

    // Hit list, topmost first: each raycast target's screen rect already cut by its masks.
    struct HitEntry {
        Rect rect;
        Graphic* graphic;
        int sortingOrder;
    };
    const std::vector<HitEntry>& hitList() { return hits_; }

    // Measures text for layout (canvas units); the renderer installs one with its font. The default
    // estimates glyphs at half the font size wide and lines at 1.2 font sizes high.
    std::function<Vector2(const Text&, float maxWidth)> textMeasurer;

    // How many times the layout was recomputed (benchmarks and tests watch it).
    std::uint64_t layoutPasses() const { return layoutPasses_; }

    // Component bookkeeping.
    static Vector2 AuthoredSize(const RectTransform& rt) { return rt.authoredSize_; }
    void Register(Canvas* c);
    void Unregister(Canvas* c);
    bool dirty = true;

  private:
    struct Node {
        SceneObject* object;
        RectTransform* rect;  // null for an object without one (laid out as its parent)
    };
    struct CanvasState {
        Canvas* canvas;
        std::vector<Node> nodes;  // active objects, depth first: the draw order
        Vector2 screen;
        bool root;
        std::uint64_t created;
        std::vector<HitEntry> hits;  // back to front
    };
    bool Verify(CanvasState& s);
    bool VerifyNode(SceneObject& o, CanvasState& s, std::size_t& i, bool& moved);
    void Collect(SceneObject& o, std::vector<Node>& out);
    void Relayout();
    void LayoutCanvas(CanvasState& s);
    static void ArrangeChildren(SceneObject& o, const Rect& local,
                                class HorizontalOrVerticalLayoutGroup& g);

    Engine& engine_;
    EventSystem events_;
    std::vector<CanvasState> states_;
    std::vector<Canvas*> sorted_;
    std::vector<HitEntry> hits_;
    std::uint64_t layoutPasses_ = 0;
    std::uint64_t nextOrder_ = 0;
    int inputHook_ = 0, endHook_ = 0;
    bool inLayout_ = false;
    std::uint64_t verifiedFrame_ = ~0ull;
};

}  // namespace trephine
