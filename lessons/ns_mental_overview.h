// Ns_Mental_OverView: the step controller of the mental-training scenes. The user reads one step
// panel at a time, looks at its model (in AR if wanted) and moves on with a next button shown once
// the step reports completion; each move passes through a 1.5-second loading fade and moves the
// lesson bookmark one lesson along. After the last step of "TNS_Step01" the endoscope step
// "TNS_Step02" loads. The aneurysm mental training uses the same controller.
//
// Index
//   ToggleReference        a named toggle of the steps
//   Ns_Mental_OverView     the controller (an OverviewStepController that also fulfils IChangeText)
#pragma once
#include <string>
#include <vector>

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/routine/routine.h"
#include "interaction/state_controller.h"
#include "lessons/overview_ui.h"

namespace trephine {

class Button;
class CameraController;
class ObjectTemplate;
class Toggle;

// The steps are the interaction state machine's Step records (name, ID, root, description, next,
// previous): `next` and `previous` are positions in the step list, and a step whose neighbour
// carries its own ID marks the end (or the start) of the sequence.
struct ToggleReference {
    Toggle* component = nullptr;
    std::string name;
};

class Ns_Mental_OverView : public OverviewStepController, public IChangeText {
  public:
    // Fields (scene data)
    Button* nextButton = nullptr;
    Button* previousButton = nullptr;
    Toggle* toggleAR = nullptr;
    // The loading fade: a template holding a LoadingFade, copied under fadeParent for each step
    // change (the copy removes itself once faded out).
    const ObjectTemplate* panelFadeLoading = nullptr;
    SceneObject* fadeParent = nullptr;
    SceneObject* UICanvas = nullptr;            // the step screen
    std::vector<Component*> iGoNextinterfaces;  // components that fulfil IGoNext
    std::vector<Step> steps;
    std::vector<ToggleReference> toggles;
    Step currentStep;
    SceneObject* cameraRot = nullptr;  // the orbit pivot
    SceneObject* camera = nullptr;     // the 3D camera
    Vector3 startPosition;             // the camera's local start position
    Quaternion startRotation;          // not read
    CameraController* cameraController = nullptr;

    Event<> OnArToggled;

    static constexpr double kLoadingSeconds = 1.5;  // the step screen is hidden this long
    static constexpr double kSceneLoadDelay = 0.5;  // before the endoscope step starts loading

    // Operations
    void GoToNextStep();
    void GoToPreviousStep();
    void SetSpecificStep(int target);
    void ResetToggle();   // every toggle hidden and off, without running its handler
    void SetCameraPos();  // the camera back to its start, the pivot unrotated
    void StepLoading();   // hides the screen, fades, then opens currentStep
    Routine FadeLoading(double temp);
    Routine AsyncLoad(std::string _sceneToLoad);

    // Lifecycle
    void Awake() override;
    void Start() override;

  private:
    bool InRange(int index) const { return index >= 0 && index < static_cast<int>(steps.size()); }
    void MoveBookmark(bool forward);
    SubscriptionSet subs_;
    Ref<SceneObject> fadeCopy_;  // the fade StepLoading made last
};

}  // namespace trephine
