// Step 4 of the craniotomy module: the opening phase of the chosen craniotomy's operation-field
// animation, played marker by marker on the head as it was positioned, under a time slider.
#pragma once
#include "modules/craniotomy/step04_operation_field.h"

namespace trephine {

// The playback fields (HeadRoot ... target) come from OperationFieldPlayback in their order;
// Button_Next sits after Button_Previous.
class NS_Craniotomies_Step04 : public OperationFieldPlayback {
  public:
    NS_Craniotomies_Step04() : OperationFieldPlayback(Phase::Opening) {}

    Button* Button_Next = nullptr;  // its parent container is shown once the slider has left 0

    void Start() override;
    void Update() override;

  private:
    SceneObject* NextContainer() const;
    Subscription next_;
};

}  // namespace trephine
