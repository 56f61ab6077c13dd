// The operation field shared by steps 4 to 6 and the phase playback of steps 4 and 6.
#include "modules/craniotomy/step04_operation_field.h"

#include <algorithm>

#include "ar/ar_controller_events.h"
#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/next_frame_button.h"
#include "modules/craniotomy/field_framing.h"
#include "modules/craniotomy/step01_head_view.h"
#include "ui/ui_controller.h"

namespace trephine {

namespace OperationField {

// Sets up the posed head with its animated model, then plays one phase of the clip from marker to
// marker. The OperationField functions do the separate set-up steps, and InitializeOperationField
// runs them in an order where later steps rely on earlier ones. In playback the slider is the
// clock: Update advances it, its change event reaches UpdateAnim, and UpdateAnim poses the clip
// and detects stops. UpdateUi chooses the next stop whenever playback resumes. The methods share
// isPlaying, nextAnimationValue and nextMarker_, and marker times are clip times, so offset_ is
// subtracted before they are compared with a slider value.
std::string Key(const std::string& craniotomyName) {
    std::string key = craniotomyName;
    std::erase(key, ' ');
    return key;
}

std::string UpToUnderscore(const std::string& name) {
    return name.substr(0, name.find('_'));
}

void ShowCraniotomy(SceneObject* HeadModel, SceneObject* CraniotomiesModel,
                    const Craniotomy& craniotomy) {
    if (HeadModel) {
        for (const auto& bone : HeadModel->children()) {
            auto* renderer = bone->GetComponent<MeshRenderer>();
            if (!renderer) continue;
            const auto& hide = craniotomy.BonesToHide;
            renderer->SetEnabled(std::find(hide.begin(), hide.end(), bone->name()) == hide.end());
        }
    }
    if (!CraniotomiesModel) return;
    // The flaps are all turned off first, so a flap left active by an earlier choice does not stay
    // beside the new one.
    for (const auto& flap : CraniotomiesModel->children()) flap->SetActive(false);
    if (auto* flap = CraniotomiesModel->FindChild("CR_" + Key(craniotomy.name)))
        flap->SetActive(true);
    else
        Log::Warning("Flap CR_" + Key(craniotomy.name) + " non trovato");
}

SceneObject* LoadModel(const std::string& key, SceneObject* HeadRoot, bool leftSide) {
    // The copy lands keeping its world placement under the head as it is, and is mirrored with
    // the head afterwards: mirroring first would have the copy undo the mirror.
    const ObjectTemplate* tmpl = Resources::LoadTemplate("3D_Animations/" + key);
    SceneObject* model = nullptr;
    if (tmpl) {
        model = Instantiate(*tmpl, HeadRoot, true);
        SceneController::FixSkinnedMeshBounds(model);
    } else {
        Log::Error("Animazione 3D_Animations/" + key + " non trovata");
    }
    // The right side leaves the scale untouched, so HeadRoot has to arrive unmirrored. The mirror
    // is applied even when the model could not be loaded.
    if (HeadRoot && leftSide) HeadRoot->transform().SetLocalScale({-1, 1, 1});
    return model;
}

// With a first allowed position of 2, a head rotation of (10, 20, 5) and a chosen difference of
// (1, 0, 0), the result is (101, 20, 5), or (-101, 20, -5) on the left. Without allowed positions
// the x offset is 0.
Vector3 HeadAngles(const Craniotomy& craniotomy, const Session& session) {
    float position =
        craniotomy.AllowedPositions.empty() ? 0.0f : craniotomy.AllowedPositions[0] * 45.0f;
    Vector3 r = craniotomy.headRotation;
    Vector3 v = Vector3{r.x + position, r.y, r.z} + session.RotationChosen;
    if (session.currentCraniotomySide == Session::CraniotomySide::Left) v = {-v.x, v.y, -v.z};
    return v;
}

void PlaceHead(SceneObject* HeadRoot, SceneObject* HP_Rotation, SceneObject* HP_FlexoExt,
               SceneObject* HP_Tilt, Vector3 v) {
    // Parenting comes before the angles are set: the head keeps its world pose while it is
    // attached, so a tilt applied earlier would not turn it.
    if (HeadRoot && HP_Tilt) HeadRoot->transform().SetParent(&HP_Tilt->transform(), true);
    // The components go to different pivot axes: x to the local z of HP_Rotation, y negated to the
    // local x of HP_FlexoExt, and z to the local y of HP_Tilt.
    if (HP_Rotation) HP_Rotation->transform().SetLocalEulerAngles({0, 0, v.x});
    if (HP_FlexoExt) HP_FlexoExt->transform().SetLocalEulerAngles({-v.y, 0, 0});
    if (HP_Tilt) HP_Tilt->transform().SetLocalEulerAngles({0, v.z, 0});
}

// The first child itself counts as a match, before its descendants are searched.
SceneObject* FindInFirstChild(SceneObject* model, const std::string& name) {
    if (!model || model->children().empty()) return nullptr;
    SceneObject* first = model->children().front().get();
    return first->name() == name ? first : first->FindDescendant(name);
}

std::shared_ptr<const AnimationClip> FirstClip(const Animator* animator) {
    if (!animator || !animator->runtimeAnimatorController()) return nullptr;
    auto clips = animator->runtimeAnimatorController()->animationClips();
    return clips.empty() ? nullptr : clips.front();
}

std::string StateOf(const Animator& animator, const AnimationClip* clip) {
    const auto& controller = animator.runtimeAnimatorController();
    if (!controller || controller->layers().empty()) return {};
    // Only the first layer is searched, matching the layer 0 that playback uses. Clips are
    // compared by address, so an equal name is not enough.
    for (const auto& state : controller->layers().front().states)
        if (state.clip.get() == clip) return state.name;
    return {};
}

void SetRootYaw(SceneObject* SceneRoot, const Craniotomy& craniotomy, bool leftSide) {
    if (!SceneRoot) return;
    float r = leftSide ? -craniotomy.rotationOffset : craniotomy.rotationOffset;
    // Sets the whole world rotation, so any pitch or roll on SceneRoot is cleared too.
    SceneRoot->transform().SetEulerAngles({0, r, 0});
}

// The boxes are in world space, so the head must already be posed and the root turned, or the
// result describes the old pose.
std::optional<Bounds> FieldBounds(SceneObject* HeadRoot, const std::string& key,
                                  const AnimationData* animation, const SceneObject* regions) {
    // Stays empty until the first box arrives, so the field never takes in the world origin by
    // accident.
    std::optional<Bounds> field;
    auto add = [&field](const Bounds& b) {
        if (field)
            field->Encapsulate(b);
        else
            field = b;
    };
    if (regions)
        for (const auto& region : regions->children())
            if (region->activeSelf()) add(Bounds(region->transform().position(), {}));
    if (!HeadRoot) return field;
    // The flap in its place is the bone window, even while the model lifts its own copy.
    if (SceneObject* cr = HeadRoot->FindDescendant("CR_" + key)) {
        SceneObject* window = cr->FindChild("Flap");
        // The outline stands in only when there is no child named Flap; a Flap without a usable
        // mesh adds nothing.
        if (!window) window = cr->FindChild("Outline");
        if (auto* renderer = window ? window->GetComponent<MeshRenderer>() : nullptr;
            renderer && renderer->mesh() && renderer->mesh()->isValid())
            add(renderer->bounds());
    }
    if (animation)
        for (const auto* markers : {&animation->openingValues, &animation->closingValues})
            for (const auto& marker : *markers)
                if (!marker.objectToInteract.empty())
                    if (SceneObject* hotspot = HeadRoot->FindDescendant(marker.objectToInteract))
                        add(Bounds(hotspot->transform().position(), {}));
    return field;
}

std::optional<Bounds> CentreOnField(SceneObject* cameraPoint, SceneObject* HeadRoot,
                                    const std::string& key, const AnimationData* animation,
                                    const SceneObject* regions) {
    std::optional<Bounds> field = FieldBounds(HeadRoot, key, animation, regions);
    if (cameraPoint && field) cameraPoint->transform().SetPosition(field->center);
    return field;
}

float CameraDistance(const AnimationData& animation, const FieldFraming* framing,
                     const std::optional<Bounds>& field) {
    // A camDistance of 35 gives 0.35; if the framing needs 0.5 to fit the field, 0.5 wins. The
    // framing can move the camera back but never closer than the record says.
    float distance = animation.camDistance * 0.01f;
    if (framing && field) distance = std::max(distance, framing->DistanceToFit(*field));
    return distance;
}

}  // namespace OperationField

namespace {
// Markers() returns a reference, so the case without a record needs an empty list that outlives
// the call.
const std::vector<AnimationValue> kNoMarkers;

std::string MarkerText(const AnimationValue& marker) {
    return "\n<b>" + marker.title + "</b>\n\n" + marker.description + "\n";
}
}  // namespace

Craniotomy* OperationFieldPlayback::craniotomy() const {
    auto* data = DataService::Existing();
    return data ? data->CastToCraniotomy() : nullptr;
}

bool OperationFieldPlayback::leftSide() const {
    auto* data = DataService::Existing();
    return data && data->currentSession.currentCraniotomySide == Session::CraniotomySide::Left;
}

const std::vector<AnimationValue>& OperationFieldPlayback::Markers() const {
    if (!currentAnimation) return kNoMarkers;
    return phase_ == Phase::Opening ? currentAnimation->openingValues
                                    : currentAnimation->closingValues;
}

void OperationFieldPlayback::SetUp() {
    if (button_nextFrame)
        subs_ += button_nextFrame->onClick.Subscribe([this] {
            // After a stop, nextAnimationValue is still the marker just reached. UpdateUi moves it
            // on before Update advances the slider; otherwise the next change would stop at once.
            isPlaying = true;
            UpdateUi(Slider_Animation ? Slider_Animation->value() : 0);
        });
    if (Button_Previous)
        subs_ +=
            Button_Previous->onClick.Subscribe([this] { OnChangeScene.Raise(flow.previousScene); });
    if (Slider_Animation) {
        subs_ +=
            Slider_Animation->onValueChanged.Subscribe([this](float value) { UpdateAnim(value); });
        // The handle's press and release are the scrubbing's start and end.
        subs_ += Slider_Animation->onPointerDown.Subscribe([this] { PointerDown(); });
        subs_ += Slider_Animation->onPointerUp.Subscribe([this] { PointerUp(); });
    }
    // Bones and flap are set before the field is measured, and InitializeOperationField ends by
    // putting playback at its start.
    SetCraniotomy();
    InitializeOperationField();
    Event<Camera*>& cameraChange =
        cameraChangeSource ? *cameraChangeSource : ArController::OnCameraChange;
    subs_ += cameraChange.Subscribe([this](Camera* camera) { currentCamera = camera; });
    Event<bool>& drawToggled = drawToggledSource ? *drawToggledSource : UiController::OnDrawToggled;
    drawToggled_ = drawToggled.Subscribe([this](bool value) { ToggleDraw(value); });
    if (arExitSource) subs_ += arExitSource->Subscribe([this] { ResetRootRotation(); });
}

void OperationFieldPlayback::OnDestroy() {
    drawToggled_.Reset();  // the drawing toggle is class-wide and outlives this scene
    subs_.Clear();
}

void OperationFieldPlayback::SetCraniotomy() {
    Craniotomy* c = craniotomy();
    if (!c) {
        Log::Error("Nessuna craniotomia nella sessione");
        return;
    }
    if (HeadModel)
        for (const auto& bone : HeadModel->children())
            if (auto* renderer = bone->GetComponent<MeshRenderer>()) renderer->SetEnabled(true);
    OperationField::ShowCraniotomy(HeadModel, CraniotomiesModel, *c);
}

void OperationFieldPlayback::InitializeOperationField() {
    Craniotomy* c = craniotomy();
    if (!c) return;
    auto& data = DataService::Instance();
    const Session& session = data.currentSession;
    if (Text_PrevSelCR) Text_PrevSelCR->SetText(c->name);
    if (Text_PrevSelROI)
        Text_PrevSelROI->SetText(session.Roi ? OperationField::UpToUnderscore(session.Roi->name)
                                             : "");
    if (Text_PrevSelPOS) Text_PrevSelPOS->SetText(session.Position ? session.Position->name : "");

    animationName = OperationField::Key(c->name);
    // The model is loaded before PlaceHead turns the head: it is attached with its world placement
    // kept, and then follows the head into the pose.
    SceneObject* model = OperationField::LoadModel(animationName, HeadRoot, leftSide());
    if (c->AllowedPositions.empty()) Log::Warning(c->name + ": nessuna posizione permessa");
    Vector3 angles = OperationField::HeadAngles(*c, session);
    currentAnimation = data.FindAnimation(animationName);
    if (!currentAnimation) Log::Error("Nessun record di animazione per " + animationName);
    OperationField::PlaceHead(HeadRoot, HP_Rotation, HP_FlexoExt, HP_Tilt, angles);

    MyAnimation = model ? model->GetComponentInChildren<Animator>(true) : nullptr;
    currentClip = OperationField::FirstClip(MyAnimation);
    if (model && !currentClip)
        Log::Error(animationName + ": il modello non ha una clip di animazione");
    WholeAnimationLenght = currentClip ? currentClip->length() : 0;

    // The phase: opening [0, first closing marker], closing [first closing marker, clip end]. A
    // record without closing markers leaves the opening the whole clip and the closing empty.
    const auto* closing = currentAnimation ? &currentAnimation->closingValues : nullptr;
    float boundary = closing && !closing->empty() ? closing->front().time : WholeAnimationLenght;
    if (currentAnimation && (!closing || closing->empty()))
        Log::Error(animationName + ": nessun marcatore di chiusura");
    // Keeps a marker outside the clip from giving a phase a negative length: in a 40 second clip,
    // a first closing marker at 50 becomes 40, which leaves the closing empty.
    boundary = std::clamp(boundary, 0.0f, std::max(WholeAnimationLenght, 0.0f));
    // With a 40 second clip and the first closing marker at 25, the opening has offset 0 and
    // length 25, the closing offset 25 and length 15.
    offset_ = phase_ == Phase::Opening ? 0.0f : boundary;
    currentAnimationLenght = phase_ == Phase::Opening ? boundary : WholeAnimationLenght - boundary;
    if (!currentClip) currentAnimationLenght = 0;
    if (currentAnimation && Markers().size() < 2)
        Log::Warning(animationName + ": meno di due marcatori nella fase");

    if (MyAnimation && currentClip) {
        stateName_ = OperationField::StateOf(*MyAnimation, currentClip.get());
        MyAnimation->Play(stateName_, 0,
                          WholeAnimationLenght > 0 ? offset_ / WholeAnimationLenght : 0);
        // At speed 0 the animator does not advance by itself; the frame shown is the one
        // UpdateAnim asks for with Play.
        MyAnimation->speed = 0;
    }
    if (Slider_Animation) {
        Slider_Animation->SetMaxValue(currentAnimationLenght);
        // A phase of zero length has nothing to scrub.
        Slider_Animation->SetInteractable(currentAnimationLenght > 0);
    }
    PlaceMarks();

    AnimCameraDummy = OperationField::FindInFirstChild(model, "AnimCamera");
    if (model && !AnimCameraDummy) Log::Warning(animationName + ": AnimCamera non trovata");
    // The root is turned before CentreOnField measures world positions, and the camera events
    // below are raised after the camera point has moved to the field's centre.
    ResetRootRotation();
    auto field =
        OperationField::CentreOnField(AnimCameraDummy, HeadRoot, animationName, currentAnimation);
    if (AnimCameraDummy && OnSetCameraPos.HasListeners())
        OnSetCameraPos.Raise(AnimCameraDummy->transform().position(), 1, 0);
    if (OnSetCameraRot.HasListeners()) OnSetCameraRot.Raise({60, 0, 0}, 1, 0);
    if (currentAnimation && OnSetCameraDistance.HasListeners())
        OnSetCameraDistance.Raise(OperationField::CameraDistance(*currentAnimation, framing, field),
                                  1, 0);
    // Called directly to put playback in its start state: it poses the phase's first frame, aims
    // at the first marker's hotspot and sets the first stop.
    UpdateAnim(0);
}

void OperationFieldPlayback::PlaceMarks() {
    // The length check also protects the division below.
    if (!TimeMarkerTemplate || !TimeMarkersParent || currentAnimationLenght <= 0) return;
    float w = TimeMarkersParent->rect().width;
    for (const auto& marker : Markers()) {
        SceneObject* mark = Instantiate(*TimeMarkerTemplate, &TimeMarkersParent->object(), false);
        mark->transform().SetLocalScale({1, 1, 1});
        // On a bar 300 wide, a phase of length 15 with offset 25 puts a marker at clip time 30 at
        // 300 / 15 * 5 = 100.
        if (auto* rect = mark->GetComponent<RectTransform>())
            rect->SetAnchoredPosition({w / currentAnimationLenght * (marker.time - offset_), 0});
    }
}

// Runs during set-up, and again on the AR exit event when a source for it is given.
void OperationFieldPlayback::ResetRootRotation() {
    if (Craniotomy* c = craniotomy()) OperationField::SetRootYaw(SceneRoot, *c, leftSide());
}

bool OperationFieldPlayback::PrimaryPointerHeld() {
    return Input::GetMouseButton(0);
}

void OperationFieldPlayback::SetFloatingInteractable(bool value) {
    if (button_nextFrame) button_nextFrame->SetInteractable(value);
}

void OperationFieldPlayback::ShowMarkerText(const AnimationValue& marker) {
    if (!Text_TimeMarkers) return;
    std::string text = MarkerText(marker);
    // Leaving early for unchanged text keeps the reader's scroll position.
    if (text == Text_TimeMarkers->text()) return;
    Text_TimeMarkers->SetText(text);
    head_view::ScrollToTop(Text_TimeMarkers);
}

void OperationFieldPlayback::AnnounceStage(SceneObject* hotspot, std::size_t marker) {
    // A press at marker i plays stage i + 1 of the phase's markers (the last one to its end).
    if (button_nextFrame)
        if (auto* floating = button_nextFrame->GetComponent<NextFrameButton>())
            floating->ShowStage(static_cast<int>(marker) + 1, static_cast<int>(Markers().size()));
    OnTimeStampChange.Raise(hotspot);
}

// Handles three things in order: the return to the start, a stop at the next marker, and the clip
// pose. The pose is updated in every case, so dragging the slider moves the model as well as
// playing does.
void OperationFieldPlayback::UpdateAnim(float value) {
    const auto& markers = Markers();
    if (value <= 0) {
        isPlaying = false;
        SetFloatingInteractable(true);
        // The first marker's text waits until playback has been started once; UpdateUi sets
        // isStarted.
        if (isStarted && !markers.empty()) ShowMarkerText(markers.front());
        SetButtonPosition(0);
        // Without a second marker the next stop is the end of the phase.
        nextAnimationValue = markers.size() > 1
                                 ? markers[1]
                                 : AnimationValue{"", offset_ + currentAnimationLenght, "", ""};
        nextMarker_ = 1;
    }
    // With offset 25 and the next marker at 30, playback stops at the first slider value of 5 or
    // more, without snapping back to 5. While the pointer is held, markers are passed without
    // stopping, which lets the user scrub across them.
    if (!PrimaryPointerHeld() && value >= nextAnimationValue.time - offset_) {
        isPlaying = false;
        const std::string& hotspot = nextAnimationValue.objectToInteract;
        target = hotspot.empty() ? nullptr : FindObject(hotspot);
        // A missing hotspot is passed on as none: the floating button then has nothing to follow.
        if (!hotspot.empty() && !target)
            Log::Warning(animationName + ": oggetto del marcatore '" + hotspot + "' non trovato");
        float normalised = Slider_Animation ? Slider_Animation->normalizedValue() : 0;
        // At the end of the phase nextMarker_ equals the number of markers, and announcing it
        // would give a stage number past the last. The slider then stands at 1, above the limit,
        // so nothing is announced. In a phase of length 15 the limit lies at 14.7.
        if (normalised <= kNoMarkerEventAbove) {
            AnnounceStage(target.get(), nextMarker_);
            SetFloatingInteractable(true);
        }
    }
    currentSliderValue = value;
    // Play takes a fraction of the whole clip, not of the phase: offset 25 plus slider value 5 in
    // a 40 second clip gives 0.75.
    if (MyAnimation && currentClip && WholeAnimationLenght > 0)
        MyAnimation->Play(stateName_, 0, (offset_ + value) / WholeAnimationLenght);
}

// Finds the stage that holds the given slider value, shows its text and sets the stop after it. It
// works from the value alone, so it serves after a jump in either direction.
void OperationFieldPlayback::UpdateUi(float value) {
    isStarted = true;
    SetFloatingInteractable(false);
    const auto& markers = Markers();
    // The loop runs on, so the last marker reached wins, which relies on the markers being in time
    // order. With offset 25, markers at 25, 30 and 36 and a value of 7, the second marker's text
    // stays and the next stop is 36. A value before the first marker leaves the stop unchanged.
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (value < markers[i].time - offset_) continue;
        ShowMarkerText(markers[i]);
        nextAnimationValue = i + 1 < markers.size()
                                 ? markers[i + 1]
                                 : AnimationValue{"", offset_ + currentAnimationLenght, "", ""};
        nextMarker_ = i + 1;
    }
}

