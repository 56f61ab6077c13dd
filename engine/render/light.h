// Lights. The renderer lights surfaces with the brightest enabled directional light (its
// object's +z is the direction the light travels) plus an ambient term.
#pragma once
#include "engine/math/color.h"
#include "engine/scene/object.h"

namespace trephine {

class Light : public Component {
  public:
    enum class Type { Directional, Point, Spot };

    Type type = Type::Directional;
    Color color = Color::white();
    float intensity = 1.0f;

    Vector3 direction() const { return transform().forward(); }
};

}  // namespace trephine
