// Head visibility, mirroring and head-rig tweens shared by the first three craniotomy steps.
#include "modules/craniotomy/step01_head_view.h"

#include <algorithm>
#include <memory>

#include "app/scene_controller.h"
#include "catalog/data_service.h"
#include "catalog/data_types.h"
#include "engine/core/engine.h"
#include "engine/math/mathf.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"

namespace trephine::head_view {

// Switches bones, flaps and skin areas of the head on and off, mirrors models for the craniotomy
// side and turns the head rig with tweens. The visibility helpers match child names against a
// craniotomy's key or its bone list, and go one level deep. SwitchSide writes the new side to the
// session, mirrors the models given to it and then sends the camera the matching yaw.
// HeadKeptInView measures the head's middle once in Start, then shifts the rig's parent in
// LateUpdate to cancel the rig's movement, so it and the rig tweens write to different objects.
std::string CraniotomyKey(std::string_view name) {
    std::string key(name);
    key.erase(std::remove(key.begin(), key.end(), ' '), key.end());
    return key;
}

void SetChildRenderers(SceneObject* parent, bool enabled) {
    if (!parent) return;
    for (const auto& child : parent->children())
        if (auto* r = child->GetComponent<MeshRenderer>()) r->SetEnabled(enabled);
}

void SetChildrenActive(SceneObject* parent, bool active) {
    if (!parent) return;
    for (const auto& child : parent->children()) child->SetActive(active);
}

void ShowBonesFor(SceneObject* headModel, const Craniotomy& craniotomy) {
    if (!headModel) return;
    const auto& hide = craniotomy.BonesToHide;
    for (const auto& child : headModel->children())
        if (auto* r = child->GetComponent<MeshRenderer>())
            r->SetEnabled(std::find(hide.begin(), hide.end(), child->name()) == hide.end());
}

// Other flaps keep their state, so a caller that changes craniotomy has to deactivate the earlier
// flap itself, for instance with SetChildrenActive.
bool ShowFlap(SceneObject* craniotomiesModel, const Craniotomy& craniotomy) {
    if (!craniotomiesModel) return false;
    SceneObject* flap = craniotomiesModel->FindChild("CR_" + CraniotomyKey(craniotomy.name));
    if (!flap) return false;
    flap->SetActive(true);
    return true;
}

void ShowSkinAreaOf(SceneObject* craniotomyAreas, const Craniotomy& craniotomy) {
    if (!craniotomyAreas) return;
    const std::string hole = "Hole_" + CraniotomyKey(craniotomy.name);
    for (const auto& child : craniotomyAreas->children())
        if (auto* r = child->GetComponent<MeshRenderer>()) r->SetEnabled(child->name() == hole);
}

bool IsLeftSide() {
    return DataService::Instance().currentSession.currentCraniotomySide ==
           Session::CraniotomySide::Left;
}

Vector3 SideScale(bool left) {
    return left ? Vector3{-1, 1, 1} : Vector3{1, 1, 1};
}

// The scale is overwritten rather than multiplied, so a repeated call for the same side does not
// flip the object back; any other scale on it is lost.
void MirrorForSide(SceneObject* object, bool left) {
    if (object) object->transform().SetLocalScale(SideScale(left));
}

// Upside down and left each reflect the angle, so together they cancel: 30 becomes 330, read as
// -30, and the second reflection gives 390, read as 30 again.
float MirroredYaw(float worldYaw, bool upsideDown, bool left) {
    float a = std::fabs(SceneController::ConvertAngle(worldYaw));
    if (upsideDown) a = SceneController::ConvertAngle(360 - a);
    if (left) a = SceneController::ConvertAngle(360 - a);
    return a;
}

void TweenHeadUpDown(SceneObject* headModel, bool upsideDown) {
    if (!headModel || !headModel->parent()) return;
    Transform& rig = headModel->parent()->transform();
    TweenOptions o;
    o.ease = Ease::InOutCubic;
    Tween::MoveLocal(rig, upsideDown ? Vector3{0, 0.18f, 0} : Vector3{0, 0.1f, 0}, 1.5f, o);
    Tween::RotateLocal(rig, upsideDown ? Vector3{180, 0, 0} : Vector3{0, 180, 0}, 1.5f, o);
}

void ScrollToTop(Text* text) {
    if (!text) return;
    if (auto* scroll = text->object().GetComponentInParent<ScrollRect>())
        scroll->SetVerticalNormalizedPosition(1);
}

void SetContainerActive(Component* widget, bool active) {
    if (!widget) return;
    SceneObject& o = widget->object();
    (o.parent() ? *o.parent() : o).SetActive(active);
}

TweenHandle TweenLocalAngle(Transform& t, int axis, float target, float duration, TweenOptions o) {
    struct Span {
        Vector3 start;
        float delta = 0;
    };
    // Both callbacks below share this record: the first fills it when the tween begins, the second
    // reads it at each step.
    auto span = std::make_shared<Span>();
    Transform* tr = &t;
    auto component = [axis](Vector3& v) -> float& {
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    };
    return Engine::Current().tweens().Add(
        t.object().life(), duration, std::move(o),
        [=] {
            span->start = tr->localEulerAngles();
            // Going from 350 to 10 gives a delta of 20, not -340, so half way the angle is 360.
            span->delta = Mathf::DeltaAngle(component(span->start), target);
        },
        [=](float p) {
            // Starts from the stored angles instead of reading them back, since a rotation read
            // back as Euler angles can come out as a different, equivalent triple.
            Vector3 e = span->start;
            component(e) += span->delta * p;
            tr->SetLocalEulerAngles(e);
        });
}

void SwitchSide(Event<Vector3, float, float>& onSetCameraRot, bool left,
                std::initializer_list<SceneObject*> mirrored, SceneObject* camDummy,
                bool upsideDown) {
    DataService::Instance().ChangeSide(left);
    for (SceneObject* o : mirrored) MirrorForSide(o, left);
    if (!camDummy) return;
    Vector3 e = camDummy->transform().eulerAngles();
    float a = MirroredYaw(e.y, upsideDown, left);
    if (onSetCameraRot.HasListeners()) onSetCameraRot.Raise({e.x, a, e.z}, 1, 0);
}

}  // namespace trephine::head_view

