// The retained UI's geometry: rectangles laid out inside their parent's rectangle, canvases that
// map them to the screen, the groups that lay children out, and the groups that fade, disable or
// let pointers through whole subtrees.
//
// Index
//   RectTransform        anchors, pivot, anchored position, size delta -> computed rects
//   Canvas               a root of UI on the screen: reference resolution, match, sorting order
//   CanvasGroup          alpha, interactable, blocksRaycasts, inherited down the hierarchy
//   RectMask2D           clips the rects of its descendants to its own
//   LayoutElement        a child's wishes to its layout group (ignore, preferred and flexible size)
//   HorizontalLayoutGroup, VerticalLayoutGroup   padding, spacing, alignment, child control/expand
//   ContentSizeFitter    sizes its object to what its layout group prefers
//
// Units: a RectTransform's numbers are canvas units; the canvas scale factor turns them into
// screen pixels (origin bottom-left, as pointer positions). Layout is computed by the engine's UI
// pass only when something changed: the setters below mark it dirty, and the pass notices objects
// that were activated, deactivated, re-parented, re-ordered or moved by their Transform (a tween).
// Reading a computed rect brings the layout up to date first.
#pragma once
#include <algorithm>
#include <limits>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class Canvas;

// Helpers over the engine's Rect (x, y = its lower-left corner) for layout and hit-testing.
namespace UiRect {
constexpr Rect MinMax(float x0, float y0, float x1, float y1) {
    return Rect{x0, y0, x1 - x0, y1 - y0};
}
constexpr Rect Infinite() {
    constexpr float big = std::numeric_limits<float>::max() / 4;
    return Rect{-big, -big, 2 * big, 2 * big};
}
// Edges included on the lower-left, excluded on the upper-right, so neighbours never share a point.
constexpr bool Hit(const Rect& r, Vector2 p) {
    return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}
constexpr bool Empty(const Rect& r) {
    return r.width <= 0 || r.height <= 0;
}
inline Rect Intersect(const Rect& a, const Rect& b) {
    float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return x1 > x0 && y1 > y0 ? MinMax(x0, y0, x1, y1) : Rect{x0, y0, 0, 0};
}
}  // namespace UiRect

// The components the UI pass reads derive from this, so the pass classifies each with one cast.
class UiElement : public Component {
  public:
    enum class Kind {
        Rect,
        Canvas,
        Group,
        Mask,
        LayoutElement,
        LayoutGroup,
        Fitter,
        Graphic,
        Scroll
    };
    virtual Kind uiKind() const = 0;
};

class RectTransform : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Rect; }
    // Fields. Anchors are fractions of the parent's rect; the pivot is a fraction of this rect; the
    // anchored position is the pivot's offset from the anchor point; the size delta is what is
    // added to the anchors' span (the size itself when both anchors coincide).
    Vector2 anchorMin() const { return anchorMin_; }
    Vector2 anchorMax() const { return anchorMax_; }
    Vector2 pivot() const { return pivot_; }
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetAnchorMin(Vector2 v);
    void SetAnchorMax(Vector2 v);
    void SetAnchors(Vector2 min, Vector2 max);
    void SetPivot(Vector2 v);
    void SetAnchoredPosition(Vector2 v);
    void SetSizeDelta(Vector2 v);

    // Conveniences: a fixed-size rect anchored at one point; a rect that fills its parent (less the
    // given insets: left, bottom, right, top).
    void SetFixed(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot = {0.5f, 0.5f});
    void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
    // Size along one axis (0 x, 1 y) whatever the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // Computed (layout brought up to date first).
    Rect rect() const;            // in its own space: origin at the pivot, canvas units
    Rect canvasRect() const;      // in the canvas, canvas units, origin bottom-left
    Rect screenRect() const;      // in screen pixels
    Rect screenClipRect() const;  // the screen area its content may draw in (ancestors' masks)
    Vector2 screenCenter() const { return screenRect().center(); }
    Canvas* canvas() const;               // the root canvas it belongs to, or null when under none
    float inheritedAlpha() const;         // product of the CanvasGroup alphas above (and on) it
    bool groupsAllowInteraction() const;  // no CanvasGroup above forbids interaction
    bool groupsBlockRaycasts() const;

    // Canvas units per unit of its anchored position (the parents' scales multiplied).
    Vector2 canvasScaleOfParent() const;
    // Converts a screen point to this rect's own space (origin at the pivot, canvas units).
    Vector2 ScreenToLocal(Vector2 screenPoint) const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class UiSystem;
    Rect CanvasRectNow() const;
    Vector2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{}, sizeDelta_{100, 100};
    // The size delta as last set from outside: a layout group that drives sizeDelta_ still asks
    // its child for this one, so repeated passes never drift.
    Vector2 authoredSize_{100, 100};

    // Results of the last layout pass.
    Rect local_{};
    Vector2 origin_{}, scale_{1, 1};  // canvas point = origin_ + scale_ * local point
    Rect clip_ = UiRect::Infinite();  // canvas units
    Vector3 syncedPosition_{};        // what the pass wrote into the Transform
    Vector3 syncedScale_{1, 1, 1};
    float alpha_ = 1;
    bool interactable_ = true, blocks_ = true;
    Ref<Canvas> canvas_;
};

