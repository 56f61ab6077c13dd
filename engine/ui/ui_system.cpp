// The UI pass: change detection, layout (anchors, layout groups, size fitters, masks, groups),
// draw order and hit list.
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"

namespace trephine {

namespace {

Vector2 EstimateText(const Text& t, float maxWidth) {
    float glyph = t.fontSize() * 0.5f, line = t.fontSize() * 1.2f * t.lineSpacing;
    // Measured at every layout pass (a moving slider relayouts every frame): the plain text goes
    // into storage kept from pass to pass rather than a fresh string.
    thread_local std::string plainBuffer;
    if (t.supportRichText) Text::StripMarkup(t.text(), plainBuffer);
    const std::string& plain = t.supportRichText ? plainBuffer : t.text();
    float widest = 0, lines = 0, current = 0;
    auto endLine = [&] {
        widest = std::max(widest, current);
        lines += 1;
        current = 0;
    };
    for (std::size_t i = 0; i < plain.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(plain[i]);
        if ((c & 0xC0) == 0x80) continue;  // continuation byte: one glyph per code point
        if (c == '\n') {
            endLine();
            continue;
        }
        if (maxWidth > 0 && current + glyph > maxWidth && current > 0) endLine();
        current += glyph;
    }
    if (current > 0 || lines == 0) endLine();
    if (plain.empty()) return {0, 0};
    return {widest, lines * line};
}

float AlignFractionX(TextAnchor a) {
    int col = static_cast<int>(a) % 3;
    return col * 0.5f;  // left 0, centre 0.5, right 1
}
float AlignFractionFromTop(TextAnchor a) {
    int row = static_cast<int>(a) / 3;
    return row * 0.5f;  // upper 0, middle 0.5, lower 1
}

struct Ctx {
    Rect parentLocal;
    Vector2 origin, scale;
    Rect clip;
    float alpha;
    bool interactable, blocks;
    RectTransform* viewportToClip;
};

template <typename T>
T* Find(SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && c->alive() && c->isActiveAndEnabled())
            return t;
    return nullptr;
}

// The UI components of an object, found with one cast per component. The object is known to be
// active, so each component only needs to be enabled.
struct Parts {
    RectTransform* rect = nullptr;
    CanvasGroup* group = nullptr;
    bool mask = false;
    HorizontalOrVerticalLayoutGroup* layout = nullptr;
    ContentSizeFitter* fitter = nullptr;
    ScrollRect* scroll = nullptr;
};

Parts Classify(SceneObject& o) {
    Parts p;
    for (const auto& c : o.components()) {
        auto* e = dynamic_cast<UiElement*>(c.get());
        if (!e || !c->alive() || !c->enabled()) continue;
        switch (e->uiKind()) {
            case UiElement::Kind::Rect:
                if (!p.rect) p.rect = static_cast<RectTransform*>(e);
                break;
            case UiElement::Kind::Group:
                if (!p.group) p.group = static_cast<CanvasGroup*>(e);
                break;
            case UiElement::Kind::Mask:
                p.mask = true;
                break;
            case UiElement::Kind::LayoutGroup:
                if (!p.layout) p.layout = static_cast<HorizontalOrVerticalLayoutGroup*>(e);
                break;
            case UiElement::Kind::Fitter:
                if (!p.fitter) p.fitter = static_cast<ContentSizeFitter*>(e);
                break;
            case UiElement::Kind::Scroll:
                if (!p.scroll) p.scroll = static_cast<ScrollRect*>(e);
                break;
            default:
                break;
        }
    }
    return p;
}

bool LaidOut(SceneObject& child) {
    if (!child.activeSelf() || !Find<RectTransform>(child)) return false;
    auto* le = Find<LayoutElement>(child);
    return !(le && le->ignoreLayout);
}

Vector2 PreferredSize(SceneObject& o, bool controlW, bool controlH, float wrapWidth = -1);

// The preferred size a layout group asks for: padding, children and spacing.
Vector2 GroupPreferred(SceneObject& o, HorizontalOrVerticalLayoutGroup& g) {
    RectOffset pad = g.padding();
    float main = 0, cross = 0;
    int n = 0;
    for (const auto& child : o.children()) {
        if (!LaidOut(*child)) continue;
        Vector2 s = PreferredSize(*child, g.childControlWidth(), g.childControlHeight());
        main += g.vertical() ? s.y : s.x;
        cross = std::max(cross, g.vertical() ? s.x : s.y);
        ++n;
    }
    if (n > 1) main += g.spacing() * (n - 1);
    return g.vertical() ? Vector2{cross + pad.left + pad.right, main + pad.top + pad.bottom}
                        : Vector2{main + pad.left + pad.right, cross + pad.top + pad.bottom};
}

// A child's preferred size: its LayoutElement's, else its own group's or text's when the parent
// controls that axis, else its authored size. A text wraps at wrapWidth when one is given (the
// width its rect has), else at its authored width; unbounded when the width is controlled.
Vector2 PreferredSize(SceneObject& o, bool controlW, bool controlH, float wrapWidth) {
    auto* rt = Find<RectTransform>(o);
    Vector2 size = rt ? UiSystem::AuthoredSize(*rt) : Vector2{};
    Vector2 natural = size;
    if (auto* g = Find<HorizontalOrVerticalLayoutGroup>(o)) {
        natural = GroupPreferred(o, *g);
    } else if (auto* t = Find<Text>(o)) {
        float maxWidth = controlW ? 0.0f : wrapWidth >= 0 ? wrapWidth : size.x;
        Vector2 m = UiSystem::Current().textMeasurer(*t, maxWidth);
        natural = m;
    }
    if (auto* fitter = Find<ContentSizeFitter>(o)) {
        if (fitter->horizontalFit() == ContentSizeFitter::FitMode::PreferredSize)
            size.x = natural.x;
        if (fitter->verticalFit() == ContentSizeFitter::FitMode::PreferredSize) size.y = natural.y;
    }
    if (controlW) size.x = natural.x;
    if (controlH) size.y = natural.y;
    if (auto* le = Find<LayoutElement>(o)) {
        if (le->preferredWidth >= 0) size.x = le->preferredWidth;
        if (le->preferredHeight >= 0) size.y = le->preferredHeight;
    }
    return size;
}

float Flexible(SceneObject& o, bool vertical, bool forceExpand) {
    if (auto* le = Find<LayoutElement>(o)) {
        float f = vertical ? le->flexibleHeight : le->flexibleWidth;
        if (f >= 0) return std::max(f, forceExpand ? 1.0f : 0.0f);
    }
    return forceExpand ? 1.0f : 0.0f;
}

}  // namespace

