// Screen points for UI elements.
#include "interaction/screen_point.h"

#include "engine/scene/object.h"
#include "engine/ui/rect_transform.h"

namespace trephine {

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
    return {r.x + pivot.x * r.width, r.y + pivot.y * r.height, z};
}

}  // namespace trephine
