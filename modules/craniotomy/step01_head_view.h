// What the first three craniotomy steps do alike to the head: craniotomy keys, bone and skin-area
// visibility, the left-side mirror and its camera yaw, the upside-down turn of the head rig, and
// single-axis pivot tweens; and HeadKeptInView, which keeps the turned head where it was on screen.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/event/event.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"

namespace trephine {

class Craniotomy;
class DataType;
class Toggle;
class Text;

namespace head_view {

// The craniotomy's key: its name with every blank removed ("CR_" / "Hole_" + key).
std::string CraniotomyKey(std::string_view name);

// Enables or disables the mesh renderer of every direct child of parent (null: nothing).
void SetChildRenderers(SceneObject* parent, bool enabled);
// Activates or deactivates every direct child of parent (null: nothing).
void SetChildrenActive(SceneObject* parent, bool active);
// Bones: every direct child of headModel has its renderer enabled exactly when its name is not
// one of the craniotomy's BonesToHide.
void ShowBonesFor(SceneObject* headModel, const Craniotomy& craniotomy);
// Activates the flap "CR_" + key under craniotomiesModel; false when it is missing.
bool ShowFlap(SceneObject* craniotomiesModel, const Craniotomy& craniotomy);
// Skin areas: only the renderer of "Hole_" + key stays enabled.
void ShowSkinAreaOf(SceneObject* craniotomyAreas, const Craniotomy& craniotomy);

// Whether the session's craniotomy side is the left one.
bool IsLeftSide();
// (-1, 1, 1) on the left side, (1, 1, 1) on the right.
Vector3 SideScale(bool left);
void MirrorForSide(SceneObject* object, bool left);
// The side switch of steps 1 and 2: the session's side, each model mirrored for it, and the camera
// turned to the mirrored yaw (when the step's camera listens).
void SwitchSide(Event<Vector3, float, float>& onSetCameraRot, bool left,
                std::initializer_list<SceneObject*> mirrored, SceneObject* camDummy,
                bool upsideDown);

// The camera yaw after a side change: +|yaw| for the right side upright and for the left side
// upside down, -|yaw| for the other two (both as ConvertAngle gives them).
float MirroredYaw(float worldYaw, bool upsideDown, bool left);

// Tweens the head rig (the parent of HeadModel) upside down or back upright: position
// (0, 0.18, 0) and rotation (180, 0, 0) when on, (0, 0.1, 0) and (0, 180, 0) when off, both
// local, 1.5 seconds, ease-in-out cubic.
void TweenHeadUpDown(SceneObject* headModel, bool upsideDown);

// Scrolls the scroll view that holds text back to the top.
void ScrollToTop(Text* text);
// Shows or hides the parent container of a widget object (the widget itself if it has no parent).
void SetContainerActive(Component* widget, bool active);

// Tweens one local Euler angle (axis 0 = x, 1 = y, 2 = z) to target, the shortest way, the two
// other angles kept as they are when the tween begins (after its delay).
TweenHandle TweenLocalAngle(Transform& t, int axis, float target, float duration,
                            TweenOptions o = {});

}  // namespace head_view
// Keeps the middle of the head where it is while its rig turns it upside down and back. The
// head's bulk (face, jaw, neck) lies below the rig's origin, so the turn alone lifts it under the
// screen's header; this object, the rig's parent, moves against that lift each frame. The rig's
// own pose, which the steps tween, is left alone.
class HeadKeptInView : public Component {
  public:
    SceneObject* rig = nullptr;  // the head rig, a child of this object

    void Start() override;
    void LateUpdate() override;

  private:
    Vector3 MiddleInPlace() const;  // the head's middle in this object's space, as the rig is now
    Vector3 middleInRig_{};         // the middle of the rig's renderers at start, in its space
    Vector3 middleAtStart_{};
    Vector3 placeAtStart_{};
    bool ready_ = false;
};

}  // namespace trephine
