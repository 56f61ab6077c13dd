// Screen points for UI elements: the local position that puts an element's pivot at a screen
// point, whatever canvas scale and parents lie above it.
#pragma once
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"

namespace trephine {

class RectTransform;
class SceneObject;

// The Transform local position placing the element's pivot at screenPoint (pixels, origin
// bottom-left); z is passed through. Without a RectTransform parent the point is used as it is.
Vector3 ScreenPointToLocal(const SceneObject& element, Vector3 screenPoint);
// Where the element's pivot is on the screen (pixels); z is the Transform's local z.
Vector3 ScreenPositionOf(const SceneObject& element);
// The part of a view (pixels) that no active panel lies over: each panel over it is cut off from
// the side that keeps the most of the view, so a bar along an edge takes away its strip.
Rect ViewClearOf(Rect view, const std::vector<RectTransform*>& panels);

}  // namespace trephine
