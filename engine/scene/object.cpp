/*
 * Keeps the scene tree: a parent's children_, or the scene's roots_ for a root, owns the object,
 * while the transform's parent_ points back up. World pose, scene and active state are not stored
 * but worked out by walking the parents on each call, so a change high up needs no update below.
 * Re-parenting takes the object out with DetachFromParent and puts it into the list that matches
 * its new parent_. Changes of active or enabled state and new components reach Engine::Current()
 * only after the fields here are set.
 */
#include "engine/scene/object.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/routine/routine.h"

namespace trephine {

// ---- Transform ------------------------------------------------------------------------------

const std::string& Transform::name() const { return object_.name(); }

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

int Transform::childCount() const { return static_cast<int>(object_.children_.size()); }

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &object_.children_[index]->transform_;
}

// Siblings may share a name, so a dead end does not stop the search: for "a/b" with two children
// named a, the second is tried when the first has no b.
Transform* Transform::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    for (const auto& child : object_.children_) {
        if (child->name() != head) continue;
        if (slash == std::string_view::npos) return &child->transform_;
        if (auto* found = child->transform_.Find(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->object_.children_ : object_.scene()->roots();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &object_) return static_cast<int>(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    auto& list = parent_ ? parent_->object_.children_ : object_.scene()->roots_;
    int current = GetSiblingIndex();
    if (current < 0) return;
    // Ownership is moved out first; erasing the filled slot would destroy this object.
    auto owned = std::move(list[current]);
    list.erase(list.begin() + current);
    // The range is that of the shortened list, and its size is valid as "append": moving A to 2 in
    // [A, B, C] leaves [B, C], then gives [B, C, A].
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, std::move(owned));
}

void Transform::SetAsLastSibling() {
    const auto& list = parent_ ? parent_->object_.children_ : object_.scene()->roots();
    SetSiblingIndex(static_cast<int>(list.size()) - 1);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
    // Pose, activity and scene are read while the old parent chain still stands, because each is
    // derived from it.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    bool wasActive = object_.activeInHierarchy();
    Scene* scene = object_.scene();

    std::unique_ptr<SceneObject> owned = object_.DetachFromParent();
    if (newParent) {
        parent_ = newParent;
        newParent->object_.children_.push_back(std::move(owned));
    } else {
        parent_ = nullptr;
        // A child's own scene_ may be out of date, so a new root has to be given the one its old
        // root had.
        object_.scene_ = scene;
        scene->roots_.push_back(std::move(owned));
    }
    if (keepWorld) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        // A world scale of 6 under a parent scale of 2 gives a local 3. Under a parent axis of 0
        // no factor can restore it, so the world value is kept as it is.
        auto div = [](float a, float b) { return b == 0 ? a : a / b; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
    }
    bool nowActive = object_.activeInHierarchy();
    if (wasActive != nowActive && object_.activeSelf_) object_.PropagateActive(nowActive);
}

Vector3 Transform::position() const {
    return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Multiplies axis by axis and ignores rotation, so below a rotated, unevenly scaled parent it only
// approximates what the matrix does.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(s, p->localScale_);
    return s;
}

void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p;
}

void Transform::SetRotation(Quaternion q) {
    // Solves world = parent * local for local; the inverse must stand on the left because
    // quaternion products do not commute.
    localRotation_ = parent_ ? (Quaternion::Inverse(parent_->rotation()) * q).normalized() : q.normalized();
}

Matrix4x4 Transform::localToWorldMatrix() const {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::Translate(Vector3 delta, Space space) {
    // Only the rotation is applied, so a Self delta keeps its length in world units whatever the
    // scale.
    if (space == Space::Self) delta = rotation() * delta;
    SetPosition(position() + delta);
}

void Transform::Rotate(Vector3 euler, Space space) {
    Quaternion q = Quaternion::Euler(euler);
    // Multiplying on the right turns about the object's own axes, on the left (below) about the
    // world's.
    if (space == Space::Self) localRotation_ = (localRotation_ * q).normalized();
    else SetRotation(q * rotation());
}

void Transform::RotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Turns the offset from point, not the position itself: at (3,0,0) around (2,0,0), 180 degrees
    // about y takes the offset (1,0,0) to (-1,0,0) and the object to (1,0,0).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 up) {
    Vector3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation stays.
    if (dir.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(dir, up));
}

// ---- Component ------------------------------------------------------------------------------

Component::~Component() { life_->alive = false; }

// object_ is null until Attach sets it, so a component's constructor can't use this or name().
Transform& Component::transform() const { return object_->transform(); }
const std::string& Component::name() const { return object_->name(); }

void Component::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    Engine::Current().OnEnabledChanged(this);
}

bool Component::isActiveAndEnabled() const { return live_; }

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!live_) return {};  // like an inactive object, a disabled component starts nothing
    return Engine::Current().routines().Start(std::move(routine), this);
}

void Component::StopRoutine(const RoutineHandle& handle) { Engine::Current().routines().Stop(handle.id()); }
void Component::StopAllRoutines() { Engine::Current().routines().StopOwnedBy(this); }

// ---- SceneObject ----------------------------------------------------------------------------

SceneObject::SceneObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene), transform_(*this) {}

SceneObject::~SceneObject() {
    // Cleared first, so every Ref to this object reads null while its children and components are
    // torn down. The explicit clears also fix the order, children before components; member
    // destruction alone would reverse it.
    life_->alive = false;
    children_.clear();
    components_.clear();
}

Scene* SceneObject::scene() const {
    const SceneObject* o = this;
    while (o->parent()) o = o->parent();
    return o->scene_;
}

bool SceneObject::activeInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent())
        if (!o->activeSelf_) return false;
    return true;
}

void SceneObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    bool parentActive = !parent() || parent()->activeInHierarchy();
    activeSelf_ = value;
    // Under an inactive parent only the flag changes, as the effective state stays inactive; the
    // flag counts once the parent becomes active.
    if (parentActive) PropagateActive(value);
}

void SceneObject::PropagateActive(bool becameActive) {
    Engine::Current().OnActiveChanged(*this, becameActive);
    // Index loop: a handler may add children while we walk. A child that is inactive itself
    // stays inactive whatever its parent does.
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i]->activeSelf_) children_[i]->PropagateActive(becameActive);
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    // Set before the engine is told, so the component can already reach its object and transform
    // there.
    raw->object_ = this;
    components_.push_back(std::move(component));
    Engine::Current().OnComponentAttached(raw);
}

SceneObject* SceneObject::FindChild(std::string_view path) const {
    auto* t = transform_.Find(path);
    return t ? &t->object() : nullptr;
}

// Each child's whole subtree is searched before the next sibling, so a deeper match under the
// first child wins over a direct second child.
SceneObject* SceneObject::FindDescendant(std::string_view name) const {
    for (const auto& child : children_) {
        if (child->name() == name) return child.get();
        if (auto* found = child->FindDescendant(name)) return found;
    }
    return nullptr;
}

// Leaves parent_ as it was: the caller must set it and store the returned owner, or the object is
// destroyed. The object has to be in the list its parent_ implies.
std::unique_ptr<SceneObject> SceneObject::DetachFromParent() {
    auto& list = transform_.parent_ ? transform_.parent_->object_.children_ : scene()->roots_;
    auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
    std::unique_ptr<SceneObject> owned = std::move(*it);
    list.erase(it);
    return owned;
}

}  // namespace trephine
