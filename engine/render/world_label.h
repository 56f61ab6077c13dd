// WorldLabel: a short name shown at its object's place in the 3D view. It is drawn flat on the
// screen over the 3D image, so it always faces the viewer and never reads mirrored, whatever the
// rotation or the (negative) scale of its parents; it shrinks with distance like the anatomy it
// names but stays within a readable size, on a dark backdrop, lifted a little above its point
// with a leader down to it.
//
// Index
//   WorldLabel           the component: text, colours, sizes
//   WorldLabel::PlaceIn  where and how big it shows through one camera
//   WorldLabel::Place    the camera that shows it (the last drawn that sees its point)
//   SpreadLabels         moves overlapping label boxes apart, nearest first
#pragma once
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class Camera;

class WorldLabel : public Component {
  public:
    std::string text;
    Color color = Color::white();
    Color backdrop{0.04f, 0.06f, 0.09f, 0.88f};
    float worldSize = 0.004f;  // letter height in world units, before the clamp below
    float minPixelSize = 16, maxPixelSize = 30;
    float lift = 16;  // pixels between the point and the backdrop's lower edge

    struct Placement {
        bool visible = false;
        const Camera* camera = nullptr;
        Vector2 point;        // the labelled point on the screen, pixels from the bottom-left
        float depth = 0;      // along the camera's view
        float pixelSize = 0;  // letter height in pixels
    };
    // Through `camera`: hidden when the point is behind it, outside its viewport or on a layer
    // it does not render.
    Placement PlaceIn(const Camera& camera) const;
    // Through the last camera of `cameras` (in drawing order) that shows the point: a later
    // camera draws over the earlier ones' image.
    Placement Place(const std::vector<Camera*>& cameras) const;
};

// Moves each box up, in order, until it overlaps none of those before it (the first ones keep
// their places: give the nearest labels first). Boxes are screen rects, y up.
void SpreadLabels(std::vector<Rect>& boxes);

}  // namespace trephine
