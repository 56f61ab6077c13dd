// What the operation-field steps (opening, exploration, closing) share: the chosen craniotomy's
// bones and flap, its "3D_Animations/<key>" model posed on the head as positioned before, and the
// marker-by-marker playback of one phase of its animation under a time slider.
//
// Index
//   OperationField          helpers: key, display names, bones, model loading, head pose, clip
//   OperationFieldPlayback  the playback controller of steps 4 and 6 (one phase, with an offset)
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/scene_controller.h"
#include "catalog/data_types.h"
#include "engine/animation/animation_clip.h"
#include "engine/event/event.h"
#include "engine/render/bounds.h"
#include "engine/scene/scene.h"

namespace trephine {

class Animator;
class Button;
class Camera;
class Craniotomy;
class FieldFraming;
class RectTransform;
class Session;
class Slider;
class Text;

namespace OperationField {

// The craniotomy's key: its name with every blank removed.
std::string Key(const std::string& craniotomyName);
// A region name up to its first "_" (the whole name when it has none).
std::string UpToUnderscore(const std::string& name);
// Every bone shown but the craniotomy's BonesToHide; only the flap "CR_" + key active.
void ShowCraniotomy(SceneObject* HeadModel, SceneObject* CraniotomiesModel,
                    const Craniotomy& craniotomy);
// Creates "3D_Animations/" + key under HeadRoot keeping its world placement, fixes its skinned
// bounds and mirrors HeadRoot on the left side. Null (logged) when the template does not exist.
SceneObject* LoadModel(const std::string& key, SceneObject* HeadRoot, bool leftSide);
// The head angles the steps pose: the craniotomy's target (first allowed position x 45 on x) plus
// the differences left by the positioning step, mirrored to (-x, y, -z) on the left side.
Vector3 HeadAngles(const Craniotomy& craniotomy, const Session& session);
// HeadRoot under HP_Tilt (world pose kept), then the three pivots set directly to the angles.
void PlaceHead(SceneObject* HeadRoot, SceneObject* HP_Rotation, SceneObject* HP_FlexoExt,
               SceneObject* HP_Tilt, Vector3 angles);
// The named object inside the model's first child ("AnimCamera", "ExploreCamera"), or null.
SceneObject* FindInFirstChild(SceneObject* model, const std::string& name);
// The first clip of the animator's controller (what the steps scrub), or null.
std::shared_ptr<const AnimationClip> FirstClip(const Animator* animator);
// The name of the base-layer state that plays clip, or empty.
std::string StateOf(const Animator& animator, const AnimationClip* clip);
// ± the craniotomy's rotationOffset (negative on the left side) as SceneRoot's world yaw.
void SetRootYaw(SceneObject* SceneRoot, const Craniotomy& craniotomy, bool leftSide);
// The field as the head is posed, in world space: the bone window (the craniotomy's flap "CR_" +
// key, in place) and every marker's hotspot of the animation (where each stage's work is done,
// from the skin down to the deep corridor), and the active children of `regions` when given (the
// regions the exploration shows). None when there is nothing of these.
std::optional<Bounds> FieldBounds(SceneObject* HeadRoot, const std::string& key,
                                  const AnimationData* animation,
                                  const SceneObject* regions = nullptr);
// Puts the model's camera point on the field's centre, so the camera's pivot (which the field
// steps' framing shows in the middle of the free view) is the middle of what is worked on
// whatever the head's geometry and pose. Leaves it where the model put it when there is no field;
// returns the field.
std::optional<Bounds> CentreOnField(SceneObject* cameraPoint, SceneObject* HeadRoot,
                                    const std::string& key, const AnimationData* animation,
                                    const SceneObject* regions = nullptr);
// The record's camera distance (camDistance hundredths), or farther when the field would not fit
// in the free view from there.
float CameraDistance(const AnimationData& animation, const FieldFraming* framing,
                     const std::optional<Bounds>& field);

}  // namespace OperationField

// Plays one phase of the operation-field animation in stages between its markers. A slider value
// s stands for the clip time offset + s; steps 4 (offset 0, opening markers) and 6 (offset = the
// first closing marker, closing markers) differ only in the phase they hand over.
class OperationFieldPlayback : public SceneController {
  public:
    // Scene data
    SceneObject* HeadRoot = nullptr;
    SceneObject* SceneRoot = nullptr;
    SceneObject* HeadModel = nullptr;
    SceneObject* CraniotomiesModel = nullptr;
    SceneObject* HP_Rotation = nullptr;
    SceneObject* HP_FlexoExt = nullptr;
    SceneObject* HP_Tilt = nullptr;
    // State of the loaded model
    SceneObject* AnimCameraDummy = nullptr;
    Animator* MyAnimation = nullptr;
    float currentAnimationLenght = 0;  // the slider's range: the length of the phase
    float WholeAnimationLenght = 0;
    std::string animationName;
    bool isPlaying = false;
    const AnimationData* currentAnimation = nullptr;
    // Widgets (scene data)
    Slider* Slider_Animation = nullptr;
    Button* Button_Previous = nullptr;
    const ObjectTemplate* TimeMarkerTemplate = nullptr;
    RectTransform* TimeMarkersParent = nullptr;
    Text* Text_TimeMarkers = nullptr;
    Button* button_nextFrame = nullptr;
    Text* Text_PrevSelCR = nullptr;
    Text* Text_PrevSelROI = nullptr;
    Text* Text_PrevSelPOS = nullptr;
    Component* arController = nullptr;
    FieldFraming* framing = nullptr;  // optional: fits the field into the free view
    // Playback
    AnimationValue nextAnimationValue;
    bool isStarted = false;
    std::shared_ptr<const AnimationClip> currentClip;
    float currentSliderValue = 0;
    Ref<SceneObject> target;
    Camera* currentCamera = nullptr;  // the camera announced in use (kept, not used further)

