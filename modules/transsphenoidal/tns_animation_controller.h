// TNS_AnimationController plays the recorded endoscopic approach of the endoscope step under a
// time slider: the clip is frozen and the slider's value, in seconds, picks the pose shown. It
// stops at each opening marker of the catalog's "Transsphenoidal" record, shows the marker's
// title and text and announces its hotspot (OnTimeStampChange) to the floating next button,
// which resumes play. The endoscope step (TNS_Step02) opens the view, pauses it and takes the
// time over in endoscope mode. TNS_AnimationTrigger moves an object between render layers as an
// animated scale reaches zero, so the clip can show or hide it for cameras that draw some layers.
#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "app/scene_controller.h"
#include "catalog/data_types.h"
#include "engine/animation/animation_clip.h"
#include "engine/event/event.h"
#include "engine/scene/scene.h"
#include "modules/transsphenoidal/animation_step.h"

namespace trephine {

class Animator;
class Button;
class RectTransform;
class Slider;
class Text;
class TNS_Step02;

class TNS_AnimationController : public SceneController {
  public:
    // Fields (scene data up to Text_Title, then state)
    SceneObject* Panel_UI = nullptr;
    SceneObject* Root_Animation = nullptr;
    TNS_Step02* controller = nullptr;
    Slider* Slider_Animation = nullptr;  // one unit is one second
    Button* button_nextFrame = nullptr;
    Button* button_Fullscreen = nullptr;
    const ObjectTemplate* TimeMarkerTemplate = nullptr;
    RectTransform* TimeMarkersParent = nullptr;
    Text* Text_TimeMarkers = nullptr;
    Text* Text_Title = nullptr;
    std::vector<AnimationStep> animationSteps;  // not read here
    int currentStep = 2;                        // not read here
    const AnimationData* currentAnimation = nullptr;
    Animator* currentAnimator = nullptr;
    std::shared_ptr<const AnimationClip> currentClip;
    std::optional<AnimationValue> nextAnimationValue;
    SceneObject* timeStampRoot = nullptr;
    float currentAnimationLenght = 0;  // the first closing marker: the end of the played part
    float WholeAnimationLenght = 0;
    float currentSliderValue = 0;
    std::vector<SceneObject*> timeMarkers;
    bool isAnimationSelected = false;
    bool isAnimationPlaying = false;
    Ref<SceneObject> target;
    bool isStarted = false;
    bool isPaused = true;
    bool isAnimationStarted = false;

    Event<bool> OnKeyframeReached;  // true: a marker reached or time back at 0; false: resumed
    Event<> OnAnimationStarted;     // the first frame time advanced
    Event<> OnSliderReleased;
    Event<> OnSliderPressed;

    static constexpr const char* kAnimationName = "Transsphenoidal";
    static constexpr const char* kTimeStampRoot = "TimeStamp_Main";
    static constexpr float kAuthoredSliderMax = 40;  // a slider left at this takes the part's end
    static constexpr float kNoMarkerEventAbove = 0.98f;

    // Operations
    void SetupAnimation(SceneObject* rootAnimation);
    void StartAnimationView();
    void CloseAnimation();
    void UpdateAnimation(float value);
    void UpdateUi(float value);
    void SetButtonPosition(int pos);
    void PointerDown();
    void PointerUp();
    void NextFrame();
    void PreviousFrame();

    // Lifecycle
    void Awake() override;
    void Update() override;

  private:
    const std::vector<AnimationValue>& Opening() const;
    SceneObject* Hotspot(const AnimationValue& marker) const;  // under timeStampRoot, or null
    void CheckHotspots() const;
    void SetNextInteractable(bool value);
    void ShowSlider(bool value);
    float SliderValue() const;
    std::string stateName_;
    bool endWarned_ = false;
    SubscriptionSet subs_;
};

class TNS_AnimationTrigger : public Component {
  public:
    SceneObject* trigger = nullptr;  // its scale is animated
    SceneObject* target = nullptr;
    int layerNumber = 0;

    void Update() override;
};

}  // namespace trephine
