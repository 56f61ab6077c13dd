// Step 3 of the craniotomy module: patient positioning. The user picks a body position (45
// degrees of roll per position ID), then turns the head about three axes with grab handles
// against the craniotomy's target pose; each axis toggle turns red, yellow or green with the
// remaining difference, a head clamp follows the head (solid once every axis is within 10
// degrees), Auto tweens the head into the target, and Next stores the remaining differences.
//
// Head rig (set up at start): SceneRoot > HP_Rotation (local z) > HP_FlexoExt (local x) >
// HP_Tilt (local y) > HeadBone > CraniotomyAreas.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/contracts.h"
#include "app/scene_controller.h"
#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/routine/routine.h"

namespace trephine {

class Animation;
class Animator;
class Button;
class Camera;
class Craniotomy;
class Material;
class RectTransform;
class Text;
class Toggle;
class ToggleGroup;

class NS_Craniotomies_Step03 : public SceneController, public IChangeState {
  public:
    // Scene data, and the state the step keeps.
    SceneObject* SceneRoot = nullptr;
    SceneObject* CraniotomyAreas = nullptr;
    SceneObject* RepereLines = nullptr;
    SceneObject* HeadBone = nullptr;
    Animator* AnimatorController = nullptr;  // the patient's; integer parameter "PositionID"
    bool isSwitchingPosition = true;         // true until the first position is applied
    Vector3 DesiredRotation;                 // x rotation, y flexion (sign inverted), z tilt
    SceneObject* TransformGizmo = nullptr;
    std::string CurrentRotAxis;  // "Rotation", "FlexoExt", "Tilt", or empty for none
    SceneObject* Axis_Rotation = nullptr;
    SceneObject* Axis_FlexoExt = nullptr;
    SceneObject* Axis_Tilt = nullptr;
    SceneObject* Protractor_Rotation = nullptr;
    SceneObject* Protractor_FlexoExt = nullptr;
    SceneObject* Protractor_Tilt = nullptr;
    SceneObject* HP_Rotation = nullptr;
    SceneObject* HP_FlexoExt = nullptr;
    SceneObject* HP_Tilt = nullptr;
    SceneObject* RotationHelper = nullptr;
    bool isRotating = false;
    SceneObject* MayfieldModel = nullptr;
    SceneObject* MayfieldBase = nullptr;
    SceneObject* Mayfield_Arm01 = nullptr;
    SceneObject* Mayfield_Pivot = nullptr;
    SceneObject* Mayfield_Offset = nullptr;  // created at start under MayfieldBase
    SceneObject* SurgicalBed = nullptr;
    Animation* MayfieldAnim = nullptr;  // holds "MayfieldClamp", scrubbed by the rotation angle
    std::shared_ptr<Material> MayfieldDefaultMat;
    std::shared_ptr<Material> MayfieldGhostMat;
    Button* Button_Previous = nullptr;
    Button* Button_Next = nullptr;  // its parent container is shown and hidden
    Toggle* Toggle_Repere = nullptr;
    Text* Text_PosDescription = nullptr;
    Text* Text_PrevSelCR = nullptr;
    Text* Text_PrevSelROI = nullptr;
    Text* Text_CurrentRotation = nullptr;
    // Panels over the 3D view (the bars, the lists): the read-out stays in the view clear of them,
    // however near the camera comes.
    std::vector<RectTransform*> readoutKeepsClearOf;
    Button* Button_Auto = nullptr;  // its parent container is shown and hidden
    ToggleGroup* AxisToggleGroup = nullptr;
    SceneObject* Panel_HeadRotations = nullptr;
    // Each axis toggle carries its pulsing highlight as a child object named "PulsingFX".
    Toggle* Toggle_Rotation = nullptr;
    Toggle* Toggle_FlexoExt = nullptr;
    Toggle* Toggle_Tilt = nullptr;
    std::vector<DataType*> posList;  // the catalog's positions, indexed by ID
    SceneObject* PosButtonParent = nullptr;
    Color RedColor{0.85f, 0.2f, 0.2f, 1};
    Color YellowColor{0.95f, 0.8f, 0.2f, 1};
    Color GreenColor{0.25f, 0.8f, 0.35f, 1};
    Camera* currentCamera =
        nullptr;             // the camera the pointer is cast through (main camera if unset)
    bool isDrawing = false;  // drawing mode: the handles ignore the pointer
    float final_X_Difference = 0;
    float final_Y_Difference = 0;
    float final_Z_Difference = 0;

