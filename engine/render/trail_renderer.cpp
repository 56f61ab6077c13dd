// Trail point bookkeeping, once per frame after the behaviours have moved their objects.
#include "engine/render/trail_renderer.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace trephine {

float TrailRenderer::WidthAt(float age01) const {
    return Mathf::Lerp(startWidth, endWidth, age01);
}

Color TrailRenderer::ColorAt(float age01) const {
    return Color::Lerp(startColor, endColor, age01);
}

void TrailRenderer::OnEnable() {
    // Moving while disabled draws nothing; the trail starts where the object is now.
    points_.clear();
    Emit();
}

void TrailRenderer::LateUpdate() {
    const double now = Time::time();
    auto expired = [&](const Point& p) { return now - p.time > time; };
    points_.erase(std::remove_if(points_.begin(), points_.end(), expired), points_.end());
    Emit();
}

void TrailRenderer::Emit() {
    if (!emitting) return;
    Vector3 here = transform().position();
    if (!points_.empty() && Vector3::Distance(points_.back().position, here) < minVertexDistance) {
        return;
    }
    points_.push_back({here, Time::time()});
}

}  // namespace trephine
