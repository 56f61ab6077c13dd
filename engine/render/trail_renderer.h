// A ribbon left behind a moving object (instrument tips, drawing strokes): a point is added
// when the object has moved `minVertexDistance` from the last one, and points older than `time`
// seconds fade out and are removed. The desktop renderer draws it as a camera-facing strip.
#pragma once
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
    int renderLayer() const { return object().layer(); }

    const std::vector<Point>& points() const { return points_; }
    int positionCount() const { return static_cast<int>(points_.size()); }
    void Clear() { points_.clear(); }
    // Width and colour at a point's age (0 = new, 1 = about to be removed).
    float WidthAt(float age01) const;
    Color ColorAt(float age01) const;

    void OnEnable() override;
    void LateUpdate() override;

  private:
    void Emit();
    std::vector<Point> points_;
};

}  // namespace trephine
