// Step 3 of the craniotomy module: body position, three-axis head positioning against the
// craniotomy's target, the head clamp, and Auto.
#include "modules/craniotomy/ns_craniotomies_step03.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ar/ar_controller_events.h"
#include "catalog/data_service.h"
#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/screen_point.h"
#include "interaction/state_controller.h"
#include "modules/craniotomy/step01_head_view.h"
#include "modules/craniotomy/step01_selection_link.h"

namespace trephine {

namespace {

constexpr float kRaycastDistance = 1000;
// A position's ID times this is the body's roll: ID 2 lies at 90 degrees, ID 7 at 315.
constexpr float kDegreesPerPosition = 45;
constexpr float kOkDifference = 10;  // every axis below this: clamp solid, Next shown
// Strict upper bounds: an error of 4.5 degrees is green for rotation but yellow for the other two
// axes.
constexpr float kGreenRotation = 5, kGreenOther = 4;
// For this craniotomy the flexion counts as green from this reading upwards, however far it goes
// past the target.
constexpr float kInterhemisphericFlexion = 10;
constexpr float kFlexionLift = 0.001f;  // head rise per degree of flexion
// Turns the roll into a time in the clamp's clip: a roll of 90 degrees shows the clip at 3
// seconds.
constexpr float kMayfieldDegreesPerSecond = 30;
constexpr const char* kMayfieldClip = "MayfieldClamp";
constexpr const char* kInterhemispheric = "Interhemispheric";
constexpr const char* kHighlight = "PulsingFX";
// Indices into axisColors_ and the differences in VerifyRotations, and the argument of ToggleOf;
// the three must keep the same order.
constexpr int kAxisRotation = 0, kAxisFlexoExt = 1, kAxisTilt = 2;
// A pointer this close to the centre of the turn on the screen has no direction to speak of.
constexpr float kMinSweepRadius = 6;
// The read-out stands this many pixels outside its ring, and the ring is tried at this many
// points for the place the label is best seen.
constexpr float kReadoutGap = 14;
// 24 points put the candidates 15 degrees apart around the ring.
constexpr int kReadoutCandidates = 24;

// "+20°", "-20°", "0°".
std::string SignedDegrees(float degrees) {
    // Rounded before the sign is chosen, so -0.4 reads "0°" and not "-0°".
    const int whole = static_cast<int>(std::lround(degrees));
    return (whole > 0 ? "+" : whole < 0 ? "-" : "") + std::to_string(std::abs(whole)) + "°";
}

// Positive when b lies counter-clockwise of a with y pointing up. Together with the dot product it
// gives atan2 a signed angle.
float Cross(Vector2 a, Vector2 b) {
    return a.x * b.y - a.y * b.x;
}

// Target minus reading, the short way round: a target of 180 and a reading of -180 are the same
// pose, so the difference is 0 rather than 360.
float SignedDifference(float target, float reading) {
    return Mathf::DeltaAngle(reading, target);
}

// Reads one Euler component of a pivot: 0 is x, 1 is y, 2 is z. An absent pivot reads as 0, so the
// checks still run in a scene that lacks one.
float LocalAngle(const SceneObject* pivot, int axis) {
    return pivot ? SceneController::ConvertAngle(pivot->transform().localEulerAngles()[axis]) : 0;
}

// Does nothing when either object is null, so a null parent does not detach the child.
void ReparentKeepingWorld(SceneObject* child, SceneObject* parent) {
    if (child && parent) child->transform().SetParent(&parent->transform(), true);
}

}  // namespace

// --- lifecycle -------------------------------------------------------------------------------

void NS_Craniotomies_Step03::Awake() {
    // While isDrawing is set, Update returns at once, so strokes drawn on the screen cannot turn
    // the head.
    if (auto* states = FindObjectOfType<StateController>(true))
        drawing_ = states->CanDraw.Subscribe([this](bool v) { isDrawing = v; });
}

void NS_Craniotomies_Step03::Start() {
    if (Button_Previous)
        subscriptions_ +=
            Button_Previous->onClick.Subscribe([this] { OnChangeScene.Raise(flow.previousScene); });
    if (Button_Next)
        subscriptions_ += Button_Next->onClick.Subscribe([this] {
            // The signed differences that VerifyRotations measured last. They must be in the
            // session before the scene change is raised, since the handlers of that event may
            // already leave this step.
            DataService::Instance().currentSession.RotationChosen = {
                final_X_Difference, final_Y_Difference, final_Z_Difference};
            OnChangeScene.Raise(flow.nextScene);
        });
    if (Toggle_Repere)
        subscriptions_ +=
            Toggle_Repere->onValueChanged.Subscribe([this](bool v) { SwitchViewMode(v); });
    const std::pair<Toggle*, const char*> axes[] = {
        {Toggle_Rotation, kRotation}, {Toggle_FlexoExt, kFlexoExt}, {Toggle_Tilt, kTilt}};
    // The axis name is copied into a string inside each handler, so the handler does not depend on
    // this local array after Start returns.
    for (auto [toggle, axis] : axes)
        if (toggle)
            subscriptions_ += toggle->onValueChanged.Subscribe(
                [this, name = std::string(axis)](bool v) { SetRotationGizmoAxis(name, v); });
    if (Button_Auto) subscriptions_ += Button_Auto->onClick.Subscribe([this] { AutoPosition(); });

    // The head controls start out locked: Next waits for VerifyRotations to accept the pose, while
    // the axis toggles, their panel and Auto are released at the end of SetPosition, once a body
    // position has been taken.
    head_view::SetContainerActive(Button_Next, false);
    for (int i = 0; i < 3; ++i) {
        axisColors_[i] = RedColor;
        if (Toggle* t = ToggleOf(i)) t->SetInteractable(false);
    }
    if (Panel_HeadRotations) Panel_HeadRotations->SetActive(false);
    head_view::SetContainerActive(Button_Auto, false);
    if (Toggle_Repere) {
        Toggle_Repere->SetIsOn(true);
        // Called directly as well, so the areas and lines are shown whether or not SetIsOn raises
        // onValueChanged.
        SwitchViewMode(true);
    }

    auto& data = DataService::Instance();
    craniotomy_ = data.CastToCraniotomy();
    if (Text_PrevSelCR) Text_PrevSelCR->SetText(craniotomy_ ? craniotomy_->name : "");
    if (Text_PrevSelROI) {
        DataType* roi = data.currentSession.Roi;
        // Keeps the part before the first underscore. In a name without one, find returns npos and
        // substr gives the whole name.
        Text_PrevSelROI->SetText(roi ? roi->name.substr(0, roi->name.find('_')) : "");
    }
    // The step goes on without a craniotomy: no position buttons are created, and the later uses
    // of craniotomy_ test it first.
    if (!craniotomy_) Log::Warning("NS_Craniotomies_Step03: nessuna craniotomia nella sessione");

    initRotationGizmo();
    SetupScene();
    SetHeadClamp(false, false);
    CreatePositionButtons();
    if (auto* selection = selection_link::FindSelectionEvent())
        subscriptions_ +=
            selection->Subscribe([this](DataType* record) { CallSetPosition(record); });
    cameraChange_ =
        ArController::OnCameraChange.Subscribe([this](Camera* camera) { currentCamera = camera; });
    // Covers the case where no camera change has been announced yet; UpdateTransformGizmo tries
    // again if there is no main camera at this point.
    if (!currentCamera) currentCamera = Camera::main();
}

// The order matters within a frame: a grab is taken first, the drag turns the head, the new pose
// is then judged, the clamp follows it and the label is placed last. Nothing runs while a position
// switch is under way, so VerifyRotations cannot bring Next back in the middle of the movement.
void NS_Craniotomies_Step03::Update() {
    if (isSwitchingPosition || isDrawing) return;
    UpdateTransformGizmo();
    UpdateHeadRotations();
    VerifyRotations();
    UpdateMayfieldClamp();
    PlaceReadout();
}

// --- set-up ----------------------------------------------------------------------------------

void NS_Craniotomies_Step03::initRotationGizmo() {
    // Each handle hangs under the pivot it turns and so moves with the head. The rotation
    // protractor hangs under the scene root and stays still; the other two ride on their pivots
    // until SetRotationGizmoAxis selects them.
    ReparentKeepingWorld(TransformGizmo, HeadBone);
    ReparentKeepingWorld(Axis_Rotation, HP_Rotation);
    ReparentKeepingWorld(Axis_FlexoExt, HP_FlexoExt);
    ReparentKeepingWorld(Axis_Tilt, HP_Tilt);
    ReparentKeepingWorld(Protractor_Rotation, SceneRoot);
    ReparentKeepingWorld(Protractor_FlexoExt, HP_FlexoExt);
    ReparentKeepingWorld(Protractor_Tilt, HP_Tilt);
    for (SceneObject* p : {Protractor_Rotation, Protractor_FlexoExt, Protractor_Tilt}) {
        // A protractor that already has a mesh collider is left as it is, so no second one is
        // added.
        if (!p || p->GetComponent<MeshCollider>()) continue;
        auto* collider = p->AddComponent<MeshCollider>();
        if (auto* filter = p->GetComponent<MeshFilter>(); filter && filter->sharedMesh)
            collider->SetMesh(*filter->sharedMesh);
    }
    // Comes after the colliders are added, because it also switches them off until an axis is
    // selected.
    ShowRotationGizmo(false);
}

// Sets up the hierarchy the rest relies on: areas under the head bone, head bone under the tilt
// pivot, rotation pivot under the scene root. The areas are mirrored for the left side before they
// join the head bone, while they still have their own place in the scene.
void NS_Craniotomies_Step03::SetupScene() {
    if (craniotomy_) head_view::ShowSkinAreaOf(CraniotomyAreas, *craniotomy_);
    if (head_view::IsLeftSide()) head_view::MirrorForSide(CraniotomyAreas, true);
    ReparentKeepingWorld(HeadBone, HP_Tilt);
    // Read after the bone has joined HP_Tilt, because it is a local position under that pivot.
    // SetPosition returns the bone here and TurnSelectedAxis adds the flexion lift to it.
    if (HeadBone) headRest_ = HeadBone->transform().localPosition();
    ReparentKeepingWorld(CraniotomyAreas, HeadBone);
    ReparentKeepingWorld(HP_Rotation, SceneRoot);
    if (MayfieldAnim) {
        if (MayfieldAnim->Play(kMayfieldClip)) {
            // The clip stays started but does not advance by itself; UpdateMayfieldClamp sets its
            // time from the roll.
            if (AnimationState* s = MayfieldAnim->GetState(kMayfieldClip)) s->speed = 0;
        } else {
            Log::Warning(std::string("NS_Craniotomies_Step03: manca la clip ") + kMayfieldClip);
        }
    }
    ReparentKeepingWorld(MayfieldBase, SurgicalBed);
    // A helper that turns a world position into one local to the clamp's base; it is created only
    // when the scene does not supply it.
    if (MayfieldBase && !Mayfield_Offset)
        Mayfield_Offset = CreateObject("Mayfield_Offset", MayfieldBase);
}

// Announces the allowed positions that suit the operated side. An allowed ID is used directly as
// an index into posList, so the catalog's Position list has to be ordered by ID, starting at 0.
// The pointers in posList belong to the catalog's records.
void NS_Craniotomies_Step03::CreatePositionButtons() {
    posList.clear();
    const auto* list = DataService::Instance().GetAList(DataType::Genre::Position);
    if (list)
        for (const auto& record : *list) posList.push_back(record.get());
    if (!craniotomy_) return;
    const bool left = head_view::IsLeftSide();
    for (int id : craniotomy_->AllowedPositions) {
        // IDs 1 to 3 are right-side positions, 5 and above left-side ones; 0 and 4 serve both.
        bool suits = left ? (id == 0 || id >= 4) : (id >= 0 && id <= 4);
        if (!suits) continue;
        // The left-side test has no upper bound, so the index is checked here before posList is
        // read; an ID beyond the list is logged and skipped.
        if (id < 0 || id >= static_cast<int>(posList.size())) {
            Log::Warning("NS_Craniotomies_Step03: posizione " + std::to_string(id) +
                         " assente dal catalogo");
            continue;
        }
        OnButtonCreation.Raise(posList[id]);
    }
}

// --- body position ---------------------------------------------------------------------------

void NS_Craniotomies_Step03::CallSetPosition(DataType* type) {
    // The latest choice wins. A switch still running is stopped first, since two routines would
    // send the same pivots to different angles. Stopping it leaves isSwitchingPosition set, which
    // the new routine sets again and clears at its end.
    if (!type) return;
    if (positionRoutine_.IsRunning()) StopRoutine(positionRoutine_);
    positionRoutine_ = StartRoutine(SetPosition(type));
}

void NS_Craniotomies_Step03::SetPositionButtons(bool value) {
    if (!PosButtonParent) return;
    for (Button* b : PosButtonParent->GetComponentsInChildren<Button>(true))
        b->SetInteractable(value);
}

// Runs in two parts around a one-second wait. The first locks the controls, starts the tweens to
// the new roll and works out the target; the second shows the clamp and the texts and unlocks the
// controls. Update stays idle in between.
Routine NS_Craniotomies_Step03::SetPosition(DataType* type) {
    isSwitchingPosition = true;
    SetPositionButtons(false);
    // The differences Next would store belong to the pose being left: Next comes back once the
    // new pose is checked again after the switch.
    head_view::SetContainerActive(Button_Next, false);
    SetHeadClamp(false, false);
    ShowRotationGizmo(false);
    if (Text_CurrentRotation) Text_CurrentRotation->SetText("0°");
    ReparentKeepingWorld(Protractor_FlexoExt, HP_FlexoExt);
    ReparentKeepingWorld(Protractor_Tilt, HP_Tilt);

    // Kept in positionRoll_ so that the read-out can show head rotation relative to the body
    // instead of the total roll.
    const float roll = static_cast<float>(type->ID) * kDegreesPerPosition;
    positionRoll_ = roll;
    // Takes back the lift that flexion gave the head, as the flexion itself returns to 0.
    if (HeadBone) Tween::MoveLocal(HeadBone->transform(), headRest_, 0.5f);
    if (HP_Rotation) head_view::TweenLocalAngle(HP_Rotation->transform(), 2, roll, 1);
    if (HP_FlexoExt) head_view::TweenLocalAngle(HP_FlexoExt->transform(), 0, 0, 1);
    if (HP_Tilt) head_view::TweenLocalAngle(HP_Tilt->transform(), 1, 0, 1);

    if (craniotomy_ && !craniotomy_->AllowedPositions.empty()) {
        DesiredRotation = craniotomy_->headRotation;
        int first = craniotomy_->AllowedPositions.front();
        // The target roll is the head rotation plus the roll of the first allowed position. For
        // the left side the x and z angles change sign and the ID becomes 8 minus itself. With a
        // head rotation of 20 and first ID 1 the right side gets 20 + 45 = 65; the left gets -20 +
        // 7 * 45 = 295, which is 65 the other way round. ID 0 has no roll and needs no mirroring.
        if (head_view::IsLeftSide()) {
            DesiredRotation = {-DesiredRotation.x, DesiredRotation.y, -DesiredRotation.z};
            if (first != 0) first = 8 - first;
        }
        DesiredRotation.x =
            ConvertAngle(DesiredRotation.x + static_cast<float>(first) * kDegreesPerPosition);
    } else {
        Log::Warning("NS_Craniotomies_Step03: la craniotomia non ha posizioni consentite");
    }
    // The rotation protractor takes the body's roll, so the limit in TurnSelectedAxis is measured
    // from the chosen position and not from zero.
    if (Protractor_Rotation)
        head_view::TweenLocalAngle(Protractor_Rotation->transform(), 2, roll, 1);
    // Local zero lines them up with their pivots, which works because both were put back under
    // those pivots above.
    if (Protractor_FlexoExt) Protractor_FlexoExt->transform().SetLocalEulerAngles({0, 0, 0});
    if (Protractor_Tilt) Protractor_Tilt->transform().SetLocalEulerAngles({0, 0, 0});
    if (AnimatorController) AnimatorController->SetInteger("PositionID", type->ID);

    // As long as the pivot tweens above; a shorter wait would free the handles while the head is
    // still moving.
    co_await Wait::Seconds(1);

    ShowRotationGizmo(true);
    SetHeadClamp(true, true);
    if (Text_PosDescription) {
        std::string text =
            "<b>\nBody Positioning</b>\n" + type->description + " \n\n<b>Head Positioning</b>\n";
        if (craniotomy_) {
            const HeadPositioning& h = craniotomy_->headPositioning;
            text += h.positioning + "\n\n<b>Red Flags</b>\n" + h.redFlags +
                    "\n\n<b>Anatomical Landmarks</b>\n" + h.anatomicalLandmarks + "\n";
        }
        Text_PosDescription->SetText(text);
        head_view::ScrollToTop(Text_PosDescription);
    }
    if (Panel_HeadRotations) Panel_HeadRotations->SetActive(true);
    for (int i = 0; i < 3; ++i)
        if (Toggle* t = ToggleOf(i)) t->SetInteractable(true);
    head_view::SetContainerActive(Button_Auto, true);
    // Cleared only after the panel and toggles are ready. From here Update runs again, and
    // VerifyRotations decides on Next, Auto and the clamp's material.
    isSwitchingPosition = false;
    SetPositionButtons(true);
}

// --- axis selection --------------------------------------------------------------------------

void NS_Craniotomies_Step03::ShowRotationGizmo(bool Value) {
    // Value governs only the pulsing highlights. Either way no axis stays selected: the toggles go
    // off and each axis is then switched off explicitly, which also puts the protractors back
    // under their pivots.
    if (AxisToggleGroup) AxisToggleGroup->SetAllTogglesOff(true);
    for (int i = 0; i < 3; ++i)
        if (Toggle* t = ToggleOf(i)) {
            if (!AxisToggleGroup) t->SetIsOn(false);
            SetHighlight(t, Value);
        }
    for (const char* axis : {kRotation, kFlexoExt, kTilt}) SetRotationGizmoAxis(axis, false);
}

// Switches one axis on or off. Switching off clears CurrentRotAxis only if it still names that
// axis, so a late "off" from Rotation does not wipe out a Tilt selected just before.
void NS_Craniotomies_Step03::SetRotationGizmoAxis(const std::string& NewRotAxis, bool Value) {
    if (Value) {
        CurrentRotAxis = NewRotAxis;
    } else if (CurrentRotAxis == NewRotAxis) {
        CurrentRotAxis.clear();
    }
    if (Text_CurrentRotation) Text_CurrentRotation->object().SetActive(Value);
    if (SceneObject* handle = HandleOf(NewRotAxis)) handle->SetActive(Value);
    if (SceneObject* protractor = ProtractorOf(NewRotAxis)) {
        // The protractor's object stays active, with only its collider and renderer switched, so
        // its transform can still be read and reparented.
        if (auto* c = protractor->GetComponent<Collider>()) c->SetEnabled(Value);
        if (auto* r = protractor->GetComponent<Renderer>()) r->SetEnabled(Value);
        // A selected protractor stays still under the scene root while its pivot turns.
        if (NewRotAxis != kRotation)
            ReparentKeepingWorld(protractor, Value ? SceneRoot : PivotOf(NewRotAxis));
    }
    if (Value && NewRotAxis == CurrentRotAxis) {
        // The read-out belongs to the axis now selected, not to the one dragged last.
        ChooseReadoutAnchor();
        ShowReadout();
        PlaceReadout();
    }
    UpdateHeadRotations();
}

// --- handles ---------------------------------------------------------------------------------

void NS_Craniotomies_Step03::UpdateTransformGizmo() {
    if (!currentCamera) currentCamera = Camera::main();
    // A drag starts only on the handle of the selected axis, recognised by "Axis_" and the axis
    // name in the name of the object hit. The hit is read only after the ray has struck something,
    // and RotationHelper is tested here because GrabHandle uses it unchecked.
    if (Input::GetMouseButtonDown(0) && currentCamera && !CurrentRotAxis.empty()) {
        RaycastHit hit;
        if (Physics::Raycast(currentCamera->ScreenPointToRay(Input::mousePosition()), hit,
                             kRaycastDistance) &&
            hit.collider->object().name().find("Axis_" + CurrentRotAxis) != std::string::npos &&
            RotationHelper) {
            GrabHandle(hit.point);
            OnChangeState.Raise(kStateHandleHeld);
            isRotating = true;
        }
    }
    // Raised at each release of the button, even when no handle was held, so listeners must accept
    // a release without a preceding grab.
    if (Input::GetMouseButtonUp(0)) {
        OnChangeState.Raise(kStateHandleReleased);
        isRotating = false;
    }
}

// Records the drag's fixed geometry. Needs currentCamera and RotationHelper, which the caller has
// tested. With a pivot at the origin, axis (0, 0, 1) and a grabbed point (3, 4, 5), the centre is
// (0, 0, 5) and the circle's radius 5.
void NS_Craniotomies_Step03::GrabHandle(Vector3 point) {
    const Vector3 axis = HandleUp().normalized();
    SceneObject* pivot = PivotOf(CurrentRotAxis);
    const Vector3 origin = pivot ? pivot->transform().position() : point;
    // The grabbed point's circle about the pivot's axis; RotationHelper stands at its centre, so
    // its turn while aimed at the circle is the turn of the head.
    drag_.centre = origin + axis * Vector3::Dot(point - origin, axis);
    drag_.point = point;
    drag_.axis = axis;
    // Settles once per drag which way a turn on the screen runs about the axis: +1 when the axis
    // points away from the viewer, -1 when it points towards them.
    drag_.sign = Vector3::Dot(axis, currentCamera->transform().forward()) >= 0 ? 1.0f : -1.0f;
    drag_.swept = 0;
    const Vector3 mouse = Input::mousePosition();
    drag_.pointer = {mouse.x, mouse.y};
    RotationHelper->transform().SetPosition(drag_.centre);
    // With the axis as its up direction, the helper's turn while it follows the circle is pure
    // yaw, which UpdateHeadRotations reads back as the y angle.
    RotationHelper->transform().LookAt(point, axis);
}

// Converts the pointer's movement round the projected centre into a turn of the selected pivot.
// The centre is projected again on each call, so the angle is measured from where the centre
// stands on the screen now.
void NS_Craniotomies_Step03::UpdateHeadRotations() {
    if (!isRotating || !Input::GetMouseButton(0) || !currentCamera || !RotationHelper) return;
    const Vector3 centre3 = currentCamera->WorldToScreenPoint(drag_.centre);
    const Vector3 mouse = Input::mousePosition();
    const Vector2 centre{centre3.x, centre3.y}, pointer{mouse.x, mouse.y};
    const Vector2 from = drag_.pointer - centre, to = pointer - centre;
    // Returns before the pointer is stored: when the pointer crosses the centre, the next step is
    // measured from the last place where its direction was clear.
    if (to.magnitude() < kMinSweepRadius) return;
    drag_.pointer = pointer;
    // Reached when the grab itself was too close to the centre; the pointer has been stored, so
    // the next move has a usable start.
    if (from.magnitude() < kMinSweepRadius) return;
    // Signed step between -180 and 180 degrees: from (10, 0) to (0, 10) the cross product is 100
    // and the dot product 0, which gives +90. Steps are summed in swept, so a drag can go past
    // half a turn.
    const float step = std::atan2(Cross(from, to), Vector2::Dot(from, to)) * Mathf::Rad2Deg;
    if (step == 0) return;
    drag_.swept += step;
    // A turn that appears counter-clockwise is a positive turn about an axis pointing away from
    // the viewer: the grabbed point goes round with the pointer.
    const Quaternion before = RotationHelper->transform().rotation();
    const Vector3 aim = drag_.centre + Quaternion::AngleAxis(drag_.sign * drag_.swept, drag_.axis) *
                                           (drag_.point - drag_.centre);
    RotationHelper->transform().LookAt(aim, drag_.axis);
    // This is the turn from the new aim back to the old one, so its sign is reversed. A forward
    // turn of 5 degrees gives a y angle of 355, DeltaAngle makes it -5, and TurnSelectedAxis
    // applies -d, which is +5.
    const Quaternion delta = Quaternion::Inverse(RotationHelper->transform().rotation()) * before;
    TurnSelectedAxis(Mathf::DeltaAngle(0, delta.eulerAngles().y));
    ShowReadout();
}

// Turns the selected pivot by -d and returns false if there is no pivot or the limit refuses the
// step. A refused step is undone whole, not shortened: 2 degrees before the limit, a step of 3
// leaves the head where it was.
bool NS_Craniotomies_Step03::TurnSelectedAxis(float d) {
    SceneObject* pivot = PivotOf(CurrentRotAxis);
    SceneObject* handle = HandleOf(CurrentRotAxis);
    SceneObject* protractor = ProtractorOf(CurrentRotAxis);
    if (!pivot) return false;
    const bool rotation = CurrentRotAxis == kRotation, flexion = CurrentRotAxis == kFlexoExt;
    auto turn = [&](float degrees) {
        // The same axes as in RotationAngle, FlexoExtAngle and TiltAngle (z, x, y) and in
        // HandleUp; a change to one must be made in all of them.
        Vector3 axis = rotation ? Vector3{0, 0, 1} : flexion ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        pivot->transform().Rotate(axis * degrees, Space::Self);
    };
    turn(-d);
    bool refused = false;
    if (handle && protractor) {
        const Transform &h = handle->transform(), &p = protractor->transform();
        // Tilt turns about the up direction, which therefore does not change, so forward is
        // compared instead. The angle has no sign, so the limit is the same both ways. It works
        // because the selected protractor does not turn with the pivot.
        float angle = CurrentRotAxis == kTilt ? Vector3::Angle(h.forward(), p.forward())
                                              : Vector3::Angle(h.up(), p.up());
        float limit = rotation ? kRotationLimit : flexion ? kFlexoExtLimit : kTiltLimit;
        if (angle > limit) {
            turn(d);
            refused = true;
        }
    }
    // Computed from the rest position each time, so lifts do not add up: 20 degrees of flexion
    // raise the head by 0.02. It follows the limit check, so a refused turn has no effect on it.
    if (flexion && HeadBone)
        HeadBone->transform().SetLocalPosition(headRest_ +
                                               Vector3{0, FlexoExtAngle() * kFlexionLift, 0});
    return !refused;
}

void NS_Craniotomies_Step03::ShowReadout() {
    if (!Text_CurrentRotation || CurrentRotAxis.empty()) return;
    // Signed like its target beside it, so the reading tells which way is left to go (an
    // unsigned 18 next to a target of -20 may be 2 or 38 degrees away).
    Text_CurrentRotation->SetText(SignedDegrees(CurrentAngle(CurrentRotAxis)) + " / target " +
                                  SignedDegrees(TargetAngle(CurrentRotAxis)));
}

float NS_Craniotomies_Step03::CurrentAngle(const std::string& axis) const {
    // Rotation is counted from the body's roll: a pivot at 110 degrees in a position rolled by 90
    // reads 20. The other two axes have no such offset.
    if (axis == kRotation) return ConvertAngle(Mathf::DeltaAngle(positionRoll_, RotationAngle()));
    if (axis == kFlexoExt) return FlexoExtAngle();
    if (axis == kTilt) return TiltAngle();
    return 0;
}

float NS_Craniotomies_Step03::TargetAngle(const std::string& axis) const {
    // DesiredRotation.x already contains a position's roll, so the chosen position's roll is taken
    // off as in CurrentAngle, and the two numbers can be compared.
    if (axis == kRotation) return ConvertAngle(Mathf::DeltaAngle(positionRoll_, DesiredRotation.x));
    // Flexion is stored with the opposite sign to the pivot's x angle; VerifyRotations and
    // AutoPosition negate it in the same way.
    if (axis == kFlexoExt) return ConvertAngle(-DesiredRotation.y);
    if (axis == kTilt) return ConvertAngle(DesiredRotation.z);
    return 0;
}

Vector2 NS_Craniotomies_Step03::ReadoutHalfSize() const {
    auto* rect = Text_CurrentRotation->object().GetComponent<RectTransform>();
    if (!rect) return {};
    const Rect r = rect->screenRect();
    return {r.width * 0.5f, r.height * 0.5f};
}

Vector2 NS_Craniotomies_Step03::BesideRing(Vector3 ringPoint, Vector3 ringCentre,
                                           Vector2 half) const {
    const Vector3 p = currentCamera->WorldToScreenPoint(ringPoint);
    const Vector3 c = currentCamera->WorldToScreenPoint(ringCentre);
    // Outwards from the ring's centre, or below the point where the ring is seen edge on there.
    Vector2 out{p.x - c.x, p.y - c.y};
    out = out.magnitude() > 1 ? out.normalized() : Vector2{0, -1};
    // Adds half the label's size to the gap so that its edge, not its centre, stands off the ring:
    // to the right, a label with a half width of 40 is centred 54 pixels out and its edge is 14
    // away.
    return {p.x + out.x * (kReadoutGap + half.x), p.y + out.y * (kReadoutGap + half.y)};
}

// Picks the label's place once, when an axis is selected. The point is stored in the handle's own
// space, so PlaceReadout can follow the ring each frame without repeating the search, and the
// label does not jump between candidates during a drag.
void NS_Craniotomies_Step03::ChooseReadoutAnchor() {
    SceneObject* handle = HandleOf(CurrentRotAxis);
    auto* renderer = handle ? handle->GetComponent<Renderer>() : nullptr;
    if (!renderer || !currentCamera || !Text_CurrentRotation) return;
    const Transform& t = handle->transform();
    const Bounds box = renderer->localBounds();
    const Vector3 e = box.extents;
    const float radius = std::max({e.x, e.y, e.z});
    // The ring's plane in handle space: across the axis the pivot turns about.
    const Vector3 axis = t.InverseTransformDirection(HandleUp()).normalized();
    // u and v span the ring's plane. The cross product with up would vanish for an axis close to
    // y, so right is used there instead.
    Vector3 u = Vector3::Cross(axis, std::fabs(axis.y) < 0.9f ? Vector3::up() : Vector3::right());
    u = u.normalized();
    const Vector3 v = Vector3::Cross(axis, u);
    const Vector3 centre = t.TransformPoint(box.center);
    const Vector2 half = ReadoutHalfSize();
    const Rect view = ViewClearOf(currentCamera->pixelRect(), readoutKeepsClearOf);
    // Lower left of the ring by preference (the head fills its middle and the panels its
    // right), among the places where the label covers no panel and stays in the view.
    float best = std::numeric_limits<float>::infinity();
    bool bestClear = false;
    for (int i = 0; i < kReadoutCandidates; ++i) {
        const float a = 2 * Mathf::PI * static_cast<float>(i) / kReadoutCandidates;
        const Vector3 local = box.center + (u * std::cos(a) + v * std::sin(a)) * radius;
        const Vector3 world = t.TransformPoint(local);
        const Vector3 p = currentCamera->WorldToScreenPoint(world);
        // Points behind the camera have no usable place on the screen.
        if (p.z <= 0) continue;
        const Vector2 at = BesideRing(world, centre, half);
        // Two opposite corners inside the view mean that the whole label is inside.
        bool clear = UiRect::Hit(view, at - half) && UiRect::Hit(view, at + half);
        for (Vector2 corner : {at, at - half, at + half, Vector2{at.x - half.x, at.y + half.y},
                               Vector2{at.x + half.x, at.y - half.y}}) {
            // Only the centre and the four corners are probed, and no further ray is cast once one
            // is covered. The label itself does not count as a cover.
            Graphic* g = clear ? EventSystem::current().Raycast(corner) : nullptr;
            if (g && &g->object() != &Text_CurrentRotation->object()) clear = false;
        }
        // Lower is better, and left weighs four times as much as down: 100 pixels to the left
        // equal 400 pixels lower.
        const float score = p.x + 0.25f * p.y;
        // A clear place beats a covered one whatever their scores, and the score decides between
        // equals. If no place is clear, the covered one with the lowest score is used.
        if ((clear && !bestClear) || (clear == bestClear && score < best)) {
            best = score;
            bestClear = clear;
            readoutAnchor_ = local;
        }
    }
}

void NS_Craniotomies_Step03::PlaceReadout() {
    SceneObject* handle = HandleOf(CurrentRotAxis);
    if (!handle || !currentCamera || !Text_CurrentRotation ||
        !Text_CurrentRotation->object().activeSelf())
        return;
    const Transform& t = handle->transform();
    Vector3 centre = t.position();
    if (auto* r = handle->GetComponent<Renderer>())
        centre = t.TransformPoint(r->localBounds().center);
    const Vector2 half = ReadoutHalfSize();
    const Rect view = ViewClearOf(currentCamera->pixelRect(), readoutKeepsClearOf);
    const Vector2 beside = BesideRing(t.TransformPoint(readoutAnchor_), centre, half);
    Vector3 at{beside.x, beside.y, 0};
    // The anchor was chosen for the view at selection time; the clamp keeps the whole label inside
    // when the camera or the ring has moved since.
    at.x = Mathf::Clamp(at.x, view.x + half.x, view.x + view.width - half.x);
    at.y = Mathf::Clamp(at.y, view.y + half.y, view.y + view.height - half.y);
    at.z = Text_CurrentRotation->object().transform().localPosition().z;
    Text_CurrentRotation->object().transform().SetLocalPosition(
        ScreenPointToLocal(Text_CurrentRotation->object(), at));
}

// --- feedback --------------------------------------------------------------------------------

void NS_Craniotomies_Step03::VerifyRotations() {
    // Target minus reading, with sign, kept in members because Next stores these values in the
    // session. Flexion is compared with -y, as in TargetAngle.
    final_X_Difference = SignedDifference(DesiredRotation.x, RotationAngle());
    final_Y_Difference = SignedDifference(-DesiredRotation.y, FlexoExtAngle());
    final_Z_Difference = SignedDifference(DesiredRotation.z, TiltAngle());
    const float dx = std::fabs(final_X_Difference), dy = std::fabs(final_Y_Difference),
                dz = std::fabs(final_Z_Difference);

    // Green is decided by the caller for each axis; otherwise below 10 degrees is yellow and 10 or
    // more is red. A rotation error of 4.5 is green, 7 yellow and 10 red.
    auto colour = [&](float d, bool green) {
        return green ? GreenColor : d < kOkDifference ? YellowColor : RedColor;
    };
    const bool interhemispheric = craniotomy_ && craniotomy_->name == kInterhemispheric;
    axisColors_[kAxisRotation] = colour(dx, dx < kGreenRotation);
    // A flexion of 8 that misses its target by 3 stays yellow for the interhemispheric craniotomy,
    // as 10 has not been reached. The distance dy still counts in the test for Next below.
    axisColors_[kAxisFlexoExt] = colour(
        dy, interhemispheric ? FlexoExtAngle() >= kInterhemisphericFlexion : dy < kGreenOther);
    axisColors_[kAxisTilt] = colour(dz, dz < kGreenOther);
    const float diffs[3] = {dx, dy, dz};
    for (int i = 0; i < 3; ++i)
        if (Toggle* t = ToggleOf(i)) {
            if (auto* image = t->object().GetComponent<Image>()) image->SetColor(axisColors_[i]);
            SetHighlight(t, diffs[i] >= kOkDifference);
        }

    if (SceneObject* handle = HandleOf(CurrentRotAxis)) {
        // HandleOf returns an object only for the three known names, so what is left here is tilt.
        int axis = CurrentRotAxis == kRotation   ? kAxisRotation
                   : CurrentRotAxis == kFlexoExt ? kAxisFlexoExt
                                                 : kAxisTilt;
        if (auto* r = handle->GetComponent<Renderer>(); r && r->sharedMaterial())
            r->material()->SetColor("_BaseColor", axisColors_[axis]);
    }

    // Yellow on all three axes is enough to go on; green is not required. Next and Auto take
    // turns: one is shown exactly when the other is hidden.
    const bool ok = dx < kOkDifference && dy < kOkDifference && dz < kOkDifference;
    SetHeadClamp(true, !ok);
    head_view::SetContainerActive(Button_Next, ok);
    head_view::SetContainerActive(Button_Auto, !ok);
}

// Hides by scaling to zero instead of deactivating, so the clamp's objects stay active and
// UpdateMayfieldClamp can go on moving them. The base is modelled at another size and needs a
// hundredth of the scale.
void NS_Craniotomies_Step03::SetHeadClamp(bool isVisible, bool isGhost) {
    Vector3 scale = isVisible ? Vector3{1, 1, 1} : Vector3{0, 0, 0};
    if (MayfieldModel) MayfieldModel->transform().SetLocalScale(scale);
    if (MayfieldBase) MayfieldBase->transform().SetLocalScale(scale * 0.01f);
    ChangeMaterial(MayfieldModel, isGhost ? MayfieldGhostMat : MayfieldDefaultMat);
}

void NS_Craniotomies_Step03::ChangeMaterial(SceneObject* RootObj,
                                            const std::shared_ptr<Material>& newMat) {
    if (!RootObj || !newMat) return;
    // Runs every frame through the clamp's state: the list is kept so that it allocates nothing.
    static std::vector<MeshRenderer*> renderers;
    // The list is static and shared by all calls, so this may run on one thread only.
    renderers.clear();
    RootObj->GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers)
        for (auto& slot : r->sharedMaterials)
            if (slot != newMat) slot = newMat;
}

