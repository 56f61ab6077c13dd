// Step 6 of the craniotomy module, its last: the closing phase of the operation-field animation
// (from the first closing marker to the end of the clip), played marker by marker like step 4,
// with a Rewind button that asks for the pop-up attached to the step.
#pragma once
#include "app/contracts.h"
#include "engine/routine/routine.h"
#include "modules/craniotomy/step04_operation_field.h"

namespace trephine {

// The playback fields come from OperationFieldPlayback; Button_Rewind takes Next's place and the
// step raises OnPopUp (IPopUp) when it is pressed.
class NS_Craniotomies_Step06 : public OperationFieldPlayback, public IPopUp {
  public:
    NS_Craniotomies_Step06() : OperationFieldPlayback(Phase::Closing) {}

    Button* Button_Rewind = nullptr;

    // Nothing is set up or wired before this wait has passed, so the scene's other components
    // exist and have subscribed first.
    static constexpr double kStartDelay = 0.1;

    void Start() override;

  private:
    Routine DelayedStart();
    Subscription rewind_;
};

}  // namespace trephine
