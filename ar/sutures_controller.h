// The suture pad's screen: the pad's video played step by step under a time slider, and a
// second slider for the video's transparency.
//
//   a pad shown      its video prepared and started, the time slider's range the clip's length,
//                    the next stop its first step (or "End" at the clip's frame count, beyond
//                    the slider's range, for a pad without steps), a tick on the time bar per
//                    step. A second pad adds its ticks to the bar
//   every frame      while the video plays the slider follows it until the next stop, where the
//                    video pauses on the step's picture; the next stop is then the step after
//   the time slider  moved to 0: the steps rewind and the video stops; moved while paused: the
//                    video goes on from the slider. Released (PointerUp): the video to the
//                    slider's whole seconds, the next stop the first step at or after it
//   transparency     the video material's "_BaseColor" alpha, its colour kept
// A pad without a SutureReference is shown and left alone. The help hides with the first pad
// seen; Button_Back goes back to the dashboard (the tracker resets the AR session as it goes).
#pragma once
#include "ar/sutures_image_tracking.h"
#include "engine/math/color.h"
#include "engine/routine/routine.h"

namespace trephine {

class Button;
class RectTransform;
class Slider;
class Text;

class SuturesController : public Component {
  public:
    static constexpr const char* kEnd = "End";

    // Scene data
    SuturesImageTracking* _imageTracking = nullptr;
    Text* debugText = nullptr;  // not used
    Slider* video_Slider = nullptr;
    Slider* transparency_Slider = nullptr;
    const ObjectTemplate* TimeMarkerTemplate = nullptr;  // a step's tick
    RectTransform* TimeMarkersParent = nullptr;          // the time bar
    SceneObject* Panel_ARHelp = nullptr;  // optional: shown until a first pad is seen
    Button* Button_Back = nullptr;        // optional: back to "NS_Dashboard"
    // Run time
    bool isUpdating = false;  // the slider advances
    SutureReference* currentReference = nullptr;
    VideoPlayer* currentPlayer = nullptr;
    Color currentColor = Color::white();  // the video material's colour when the pad was shown
    float debugValue = 0;
    bool debugBool = false;
    SuturesSteps nextStep;  // the next stop

    void SetNewSutures(SceneObject* newObject);
    // True while t lies before the next stop; on reaching it the stop moves on and it is false.
    bool CheckForSteps(float currentTime);
    // The first step at or after the value (the video goes on), else "End".
    SuturesSteps SetNextStep(float currentValue);
    void PointerUp();  // the time slider released

    void Start() override;
    void Update() override;

  private:
    Routine Prepare(SutureReference* reference);
    void VideoSliderChanged(float v);
    void TransparencyChanged(float v);
    SuturesSteps FirstStop() const;
    SuturesSteps EndStop() const;
    void Advance();
    void PlayFromSlider();
    SubscriptionSet subs_;
    RoutineHandle preparing_;
};

}  // namespace trephine
