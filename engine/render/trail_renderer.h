// A ribbon left behind a moving object (instrument tips, drawing strokes): a point is added
// when the object has moved `minVertexDistance` from the last one, and points older than `time`
// seconds fade out and are removed (`kForever` keeps them: a drawn stroke). The desktop renderer
// draws it as a camera-facing strip.
//
// With a `simplifyTolerance`, a trail that grows long stays light: the newest point replaces the
// last one while every point passed over since the last kept one lies within the tolerance of
// the line to the new point, so a straight or gently curved run keeps only its ends.
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class TrailRenderer : public Component {
  public:
    struct Point {
        Vector3 position;
        double time;  // when it was added (engine time)
    };

    float time = 5.0f;  // seconds a point lives
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    float minVertexDistance = 0.1f;
    bool emitting = true;
    // Among the see-through things of a view, higher orders draw later (over lower ones) whatever
    // their depth; equal orders go back to front.
    int sortingOrder = 0;
    // Drawn over the scene's surfaces instead of hidden behind them (notes drawn over a model).
    bool drawOnTop = false;
    // World distance within which a point may be dropped from the line through its neighbours;
    // 0 keeps every point.
    float simplifyTolerance = 0;
    int renderLayer() const { return object().layer(); }

    static constexpr float kForever = std::numeric_limits<float>::infinity();
    bool fades() const { return time != kForever; }

    const std::vector<Point>& points() const { return points_; }
    int positionCount() const { return static_cast<int>(points_.size()); }
    void Clear();
    // Adds a point as if the object had moved there (a trail that must begin at a given place
    // before its first frame's update).
    void AddPosition(Vector3 position);
    // Changes whenever the points do, so a renderer can keep what it built from them.
    std::uint64_t version() const { return version_; }
    // Changes when points go other than from the back (cleared, expired): while it stays, a new
    // version only added points at the back or moved the last one.
    std::uint64_t restarts() const { return restarts_; }
    // Width and colour at a point's age (0 = new, 1 = about to be removed).
    float WidthAt(float age01) const;
    Color ColorAt(float age01) const;

    void OnEnable() override;
    void LateUpdate() override;

    // Points a simplified run may pass over before one is kept anyway: bounds the work per point
    // and how far apart kept points lie on a long straight run.
    static constexpr int kMaxDropRun = 32;

  private:
    void Emit();
    bool CanDropLast(Vector3 next) const;
    std::vector<Point> points_;
    std::array<Vector3, kMaxDropRun> dropped_{};  // passed over since the last kept point
    int droppedCount_ = 0;
    std::uint64_t version_ = 0;
    std::uint64_t restarts_ = 0;
};

}  // namespace trephine