// Places the laid-out children of o inside its local rect (they take anchors at the upper-left).
void UiSystem::ArrangeChildren(SceneObject& o, const Rect& local,
                               HorizontalOrVerticalLayoutGroup& g) {
    RectOffset pad = g.padding();
    bool vertical = g.vertical();
    float innerX = local.x + pad.left, innerTop = local.yMax() - pad.top;
    float innerW = local.width - pad.left - pad.right, innerH = local.height - pad.top - pad.bottom;
    float mainAvail = vertical ? innerH : innerW, crossAvail = vertical ? innerW : innerH;
    bool controlMain = vertical ? g.childControlHeight() : g.childControlWidth();
    bool controlCross = vertical ? g.childControlWidth() : g.childControlHeight();
    bool expandMain = vertical ? g.childForceExpandHeight() : g.childForceExpandWidth();
    bool expandCross = vertical ? g.childForceExpandWidth() : g.childForceExpandHeight();
    float mainAlign =
        vertical ? AlignFractionFromTop(g.childAlignment()) : AlignFractionX(g.childAlignment());
    float crossAlign =
        vertical ? AlignFractionX(g.childAlignment()) : AlignFractionFromTop(g.childAlignment());

    float total = 0, flexTotal = 0;
    int n = 0;
    for (const auto& child : o.children()) {
        if (!LaidOut(*child)) continue;
        Vector2 s = PreferredSize(*child, g.childControlWidth(), g.childControlHeight());
        total += vertical ? s.y : s.x;
        flexTotal += Flexible(*child, vertical, expandMain);
        ++n;
    }
    if (n == 0) return;
    total += g.spacing() * (n - 1);
    float free = mainAvail - total;
    float cursor = (free > 0 && flexTotal > 0) ? 0 : std::max(free, 0.0f) * mainAlign;
    if (free < 0) cursor = 0;

    auto place = [&](SceneObject& child) {
        auto* rt = Find<RectTransform>(child);
        Vector2 s = PreferredSize(child, g.childControlWidth(), g.childControlHeight());
        float size = vertical ? s.y : s.x;
        float cell = size;
        if (free > 0 && flexTotal > 0)
            cell += free * Flexible(child, vertical, expandMain) / flexTotal;
        float childMain = controlMain ? cell : size;
        float offsetInCell = (cell - childMain) * mainAlign;
        float crossSize = vertical ? s.x : s.y;
        if (controlCross && (expandCross || Flexible(child, !vertical, false) > 0))
            crossSize = crossAvail;
        float crossOffset = (crossAvail - crossSize) * crossAlign;

        // Upper-left corner of the child's rect in the parent's local space.
        float left, top, w, h;
        if (vertical) {
            left = innerX + crossOffset;
            top = innerTop - cursor - offsetInCell;
            w = crossSize;
            h = childMain;
        } else {
            left = innerX + cursor + offsetInCell;
            top = innerTop - crossOffset;
            w = childMain;
            h = crossSize;
        }
        cursor += cell + g.spacing();
        Vector2 pv = rt->pivot();
        Vector2 anchorPoint{local.x, local.yMax()};
        rt->anchorMin_ = rt->anchorMax_ = Vector2{0, 1};
        rt->sizeDelta_ = {w, h};
        rt->anchoredPosition_ = Vector2{left + pv.x * w, top - h + pv.y * h} - anchorPoint;
    };
    if (g.reverseArrangement()) {
        for (std::size_t i = o.children().size(); i-- > 0;)
            if (LaidOut(*o.children()[i])) place(*o.children()[i]);
    } else {
        for (const auto& child : o.children())
            if (LaidOut(*child)) place(*child);
    }
}