// Makes the clamp follow the head. The parts build on each other: the model and the base are
// placed and the clip's time is set before the arm is aligned with the pivot.
void NS_Craniotomies_Step03::UpdateMayfieldClamp() {
    if (!HP_Rotation) return;
    const float a = HP_Rotation->transform().localEulerAngles().z;
    if (MayfieldModel && HP_Tilt) {
        Transform& m = MayfieldModel->transform();
        m.SetPositionAndRotation(HP_Tilt->transform().position(), HP_Tilt->transform().rotation());
        // Turns the model back by the roll about its own z axis, so it follows the head's flexion
        // and tilt without rolling with it.
        m.Rotate({0, 0, -a}, Space::Self);
    }
    if (MayfieldBase) MayfieldBase->transform().SetLocalPosition({0, 0.125f, -0.38f});
    if (MayfieldAnim)
        if (AnimationState* s = MayfieldAnim->GetState(kMayfieldClip))
            s->time = a / kMayfieldDegreesPerSecond;
    if (Mayfield_Offset && Mayfield_Pivot) {
        // The helper is put at the pivot's world position and its local x is then read: that is
        // how far the arm has to slide, on its own x axis only.
        Mayfield_Offset->transform().SetPosition(Mayfield_Pivot->transform().position());
        if (Mayfield_Arm01)
            Mayfield_Arm01->transform().SetLocalPosition(
                {Mayfield_Offset->transform().localPosition().x, 0, 0});
    }
}

