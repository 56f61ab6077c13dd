// Screen points for UI elements: the local position that puts an element's pivot at a screen
// point, whatever canvas scale and parents lie above it.
#pragma once
#include "engine/math/vector.h"

namespace trephine {

class SceneObject;

// The Transform local position placing the element's pivot at screenPoint (pixels, origin
// bottom-left); z is passed through. Without a RectTransform parent the point is used as it is.
Vector3 ScreenPointToLocal(const SceneObject& element, Vector3 screenPoint);
// Where the element's pivot is on the screen (pixels); z is the Transform's local z.
Vector3 ScreenPositionOf(const SceneObject& element);

}  // namespace trephine
