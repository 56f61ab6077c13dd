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

void TrailRenderer::Clear() {
    points_.clear();
    droppedCount_ = 0;
    ++version_;
    ++restarts_;
}

void TrailRenderer::OnEnable() {
    // Moving while disabled draws nothing; the trail starts where the object is now.
    Clear();
    Emit();
}

void TrailRenderer::LateUpdate() {
    if (fades()) {
        const double now = Time::time();
        auto expired = [&](const Point& p) { return now - p.time > time; };
        auto kept = std::remove_if(points_.begin(), points_.end(), expired);
        if (kept != points_.end()) {
            points_.erase(kept, points_.end());
            ++version_;
            ++restarts_;
        }
        // Expiry takes points from the front; the run being simplified is at the back and
        // keeps its meaning, but a trail emptied starts a fresh one.
        if (points_.size() < 2) droppedCount_ = 0;
    }
    Emit();
}

namespace {
float DistanceToSegment(Vector3 p, Vector3 a, Vector3 b) {
    Vector3 ab = b - a;
    float length2 = Vector3::Dot(ab, ab);
    float t = length2 > 0 ? Mathf::Clamp01(Vector3::Dot(p - a, ab) / length2) : 0.0f;
    return Vector3::Distance(p, a + ab * t);
}
}  // namespace

bool TrailRenderer::CanDropLast(Vector3 next) const {
    if (simplifyTolerance <= 0 || points_.size() < 2 || droppedCount_ >= kMaxDropRun) return false;
    const Vector3 anchor = points_[points_.size() - 2].position;
    if (DistanceToSegment(points_.back().position, anchor, next) > simplifyTolerance) return false;
    for (int i = 0; i < droppedCount_; ++i)
        if (DistanceToSegment(dropped_[i], anchor, next) > simplifyTolerance) return false;
    return true;
}

void TrailRenderer::Emit() {
    if (emitting) AddPosition(transform().position());
}

void TrailRenderer::AddPosition(Vector3 here) {
    if (!points_.empty() && Vector3::Distance(points_.back().position, here) < minVertexDistance) {
        return;
    }
    ++version_;
    if (CanDropLast(here)) {
        dropped_[droppedCount_++] = points_.back().position;
        points_.back() = {here, Time::time()};
        return;
    }
    droppedCount_ = 0;
    points_.push_back({here, Time::time()});
}

}  // namespace trephine