// Moves the head to the target in two halves of 0.5 seconds: flexion and tilt go to zero first,
// then all three axes go to their targets. Update keeps running, so VerifyRotations judges the
// pose on the way and shows Next once every axis is within 10 degrees.
void NS_Craniotomies_Step03::AutoPosition() {
    ShowRotationGizmo(false);
    SetHeadClamp(true, false);
    using head_view::TweenLocalAngle;
    if (HP_Rotation) TweenLocalAngle(HP_Rotation->transform(), 1, 0, 0.5f);
    if (HP_FlexoExt) TweenLocalAngle(HP_FlexoExt->transform(), 0, 0, 0.5f);
    if (HP_Tilt) TweenLocalAngle(HP_Tilt->transform(), 1, 0, 0.5f);
    for (SceneObject* p : {Protractor_FlexoExt, Protractor_Tilt})
        if (p) Tween::RotateLocal(p->transform(), {0, 0, 0}, 0.5f);

    TweenOptions later;
    // Equal to the length of the first tweens, so the second set starts as they end and does not
    // pull against them.
    later.delay = 0.5f;
    if (HP_Rotation) TweenLocalAngle(HP_Rotation->transform(), 2, DesiredRotation.x, 0.5f, later);
    if (HP_FlexoExt) TweenLocalAngle(HP_FlexoExt->transform(), 0, -DesiredRotation.y, 0.5f, later);
    if (HP_Tilt) TweenLocalAngle(HP_Tilt->transform(), 1, DesiredRotation.z, 0.5f, later);

    // These protractors ride on their pivots, so each is sent to the opposite of its pivot's
    // target: for y = -15 the pivot goes to +15 and the protractor to -15, which cancels the turn.
    if (Protractor_FlexoExt)
        TweenLocalAngle(Protractor_FlexoExt->transform(), 0, DesiredRotation.y, 0.5f);
    if (Protractor_Tilt) TweenLocalAngle(Protractor_Tilt->transform(), 1, -DesiredRotation.z, 0.5f);
}

