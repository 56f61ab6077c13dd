// Screen placement of the names shown in the 3D view.
#include "engine/render/world_label.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"
#include "engine/render/camera.h"

namespace trephine {

WorldLabel::Placement WorldLabel::PlaceIn(const Camera& camera) const {
    Placement p;
    if (!camera.RendersLayer(object().layer())) return p;
    const Vector3 screen = camera.WorldToScreenPoint(transform().position());
    const Rect view = camera.pixelRect();
    if (screen.z <= camera.nearClipPlane || screen.z >= camera.farClipPlane) return p;
    if (screen.x < view.xMin() || screen.x > view.xMax() || screen.y < view.yMin() ||
        screen.y > view.yMax())
        return p;
    // The view at depth z is 2 * z * tan(fov / 2) world units high, and dividing by its height in
    // pixels gives the units one pixel covers. With a 90 degree field, depth 1 and 1000 pixels
    // that is 0.002, so a worldSize of 0.004 asks for 2 pixels and is raised to minPixelSize.
    const float tanHalf = std::tan(camera.fieldOfView() * 0.5f * Mathf::Deg2Rad);
    const float perPixel = 2 * screen.z * tanHalf / std::max(view.height, 1.0f);
    p.visible = true;
    p.camera = &camera;
    p.point = {screen.x, screen.y};
    p.depth = screen.z;
    p.pixelSize = std::clamp(worldSize / perPixel, minPixelSize, maxPixelSize);
    return p;
}

WorldLabel::Placement WorldLabel::Place(const std::vector<Camera*>& cameras) const {
    // Null cameras are skipped, and with no camera showing the point the default, invisible
    // Placement is returned.
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it)
        if (*it)
            if (Placement p = PlaceIn(**it); p.visible) return p;
    return {};
}

void SpreadLabels(std::vector<Rect>& boxes) {
    auto overlaps = [](const Rect& a, const Rect& b) {
        return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() &&
               b.yMin() < a.yMax();
    };
    for (std::size_t i = 1; i < boxes.size(); ++i) {
        // Each move clears one box and only ever goes up, so this ends within i moves.
        for (std::size_t moves = 0; moves <= i; ++moves) {
            float up = 0;
            // Takes the largest lift that any overlapped box asks for. The strict comparisons in
            // `overlaps` let boxes touch, so one resting exactly on another's top edge stays
            // there.
            for (std::size_t j = 0; j < i; ++j)
                if (overlaps(boxes[i], boxes[j]))
                    up = std::max(up, boxes[j].yMax() - boxes[i].yMin());
            if (up <= 0) break;
            boxes[i].y += up;
        }
    }
}

}  // namespace trephine