// An index outside the markers is ignored and keeps the current target. A hotspot that cannot be
// found clears the target and raises no event.
void OperationFieldPlayback::SetButtonPosition(int pos) {
    const auto& markers = Markers();
    if (pos < 0 || pos >= static_cast<int>(markers.size())) return;
    SceneObject* object =
        markers[pos].objectToInteract.empty() ? nullptr : FindObject(markers[pos].objectToInteract);
    target = object;
    if (object) {
        AnnounceStage(object, static_cast<std::size_t>(pos));
    } else {
        Log::Warning(animationName + ": oggetto del marcatore '" + markers[pos].objectToInteract +
                     "' non trovato");
    }
}

// Stops the automatic advance so that Update does not pull the slider against the user's hand.
void OperationFieldPlayback::PointerDown() {
    isPlaying = false;
    SetFloatingInteractable(false);
}

void OperationFieldPlayback::PointerUp() {
    // A release at the very start does not begin playback.
    if (currentSliderValue <= 0) return;
    isPlaying = true;
    // The handle may have crossed markers in either direction, so the next stop is worked out
    // again from its new place.
    UpdateUi(Slider_Animation ? Slider_Animation->value() : currentSliderValue);
}

void OperationFieldPlayback::ToggleDraw(bool newValue) {
    if (newValue) {
        SetFloatingInteractable(false);
        isPlaying = false;
        return;
    }
    float value = Slider_Animation ? Slider_Animation->value() : currentSliderValue;
    // At the very start nothing was playing: drawing ends back at the start, waiting for the
    // floating button, rather than starting the playback on its own.
    if (value <= 0 || (!PrimaryPointerHeld() && value >= nextAnimationValue.time - offset_)) {
        // At the start or at a stop already reached, UpdateAnim announces the hotspot again
        // instead of resuming playback.
        UpdateAnim(value);
    } else {
        isPlaying = true;
        UpdateUi(value);
    }
}

// Advances only the slider, by the frame time in seconds; the clip follows through the slider's
// change event and UpdateAnim.
void OperationFieldPlayback::Update() {
    if (!isPlaying || !Slider_Animation) return;
    float value = Slider_Animation->value();
    // A slider already at its end no longer changes, so nothing else would stop the playback there.
    if (value >= Slider_Animation->maxValue()) {
        UpdateAnim(value);
        // Cleared here as well, because UpdateAnim skips its stop while the pointer is held.
        isPlaying = false;
        return;
    }
    Slider_Animation->SetValue(value + Time::deltaTime());
}

}  // namespace trephine
