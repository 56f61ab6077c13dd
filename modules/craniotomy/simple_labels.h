// SimpleLabels: puts a readable name label on each anchor of a label set (the children of the
// object named LabelsRootName) and keeps every anchor turned like the camera, so the labels face
// the viewer. On the left side the labels undo the mirrored head, so their text reads normally.
// The label's 3D text is its WorldLabel (drawn upright on the screen at the anchor) or a Text.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class AnimationReferences;
class Camera;
class ObjectTemplate;

class SimpleLabels : public Component {
  public:
    std::string LabelsRootName;                     // the object whose children are the anchors
    const ObjectTemplate* LabelTemplate = nullptr;  // one label: a WorldLabel or Text, an Image
    Color LabelColor = Color::white();
    float LabelsScale = 1;
    SceneObject* LabelsRoot = nullptr;  // found by name
    bool isLabelsInit = false;
    Camera* currentCamera = nullptr;  // follows the AR controller's announcements
    AnimationReferences* animationReferences = nullptr;  // the scene's; its labels are flashed once

    void Start() override;
    void Update() override;

    Routine CreateLabels();
    Routine FixLabels();

  private:
    Subscription cameraChange_;
};

}  // namespace trephine
