// The floating next button and the animation model markers.
#include "interaction/next_frame_button.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "app/scene_controller.h"
#include "ar/ar_controller_events.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "interaction/screen_point.h"

namespace trephine {

namespace {

constexpr float kInfinite = std::numeric_limits<float>::max();
// Nearer the view's middle than this share of its smaller side, the direction to the middle
// says little and turns wildly with every small move: the button keeps the side it had.
constexpr float kCentreZone = 0.15f;
constexpr float kDotSpacing = 12;     // canvas units between the leader's dots
constexpr float kLeaderReach = 0.5f;  // of the uncovered area's radius, left free of the leader

Rect Inset(const Rect& r, float by) {
    return UiRect::MinMax(r.xMin() + by, r.yMin() + by, r.xMax() - by, r.yMax() - by);
}

// The rect of `size` centred at `centre`, moved inside `view` (centred on an axis it overflows).
Rect ClampInto(Vector2 centre, Vector2 size, const Rect& view) {
    auto axis = [](float c, float half, float lo, float hi) {
        return hi - lo < 2 * half ? (lo + hi) / 2 : std::clamp(c, lo + half, hi - half);
    };
    Vector2 half = size / 2;
    Vector2 c{axis(centre.x, half.x, view.xMin(), view.xMax()),
              axis(centre.y, half.y, view.yMin(), view.yMax())};
    return {c.x - half.x, c.y - half.y, size.x, size.y};
}

float DistanceTo(const Rect& r, Vector2 p) {
    float dx = std::max({r.xMin() - p.x, 0.0f, p.x - r.xMax()});
    float dy = std::max({r.yMin() - p.y, 0.0f, p.y - r.yMax()});
    return std::sqrt(dx * dx + dy * dy);
}

// How far along `direction` from a point a rect's centre must lie for the rect (half size
// `half`) to stay `clearance` away from the point.
float StandOff(Vector2 direction, Vector2 half, float clearance) {
    float ax = std::fabs(direction.x), ay = std::fabs(direction.y);
    return std::min(ax > 1e-4f ? (half.x + clearance) / ax : kInfinite,
                    ay > 1e-4f ? (half.y + clearance) / ay : kInfinite);
}

// Where a ray from a rect's centre leaves the rect (half size `half`).
float ExitDistance(Vector2 direction, Vector2 half) {
    return StandOff(direction, half, 0);
}

int Depth(const Transform* t) {
    int depth = 0;
    for (; t->parent(); t = t->parent()) ++depth;
    return depth;
}

// Whether `a` is drawn after (over) `b` in one canvas: a descendant draws after its ancestor,
// and below their nearest common ancestor the later sibling's branch draws last.
bool DrawnLaterInCanvas(const Transform* a, const Transform* b) {
    int da = Depth(a), db = Depth(b);
    for (; da > db; --da) a = a->parent();
    if (a == b) return true;
    for (; db > da; --db) b = b->parent();
    if (a == b) return false;
    while (a->parent() != b->parent()) {
        a = a->parent();
        b = b->parent();
    }
    return a->GetSiblingIndex() > b->GetSiblingIndex();
}

bool DrawnAfter(const Graphic& g, const RectTransform& mine) {
    const RectTransform* theirs = g.rectTransform();
    if (!theirs) return false;
    Canvas *ca = theirs->canvas(), *cb = mine.canvas();
    if (ca == cb)
        return DrawnLaterInCanvas(&theirs->object().transform(), &mine.object().transform());
    // Root canvases draw back to front in the UI pass's order.
    const auto& order = UiSystem::Current().canvases();
    auto at = [&](Canvas* c) { return std::find(order.begin(), order.end(), c) - order.begin(); };
    return at(ca) > at(cb);
}

}  // namespace

void NextFrameButton::Start() {
    if (!currentCamera) currentCamera = Camera::main();
    group_ = GetComponent<CanvasGroup>();
    if (!group_) group_ = object().AddComponent<CanvasGroup>();
    subs_ +=
        ArController::OnCameraChange.Subscribe([this](Camera* camera) { currentCamera = camera; });
    if (arController) subs_ += arController->OnARModelPlaced.Subscribe([this] { OnModelPlaced(); });
    sceneControllers = FindObjectsOfType<SceneController>(true);
    for (SceneController* controller : sceneControllers)
        subs_ += controller->OnTimeStampChange.Subscribe([this](SceneObject* hotspot) {
            if (target.get() != hotspot) side_ = {0, -1};  // a new hotspot starts from below
            target = hotspot;
            Follow();  // the button jumps there in the same frame
        });
}

void NextFrameButton::Update() {
    Follow();
}

Rect NextFrameButton::FreeView() const {
    Rect view = currentCamera ? currentCamera->pixelRect()
                              : Rect{0, 0, static_cast<float>(Application::screenWidth()),
                                     static_cast<float>(Application::screenHeight())};
    view = ViewClearOf(view, keepClearOf);
    auto* rt = GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    return Inset(view, kMargin * (canvas ? canvas->scaleFactor() : 1.0f));
}

float NextFrameButton::ClearanceOnScreen(SceneObject* hotspot, Vector2 anchor) const {
    if (!hotspot || hotspotRadius <= 0 || !currentCamera) return 0;
    Vector3 beside =
        hotspot->transform().position() + currentCamera->transform().right() * hotspotRadius;
    Vector3 s = currentCamera->WorldToScreenPoint(beside);
    return Vector2::Distance({s.x, s.y}, anchor);
}

Rect NextFrameButton::Place(Vector2 anchor, float clearance, Vector2 size, const Rect& view) {
    Vector2 toCentre = view.center() - anchor;
    if (toCentre.magnitude() > kCentreZone * std::min(view.width, view.height))
        side_ = toCentre.normalized();
    // The side facing the middle first; where the view's edge pushes the button back over the
    // hotspot, the four sides in the order they face the middle.
    std::array<Vector2, 5> sides = {side_, Vector2{1, 0}, Vector2{-1, 0}, Vector2{0, 1},
                                    Vector2{0, -1}};
    // An insertion sort, stable like std::stable_sort but without its temporary buffer: this
    // runs every frame, which allocates nothing.
    for (std::size_t i = 2; i < sides.size(); ++i)
        for (std::size_t j = i;
             j > 1 && Vector2::Dot(sides[j], side_) > Vector2::Dot(sides[j - 1], side_); --j)
            std::swap(sides[j], sides[j - 1]);
    Vector2 half = size / 2;
    Rect first{};
    for (std::size_t i = 0; i < sides.size(); ++i) {
        Vector2 centre = anchor + sides[i] * StandOff(sides[i], half, clearance);
        Rect r = ClampInto(centre, size, view);
        if (i == 0) first = r;
        if (DistanceTo(r, anchor) >= clearance - 0.5f) return r;
    }
    return first;
}

void NextFrameButton::Follow() {
    SceneObject* t = target.get();
    Vector3 screen{0, 0, 0};
    if (t && currentCamera) screen = currentCamera->WorldToScreenPoint(t->transform().position());
    anchor_ = {screen.x, screen.y};
    auto* rt = GetComponent<RectTransform>();
    Canvas* canvas = rt ? rt->canvas() : nullptr;
    float px = canvas ? canvas->scaleFactor() : 1.0f;
    Rect own = rt ? rt->screenRect() : Rect{};
    float clearance = ClearanceOnScreen(t, anchor_);
    placed_ = Place(anchor_, clearance + kGap * px, {own.width, own.height}, FreeView());
    Vector2 pivot = rt ? rt->pivot() : Vector2{0.5f, 0.5f};
    Vector3 local = ScreenPointToLocal(object(), {placed_.x + pivot.x * placed_.width,
                                                  placed_.y + pivot.y * placed_.height, screen.z});
    // Unchanged: leave the Transform alone, so the UI pass does not lay the canvas out again.
    if (local != transform().localPosition()) transform().SetLocalPosition(local);

    bool stage = t && screen.z > 0 && (!button || button->interactable());
    SetShown(stage && !CoveredByLaterUi(placed_));
    if (shown_)
        PlaceLeader(placed_, anchor_, clearance,
                    rt ? own.width / std::max(rt->rect().width, 1.0f) : 1);
}

void NextFrameButton::PlaceLeader(const Rect& button, Vector2 anchor, float clearance,
                                  float pixelsPerUnit) {
    if (!leader) return;
    Vector2 centre = button.center();
    Vector2 toward = anchor - centre;
    float length = toward.magnitude();
    Vector2 direction = toward.normalized();
    float from = ExitDistance(direction, {button.width / 2, button.height / 2}) +
                 kLeaderEndGap * pixelsPerUnit;
    // It reaches a little way into the area left uncovered, pointing at its middle without
    // hiding it.
    float to = length - std::max(kLeaderEndGap * pixelsPerUnit, kLeaderReach * clearance);
    float spacing = kDotSpacing * pixelsPerUnit;
    const auto& dots = leader->children();
    int count = to > from && length > 1e-3f ? std::min(static_cast<int>((to - from) / spacing) + 1,
                                                       static_cast<int>(dots.size()))
                                            : 0;
    for (int i = 0; i < static_cast<int>(dots.size()); ++i) {
        SceneObject* dot = dots[i].get();
        dot->SetActive(i < count);
        if (i >= count) continue;
        float along = count > 1 ? from + (to - from) * static_cast<float>(i) / (count - 1) : to;
        Vector2 offset = direction * along / pixelsPerUnit;  // from the button's centre
        if (auto* r = dot->GetComponent<RectTransform>(); r && r->anchoredPosition() != offset)
            r->SetAnchoredPosition(offset);
    }
}

bool NextFrameButton::CoveredByLaterUi(const Rect& rect) const {
    auto* mine = GetComponent<RectTransform>();
    if (!mine) return false;
    for (const auto& hit : UiSystem::Current().hitList()) {
        if (hit.graphic->object().transform().IsChildOf(transform())) continue;
        if (UiRect::Empty(UiRect::Intersect(hit.rect, rect))) continue;
        if (DrawnAfter(*hit.graphic, *mine)) return true;
    }
    return false;
}

void NextFrameButton::SetShown(bool shown) {
    if (shown == shown_ || !group_) return;
    shown_ = shown;
    group_->SetAlpha(shown ? 1.0f : 0.0f);
    group_->SetBlocksRaycasts(shown);
}

void NextFrameButton::ShowStage(int number, int count) {
    if (!label) return;
    std::string text = "\u2192 " + std::to_string(number);
    if (count > 0) text += "/" + std::to_string(count);
    label->SetText(text);
}

void NextFrameButton::OnModelPlaced() {
    Follow();
    StartRoutine(Blink());
}

Routine NextFrameButton::Blink() {
    if (image) image->SetEnabled(false);
    co_await Wait::Seconds(kPlacedBlink);
    if (image) image->SetEnabled(true);
    if (button) button->SetInteractable(true);
}

void AnimationReferences::Start() {
    if (DrillableObj) DrillableObj->SetLayer(kDrillableLayer);
    if (DrillFXObj) DrillFXObj->SetLayer(kDrillFxLayer);
}

}  // namespace trephine
