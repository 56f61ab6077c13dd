// OverviewArBot: the hybrid lesson controller of the aneurysm approach. The lesson scene holds the
// aneurysm AR module; each hybrid lesson is one step of this controller (the case, the surface
// landmarks, the craniotomy choice, the opening animation), and next and back move between them
// inside the scene with a short loading fade, the bookmark following one lesson per step.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "lessons/overview_ui.h"
#include "lessons/training_records.h"

namespace trephine {

class Button;
class NS_Aneurysm;
class ObjectTemplate;
class Text;

class OverviewArBot : public OverviewStepController {
  public:
    // Scene data, in declaration order.
    SceneObject* craniotomySelection = nullptr;  // the craniotomy choice panel
    NS_Aneurysm* controller = nullptr;
    Text* Text_Title = nullptr;
    Text* previousCr = nullptr;  // the craniotomy and the case chosen when the step was left
    Text* previousAN = nullptr;
    Button* next = nullptr;
    Button* back = nullptr;
    // The loading fade: a template holding a LoadingFade, copied under fadeParent for each step
    // change (the copy removes itself once faded out).
    const ObjectTemplate* panelFadeLoading = nullptr;
    SceneObject* fadeParent = nullptr;
    SceneObject* UICanvas = nullptr;
    SceneObject* animationPanel = nullptr;
    std::vector<HybridStep> steps;
    int currentLesson = 0;  // the step shown

    static constexpr int kAnimationLesson = 3;       // the lesson that opens the animation
    static constexpr double kSetupDelay = 0.1;       // after the marker's model is taken over
    static constexpr double kSelectDelay = 0.6;      // before the step's first button is pressed
    static constexpr double kFadeSeconds = 0.9;      // the step screen is hidden this long
    static constexpr float kUnselectedAlpha = 0.7f;  // the module's buttons before a choice
    static constexpr const char* kAnimationCraniotomy = "Pterional";

    // Operations
    void Setlesson(int chapter);
    void NextStep();
    void PreviousStep();
    void StepLoading();
    void SelectButton(int chapter);
    Routine FadeLoading(double temp);
    Routine Setup();

    // Lifecycle
    void Start() override;

  private:
    Routine SelectAfterDelay(int chapter);
    SubscriptionSet subs_;
    Ref<SceneObject> fadeCopy_;
};

}  // namespace trephine
