#include "lessons/ns_overview_manual.h"

#include <algorithm>

#include "catalog/data_service.h"
#include "engine/core/engine.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/video/video_player.h"
#include "lessons/training_records.h"

namespace trephine {

namespace {
Bookmark& TheBookmark() {
    return DataService::Instance().currentSession.bookmark;
}
bool HasBookmark() {
    return TheBookmark().chapter && TheBookmark().currentLesson;
}
void SetActive(Button* button, bool active) {
    if (button) button->object().SetActive(active);
}
}  // namespace

void NsOverviewManual::Start() {
    if (player)
        if (auto* lesson = dynamic_cast<LessonVideoPlayer*>(TheBookmark().currentLesson)) {
            player->source = VideoPlayer::Source::Clip;
            player->clip = lesson->clip;
        }
    // The frame count is the clip's, known once the player has opened it.
    if (player) {
        SetSliderRange();
        subs_ += player->prepareCompleted.Subscribe([this](VideoPlayer&) { SetSliderRange(); });
    }
    if (buttonPlay) subs_ += buttonPlay->onClick.Subscribe([this] { PlayPressed(); });
    if (buttonRestart) subs_ += buttonRestart->onClick.Subscribe([this] { Restart(); });
    if (buttonNext) subs_ += buttonNext->onClick.Subscribe([this] { NextLesson(); });
    if (buttonBack) subs_ += buttonBack->onClick.Subscribe([this] { PreviousLesson(); });
    // The first frame shows, paused.
    Play();
    Pause();
}

void NsOverviewManual::SetSliderRange() {
    if (!slider || !player) return;
    slider->SetMinValue(0);
    slider->SetMaxValue(float(std::max<std::int64_t>(player->frameCount() - 1, 0)));
}

void NsOverviewManual::PlayPressed() {
    if (hide_) StopRoutine(hide_);
    SetImageAlpha(1);  // shown at once
    if (isPlaying) {
        Pause();
        return;
    }
    Play();
    HideButton();
}

void NsOverviewManual::Play() {
    // A scene opened without a video lesson has nothing to play (and nothing to report).
    if (player && !(player->clip.empty() && player->url.empty())) player->Play();
    isPlaying = true;
    if (!HasBookmark()) return;
    OverviewLesson* lesson = TheBookmark().currentLesson;
    bool last = TheBookmark().IsTheLastLesson();
    // The TNS manual lessons say themselves whether they end their series.
    if (NameContains(lesson->assetName, "tns"))
        if (auto* video = dynamic_cast<LessonVideoPlayer*>(lesson))
            last = video->isLastManualLesson;
    if (last) SetActive(buttonFinish, true);
    SetActive(buttonNext, !last);
}

void NsOverviewManual::Pause() {
    if (player) player->Pause();
    isPlaying = false;
}

void NsOverviewManual::Restart() {
    if (player) {
        player->Stop();
        player->Play();
    }
    isPlaying = true;
    if (slider) slider->SetValue(0);
}

void NsOverviewManual::NextLesson() {
    if (!HasBookmark() || TheBookmark().IsTheLastLesson()) return;
    TheBookmark().SetNextLesson();
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void NsOverviewManual::PreviousLesson() {
    if (!HasBookmark()) return;
    TheBookmark().SetPreviousLesson();
    SceneManager::LoadScene(SceneManager::ActiveSceneName());
}

void NsOverviewManual::OpenHints() {
    OnHintsRequested.Raise();
}

void NsOverviewManual::SetFrame(int nFrame, VideoPlayer* video) {
    if (!video) return;
    const std::int64_t last = std::max<std::int64_t>(video->frameCount() - 1, 0);
    const std::int64_t frame = std::clamp<std::int64_t>(nFrame, 0, last);
    video->SetFrame(frame);
    if (slider) slider->SetValue(float(frame));
}

void NsOverviewManual::SpawnTimer() {
    if (timer_) StopRoutine(timer_);
    timer_ = StartRoutine(Timer());
}

// One step per kTimerStep of time. A wait ends on the first frame after it is due (at 60 frames
// a second, 0.05 s for a 0.04 s wait), so the steps are counted from the time that has passed:
// the slider keeps pace with the video instead of falling a fifth behind.
Routine NsOverviewManual::Timer() {
    double owed = 0;
    double last = Time::time();
    while (isPlaying) {
        co_await Wait::Seconds(kTimerStep);
        if (!isPlaying || !slider) break;
        owed += Time::time() - last;
        last = Time::time();
        const int steps = int(owed / kTimerStep + 1e-6);
        owed -= steps * kTimerStep;
        slider->SetValue(slider->value() + float(steps));
    }
}

void NsOverviewManual::HideButton() {
    hide_ = StartRoutine(FadeOutPlayImage());
}

Routine NsOverviewManual::FadeOutPlayImage() {
    co_await Wait::Seconds(0.4);
    if (!buttonImage) co_return;
    Tween::Value(
        buttonImage->color().a, 0, 0.3f, [this](float a) { SetImageAlpha(a); }, {}, life());
}

void NsOverviewManual::SetImageAlpha(float alpha) {
    if (!buttonImage) return;
    Color c = buttonImage->color();
    c.a = alpha;
    buttonImage->SetColor(c);
}

}  // namespace trephine
