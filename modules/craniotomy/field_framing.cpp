// Aims the field steps' cameras at the free view's middle and sizes the field to it.
#include "modules/craniotomy/field_framing.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/math/mathf.h"
#include "engine/math/quaternion.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace trephine {

namespace {
bool Shown(const RectTransform* rect) {
    return rect && rect->object().activeInHierarchy();
}
}  // namespace

Rect FieldFraming::FreeView() const {
    const float width = static_cast<float>(Application::screenWidth());
    const float height = static_cast<float>(Application::screenHeight());
    float left = 0, bottom = 0, top = height;
    if (Shown(header)) top = std::clamp(header->screenRect().yMin(), 0.0f, height);
    if (Shown(sidePanel)) left = std::clamp(sidePanel->screenRect().xMax(), 0.0f, width);
    if (Shown(bottomBar)) bottom = std::clamp(bottomBar->screenRect().yMax(), 0.0f, top);
    return {left, bottom, std::max(width - left, 1.0f), std::max(top - bottom, 1.0f)};
}

float FieldFraming::DistanceToFit(const Bounds& field) const {
    const Camera* camera = cameras.empty() ? nullptr : cameras.back();
    if (!camera) return 0;
    const Rect view = camera->pixelRect();
    const Rect free = FreeView();
    if (view.height <= 0 || view.width <= 0) return 0;
    // Half angles the free view spans about its middle, less the margin.
    const float tanHalfV = std::tan(camera->fieldOfView() * 0.5f * Mathf::Deg2Rad);
    const float tanHalfH = tanHalfV * camera->aspect();
    const float keep = 1 - margin;
    const float tanV = tanHalfV * std::min(free.height, view.height) / view.height * keep;
    const float tanH = tanHalfH * std::min(free.width, view.width) / view.width * keep;
    const float halfAngle = std::atan(std::min(tanV, tanH));
    const float radius = field.extents.magnitude();
    return halfAngle > 0 ? radius / std::sin(halfAngle) : 0;
}

void FieldFraming::Aim() {
    if (!pivot) return;
    const Rect free = FreeView();
    const Vector3 target{free.center().x, free.center().y, 1};
    const Quaternion frame = pivot->transform().rotation();
    for (Camera* camera : cameras) {
        if (!camera) continue;
        Transform& t = camera->transform();
        // The ray through the free view's middle, in the camera's own axes: (a, b, 1).
        Vector3 d = t.InverseTransformDirection(camera->ScreenPointToRay(target).direction);
        if (d.z <= 1e-4f) continue;
        const float a = d.x / d.z, b = d.y / d.z;
        // Seen from a camera turned by pitch p and yaw y in the pivot's frame, the zoom axis has
        // the direction (-sin y, cos y sin p, cos y cos p): make it (a, b, 1).
        const float pitch = std::atan(b);
        const float yaw = std::atan(-a * std::cos(pitch));
        t.SetRotation(frame * Quaternion::Euler(pitch * Mathf::Rad2Deg, yaw * Mathf::Rad2Deg, 0));
    }
}

}  // namespace trephine