namespace trephine {

void HeadKeptInView::Start() {
    // MiddleInPlace takes the rig's local pose as its pose in this object's space, which holds
    // only for a direct child.
    if (!rig || rig->parent() != &object()) return;
    Bounds all;
    bool any = false;
    for (Renderer* r : rig->GetComponentsInChildren<Renderer>()) {
        if (!r->enabled()) continue;
        if (any) {
            all.Encapsulate(r->bounds());
        } else {
            // The first box is taken as it is; encapsulating into a default one would pull the
            // origin into the bounds.
            all = r->bounds();
            any = true;
        }
    }
    if (!any) return;
    middleInRig_ = rig->transform().InverseTransformPoint(all.center);
    middleAtStart_ = MiddleInPlace();
    placeAtStart_ = transform().localPosition();
    ready_ = true;
}

// With the middle at (0, -0.1, 0) in an unscaled rig, the upright pose at height 0.1 gives y = 0,
// and the upside-down pose at height 0.18 gives y = 0.28.
Vector3 HeadKeptInView::MiddleInPlace() const {
    const Transform& t = rig->transform();
    return t.localPosition() + t.localRotation() * Vector3::Scale(t.localScale(), middleInRig_);
}

void HeadKeptInView::LateUpdate() {
    if (!ready_ || !rig) return;
    Vector3 drift = MiddleInPlace() - middleAtStart_;
    const Transform& t = transform();
    // The drift is in this object's space, so its scale and rotation carry it into the parent's
    // space. Working from the start position each frame keeps errors from adding up.
    Vector3 at = placeAtStart_ - t.localRotation() * Vector3::Scale(t.localScale(), drift);
    if (at != t.localPosition()) transform().SetLocalPosition(at);
}

}  // namespace trephine
