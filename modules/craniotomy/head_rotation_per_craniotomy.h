// HeadRotationForSpecificCraniotomy: for one named craniotomy, turns a scene object to a set
// local rotation and swaps the visibility of two lists of objects, half a second after start
// (once the session's craniotomy is settled and the scene's other components exist).
#pragma once
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class HeadRotationForSpecificCraniotomy : public Component {
  public:
    std::string toCheck;  // a craniotomy name
    SceneObject* toRotate = nullptr;
    Quaternion newRotation;
    std::vector<SceneObject*> toDisable;
    std::vector<SceneObject*> toEnable;

    void Start() override;

  private:
    Routine Apply();
};

}  // namespace trephine
