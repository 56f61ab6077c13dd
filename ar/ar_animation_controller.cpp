// The AR models' timeline: a frozen clip scrubbed by the slider, stopping at each opening marker.
#include "ar/ar_animation_controller.h"

#include <algorithm>

#include "ar/ar_craniotomies.h"
#include "ar/ar_reference.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "ar/swap_image_tracking_handler.h"
#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "modules/craniotomy/step04_operation_field.h"

namespace trephine {

namespace {

// Lives at namespace scope because Markers returns a reference, which must outlive the call.
const std::vector<AnimationValue> kNoMarkers;

bool PrimaryPointerHeld() {
    return Input::GetMouseButton(0);
}

}  // namespace

// Without a catalog record the list is empty, so callers can loop over it or test its size without
// a null check.
const std::vector<AnimationValue>& ARAnimationController::Markers() const {
    return currentAnimation ? currentAnimation->openingValues : kNoMarkers;
}

void ARAnimationController::Start() {
    StartRoutine(Bind());
}

// Waits before binding, then skips each control the scene leaves unset. Events raised during the
// wait do not reach this controller.
Routine ARAnimationController::Bind() {
    co_await Wait::Seconds(kStartDelay);
    if (button_Fullscreen)
        subs_ += button_Fullscreen->onClick.Subscribe([this] { CloseAnimation(); });
    if (button_nextFrame)
        subs_ += button_nextFrame->onClick.Subscribe([this] {
            // UpdateUi moves nextAnimationValue past the marker just reached; without that, the
            // next slider step would stop at the same marker again.
            isAnimationPlaying = true;
            UpdateUi(Slider_Animation ? Slider_Animation->value() : 0);
        });
    if (Slider_Animation) {
        subs_ += Slider_Animation->onValueChanged.Subscribe([this](float value) {
            // Set before UpdateAnimation, which clears it at 0 or at a stop. The other way round,
            // playback would run through every stop.
            isAnimationPlaying = true;
            UpdateAnimation(value);
        });
        subs_ += Slider_Animation->onPointerDown.Subscribe([this] { PointerDown(); });
        subs_ += Slider_Animation->onPointerUp.Subscribe([this] { PointerUp(); });
    }
    if (swapHandler) subs_ += swapHandler->OnImageSwap.Subscribe([this] { CloseAnimation(); });
    // Held apart from subs_ so that OnDisable can drop the tracker alone, while the other bindings
    // last until OnDestroy.
    if (imageTracking)
        imageSpawned_ = imageTracking->OnImageObjSpawned.Subscribe(
            [this](SceneObject* model) { PrepareAnimations(model); });
    for (SceneAR* controller : FindObjectsOfType<SceneAR>()) {
        subs_ += controller->OnCraniotomySelected.Subscribe(
            [this](SceneObject* reference, SceneObject* newRoot) {
                Root_Animation = newRoot;
                SetupAnimation(reference, newRoot);
            });
        subs_ += controller->OnSetAnimationView.Subscribe([this](bool on) {
            if (on)
                StartAnimationView();
            else
                CloseAnimation();
        });
    }
}

void ARAnimationController::OnDisable() {
    imageSpawned_.Reset();
}

void ARAnimationController::OnDestroy() {
    imageSpawned_.Reset();
    subs_.Clear();
}

// Picks the animation root by kind of model: the box carries its own, an aneurysm uses its first
// craniotomy. For other kinds the root stays null and SetupAnimation returns, leaving the previous
// setup in place.
void ARAnimationController::PrepareAnimations(SceneObject* model) {
    auto* reference = model ? model->GetComponent<ArReference>() : nullptr;
    if (!reference) return;
    SceneObject* root = nullptr;
    if (auto* box = dynamic_cast<BoxArReference*>(reference)) {
        root = box->Root_Animation;
    } else if (reference->thisType == ArReference::Type::Aneurysm) {
        if (auto* craniotomies = model->GetComponent<IArCraniotomies>();
            craniotomies && craniotomies->ArCraniotomyCount() > 0)
            root = craniotomies->ArCraniotomy(0).root_Animation;
    }
    SetupAnimation(model, root);
}

void ARAnimationController::ClearTicks() {
    for (SceneObject* tick : timeMarkers) Destroy(tick);
    timeMarkers.clear();
}

void ARAnimationController::PlaceTicks() {
    // The length check also guards the division below.
    if (!TimeMarkerTemplate || !TimeMarkersParent || currentAnimationLenght <= 0) return;
    for (const AnimationValue& marker : Markers()) {
        SceneObject* tick = Instantiate(*TimeMarkerTemplate, &TimeMarkersParent->object(), false);
        tick->transform().SetLocalScale({1, 1, 1});
        // At width / length x time from the parent's left edge, as a fraction of its width: the
        // panel may be hidden (its rect not laid out) when a model is set up.
        if (auto* rect = tick->GetComponent<RectTransform>()) {
            // A marker at 3 s in a 12 s opening part gets 0.25, a quarter of the way across the
            // parent.
            float at = marker.time / currentAnimationLenght;
            rect->SetAnchors({at, rect->anchorMin().y}, {at, rect->anchorMax().y});
            rect->SetAnchoredPosition({0, 0});
        }
        timeMarkers.push_back(tick);
    }
}

// Rebuilds all state for one model in dependency order: record, animator and clip, lengths, slider
// range, ticks, first stop. The ticks and the slider need currentAnimationLenght, and HotspotOf
// needs timeStampRoot, so those come first.
void ARAnimationController::SetupAnimation(SceneObject* reference, SceneObject* rootAnimation) {
    if (!rootAnimation) return;
    // An object without an ArReference keeps the one from the last setup; only when there has been
    // none does the setup end here.
    if (auto* arReference = reference ? reference->GetComponent<ArReference>() : nullptr)
        currentArReference = arReference;
    if (!currentArReference) return;

    ClearTicks();
    auto* data = DataService::Existing();
    currentAnimation = data ? data->FindAnimation(currentArReference->animationName) : nullptr;
    if (!currentAnimation)
        Log::Error("Nessun record di animazione per " + currentArReference->animationName);
    currentAnimator = rootAnimation->GetComponentInChildren<Animator>(true);
    if (!currentAnimator) Log::Error(rootAnimation->name() + ": nessun Animator sotto la radice");
    currentClip = OperationField::FirstClip(currentAnimator.get());
    WholeAnimationLenght = currentClip ? currentClip->length() : 0;
    // The opening part ends at the first closing marker; a record without closing markers plays
    // the whole clip as its opening.
    const std::vector<AnimationValue>* closing =
        currentAnimation ? &currentAnimation->closingValues : nullptr;
    currentAnimationLenght =
        closing && !closing->empty() ? closing->front().time : WholeAnimationLenght;
    if (currentAnimation && closing->empty())
        Log::Warning(currentAnimation->Name + ": nessun marcatore di chiusura");

    // Cleared first so that a model without an animator or clip does not keep the previous model's
    // state name and hotspots.
    stateName_.clear();
    timeStampRoot = nullptr;
    if (currentAnimator && currentClip) {
        stateName_ = OperationField::StateOf(*currentAnimator, currentClip.get());
        currentAnimator->Play(stateName_, 0, 0);
        // At speed 0 the animator does not advance by itself; the pose changes only when
        // ShowClipAt plays the state at a new time.
        currentAnimator->speed = 0;
        // A model made like the operation-field ones, without that parent, keeps its hotspots
        // anywhere below its player.
        SceneObject* player = &currentAnimator->object();
        SceneObject* stamps = player->FindChild("TimeStamp_Main");
        timeStampRoot = stamps ? stamps : player;
    }

    if (Slider_Animation) {
        // Set without notifying, since the change handler would mark the animation as playing in
        // the middle of the setup.
        Slider_Animation->SetValueWithoutNotify(0);
        // The slider's unit is seconds of the clip, which lets Update add the frame time to it
        // directly.
        Slider_Animation->SetMaxValue(std::max(currentAnimationLenght, 0.0f));
    }
    PlaceTicks();

    const auto& markers = Markers();
    // Marker 0 is the starting position, so the first stop is marker 1, or the end of the opening
    // part when there are fewer than two.
    nextAnimationValue = StopAt(1);
    if (markers.size() > 1)
        if (SceneObject* hotspot = HotspotOf(markers[1])) {
            target = hotspot;
            Announce(target.get());
        }
    UpdateAnimation(0);
    // Has to follow UpdateAnimation(0), which enables the button; it stays off until
    // StartAnimationView opens the view.
    SetNextInteractable(false);
}

void ARAnimationController::StartAnimationView() {
    if (Slider_Animation) Slider_Animation->object().SetActive(true);
    SetNextInteractable(true);
    if (currentAnimator) currentAnimator->speed = 0;
    isAnimationSelected = true;
    const auto& markers = Markers();
    target = markers.empty() ? nullptr : HotspotOf(markers.front());
    // Raised even when the target is null, so listeners must accept a null hotspot here.
    Announce(target.get());
    if (currentArReference) {
        // UpdateUi runs first: it sets isStarted, which lets UpdateAnimation(0) write the first
        // marker's text, and it disables the next button, which UpdateAnimation(0) enables again.
        UpdateUi(0);
        UpdateAnimation(0);
    }
    if (Panel_UI) Panel_UI->SetActive(true);
}

void ARAnimationController::CloseAnimation() {
    if (Panel_UI) Panel_UI->SetActive(false);
    if (Slider_Animation) {
        Slider_Animation->object().SetActive(false);
        // This notifies, so the change handler may mark the animation as playing and enable the
        // next button. The lines below undo both and must stay after it.
        Slider_Animation->SetValue(0);
    }
    SetNextInteractable(false);
    if (currentAnimator) currentAnimator->speed = 0;
    isAnimationSelected = false;
    isAnimationPlaying = false;
}

// Replays the markers up to value, so the last one passed decides the text and the next stop. With
// markers at 0, 4 and 9 s, a value of 5 raises the titles of the first two, shows the text of the
// 4 s marker and sets the stop to 9 s. If no marker has been passed, the stop is unchanged.
void ARAnimationController::UpdateUi(float value) {
    isStarted = true;
    SetNextInteractable(false);
    const auto& markers = Markers();
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i].time > value) continue;
        if (Text_TimeMarkers)
            Text_TimeMarkers->SetText("\n" + markers[i].title + "\n\n" + markers[i].description +
                                      "\n\n");
        nextAnimationValue = StopAt(i + 1);
        OnTimeStampReached.Raise(markers[i].title);
    }
}

