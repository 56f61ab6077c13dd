// RectTransform, Canvas, groups and layout components: their setters mark the UI layout dirty and
// their computed values come from the UI system's last pass.
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/ui/ui_system.h"

namespace trephine {

namespace {
// The equality test keeps code that sets the same value every frame from forcing a layout pass
// each time.
template <typename T>
void SetAndDirty(T& field, const T& value) {
    if (field == value) return;
    field = value;
    UiSystem::MarkDirty();
}
}  // namespace

// ---- RectTransform --------------------------------------------------------------------------

void RectTransform::SetAnchorMin(Vector2 v) {
    SetAndDirty(anchorMin_, v);
}
void RectTransform::SetAnchorMax(Vector2 v) {
    SetAndDirty(anchorMax_, v);
}
void RectTransform::SetAnchors(Vector2 min, Vector2 max) {
    SetAnchorMin(min);
    SetAnchorMax(max);
}
void RectTransform::SetPivot(Vector2 v) {
    SetAndDirty(pivot_, v);
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    SetAndDirty(anchoredPosition_, v);
}
void RectTransform::SetSizeDelta(Vector2 v) {
    // Stored even when v equals sizeDelta_, which a layout group may have driven to that value;
    // SetAndDirty's early return would otherwise leave the old wish in place.
    authoredSize_ = v;
    SetAndDirty(sizeDelta_, v);
}

// With both anchors at one point their span is zero, so the size delta is the size itself.
void RectTransform::SetFixed(Vector2 anchor, Vector2 position, Vector2 size, Vector2 pivot) {
    SetAnchors(anchor, anchor);
    SetPivot(pivot);
    SetAnchoredPosition(position);
    SetSizeDelta(size);
}

// The offsets hold only for the centred pivot set here. With left 10, right 30 and a parent 200
// wide, the delta is -40 and the position -10: a width of 160 centred at 90, running from 10 to
// 170.
void RectTransform::Stretch(float left, float bottom, float right, float top) {
    SetAnchors({0, 0}, {1, 1});
    SetPivot({0.5f, 0.5f});
    SetSizeDelta({-(left + right), -(bottom + top)});
    SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    // The anchors' span is the parent's size times their distance; the delta makes up the rest.
    float parentSize = 0;
    // Reading the parent's rect may run a layout pass. With no parent, or one without a
    // RectTransform, the size stays 0 and the delta becomes the requested size.
    if (auto* p = object().parent())
        if (auto* prt = p->GetComponent<RectTransform>())
            parentSize = axis == 0 ? prt->rect().width : prt->rect().height;
    Vector2 d = sizeDelta_;
    // Anchors at 0.25 and 0.75 in a parent 400 wide span 200, so a size of 300 needs a delta of
    // 100.
    float span = axis == 0 ? (anchorMax_.x - anchorMin_.x) : (anchorMax_.y - anchorMin_.y);
    (axis == 0 ? d.x : d.y) = size - span * parentSize;
    SetSizeDelta(d);
}

Rect RectTransform::rect() const {
    UiSystem::Current().EnsureLayout();
    return local_;
}

Rect RectTransform::canvasRect() const {
    UiSystem::Current().EnsureLayout();
    return CanvasRectNow();
}

// Maps the stored results without updating the layout; outside callers go through canvasRect. A
// negative scale swaps the corners, hence the min and max: origin 100, scale -1 and local 0 to 50
// give 50 to 100.
Rect RectTransform::CanvasRectNow() const {
    float x0 = origin_.x + scale_.x * local_.x, x1 = origin_.x + scale_.x * local_.xMax();
    float y0 = origin_.y + scale_.y * local_.y, y1 = origin_.y + scale_.y * local_.yMax();
    return UiRect::MinMax(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

Rect RectTransform::screenRect() const {
    // Must come before canvas_ is read, as it brings the layout, and canvas_ with it, up to date.
    Rect r = canvasRect();
    float f = canvas_ ? canvas_->scaleFactor() : 1.0f;
    return {r.x * f, r.y * f, r.width * f, r.height * f};
}

Rect RectTransform::screenClipRect() const {
    UiSystem::Current().EnsureLayout();
    // Returned unscaled so it still equals UiRect::Infinite(); multiplying its huge width by a
    // factor above 2 would overflow a float.
    if (clip_ == UiRect::Infinite()) return clip_;
    float f = canvas_ ? canvas_->scaleFactor() : 1.0f;
    return {clip_.x * f, clip_.y * f, clip_.width * f, clip_.height * f};
}

Canvas* RectTransform::canvas() const {
    UiSystem::Current().EnsureLayout();
    return canvas_.get();
}

float RectTransform::inheritedAlpha() const {
    UiSystem::Current().EnsureLayout();
    return alpha_;
}
bool RectTransform::groupsAllowInteraction() const {
    UiSystem::Current().EnsureLayout();
    return interactable_;
}
bool RectTransform::groupsBlockRaycasts() const {
    UiSystem::Current().EnsureLayout();
    return blocks_;
}

Vector2 RectTransform::canvasScaleOfParent() const {
    UiSystem::Current().EnsureLayout();
    Vector3 ls = transform().localScale();
    // scale_ includes this object's own local scale, which is divided out: 1.5 with a local scale
    // of 0.5 gives 3. A zero local scale cannot be divided out, so scale_ is returned as it is.
    return {ls.x != 0 ? scale_.x / ls.x : scale_.x, ls.y != 0 ? scale_.y / ls.y : scale_.y};
}

// Undoes the canvas scale, then the origin and scale mapping. Screen x 300 at factor 1.5 is canvas
// x 200; with origin 100 and scale 2 that is local 50. An axis scaled to zero gives 0.
Vector2 RectTransform::ScreenToLocal(Vector2 p) const {
    UiSystem::Current().EnsureLayout();
    float f = canvas_ ? canvas_->scaleFactor() : 1.0f;
    Vector2 c = p / f;
    return {scale_.x != 0 ? (c.x - origin_.x) / scale_.x : 0,
            scale_.y != 0 ? (c.y - origin_.y) / scale_.y : 0};
}

void RectTransform::OnEnable() {
    UiSystem::MarkDirty();
}
void RectTransform::OnDisable() {
    canvas_ = nullptr;
    UiSystem::MarkDirty();
}

// ---- Canvas ---------------------------------------------------------------------------------

void Canvas::SetSortingOrder(int v) {
    SetAndDirty(sortingOrder_, v);
}
void Canvas::SetScaleMode(ScaleMode m) {
    SetAndDirty(scaleMode_, m);
}
void Canvas::SetReferenceResolution(Vector2 r) {
    SetAndDirty(referenceResolution_, r);
}
void Canvas::SetScreenMatchMode(ScreenMatchMode m) {
    SetAndDirty(screenMatch_, m);
}

void Canvas::SetMatchWidthOrHeight(float m) {
    // Clamped before the comparison, so repeating an out-of-range value does not mark the layout
    // dirty again.
    SetAndDirty(match_, Mathf::Clamp(m, 0.0f, 1.0f));
}

float Canvas::scaleFactor() const {
    if (scaleMode_ == ScaleMode::ConstantPixelSize) return 1.0f;
    float w = static_cast<float>(Application::screenWidth()),
          h = static_cast<float>(Application::screenHeight());
    // Falls back to 1 for a screen or reference without area, which keeps the divisions and
    // logarithms below valid and the result usable as a divisor in canvasSize.
    if (w <= 0 || h <= 0 || referenceResolution_.x <= 0 || referenceResolution_.y <= 0) return 1.0f;
    // A 2560x1080 screen against 1920x1080 gives min(1.33, 1) = 1, so the canvas becomes 2560
    // units wide.
    if (screenMatch_ == ScreenMatchMode::Expand)
        return std::min(w / referenceResolution_.x, h / referenceResolution_.y);
    // Blend in log space, so a screen twice as wide and half as high scales by 1 at match 0.5.
    float lw = std::log2(w / referenceResolution_.x), lh = std::log2(h / referenceResolution_.y);
    // A 3840x1080 screen against 1920x1080 has lw 1 and lh 0; match 0.5 gives 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * match_);
}

Vector2 Canvas::canvasSize() const {
    float f = scaleFactor();
    return {Application::screenWidth() / f, Application::screenHeight() / f};
}

// Hands out the canvas's own list, not a copy, so take it afresh rather than keeping the reference
// across layout changes.
const std::vector<Graphic*>& Canvas::graphics() const {
    UiSystem::Current().EnsureLayout();
    return graphics_;
}

void Canvas::OnEnable() {
    UiSystem::Current().Register(this);
}
void Canvas::OnDisable() {
    // A canvas may be disabled when no engine is current; there is then nothing to unregister
    // from.
    if (auto* e = Engine::CurrentOrNull()) UiSystem::Of(*e).Unregister(this);
}

// ---- groups ---------------------------------------------------------------------------------

void CanvasGroup::SetAlpha(float a) {
    SetAndDirty(alpha_, Mathf::Clamp01(a));
}
void CanvasGroup::SetInteractable(bool v) {
    SetAndDirty(interactable_, v);
}
void CanvasGroup::SetBlocksRaycasts(bool v) {
    SetAndDirty(blocksRaycasts_, v);
}
void CanvasGroup::SetIgnoreParentGroups(bool v) {
    SetAndDirty(ignoreParentGroups_, v);
}
// Descendants inherit this group's values, so switching it on or off changes their computed state
// as much as a setter does.
void CanvasGroup::OnEnable() {
    UiSystem::MarkDirty();
}
void CanvasGroup::OnDisable() {
    UiSystem::MarkDirty();
}

// A mask has no settings of its own; being switched on or off is the change it has to report.
void RectMask2D::OnEnable() {
    UiSystem::MarkDirty();
}
void RectMask2D::OnDisable() {
    UiSystem::MarkDirty();
}

// The fields are public and written directly, so nothing notices a change until this is called.
void LayoutElement::SetDirty() {
    UiSystem::MarkDirty();
}

void HorizontalOrVerticalLayoutGroup::SetPadding(RectOffset p) {
    // RectOffset defines no equality operator, so SetAndDirty cannot take it and the four sides
    // are compared here.
    if (p.left == padding_.left && p.right == padding_.right && p.top == padding_.top &&
        p.bottom == padding_.bottom)
        return;
    padding_ = p;
    UiSystem::MarkDirty();
}
void HorizontalOrVerticalLayoutGroup::SetSpacing(float s) {
    SetAndDirty(spacing_, s);
}
void HorizontalOrVerticalLayoutGroup::SetChildAlignment(TextAnchor a) {
    SetAndDirty(childAlignment_, a);
}
// Each flag is compared on its own, so the layout is marked dirty if either one changes.
void HorizontalOrVerticalLayoutGroup::SetChildControl(bool w, bool h) {
    SetAndDirty(controlWidth_, w);
    SetAndDirty(controlHeight_, h);
}
void HorizontalOrVerticalLayoutGroup::SetChildForceExpand(bool w, bool h) {
    SetAndDirty(expandWidth_, w);
    SetAndDirty(expandHeight_, h);
}
void HorizontalOrVerticalLayoutGroup::SetReverseArrangement(bool r) {
    SetAndDirty(reverse_, r);
}
void HorizontalOrVerticalLayoutGroup::OnEnable() {
    UiSystem::MarkDirty();
}
void HorizontalOrVerticalLayoutGroup::OnDisable() {
    UiSystem::MarkDirty();
}

void ContentSizeFitter::SetHorizontalFit(FitMode m) {
    SetAndDirty(horizontal_, m);
}
void ContentSizeFitter::SetVerticalFit(FitMode m) {
    SetAndDirty(vertical_, m);
}
// The fitted size applies only while the component is enabled, so both transitions need a new
// layout pass.
void ContentSizeFitter::OnEnable() {
    UiSystem::MarkDirty();
}
void ContentSizeFitter::OnDisable() {
    UiSystem::MarkDirty();
}

}  // namespace trephine
