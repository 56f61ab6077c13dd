// Screen points for UI elements.
#include "interaction/screen_point.h"

#include <algorithm>
#include <array>

#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"

namespace trephine {

namespace {

// A rect with a negative width or height counts as 0, so two negative sides can't multiply into a
// positive area and win in CutOff.
float Area(const Rect& r) {
    return std::max(r.width, 0.0f) * std::max(r.height, 0.0f);
}

// The candidates are full strips right, left, above and below the panel. For a 100 x 50 view with
// a panel over its bottom 10, the strip above has area 100 x 40 and the others have none. On a tie
// the first in the list wins.
Rect CutOff(const Rect& view, const Rect& panel) {
    if (UiRect::Empty(UiRect::Intersect(view, panel))) return view;
    const std::array<Rect, 4> rest = {
        UiRect::MinMax(panel.xMax(), view.yMin(), view.xMax(), view.yMax()),
        UiRect::MinMax(view.xMin(), view.yMin(), panel.xMin(), view.yMax()),
        UiRect::MinMax(view.xMin(), panel.yMax(), view.xMax(), view.yMax()),
        UiRect::MinMax(view.xMin(), view.yMin(), view.xMax(), panel.yMin())};
    return *std::max_element(rest.begin(), rest.end(),
                             [](const Rect& a, const Rect& b) { return Area(a) < Area(b); });
}

}  // namespace

Vector3 ScreenPointToLocal(const SceneObject& element, Vector3 screenPoint) {
    SceneObject* parent = element.parent();
    auto* parentRect = parent ? parent->GetComponent<RectTransform>() : nullptr;
    if (!parentRect) return screenPoint;
    Vector2 local = parentRect->ScreenToLocal({screenPoint.x, screenPoint.y});
    return {local.x, local.y, screenPoint.z};
}

Vector3 ScreenPositionOf(const SceneObject& element) {
    float z = element.transform().localPosition().z;
    auto* rect = element.GetComponent<RectTransform>();
    if (!rect) return element.transform().position();
    Rect r = rect->screenRect();
    Vector2 pivot = rect->pivot();
    // The pivot is a fraction of the rect: x 100, width 200 and pivot 0.5 give 200.
    return {r.x + pivot.x * r.width, r.y + pivot.y * r.height, z};
}

// Each panel cuts what the earlier ones left, so the order of the list can change the result.
Rect ViewClearOf(Rect view, const std::vector<RectTransform*>& panels) {
    for (RectTransform* panel : panels)
        if (panel && panel->object().activeInHierarchy()) view = CutOff(view, panel->screenRect());
    return view;
}

}  // namespace trephine