// Runs for each slider change, by finger or by playback. It handles the return to the start, then
// the stop, and shows the pose last, so the pose follows the slider even when playback halts.
void ARAnimationController::UpdateAnimation(float value) {
    if (!currentAnimator) return;
    const auto& markers = Markers();
    if (value <= 0) {
        isAnimationPlaying = false;
        SetNextInteractable(true);
        if (!markers.empty()) {
            // Before the view has been opened once, the setup's own call must not write marker
            // text.
            if (isStarted && Text_TimeMarkers)
                Text_TimeMarkers->SetText("\n<b>" + markers.front().title + "</b>\n\n" +
                                          markers.front().description + "\n\n");
            target = HotspotOf(markers.front());
            if (target) Announce(target.get());
        }
        nextAnimationValue = StopAt(1);
    }
    // A drag may cross stops freely; PointerUp works out the next one on release. Playback moves
    // in frame-sized steps, hence a comparison with >= and not equality.
    if (!PrimaryPointerHeld() && value >= nextAnimationValue.time) {
        isAnimationPlaying = false;
        target = HotspotOf(nextAnimationValue);
        float normalised = Slider_Animation ? Slider_Animation->normalizedValue() : 0;
        // On a slider from 0 to 12 s this covers values up to 11.76 s. Beyond that playback still
        // halts, but the next button is not enabled.
        if (normalised <= kNoMarkerEventAbove) {
            if (target) Announce(target.get());
            SetNextInteractable(true);
        }
    }
    currentSliderValue = value;
    ShowClipAt(value);
}

