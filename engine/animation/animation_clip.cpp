// Keyframe storage and sampling, and the writing of sampled poses into the scene graph.
#include "engine/animation/animation_clip.h"

#include <algorithm>

namespace trephine {

namespace {

using Property = AnimationClip::Property;
using Track = AnimationClip::Track;

Vector4 FromVector3(Vector3 v) {
    return {v.x, v.y, v.z, 0};
}
Vector3 ToVector3(Vector4 v) {
    return {v.x, v.y, v.z};
}
Vector4 FromQuaternion(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
Quaternion ToQuaternion(Vector4 v) {
    return Quaternion{v.x, v.y, v.z, v.w};
}

// Reads the object's present value in the packing Apply blends from. Both rotation properties give
// a quaternion, although Euler tracks store angles in their keys.
Vector4 Current(const SceneObject& o, Property p) {
    const Transform& t = o.transform();
    switch (p) {
        case Property::Position:
            return FromVector3(t.localPosition());
        case Property::Rotation:
        case Property::EulerAngles:
            return FromQuaternion(t.localRotation());
        case Property::Scale:
            return FromVector3(t.localScale());
        case Property::Active:
            return {o.activeSelf() ? 1.0f : 0.0f, 0, 0, 0};
    }
    return {};
}

}  // namespace

// A length_ of 0 or more wins over the keys. Otherwise the latest key time counts, which is each
// track's last because AddKey keeps times sorted; a clip without keys has length 0.
float AnimationClip::length() const {
    if (length_ >= 0) return length_;
    float last = 0;
    for (const Track& t : tracks_)
        if (!t.times.empty()) last = std::max(last, t.times.back());
    return last;
}

// Keeps one track per path and property, with times ascending and values parallel to them. A key
// at an existing time replaces the value there. Adding 0.5 to times {0, 1} finds index 1 and gives
// {0, 0.5, 1}.
void AnimationClip::AddKey(const std::string& path, Property property, float time, Vector4 value) {
    auto it = std::find_if(tracks_.begin(), tracks_.end(), [&](const Track& t) {
        return t.path == path && t.property == property;
    });
    if (it == tracks_.end()) {
        tracks_.push_back({path, property, {}, {}});
        it = tracks_.end() - 1;
    }
    auto pos = std::lower_bound(it->times.begin(), it->times.end(), time);
    // Taken as an index before inserting, because the insert invalidates pos.
    auto index = pos - it->times.begin();
    if (pos != it->times.end() && *pos == time) {
        it->values[index] = value;
        return;
    }
    it->times.insert(pos, time);
    it->values.insert(it->values.begin() + index, value);
}

void AnimationClip::AddPositionKey(const std::string& path, float time, Vector3 p) {
    AddKey(path, Property::Position, time, FromVector3(p));
}
void AnimationClip::AddRotationKey(const std::string& path, float time, Quaternion q) {
    // Slerp in Sample expects unit quaternions.
    AddKey(path, Property::Rotation, time, FromQuaternion(q.normalized()));
}
void AnimationClip::AddEulerKey(const std::string& path, float time, Vector3 e) {
    // Stored as angles and interpolated per component, so two keys a full turn apart sweep the
    // whole turn. As quaternions they would be the same rotation and nothing would move.
    AddKey(path, Property::EulerAngles, time, FromVector3(e));
}
void AnimationClip::AddScaleKey(const std::string& path, float time, Vector3 s) {
    AddKey(path, Property::Scale, time, FromVector3(s));
}
void AnimationClip::AddActiveKey(const std::string& path, float time, bool active) {
    AddKey(path, Property::Active, time, {active ? 1.0f : 0.0f, 0, 0, 0});
}

Vector4 AnimationClip::Sample(const Track& track, float time) {
    const auto& times = track.times;
    if (times.empty()) return {};
    // Times outside the keys hold the first or last value. These two returns also ensure that
    // upper lies strictly inside the range, so both i - 1 and i are valid below.
    if (time <= times.front()) return track.values.front();
    if (time >= times.back()) return track.values.back();
    auto upper = std::upper_bound(times.begin(), times.end(), time);
    auto i = static_cast<std::size_t>(upper - times.begin());
    const Vector4 a = track.values[i - 1], b = track.values[i];
    // Active does not interpolate: the earlier key holds until the next key's time.
    if (track.property == Property::Active) return a;
    // Keys at 1 and 3 sampled at 2.5 give u = 1.5 / 2 = 0.75. AddKey keeps times distinct, so the
    // divisor is not zero.
    float u = (time - times[i - 1]) / (times[i] - times[i - 1]);
    if (track.property == Property::Rotation)
        return FromQuaternion(Quaternion::Slerp(ToQuaternion(a), ToQuaternion(b), u));
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u, 0};
}

// ---- ClipBinding ----------------------------------------------------------------------------

void ClipBinding::Bind(std::shared_ptr<const AnimationClip> clip, SceneObject& root) {
    clip_ = std::move(clip);
    targets_.clear();
    if (!clip_) return;
    targets_.reserve(clip_->tracks().size());
    // An empty path means the root itself. One target is stored per track, found or not, so
    // targets_[i] belongs to track i; Apply skips the empty ones.
    for (const auto& track : clip_->tracks())
        targets_.emplace_back(track.path.empty() ? &root : root.FindChild(track.path));
}

void ClipBinding::Capture(std::vector<Vector4>& out) const {
    out.clear();
    if (!clip_) return;
    const auto& tracks = clip_->tracks();
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SceneObject* o = targets_[i].get();
        // A missing target still adds an entry, which keeps the captured values lined up with the
        // tracks for Apply's from.
        out.push_back(o ? Current(*o, tracks[i].property) : Vector4{});
    }
}

// Below full weight the pose is blended from the captured values in from, or from the object's
// current pose without them. In that second case repeated calls creep toward the clip: at weight
// 0.5 a position going from 0 to 10 reads 5, then 7.5.
void ClipBinding::Apply(float time, float weight, const std::vector<Vector4>* from) const {
    if (!clip_ || weight <= 0) return;
    const auto& tracks = clip_->tracks();
    const bool blend = weight < 1.0f;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        SceneObject* o = targets_[i].get();
        if (!o) continue;
        const Track& track = tracks[i];
        Vector4 v = AnimationClip::Sample(track, time);
        Vector4 base = blend ? (from && i < from->size() ? (*from)[i] : Current(*o, track.property))
                             : Vector4{};
        Transform& t = o->transform();
        switch (track.property) {
            case Property::Position:
            case Property::Scale: {
                Vector3 value = blend
                                    ? Vector3::LerpUnclamped(ToVector3(base), ToVector3(v), weight)
                                    : ToVector3(v);
                if (track.property == Property::Position)
                    t.SetLocalPosition(value);
                else
                    t.SetLocalScale(value);
                break;
            }
            case Property::Rotation:
            case Property::EulerAngles: {
                // Euler angles become a quaternion before blending, since base holds a quaternion
                // for both rotation properties.
                Quaternion q = track.property == Property::Rotation
                                   ? ToQuaternion(v)
                                   : Quaternion::Euler(ToVector3(v));
                t.SetLocalRotation(blend ? Quaternion::Slerp(ToQuaternion(base), q, weight) : q);
                break;
            }
            case Property::Active: {
                // A flag cannot be mixed, so the base wins below weight 0.5 and the clip from 0.5
                // up. With weight 0.3, base 1 and clip 0, the object stays active.
                bool active = (blend && weight < 0.5f ? base.x : v.x) > 0.5f;
                if (o->activeSelf() != active) o->SetActive(active);
                break;
            }
        }
    }
}

}  // namespace trephine
