// NsOverviewManual: the manual (video) lesson of a training chapter. The lesson's clip plays in
// the scene's video player under a slider over its frames; play/pause (its picture shown at once
// and faded out once playing), restart, previous and next lesson, and finish at the end of the
// series. Changing lesson reloads the scene, which takes the new lesson's clip when it starts.
// It is the scene's lesson controller for the lesson frame (OverviewUi) and asks for the tips
// panel (IOpenHints).
#pragma once

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "lessons/overview_ui.h"

namespace trephine {

class Button;
class Image;
class Slider;
class VideoPlayer;

class NsOverviewManual : public OverviewStepController, public IOpenHints {
  public:
    VideoPlayer* player = nullptr;
    Button* buttonPlay = nullptr;
    Button* buttonRestart = nullptr;
    Button* buttonNext = nullptr;
    Button* buttonBack = nullptr;
    Button* buttonFinish = nullptr;
    Image* buttonImage = nullptr;  // the play button's picture
    Slider* slider = nullptr;      // over the clip's frames
    bool isPlaying = false;

    static constexpr double kTimerStep = 0.04;  // the slider's timer: one frame at 25 a second

    void Start() override;
    void Play();
    void Pause();
    void Restart();
    void NextLesson();
    void PreviousLesson();
    void OpenHints();
    void SetFrame(int nFrame, VideoPlayer* video);
    void SpawnTimer();  // while playing, the slider moves on one frame every kTimerStep
    void HideButton();  // after 0.4 s the play picture fades out in 0.3 s

  private:
    void PlayPressed();
    void SetImageAlpha(float alpha);
    void SetSliderRange();
    Routine Timer();
    Routine FadeOutPlayImage();
    SubscriptionSet subs_;
    RoutineHandle timer_, hide_;
};

}  // namespace trephine
