/*
 * Plays a pad's video in stretches that end at its steps, with a time slider that both follows the
 * playback and steers it. A model announced by the tracker goes through SetNewSutures, which sets
 * the current reference and player, to Prepare, which waits for the clip before it sets the range
 * and starts. Update then adds frame time to the slider and compares it with nextStep, while the
 * slider's handlers push the player the other way. isUpdating separates a player that has been
 * started from one paused at a step.
 */
#include "ar/sutures_controller.h"

#include <cmath>

#include "app/scene_names.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/video/video_player.h"

namespace trephine {

namespace {
constexpr const char* kColorProperty = "_BaseColor";
}  // namespace

void SuturesController::Start() {
    if (_imageTracking)
        subs_ += _imageTracking->OnImageObjSpawned.Subscribe(
            [this](SceneObject* model) { SetNewSutures(model); });
    if (video_Slider) {
        subs_ += video_Slider->onValueChanged.Subscribe([this](float v) { VideoSliderChanged(v); });
        subs_ += video_Slider->onPointerUp.Subscribe([this] { PointerUp(); });
    }
    if (transparency_Slider)
        subs_ += transparency_Slider->onValueChanged.Subscribe(
            [this](float v) { TransparencyChanged(v); });
    if (Button_Back)
        subs_ +=
            Button_Back->onClick.Subscribe([] { SceneManager::LoadScene(SceneNames::Dashboard); });
}

void SuturesController::SetNewSutures(SceneObject* newObject) {
    if (!newObject) return;
    newObject->SetActive(true);
    if (Panel_ARHelp) Panel_ARHelp->SetActive(false);
    auto* reference = newObject->GetComponent<SutureReference>();
    if (!reference) return;  // shown as it is: no video to drive
    // A pad shown again with the same player is not stopped here; Prepare rewinds it.
    if (currentPlayer && currentPlayer != reference->videoPlayer) currentPlayer->Stop();
    currentReference = reference;
    currentPlayer = reference->videoPlayer;
    if (reference->videoMaterial) currentColor = reference->videoMaterial->GetColor(kColorProperty);
    // Only one preparation runs at a time, so an earlier pad's wait cannot start its video later.
    if (preparing_) StopRoutine(preparing_);
    preparing_ = StartRoutine(Prepare(reference));
}

// The slider's range, the stops and the ticks need the clip's length and frame count, which the
// player knows once the clip is open.
Routine SuturesController::Prepare(SutureReference* reference) {
    VideoPlayer* player = reference->videoPlayer;
    if (!player) co_return;
    // Keeps Update from advancing the slider while the clip is still opening.
    isUpdating = false;
    player->Prepare();
    co_await Wait::Until([player] { return player->isPrepared() || player->hasError(); });
    // The current pad may have changed during the wait.
    if (player->hasError() || currentReference != reference) co_return;
    const float length = static_cast<float>(player->length());
    if (video_Slider) {
        video_Slider->SetMaxValue(length);
        // A notified 0 would take VideoSliderChanged into its rewind branch, which stops the
        // player.
        video_Slider->SetValueWithoutNotify(0);
    }
    isUpdating = true;
    player->SetTime(0);
    player->Play();
    nextStep = FirstStop();
    if (!TimeMarkerTemplate || !TimeMarkersParent || length <= 0) co_return;
    const float width = TimeMarkersParent->rect().width;
    for (const SuturesSteps& step : reference->steps) {
        SceneObject* tick = Instantiate(*TimeMarkerTemplate, &TimeMarkersParent->object());
        tick->transform().SetLocalScale({1, 1, 1});
        // Stops are measured in the slider's seconds: on a bar 600 wide with a 60 s clip, a stop
        // at 15 sits at 600 / 60 * 15 = 150.
        if (auto* rect = tick->GetComponent<RectTransform>())
            rect->SetAnchoredPosition({width / length * step.frameToStop, 0});
    }
}

SuturesSteps SuturesController::EndStop() const {
    // A frame count lies far past the slider's seconds: 10 s at 30 frames per second gives 300
    // against a maximum of 10, so this stop does not pause the video.
    return {kEnd, currentPlayer ? static_cast<float>(currentPlayer->frameCount()) : 0.0f};
}

SuturesSteps SuturesController::FirstStop() const {
    if (currentReference && !currentReference->steps.empty()) return currentReference->steps[0];
    return EndStop();
}

// Needs currentReference, which Update checks first. With stops at 5 and 12, a value of 5.02 moves
// nextStep on to 12 and returns false; the next call returns true again, so one stop pauses the
// video once.
bool SuturesController::CheckForSteps(float currentTime) {
    if (currentTime < nextStep.frameToStop) return true;
    const auto& steps = currentReference->steps;
    // Stays at the size when nextStep is not in the list, which leads to EndStop below.
    std::size_t at = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (steps[i].name == nextStep.name && steps[i].frameToStop == nextStep.frameToStop) {
            at = i;
            break;
        }
    // The step after the one reached, by position; after the last (or after "End") comes "End".
    nextStep = at + 1 < steps.size() ? steps[at + 1] : EndStop();
    return false;
}

// Takes the first match in list order, so the steps have to be in ascending time. With stops at 5
// and 12, a value of 7.6 gives 12, and 13 gives "End" without calling Play.
SuturesSteps SuturesController::SetNextStep(float currentValue) {
    if (currentReference)
        for (const SuturesSteps& step : currentReference->steps)
            if (step.frameToStop >= currentValue) {
                Log::Info("SuturesController: next step " + step.name);
                if (currentPlayer) currentPlayer->Play();
                return step;
            }
    return EndStop();
}

void SuturesController::Advance() {
    if (video_Slider) video_Slider->SetValue(video_Slider->value() + Time::deltaTime());
}

void SuturesController::Update() {
    if (!currentReference || !currentPlayer || !video_Slider) return;
    if (currentPlayer->isPlaying()) {
        if (CheckForSteps(video_Slider->value())) {
            Advance();
        } else {
            // Paused, not stopped: the picture stays on the step until the user goes on.
            isUpdating = false;
            currentPlayer->Pause();
        }
    } else if (isUpdating) {
        // Covers the frames in which the player has been started but does not yet report that it
        // is playing.
        Advance();
    }
}

void SuturesController::PlayFromSlider() {
    // The video goes on from where the slider is, which the user may have moved since the stop.
    currentPlayer->SetTime(video_Slider->value());
    currentPlayer->Play();
    isUpdating = true;
}

void SuturesController::VideoSliderChanged(float v) {
    if (!currentReference || !currentPlayer) return;
    if (v <= 0) {
        // Cleared along with the stop, or Update would go on advancing the slider from 0.
        isUpdating = false;
        nextStep = FirstStop();
        currentPlayer->Stop();
        return;
    }
    // Advance changes the slider too, but then the player is playing or isUpdating is set, so only
    // a move made while paused restarts the video.
    if (!currentPlayer->isPlaying() && !isUpdating) PlayFromSlider();
}

void SuturesController::PointerUp() {
    if (!currentReference || !currentPlayer || !video_Slider) return;
    const float value = video_Slider->value();
    currentPlayer->SetTime(std::floor(value));
    // Uses the unrounded value: released at 7.6, the video goes to 7, yet a stop at 7.2 is passed
    // over.
    nextStep = SetNextStep(value);
}

void SuturesController::TransparencyChanged(float v) {
    if (!currentReference || !currentReference->videoMaterial) return;
    // Starts from the colour stored when the pad was shown, so repeated moves replace the alpha
    // and do not build on each other.
    Color c = currentColor;
    c.a = v;
    currentReference->videoMaterial->SetColor(kColorProperty, c);
}

}  // namespace trephine