void ARAnimationController::PointerDown() {
    isAnimationPlaying = false;
    SetNextInteractable(false);
}

void ARAnimationController::PointerUp() {
    // Released at the very start, the animation stays halted at the first marker and waits for the
    // next button.
    if (currentSliderValue <= 0) return;
    isAnimationPlaying = true;
    // Recomputes the stop from where the handle was let go, so dragging back from 9 s to 5 s makes
    // the 9 s marker the next stop again.
    UpdateUi(Slider_Animation ? Slider_Animation->value() : currentSliderValue);
}

void ARAnimationController::Update() {
    if (!isAnimationSelected || !isAnimationPlaying || !Slider_Animation) return;
    // The handle stays under a finger that holds it: playback resumes when it lets go.
    if (Slider_Animation->isPointerDown()) return;
    float value = Slider_Animation->value();
    // A slider at its end no longer changes, so nothing else would stop the playback there.
    if (value >= Slider_Animation->maxValue()) {
        UpdateAnimation(value);
        isAnimationPlaying = false;
        return;
    }
    // Goes through the slider rather than setting the pose directly: the change handler then runs
    // UpdateAnimation, so playback and dragging share one path for poses and stops.
    Slider_Animation->SetValue(value + Time::deltaTime());
}

// Tries FindChild first and searches deeper only when that finds nothing. Null means there is no
// hotspot to announce, which callers have to allow for.
SceneObject* ARAnimationController::HotspotOf(const AnimationValue& marker) const {
    if (!timeStampRoot || marker.objectToInteract.empty()) return nullptr;
    SceneObject* hotspot = timeStampRoot->FindChild(marker.objectToInteract);
    return hotspot ? hotspot : timeStampRoot->FindDescendant(marker.objectToInteract);
}

// With markers at 0, 4 and 9 s and an opening part of 12 s, index 2 stops at 9 s and index 3 at 12
// s. An index past the list is valid, so callers can pass i + 1 unchecked.
AnimationValue ARAnimationController::StopAt(std::size_t i) const {
    const auto& markers = Markers();
    return i < markers.size() ? markers[i] : AnimationValue{"", currentAnimationLenght, "", ""};
}

void ARAnimationController::SetNextInteractable(bool value) {
    if (button_nextFrame) button_nextFrame->SetInteractable(value);
}

void ARAnimationController::Announce(SceneObject* hotspot) {
    OnTimeStampChange.Raise(hotspot);
}

// Play takes a fraction of the whole clip, so the divisor is the full length and not the opening
// part: 3 s of a 20 s clip is 0.15, even if the slider ends at 12 s. UpdateAnimation has already
// checked currentAnimator.
void ARAnimationController::ShowClipAt(float seconds) {
    if (!currentClip || WholeAnimationLenght <= 0) return;
    currentAnimator->Play(stateName_, 0, seconds / WholeAnimationLenght);
}

}  // namespace trephine