    // Axis names, and the handle limits in degrees from the protractor.
    static constexpr const char* kRotation = "Rotation";
    static constexpr const char* kFlexoExt = "FlexoExt";
    static constexpr const char* kTilt = "Tilt";
    static constexpr float kRotationLimit = 50, kFlexoExtLimit = 25, kTiltLimit = 15;
    // What OnChangeState sends: a handle grabbed, the pointer released.
    static constexpr int kStateHandleHeld = 1, kStateHandleReleased = 2;

    // Lifecycle.
    void Awake() override;
    void Start() override;
    void Update() override;

    // Operations.
    void SetupScene();
    void CreatePositionButtons();
    void initRotationGizmo();
    void UpdateTransformGizmo();
    void UpdateHeadRotations();
    void UpdateMayfieldClamp();
    void VerifyRotations();
    void CallSetPosition(DataType* type);
    void SetPositionButtons(bool value);
    Routine SetPosition(DataType* type);
    void ShowRotationGizmo(bool Value);
    void SetRotationGizmoAxis(const std::string& NewRotAxis, bool Value);
    static void ChangeMaterial(SceneObject* RootObj, const std::shared_ptr<Material>& newMat);
    void AutoPosition();
    void SetHeadClamp(bool isVisible, bool isGhost);
    void SwitchViewMode(bool Value);

    // Turns the selected axis's pivot by -d about its own axis, refusing a turn that would take
    // its handle past the axis limit; the flexion also raises or sinks the head. False when refused
    // or when no axis is selected.
    bool TurnSelectedAxis(float d);
    // The pivot angles as the step compares them (ConvertAngle of the local Euler angle).
    float RotationAngle() const;
    float FlexoExtAngle() const;
    float TiltAngle() const;
    // The colour each axis toggle shows, as VerifyRotations set it last.
    Color AxisColor(int axis) const { return axisColors_[axis]; }
    // An axis's angle and its target as the read-out shows them, signed and in whole degrees:
    // the rotation from the chosen body position, the flexion and the tilt from level.
    float CurrentAngle(const std::string& axis) const;
    float TargetAngle(const std::string& axis) const;

  private:
    SceneObject* HandleOf(const std::string& axis) const;
    SceneObject* ProtractorOf(const std::string& axis) const;
    SceneObject* PivotOf(const std::string& axis) const;
    Toggle* ToggleOf(int axis) const;
    Vector3 HandleUp() const;  // the up direction used while aiming RotationHelper
    void GrabHandle(Vector3 point);
    void ShowReadout();
    void ChooseReadoutAnchor();
    void PlaceReadout();
    Vector2 ReadoutHalfSize() const;
    // Where the read-out's centre goes on the screen for a point of the ring: just outside it.
    Vector2 BesideRing(Vector3 ringPoint, Vector3 ringCentre, Vector2 half) const;
    static void SetHighlight(Toggle* toggle, bool on);

    Craniotomy* craniotomy_ = nullptr;
    // Where the head sits in HP_Tilt once the rig is set up: the flexion lift and the reset of a
    // new position are measured from here, so a head authored off the pivot does not jump to it.
    Vector3 headRest_;
    float positionRoll_ = 0;  // the chosen body position's turn of the rotation pivot
    // The drag of a held handle: the grabbed point turns about the pivot's axis through its
    // circle's centre by the angle the pointer sweeps about that centre on the screen.
    struct Drag {
        Vector3 centre, point, axis;
        float sign = 1;   // +1 when the axis points away from the viewer
        float swept = 0;  // degrees swept on the screen since the grab
        Vector2 pointer;  // where the last step ended
    } drag_;
    // Where the read-out sits: a point of the selected handle's ring (handle space), so the label
    // turns with its ring.
    Vector3 readoutAnchor_;
    RoutineHandle positionRoutine_;
    Color axisColors_[3];
    SubscriptionSet subscriptions_;
    Subscription drawing_, cameraChange_;
};

}  // namespace trephine
