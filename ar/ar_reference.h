// ArReference: the component on every model shown for a printed marker. It says which
// experience the model belongs to (the training box, the aneurysm case) and which catalog
// animation the AR timeline plays for it. The box and aneurysm models carry subclasses
// (BoxArReference, AneurysmReference) with their own parts.
#pragma once
#include <string>

#include "engine/scene/object.h"

namespace trephine {

class ArReference : public Component {
  public:
    enum class Type { BoxAr = 0, Aneurysm = 1, Empty = 2 };

    // Fields (scene data; the aneurysm controller rewrites animationName when a craniotomy is
    // chosen)
    std::string animationName;  // the catalog animation the AR timeline plays for this model
    Type thisType = Type::Empty;
};

const char* ToString(ArReference::Type type);  // "BoxAr", "Aneurysm", "Empty"

}  // namespace trephine
