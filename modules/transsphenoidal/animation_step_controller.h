// AnimationStepController: the step slider of the endoscopic lessons. Each lesson of the training
// path plays one fixed window of the recorded approach (animationSteps); the slider is held
// inside the window, and near its end the next-step (or, on the last step, finish) button takes
// the play controls' place. Changing step passes through the loading fade and moves the lesson
// bookmark. A lesson before the endoscopic ones goes back to the mental steps ("TNS_Step01").
#pragma once
#include <vector>

#include "engine/routine/routine.h"
#include "lessons/overview_ui.h"
#include "modules/transsphenoidal/animation_step.h"

namespace trephine {

class Button;
class ObjectTemplate;
class Slider;
class TNS_AnimationController;

class AnimationStepController : public OverviewStepController {
  public:
    // Fields (scene data up to animationSteps)
    Slider* slider = nullptr;
    Button* Button_Next = nullptr;
    Button* Button_Back = nullptr;
    Button* Button_Finish = nullptr;
    TNS_AnimationController* animationController = nullptr;
    SceneObject* play = nullptr;          // the group shown while a step plays
    SceneObject* next = nullptr;          // the next-step button's object
    std::vector<SceneObject*> toDisable;  // one per step: the step's own object is hidden
    // The loading fade: a template holding a LoadingFade, copied under fadeParent.
    const ObjectTemplate* panelFadeLoading = nullptr;
    SceneObject* fadeParent = nullptr;
    SceneObject* UICanvas = nullptr;
    Button* button_NextFrame = nullptr;
    std::vector<AnimationStep> animationSteps;
    int currentStep = 3;
    static constexpr int gapLesson = 2;  // the lessons before the endoscopic ones

    static constexpr float kEndingSeconds = 3.2f;  // the next button shows this near the end
    static constexpr double kLoadingSeconds = 1;
    static constexpr int kLastStep = 2;  // its end shows finish instead of next

    void SetupSlider();
    void ClampSlider(float newValue);
    void StepLoading(bool forward);

    void Awake() override;
    void Start() override;

  private:
    Routine FinishLoading(bool forward, Ref<SceneObject> fade);
    void AnnounceWindowStart(float start);
    bool valid_ = false;  // currentStep names a window
    SubscriptionSet subs_;
};

}  // namespace trephine