void NS_Craniotomies_Step03::SwitchViewMode(bool Value) {
    if (CraniotomyAreas) CraniotomyAreas->SetActive(Value);
    if (RepereLines) RepereLines->SetActive(Value);
}

// --- lookups ---------------------------------------------------------------------------------

float NS_Craniotomies_Step03::RotationAngle() const {
    return LocalAngle(HP_Rotation, 2);
}
float NS_Craniotomies_Step03::FlexoExtAngle() const {
    return LocalAngle(HP_FlexoExt, 0);
}
float NS_Craniotomies_Step03::TiltAngle() const {
    return LocalAngle(HP_Tilt, 1);
}

// An empty or unknown name gives null here and in the two lookups below; callers rely on this to
// detect that no axis is selected.
SceneObject* NS_Craniotomies_Step03::HandleOf(const std::string& axis) const {
    return axis == kRotation   ? Axis_Rotation
           : axis == kFlexoExt ? Axis_FlexoExt
           : axis == kTilt     ? Axis_Tilt
                               : nullptr;
}
SceneObject* NS_Craniotomies_Step03::ProtractorOf(const std::string& axis) const {
    return axis == kRotation   ? Protractor_Rotation
           : axis == kFlexoExt ? Protractor_FlexoExt
           : axis == kTilt     ? Protractor_Tilt
                               : nullptr;
}
SceneObject* NS_Craniotomies_Step03::PivotOf(const std::string& axis) const {
    return axis == kRotation   ? HP_Rotation
           : axis == kFlexoExt ? HP_FlexoExt
           : axis == kTilt     ? HP_Tilt
                               : nullptr;
}
Toggle* NS_Craniotomies_Step03::ToggleOf(int axis) const {
    // Any index other than the first two gives the tilt toggle, so callers must pass 0 to 2.
    return axis == kAxisRotation   ? Toggle_Rotation
           : axis == kAxisFlexoExt ? Toggle_FlexoExt
                                   : Toggle_Tilt;
}

// World direction of the axis the selected pivot turns about, taken from the handle, which moves
// with that pivot. Without a handle it falls back to the world's up.
Vector3 NS_Craniotomies_Step03::HandleUp() const {
    SceneObject* handle = HandleOf(CurrentRotAxis);
    if (!handle) return Vector3::up();
    const Transform& t = handle->transform();
    return CurrentRotAxis == kRotation   ? t.forward()
           : CurrentRotAxis == kFlexoExt ? t.right()
                                         : t.up();
}

void NS_Craniotomies_Step03::SetHighlight(Toggle* toggle, bool on) {
    if (!toggle) return;
    if (SceneObject* fx = toggle->object().FindChild(kHighlight)) fx->SetActive(on);
}

}  // namespace trephine