// ---- lifetime -------------------------------------------------------------------------------

UiSystem::UiSystem(Engine& engine) : engine_(engine), events_(*this) {
    textMeasurer = EstimateText;
    // The input snapshot must come first in the frame; creating the input system now puts its hook
    // ahead of ours.
    InputSystem::Of(engine);
    inputHook_ = engine_.AddHook(Engine::Phase::Input, [this] {
        verifiedFrame_ = ~0ull;
        EnsureLayout();
        events_.Process();
    });
    endHook_ = engine_.AddHook(Engine::Phase::EndOfFrame, [this] {
        verifiedFrame_ = ~0ull;
        EnsureLayout();
    });
    hits_.reserve(256);
}

UiSystem::~UiSystem() {
    engine_.RemoveHook(inputHook_);
    engine_.RemoveHook(endHook_);
}

void UiSystem::MarkDirty() {
    if (auto* e = Engine::CurrentOrNull()) Of(*e).dirty = true;
}

void UiSystem::Register(Canvas* c) {
    for (auto& s : states_)
        if (s.canvas == c) return;
    states_.push_back({c, {}, {}, true, nextOrder_++, {}});
    dirty = true;
}

void UiSystem::Unregister(Canvas* c) {
    std::erase_if(states_, [c](const CanvasState& s) { return s.canvas == c; });
    std::erase(sorted_, c);
    dirty = true;
}

const std::vector<Canvas*>& UiSystem::canvases() {
    EnsureLayout();
    return sorted_;
}

// ---- change detection -----------------------------------------------------------------------

void UiSystem::EnsureLayout() {
    if (inLayout_) return;
    std::uint64_t frame = engine_.clock().frameCount;
    if (!dirty && verifiedFrame_ == frame) return;
    verifiedFrame_ = frame;
    bool changed = dirty;
    if (!changed) {
        for (auto& s : states_)
            if (!Verify(s)) {
                changed = true;
                break;
            }
    }
    if (changed) Relayout();
}

// Walks the active hierarchy in draw order against the cached node list; false at the first
// difference. A Transform moved from outside (a tween) moves the rect's anchored position.
bool UiSystem::VerifyNode(SceneObject& o, CanvasState& s, std::size_t& i, bool& moved) {
    if (i >= s.nodes.size() || s.nodes[i].object != &o) return false;
    if (RectTransform* rt = s.nodes[i].rect) {
        const Transform& t = o.transform();
        Vector3 p = t.localPosition(), sc = t.localScale();
        if (p.x != rt->syncedPosition_.x || p.y != rt->syncedPosition_.y) {
            rt->anchoredPosition_ +=
                Vector2{p.x - rt->syncedPosition_.x, p.y - rt->syncedPosition_.y};
            rt->syncedPosition_ = p;
            moved = true;
        }
        if (sc.x != rt->syncedScale_.x || sc.y != rt->syncedScale_.y) moved = true;
    }
    ++i;
    for (const auto& child : o.children())
        if (child->activeSelf() && !child->destroyPending() && !VerifyNode(*child, s, i, moved))
            return false;
    return true;
}

bool UiSystem::Verify(CanvasState& s) {
    SceneObject& root = s.canvas->object();
    Vector2 screen{static_cast<float>(Application::screenWidth()),
                   static_cast<float>(Application::screenHeight())};
    if (screen != s.screen) return false;
    bool nested = root.parent() && root.parent()->GetComponentInParent<Canvas>();
    if (nested == s.root) return false;
    if (nested) return true;
    std::size_t i = 0;
    bool moved = false;
    if (!VerifyNode(root, s, i, moved)) return false;
    return i == s.nodes.size() && !moved;
}

