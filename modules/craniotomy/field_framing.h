// FieldFraming: keeps the operation field in the middle of the part of the view the screen leaves
// free (below the header, beside the side panel, above the bottom bar) and tells the field steps
// how far back their camera must stand for the field to fit in it.
//
// The orbit rig's cameras sit on the pivot's zoom axis; the steps put the pivot on the field's
// centre. Every frame each camera is turned (yaw and pitch about the pivot's frame, no roll) so
// that its ray through the free view's middle passes through the pivot, whatever its lens shift,
// field of view or the panels' current places (they slide away in full screen). Zooming keeps the
// field where it is, since the turn does not depend on the distance.
#pragma once
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/bounds.h"
#include "engine/scene/object.h"

namespace trephine {

class Camera;
class RectTransform;

class FieldFraming : public Component {
  public:
    // Scene data
    SceneObject* pivot = nullptr;        // the orbit pivot (the camera dummy)
    std::vector<Camera*> cameras;        // on the pivot's zoom axis; the last one is looked through
    RectTransform* header = nullptr;     // the header's lowest element
    RectTransform* sidePanel = nullptr;  // the panel along the left edge
    RectTransform* bottomBar = nullptr;  // the bar along the bottom edge
    float margin = 0.1f;                 // of the free view's half size, kept clear round the field

    // The free part of the screen in pixels (origin bottom-left), from the panels as they stand.
    Rect FreeView() const;
    // The camera distance from the field's centre at which the whole box fits inside the free
    // view of the camera looked through (its bounding sphere does, whatever the view's angle).
    float DistanceToFit(const Bounds& field) const;
    // Turns every camera so the pivot shows in the free view's middle.
    void Aim();

    void LateUpdate() override { Aim(); }
};

}  // namespace trephine
