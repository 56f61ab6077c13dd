// The endoscopic approach under its time slider: setup from the catalog record, the view opened
// and closed, the stops at each marker and the slider's press and release.
#include "modules/transsphenoidal/tns_animation_controller.h"

#include <algorithm>

#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "modules/transsphenoidal/tns_step02.h"

namespace trephine {

namespace {
// Lets Opening return a reference even without a record, so callers can loop over it or test its
// size without a null check.
const std::vector<AnimationValue> kNoMarkers;
}  // namespace

const std::vector<AnimationValue>& TNS_AnimationController::Opening() const {
    return currentAnimation ? currentAnimation->openingValues : kNoMarkers;
}

// Returns null when there is no hotspot root or the marker names no object. A name that is not
// found also gives null, with a warning on each lookup.
SceneObject* TNS_AnimationController::Hotspot(const AnimationValue& marker) const {
    if (!timeStampRoot || marker.objectToInteract.empty()) return nullptr;
    SceneObject* found = timeStampRoot->FindDescendant(marker.objectToInteract);
    if (!found)
        Log::Warning(std::string(kAnimationName) + ": oggetto del marcatore '" +
                     marker.objectToInteract + "' non trovato sotto " + kTimeStampRoot);
    return found;
}

void TNS_AnimationController::SetNextInteractable(bool value) {
    if (button_nextFrame) button_nextFrame->SetInteractable(value);
}

void TNS_AnimationController::ShowSlider(bool value) {
    if (Slider_Animation) Slider_Animation->object().SetActive(value);
}

// Without a slider, the last time passed to UpdateAnimation stands in for it.
float TNS_AnimationController::SliderValue() const {
    return Slider_Animation ? Slider_Animation->value() : currentSliderValue;
}

void TNS_AnimationController::Awake() {
    if (button_Fullscreen)
        subs_ += button_Fullscreen->onClick.Subscribe([this] { CloseAnimation(); });
    if (button_nextFrame)
        subs_ += button_nextFrame->onClick.Subscribe([this] {
            // Resuming needs UpdateUi as well as the flag: it moves the next stop past the marker
            // just reached. Otherwise the next frame would find the time still at or beyond the
            // old stop and halt again.
            isAnimationPlaying = true;
            UpdateUi(SliderValue());
            if (OnKeyframeReached.HasListeners()) OnKeyframeReached.Raise(false);
        });
    if (Slider_Animation) {
        // Every change of the slider's value, whether from play, dragging or a jump, reaches the
        // pose and the stop check through this one subscription.
        subs_ += Slider_Animation->onValueChanged.Subscribe(
            [this](float value) { UpdateAnimation(value); });
        subs_ += Slider_Animation->onPointerDown.Subscribe([this] { PointerDown(); });
        subs_ += Slider_Animation->onPointerUp.Subscribe([this] { PointerUp(); });
    }
    if (controller) {
        subs_ += controller->OnAnimationPaused.Subscribe([this](bool play) {
            if (play) {
                isAnimationPlaying = true;
                isPaused = false;
                UpdateUi(SliderValue());
            } else {
                isPaused = true;
                isAnimationPlaying = false;
            }
        });
        subs_ += controller->OnAnimationTriggered.Subscribe([this](bool open) {
            if (!open) {
                CloseAnimation();
                return;
            }
            StartAnimationView();
            if (Slider_Animation) Slider_Animation->SetInteractable(true);
        });
        subs_ += controller->OnEndoscopeTriggered.Subscribe([this](bool on) {
            if (on) {
                // Play is halted before the slider jumps, so Update no longer advances the time.
                // The jump goes to the upcoming stop, and the slider and next button stay out of
                // the user's reach until the mode ends.
                isPaused = true;
                isAnimationPlaying = false;
                if (Slider_Animation) {
                    Slider_Animation->SetInteractable(false);
                    if (nextAnimationValue) Slider_Animation->SetValue(nextAnimationValue->time);
                }
            } else {
                isAnimationPlaying = true;
                if (Slider_Animation) Slider_Animation->SetInteractable(true);
                isPaused = false;
            }
            if (button_nextFrame) button_nextFrame->object().SetActive(!on);
        });
    }
    SetupAnimation(Root_Animation);
}

// Can be run again for another model: the old ticks are destroyed and the record, animator, clip
// and stops are looked up afresh. A missing record or animator is logged and setup carries on, so
// later code has to allow for either being null.
void TNS_AnimationController::SetupAnimation(SceneObject* rootAnimation) {
    if (!rootAnimation) return;
    for (SceneObject* tick : timeMarkers) Destroy(tick);
    timeMarkers.clear();

    currentAnimation = nullptr;
    // The pointer refers to an element of the catalog's own list, so it holds only as long as that
    // element stays in place.
    for (const AnimationData& a : DataService::Instance().Animations)
        if (a.Name == kAnimationName) currentAnimation = &a;  // the last one wins
    if (!currentAnimation) Log::Error(std::string("Nessun record di animazione ") + kAnimationName);
    const auto& opening = Opening();
    // Also true when there is no record, which keeps the front() call below from being reached
    // without a closing marker.
    const bool noClosing = !currentAnimation || currentAnimation->closingValues.empty();
    if (currentAnimation && (opening.size() < 2 || noClosing))
        Log::Error(std::string(kAnimationName) +
                   ": servono almeno due marcatori di apertura e uno di chiusura");

    currentAnimator = rootAnimation->GetComponentInChildren<Animator>(true);
    currentClip = OperationField::FirstClip(currentAnimator);
    if (!currentAnimator) Log::Error(std::string(kAnimationName) + ": nessun animator nel modello");
    WholeAnimationLenght = currentClip ? currentClip->length() : 0;
    // Without a closing marker the played part runs to the end of the clip.
    currentAnimationLenght =
        noClosing ? WholeAnimationLenght : currentAnimation->closingValues.front().time;
    if (currentAnimator && currentClip) {
        stateName_ = OperationField::StateOf(*currentAnimator, currentClip.get());
        currentAnimator->Play(stateName_, 0, 0);
        // At speed 0 the animator does not advance by itself; the pose changes only when
        // UpdateAnimation plays this state at a given fraction.
        currentAnimator->speed = 0;
    }
    timeStampRoot = currentAnimator ? currentAnimator->object().FindChild(kTimeStampRoot) : nullptr;
    if (currentAnimator && !timeStampRoot)
        Log::Warning(std::string(kAnimationName) + ": " + kTimeStampRoot + " non trovato");
    CheckHotspots();

    if (Slider_Animation) {
        // Set without notifying, because UpdateAnimation would otherwise run before the next stop
        // has been chosen for this record.
        Slider_Animation->SetValueWithoutNotify(0);
        if (Slider_Animation->maxValue() == kAuthoredSliderMax)
            Slider_Animation->SetMaxValue(currentAnimationLenght);
    }
    // Read after the maximum may have been replaced, so the ticks match the slider's final scale.
    // On a parent 1000 wide with a maximum of 50, a marker at 10 seconds sits at x = 200. A
    // maximum of 0 draws no ticks, which avoids the division.
    const float max = Slider_Animation ? Slider_Animation->maxValue() : currentAnimationLenght;
    if (TimeMarkerTemplate && TimeMarkersParent && max > 0) {
        const float w = TimeMarkersParent->rect().width;
        for (const AnimationValue& marker : opening) {
            SceneObject* tick =
                Instantiate(*TimeMarkerTemplate, &TimeMarkersParent->object(), false);
            tick->transform().SetLocalScale({1, 1, 1});
            if (auto* rect = tick->GetComponent<RectTransform>())
                rect->SetAnchoredPosition({w / max * marker.time, 0});
            timeMarkers.push_back(tick);
        }
    }

    // The time begins at the first marker, so the first stop to wait for is the second one. With
    // fewer than two markers there is no stop yet.
    nextAnimationValue = opening.size() > 1 ? std::optional(opening[1]) : std::nullopt;
    if (nextAnimationValue)
        if (SceneObject* hotspot = Hotspot(*nextAnimationValue)) target = hotspot;
    if (target) OnTimeStampChange.Raise(target.get());
    UpdateAnimation(0);
    // Has to come after UpdateAnimation(0), which enables the button as part of returning to the
    // start.
    SetNextInteractable(false);
}

void TNS_AnimationController::CheckHotspots() const {
    // A marker file out of step with the model: markers whose hotspot is missing are stopped at
    // without an announcement, hotspots no marker names are never pointed at. Both are logged.
    if (!timeStampRoot || !currentAnimation) return;
    for (const auto* markers : {&currentAnimation->openingValues, &currentAnimation->closingValues})
        for (const AnimationValue& m : *markers)
            if (!m.objectToInteract.empty() && !timeStampRoot->FindDescendant(m.objectToInteract))
                Log::Warning(std::string(kAnimationName) + ": il marcatore '" + m.title +
                             "' nomina '" + m.objectToInteract + "', che il modello non ha");
    // Only the direct children are checked here, while the lookup by name above searches all
    // descendants.
    for (const auto& child : timeStampRoot->children()) {
        bool named = false;
        for (const auto* markers :
             {&currentAnimation->openingValues, &currentAnimation->closingValues})
            for (const AnimationValue& m : *markers) named |= m.objectToInteract == child->name();
        if (!named)
            Log::Warning(std::string(kAnimationName) + ": nessun marcatore per l'hotspot '" +
                         child->name() + "'");
    }
}

// Opens the view stopped at time 0. It does not move the slider itself; CloseAnimation is what
// returns it to 0.
void TNS_AnimationController::StartAnimationView() {
    ShowSlider(true);
    SetNextInteractable(true);
    if (currentAnimator) currentAnimator->speed = 0;
    isAnimationSelected = true;
    const auto& opening = Opening();
    if (!opening.empty())
        if (SceneObject* hotspot = Hotspot(opening.front())) target = hotspot;
    // Raised without a null check, so listeners can receive null when no hotspot has been found.
    OnTimeStampChange.Raise(target.get());
    // The order matters: UpdateUi sets isStarted, which lets UpdateAnimation(0) write the title,
    // and it disables the next button, which UpdateAnimation(0) then enables again.
    UpdateUi(0);
    UpdateAnimation(0);
    if (Panel_UI) Panel_UI->SetActive(true);
}

void TNS_AnimationController::CloseAnimation() {
    if (Panel_UI) Panel_UI->SetActive(false);
    ShowSlider(false);
    // Moving the slider to 0 rewinds the pose and stops play through UpdateAnimation. That also
    // enables the next button, so the button is disabled after this line, not before.
    if (Slider_Animation) Slider_Animation->SetValue(0);
    SetNextInteractable(false);
    if (currentAnimator) currentAnimator->speed = 0;
    isAnimationSelected = false;
}

void TNS_AnimationController::Update() {
    if (!isAnimationSelected || !isAnimationPlaying || !Slider_Animation) return;
    const float value = Slider_Animation->value();
    // A slider whose end comes before the next stop no longer moves there: play ends at the end.
    if (value >= Slider_Animation->maxValue()) {
        isAnimationPlaying = false;
        // endWarned_ is never reset, so the warning is logged once in the controller's life.
        if (!endWarned_)
            Log::Warning(std::string(kAnimationName) + ": fine della barra prima del marcatore");
        endWarned_ = true;
        UpdateAnimation(value);
        return;
    }
    // The slider is the clock: frame time is added to its value, and its change event then sets
    // the pose and may clear isAnimationPlaying at a stop.
    Slider_Animation->SetValue(value + static_cast<float>(Time::deltaTime()));
    // Nothing in this class clears the flag again, so closing and reopening the view does not
    // raise the event a second time.
    if (!isAnimationStarted) {
        isAnimationStarted = true;
        if (OnAnimationStarted.HasListeners()) OnAnimationStarted.Raise();
    }
}

// Shows the pose for a time in seconds and halts play at the start and at the next stop. It does
// not advance nextAnimationValue past a stop it reaches; UpdateUi does that, and until then each
// further call beyond the stop halts again.
void TNS_AnimationController::UpdateAnimation(float value) {
    if (!currentAnimator) return;
    const auto& opening = Opening();
    if (value <= 0) {
        isAnimationPlaying = false;
        SetNextInteractable(true);
        // isStarted is false until UpdateUi first runs, so the call made during setup leaves the
        // texts alone.
        if (isStarted && !opening.empty()) {
            if (Text_Title) Text_Title->SetText(opening.front().title);
            if (Text_TimeMarkers)
                Text_TimeMarkers->SetText("\n" + opening.front().description + "\n\n");
        }
        if (nextAnimationValue) SetButtonPosition(0);
        // Time may have been dragged back from a later marker, so the stop is reset to the second
        // one.
        nextAnimationValue = opening.size() > 1 ? std::optional(opening[1]) : std::nullopt;
        if (OnKeyframeReached.HasListeners()) OnKeyframeReached.Raise(true);
    }
    // While the mouse button is held, markers are passed without stopping, and PointerUp picks the
    // right stop afterwards. The test is >= because frame time rarely lands on a marker: a stop at
    // 5 may be reached at 5.01.
    if (!Input::GetMouseButton(0) && nextAnimationValue && value >= nextAnimationValue->time) {
        isAnimationPlaying = false;
        // A marker without a hotspot keeps the previous target, which is then announced again.
        if (SceneObject* hotspot = Hotspot(*nextAnimationValue)) target = hotspot;
        const float normalised = Slider_Animation ? Slider_Animation->normalizedValue() : 0;
        // Near the end of the bar the hotspot is not announced and the next button stays off. With
        // a slider from 0 to 30 the limit is 29.4, so a stop at 30 only raises OnKeyframeReached.
        // Without a slider the fraction counts as 0 and the marker is announced.
        if (normalised <= kNoMarkerEventAbove) {
            if (target) OnTimeStampChange.Raise(target.get());
            SetNextInteractable(true);
        }
        if (OnKeyframeReached.HasListeners()) OnKeyframeReached.Raise(true);
    }
    currentSliderValue = value;
    // Play takes a fraction of the whole clip, so the divisor is the full length and not the
    // played part: 10 seconds into a 50 second clip is 0.2. The length check avoids dividing by 0.
    if (currentClip && WholeAnimationLenght > 0)
        currentAnimator->Play(stateName_, 0, value / WholeAnimationLenght);
}

// Shows the text of the marker that value lies in and picks the following one as the next stop.
// With markers at 0, 5 and 12, a value of 7 shows the marker at 5 and stops next at 12. Later
// matches overwrite earlier ones, so markers must be in ascending time. If none is at or before
// value, the stop stays as it was.
void TNS_AnimationController::UpdateUi(float value) {
    isStarted = true;
    // The button stays off while time runs towards the next stop; UpdateAnimation enables it on
    // arrival.
    SetNextInteractable(false);
    const auto& opening = Opening();
    for (std::size_t i = 0; i < opening.size(); ++i) {
        if (opening[i].time > value) continue;
        if (Text_TimeMarkers)
            Text_TimeMarkers->SetText(opening[i].title + "\n\n" + opening[i].description + "\n\n");
        if (i + 1 < opening.size()) {
            nextAnimationValue = opening[i + 1];
        } else {
            // After the last marker, a stop with only its time set stands for the end of the
            // played part, so play halts there too.
            AnimationValue end;
            end.time = currentAnimationLenght;
            nextAnimationValue = end;
        }
    }
}

// An index outside the markers is ignored. Elsewhere a missing hotspot keeps the old target, but
// here it clears it, and nothing is announced.
void TNS_AnimationController::SetButtonPosition(int pos) {
    const auto& opening = Opening();
    if (pos < 0 || pos >= static_cast<int>(opening.size())) return;
    target = Hotspot(opening[pos]);
    if (target) OnTimeStampChange.Raise(target.get());
}

void TNS_AnimationController::PointerDown() {
    // Stops Update from adding frame time while the user drags the slider.
    isAnimationPlaying = false;
    SetNextInteractable(false);
    if (OnSliderPressed.HasListeners()) OnSliderPressed.Raise();
}

void TNS_AnimationController::PointerUp() {
    // Comes first because dragging skips the stop check: the text and next stop must match the new
    // time before play resumes.
    UpdateUi(SliderValue());
    // While paused, or with the time at 0, releasing the slider does not start play.
    if (isPaused || currentSliderValue == 0) return;
    isAnimationPlaying = true;
    if (OnKeyframeReached.HasListeners()) OnKeyframeReached.Raise(false);
    if (OnSliderReleased.HasListeners()) OnSliderReleased.Raise();
}

void TNS_AnimationController::NextFrame() {
    if (!nextAnimationValue) return;
    // Copied before the slider moves, since the resulting UpdateAnimation call can replace
    // nextAnimationValue.
    const float time = nextAnimationValue->time;
    if (Slider_Animation) Slider_Animation->SetValue(time);
    UpdateUi(time);
}

// Goes back one marker by finding the next stop in the lists: the one before it is the current
// marker, and the one before that is the target. With markers at 0, 5 and 12 and the next stop at
// 12, index 2 leads to index 0, so time 0. The match is by title and the first hit counts, so
// titles need to be unique. A title found in neither list leaves the time unchanged.
void TNS_AnimationController::PreviousFrame() {
    if (!nextAnimationValue || !currentAnimation) return;
    for (const auto* markers :
         {&currentAnimation->openingValues, &currentAnimation->closingValues}) {
        auto it = std::find_if(markers->begin(), markers->end(), [this](const AnimationValue& m) {
            return m.title == nextAnimationValue->title;
        });
        if (it == markers->end()) continue;
        const auto i = static_cast<std::size_t>(it - markers->begin());
        // With fewer than two entries before the match, the list's first marker is used, which
        // keeps the unsigned index from wrapping below 0.
        const float time = i < 2 ? markers->front().time : (*markers)[i - 2].time;
        if (Slider_Animation) Slider_Animation->SetValue(time);
        UpdateUi(SliderValue());
        return;
    }
}

// Any scale other than zero puts the target on layer 0, whatever layer it was on before.
void TNS_AnimationTrigger::Update() {
    if (!trigger || !target) return;
    const int wanted = trigger->transform().localScale() == Vector3::zero() ? layerNumber : 0;
    // Compared first, so SetLayer is called only when the layer has to change and not on every
    // frame.
    if (target->layer() != wanted) target->SetLayer(wanted);
}

}  // namespace trephine
