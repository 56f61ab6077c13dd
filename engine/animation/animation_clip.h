// Animation clips: keyframed tracks on the animated object and its named descendants, and the
// binding that writes a sampled clip into an object tree.
//
// A track animates one property of the object at a relative path ("" is the animated object,
// "Head/Jaw" walks direct children by name). Keys are linearly interpolated and held at both ends:
// positions, scales and Euler angles component by component (so Euler keys can turn more than
// half a circle between two keys), quaternion keys by slerp, the active flag as a step.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class AnimationClip {
  public:
    enum class Property { Position, Rotation, EulerAngles, Scale, Active };
    // What happens past the end: Once stops a legacy clip, Loop wraps, ClampForever holds the end.
    enum class WrapMode { Once, Loop, ClampForever };
    struct Track {
        std::string path;
        Property property;
        std::vector<float> times;     // ascending
        std::vector<Vector4> values;  // xyz (and w for quaternions); x is 0 or 1 for Active
    };

    explicit AnimationClip(std::string name) : name_(std::move(name)) {}

    // Identity and timing
    const std::string& name() const { return name_; }
    // Seconds: the length set, or else the time of the last key.
    float length() const;
    void SetLength(float seconds) { length_ = seconds; }
    WrapMode wrapMode = WrapMode::Once;
    bool isLooping() const { return wrapMode == WrapMode::Loop; }

    // Keys; a key at the time of an existing key of the same track replaces it.
    void AddPositionKey(const std::string& path, float time, Vector3 localPosition);
    void AddRotationKey(const std::string& path, float time, Quaternion localRotation);
    void AddEulerKey(const std::string& path, float time, Vector3 localEulerAngles);
    void AddScaleKey(const std::string& path, float time, Vector3 localScale);
    void AddActiveKey(const std::string& path, float time, bool active);
    const std::vector<Track>& tracks() const { return tracks_; }

    // The track's value at time (clamped to its first and last key).
    static Vector4 Sample(const Track& track, float time);

  private:
    void AddKey(const std::string& path, Property property, float time, Vector4 value);

    std::string name_;
    float length_ = -1;
    std::vector<Track> tracks_;
};

// A clip bound to an object tree: one target per track, looked up once by path.
class ClipBinding {
  public:
    void Bind(std::shared_ptr<const AnimationClip> clip, SceneObject& root);
    bool bound() const { return clip_ != nullptr; }
    const AnimationClip* clip() const { return clip_.get(); }

    // Writes the clip's pose at time. With weight below 1 the pose is mixed with the current
    // values, or with from (a pose taken by Capture) when given.
    void Apply(float time, float weight = 1.0f, const std::vector<Vector4>* from = nullptr) const;
    // The current values of every bound property (rotations as quaternions), for a crossfade.
    void Capture(std::vector<Vector4>& out) const;

  private:
    std::shared_ptr<const AnimationClip> clip_;
    std::vector<Ref<SceneObject>> targets_;  // null where the path names no object
};

}  // namespace trephine
