// The timeline of the AR models (the training box, the aneurysm): the model's opening clip, frozen
// at speed 0, shows the pose the slider selects; the slider stops by itself at each opening marker
// of the model's catalog animation, shows its title and text, announces its hotspot (under the
// model's "TimeStamp_Main") to the floating next button, and plays on to the next marker when that
// button is pressed or the slider is let go.
//
//   start (after 0.5 s)   binds the buttons, the slider, the tracker, the swap handler and every
//                         SceneAR controller of the scene
//   PrepareAnimations     a tracked model was shown: SetupAnimation with its animation root
//   SetupAnimation        the model's clip frozen at 0, the slider 0..first closing marker, a tick
//                         per opening marker under TimeMarkersParent
//   StartAnimationView    the panel shown at the first marker; CloseAnimation hides it
//   UpdateUi(value)       OnTimeStampReached(title) for every marker up to value, in order
//   UpdateAnimation(value) the pose at value; stops at nextAnimationValue (not while the pointer
//                         is held); above 98 % of the slider no marker is announced
//   every frame           while open and playing, the slider grows by the frame time
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/scene_controller.h"
#include "catalog/data_types.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"

namespace trephine {

class AnimationClip;
class Animator;
class ArReference;
class Button;
class ImageTracking;
class ObjectTemplate;
class RectTransform;
class Slider;
class SwapImageTrackingHandler;
class Text;

class ARAnimationController : public SceneController {
  public:
    // Fields (scene data down to Text_TimeMarkers, then the state of the current model)
    SceneObject* Panel_UI = nullptr;
    ImageTracking* imageTracking = nullptr;
    SwapImageTrackingHandler* swapHandler = nullptr;
    Slider* Slider_Animation = nullptr;
    Button* button_nextFrame = nullptr;
    Button* button_Fullscreen = nullptr;
    const ObjectTemplate* TimeMarkerTemplate = nullptr;
    RectTransform* TimeMarkersParent = nullptr;
    Text* Text_TimeMarkers = nullptr;
    const AnimationData* currentAnimation = nullptr;
    Ref<Animator> currentAnimator;  // references into the model read as null once it is gone
    std::shared_ptr<const AnimationClip> currentClip;
    AnimationValue nextAnimationValue;
    Ref<SceneObject> timeStampRoot;    // "TimeStamp_Main" below the player (else the player)
    float currentAnimationLenght = 0;  // the opening part: up to the first closing marker
    float WholeAnimationLenght = 0;
    float currentSliderValue = 0;
    std::vector<SceneObject*> timeMarkers;
    bool isAnimationSelected = false;
    bool isAnimationPlaying = false;
    Ref<SceneObject> target;
    bool isStarted = false;
    SceneObject* Root_Animation = nullptr;
    Ref<ArReference> currentArReference;
    Event<std::string> OnTimeStampReached;  // a marker was reached: its title

    static constexpr double kStartDelay = 0.5;  // the scene's other components subscribe first
    static constexpr float kNoMarkerEventAbove = 0.98f;  // normalised slider value

    // Operations
    void PrepareAnimations(SceneObject* model);
    void SetupAnimation(SceneObject* reference, SceneObject* rootAnimation);
    void StartAnimationView();
    void CloseAnimation();
    void UpdateUi(float value);
    void UpdateAnimation(float value);
    void PointerDown();  // bound to the slider's press
    void PointerUp();    // and release

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    Routine Bind();
    void ClearTicks();
    void PlaceTicks();
    // The opening marker's hotspot below timeStampRoot, or null.
    SceneObject* HotspotOf(const AnimationValue& marker) const;
    // The stop at opening marker i: the marker, or past the last one the end of the opening part.
    AnimationValue StopAt(std::size_t i) const;
    const std::vector<AnimationValue>& Markers() const;
    void SetNextInteractable(bool value);
    void Announce(SceneObject* hotspot);
    void ShowClipAt(float seconds);

    std::string stateName_;  // the animator state that plays currentClip
    Subscription imageSpawned_;
    SubscriptionSet subs_;
};

}  // namespace trephine