class Canvas : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Canvas; }
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

    // Fields
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int v);
    ScaleMode scaleMode() const { return scaleMode_; }
    void SetScaleMode(ScaleMode m);
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 r);
    // MatchWidthOrHeight: 0 matches the width, 1 the height, in between a logarithmic blend of
    // both. Expand: the smaller of the two scales, so the whole reference area fits on any
    // screen and the canvas grows along the longer side.
    enum class ScreenMatchMode { MatchWidthOrHeight, Expand };
    ScreenMatchMode screenMatchMode() const { return screenMatch_; }
    void SetScreenMatchMode(ScreenMatchMode m);
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m);
    float scaleFactor() const;   // screen pixels per canvas unit, from the current screen size
    Vector2 canvasSize() const;  // the screen in canvas units

    // Draw order of its graphics (back to front), for the renderer; brought up to date first.
    const std::vector<class Graphic*>& graphics() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class UiSystem;
    int sortingOrder_ = 0;
    ScaleMode scaleMode_ = ScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution_{1920, 1080};
    ScreenMatchMode screenMatch_ = ScreenMatchMode::MatchWidthOrHeight;
    float match_ = 0;
    std::vector<Graphic*> graphics_;
};

class CanvasGroup : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Group; }
    float alpha() const { return alpha_; }
    bool interactable() const { return interactable_; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    bool ignoreParentGroups() const { return ignoreParentGroups_; }
    void SetAlpha(float a);
    void SetInteractable(bool v);
    void SetBlocksRaycasts(bool v);
    void SetIgnoreParentGroups(bool v);

    void OnEnable() override;
    void OnDisable() override;

  private:
    float alpha_ = 1;
    bool interactable_ = true, blocksRaycasts_ = true, ignoreParentGroups_ = false;
};

class RectMask2D : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Mask; }
    void OnEnable() override;
    void OnDisable() override;
};

class LayoutElement : public UiElement {
  public:
    Kind uiKind() const override { return Kind::LayoutElement; }
    // Sizes below zero are unset: the layout group then uses the child's own size.
    bool ignoreLayout = false;
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;
    // Call after changing a field so the next pass applies it.
    void SetDirty();
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct RectOffset {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Lays out the active children (those with a RectTransform and no ignoring LayoutElement) in a
// row or a column inside its rect less the padding.
class HorizontalOrVerticalLayoutGroup : public UiElement {
  public:
    Kind uiKind() const override { return Kind::LayoutGroup; }
    RectOffset padding() const { return padding_; }
    float spacing() const { return spacing_; }
    TextAnchor childAlignment() const { return childAlignment_; }
    // Control: the group sets the child's size along that axis (to its preferred size, grown by
    // its flexible share). Force expand: the children share the free space along that axis.
    bool childControlWidth() const { return controlWidth_; }
    bool childControlHeight() const { return controlHeight_; }
    bool childForceExpandWidth() const { return expandWidth_; }
    bool childForceExpandHeight() const { return expandHeight_; }
    bool reverseArrangement() const { return reverse_; }
    void SetPadding(RectOffset p);
    void SetSpacing(float s);
    void SetChildAlignment(TextAnchor a);
    void SetChildControl(bool width, bool height);
    void SetChildForceExpand(bool width, bool height);
    void SetReverseArrangement(bool r);

    bool vertical() const { return vertical_; }
    void OnEnable() override;
    void OnDisable() override;

  protected:
    explicit HorizontalOrVerticalLayoutGroup(bool vertical) : vertical_(vertical) {}

  private:
    bool vertical_;
    RectOffset padding_{};
    float spacing_ = 0;
    TextAnchor childAlignment_ = TextAnchor::UpperLeft;
    bool controlWidth_ = true, controlHeight_ = true, expandWidth_ = true, expandHeight_ = true,
         reverse_ = false;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    HorizontalLayoutGroup() : HorizontalOrVerticalLayoutGroup(false) {}
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    VerticalLayoutGroup() : HorizontalOrVerticalLayoutGroup(true) {}
};

// Sets its object's size on the chosen axes to the preferred size of its layout group (or of its
// text), so a scroll view's content grows with what it holds.
class ContentSizeFitter : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Fitter; }
    enum class FitMode { Unconstrained, PreferredSize };
    FitMode horizontalFit() const { return horizontal_; }
    FitMode verticalFit() const { return vertical_; }
    void SetHorizontalFit(FitMode m);
    void SetVerticalFit(FitMode m);
    void OnEnable() override;
    void OnDisable() override;

  private:
    FitMode horizontal_ = FitMode::Unconstrained, vertical_ = FitMode::Unconstrained;
};

}  // namespace trephine