void UiSystem::Collect(SceneObject& o, std::vector<Node>& out) {
    out.push_back({&o, Classify(o).rect});
    for (const auto& child : o.children())
        if (child->activeSelf() && !child->destroyPending()) Collect(*child, out);
}

// ---- layout ---------------------------------------------------------------------------------

void UiSystem::Relayout() {
    inLayout_ = true;
    dirty = false;
    ++layoutPasses_;
    for (auto& s : states_) {
        SceneObject& root = s.canvas->object();
        s.root = !(root.parent() && root.parent()->GetComponentInParent<Canvas>());
        s.screen = {static_cast<float>(Application::screenWidth()),
                    static_cast<float>(Application::screenHeight())};
        s.nodes.clear();
        s.hits.clear();
        s.canvas->graphics_.clear();
        if (!s.root || !s.canvas->isActiveAndEnabled()) continue;
        Collect(root, s.nodes);
        LayoutCanvas(s);
    }
    // Back to front by sorting order, ties by creation.
    sorted_.clear();
    // Scratch kept between passes (the UI runs on the main thread only): a relayout, as when a
    // widget moves every frame, allocates nothing.
    static std::vector<CanvasState*> order;
    order.clear();
    for (auto& s : states_)
        if (s.root) order.push_back(&s);
    // Creation numbers are unique, so a plain sort is already stable (and needs no buffer).
    std::sort(order.begin(), order.end(), [](const CanvasState* a, const CanvasState* b) {
        if (a->canvas->sortingOrder() != b->canvas->sortingOrder())
            return a->canvas->sortingOrder() < b->canvas->sortingOrder();
        return a->created < b->created;
    });
    hits_.clear();
    for (auto* s : order) sorted_.push_back(s->canvas);
    for (std::size_t k = order.size(); k-- > 0;)
        for (std::size_t j = order[k]->hits.size(); j-- > 0;) hits_.push_back(order[k]->hits[j]);
    inLayout_ = false;
}