    // Where the drawing toggle, the camera announcement and the AR view's exit come from: by
    // default the class-wide UiController::OnDrawToggled and ArController::OnCameraChange; the
    // AR exit only when set (the AR controller brings it). Every subscription goes on destroy.
    Event<bool>* drawToggledSource = nullptr;
    Event<Camera*>* cameraChangeSource = nullptr;
    Event<>* arExitSource = nullptr;

    static constexpr float kNoMarkerEventAbove = 0.98f;  // normalised slider value

    void SetCraniotomy();
    void InitializeOperationField();
    void ResetRootRotation();
    void UpdateAnim(float value);
    void UpdateUi(float value);
    void SetButtonPosition(int pos);
    void PointerDown();
    void PointerUp();
    void ToggleDraw(bool newValue);

    // The phase's markers (opening or closing) and its clip-time offset; empty without a record.
    const std::vector<AnimationValue>& Markers() const;
    float offset() const { return offset_; }

    void Update() override;
    void OnDestroy() override;

  protected:
    enum class Phase { Opening, Closing };
    explicit OperationFieldPlayback(Phase phase) : phase_(phase) {}
    // Wires the buttons, slider and events, then SetCraniotomy and InitializeOperationField.
    void SetUp();
    Craniotomy* craniotomy() const;
    bool leftSide() const;

  private:
    void SetFloatingInteractable(bool value);
    void ShowMarkerText(const AnimationValue& marker);
    // Raises OnTimeStampChange(hotspot) for the stop at the phase's marker `marker`, after giving
    // the floating button the number of the stage a press there plays.
    void AnnounceStage(SceneObject* hotspot, std::size_t marker);
    void PlaceMarks();
    static bool PrimaryPointerHeld();

    Phase phase_;
    float offset_ = 0;
    std::size_t nextMarker_ = 0;  // nextAnimationValue's index in Markers() (size(): the end)
    std::string stateName_;
    SubscriptionSet subs_;
    Subscription drawToggled_;
};

}  // namespace trephine
