// TNSBotAr guides the transsphenoidal lesson on the training box: once the box marker is found it
// opens the bones view (first lesson) or the approach's animation view (second lesson), and it
// moves the lesson bookmark forwards and backwards as the box's animation view is switched on and
// off, showing the lesson's navigation to match.
#pragma once

#include "engine/routine/routine.h"
#include "lessons/overview_ui.h"

namespace trephine {

class NS_BoxAr;

class TNSBotAr : public OverviewStepController {
  public:
    NS_BoxAr* boxAr = nullptr;
    SceneObject* back = nullptr;  // the lesson's navigation controls
    SceneObject* next = nullptr;
    SceneObject* finish = nullptr;

    static constexpr double kViewDelay = 0.5;  // after the marker is found

    void PrepareStep1();
    void PrepareStep2();
    Routine Step1();
    Routine Step2();

    void Start() override;

  private:
    void AnimationViewSwitched(bool on);
    Subscription found_;
    SubscriptionSet subs_;
};

}  // namespace trephine