void UiSystem::LayoutCanvas(CanvasState& s) {
    Canvas* canvas = s.canvas;
    float f = canvas->scaleFactor();
    Vector2 size = canvas->canvasSize();
    int sorting = canvas->sortingOrder();

    // Depth first with an explicit stack of contexts, in the same order as the node list. The
    // scratch vectors are kept between passes (main thread only), so a relayout allocates nothing.
    struct Frame {
        Ctx ctx;
        std::size_t end;  // index one past this subtree's last node
    };
    static std::vector<Frame> stack;
    stack.clear();
    static std::vector<std::size_t> subtreeEnd;
    subtreeEnd.assign(s.nodes.size(), 0);
    // Subtree extents: a node's subtree ends where the next node not below it starts.
    {
        static std::vector<std::size_t> open;
        open.clear();
        for (std::size_t i = 0; i < s.nodes.size(); ++i) {
            while (!open.empty() && !s.nodes[i].object->transform().IsChildOf(
                                        s.nodes[open.back()].object->transform())) {
                subtreeEnd[open.back()] = i;
                open.pop_back();
            }
            open.push_back(i);
        }
        for (std::size_t k : open) subtreeEnd[k] = s.nodes.size();
    }

    Ctx ctx{Rect{0, 0, size.x, size.y}, {0, 0}, {1, 1}, UiRect::Infinite(), 1, true, true, nullptr};
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        while (!stack.empty() && i >= stack.back().end) stack.pop_back();
        const Ctx& parent = stack.empty() ? ctx : stack.back().ctx;
        SceneObject& o = *s.nodes[i].object;
        RectTransform* rt = s.nodes[i].rect;
        Parts parts = Classify(o);
        Ctx mine = parent;
        Rect local = parent.parentLocal;
        if (rt) {
            if (i == 0) {
                // The canvas itself covers the screen.
                local = Rect{0, 0, size.x, size.y};
                rt->local_ = local;
                rt->origin_ = {0, 0};
                rt->scale_ = {1, 1};
                rt->syncedPosition_ = o.transform().localPosition();
                rt->syncedScale_ = o.transform().localScale();
                mine.origin = {0, 0};
                mine.scale = {1, 1};
            } else {
                // A Transform moved from outside since the last pass moves the rect with it.
                Vector3 now = o.transform().localPosition();
                if (now.x != rt->syncedPosition_.x || now.y != rt->syncedPosition_.y)
                    rt->anchoredPosition_ +=
                        Vector2{now.x - rt->syncedPosition_.x, now.y - rt->syncedPosition_.y};
                const Rect& P = parent.parentLocal;
                Vector2 a0{P.x + rt->anchorMin_.x * P.width, P.y + rt->anchorMin_.y * P.height};
                Vector2 a1{P.x + rt->anchorMax_.x * P.width, P.y + rt->anchorMax_.y * P.height};
                if (auto* fitter = parts.fitter) {
                    // A text fitted in height only keeps the width its anchors give it, and
                    // wraps there (a stretched rect's size delta is no width).
                    float wrap =
                        fitter->horizontalFit() == ContentSizeFitter::FitMode::Unconstrained
                            ? (a1.x - a0.x) + rt->sizeDelta_.x
                            : -1;
                    Vector2 pref = PreferredSize(o, false, false, wrap);
                    if (fitter->horizontalFit() == ContentSizeFitter::FitMode::PreferredSize)
                        rt->sizeDelta_.x = pref.x - (a1.x - a0.x);
                    if (fitter->verticalFit() == ContentSizeFitter::FitMode::PreferredSize)
                        rt->sizeDelta_.y = pref.y - (a1.y - a0.y);
                }
                float w = (a1.x - a0.x) + rt->sizeDelta_.x, h = (a1.y - a0.y) + rt->sizeDelta_.y;
                float px = a0.x + (a1.x - a0.x) * rt->pivot_.x + rt->anchoredPosition_.x;
                float py = a0.y + (a1.y - a0.y) * rt->pivot_.y + rt->anchoredPosition_.y;
                local = Rect{-rt->pivot_.x * w, -rt->pivot_.y * h, w, h};
                Transform& t = o.transform();
                Vector3 lp = t.localPosition();
                lp.x = px;
                lp.y = py;
                t.SetLocalPosition(lp);
                Vector3 ls = t.localScale();
                rt->syncedPosition_ = lp;
                rt->syncedScale_ = ls;
                rt->local_ = local;
                rt->origin_ = {parent.origin.x + parent.scale.x * px,
                               parent.origin.y + parent.scale.y * py};
                rt->scale_ = {parent.scale.x * ls.x, parent.scale.y * ls.y};
                mine.origin = rt->origin_;
                mine.scale = rt->scale_;
            }
            mine.parentLocal = local;
        } else {
            // No rect of its own: its children are laid out in its parent's rect, at the same
            // place.
            mine.parentLocal = parent.parentLocal;
        }

        if (auto* g = parts.group) {
            if (g->ignoreParentGroups()) {
                mine.alpha = g->alpha();
                mine.interactable = g->interactable();
                mine.blocks = g->blocksRaycasts();
            } else {
                mine.alpha *= g->alpha();
                mine.interactable = mine.interactable && g->interactable();
                mine.blocks = mine.blocks && g->blocksRaycasts();
            }
        }
        Rect canvasRect;
        if (rt) {
            canvasRect = rt->CanvasRectNow();
            bool clips = parts.mask || (parent.viewportToClip && parent.viewportToClip == rt);
            if (auto* sr = parts.scroll) {
                if (!sr->viewport || sr->viewport == rt)
                    clips = true;
                else
                    mine.viewportToClip = sr->viewport;
            }
            if (clips) mine.clip = UiRect::Intersect(mine.clip, canvasRect);
            rt->clip_ = parent.clip;
            rt->alpha_ = mine.alpha;
            rt->interactable_ = mine.interactable;
            rt->blocks_ = mine.blocks;
            rt->canvas_ = canvas;
        }
        // Graphics on the object draw in node order; pointers stop on the raycast targets.
        for (const auto& c : o.components()) {
            auto* e = dynamic_cast<UiElement*>(c.get());
            if (!e || e->uiKind() != UiElement::Kind::Graphic || !c->alive() || !c->enabled())
                continue;
            auto* gr = static_cast<Graphic*>(e);
            canvas->graphics_.push_back(gr);
            if (!gr->raycastTarget() || !mine.blocks || !rt) continue;
            Rect visible = UiRect::Intersect(canvasRect, parent.clip);
            if (UiRect::Empty(visible)) continue;
            s.hits.push_back(
                {Rect{visible.x * f, visible.y * f, visible.width * f, visible.height * f}, gr,
                 sorting});
        }
        if (rt)
            if (auto* lg = parts.layout) ArrangeChildren(o, local, *lg);
        stack.push_back({mine, subtreeEnd[i]});
    }
}

}  // namespace trephine
