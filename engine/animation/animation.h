// The legacy animation player: named clips, each with its own playback state (time, speed,
// enabled), played or scrubbed by setting the time; `animation["Clip"].time = t` then Sample()
// (or the next frame) shows the pose at t.
//
// Index
//   AnimationState  one named clip's playback: time, normalizedTime, speed, weight, enabled
//   Animation       the component: clip, playAutomatically, AddClip, Play, Stop, IsPlaying, Sample
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_system.h"

namespace trephine {

class AnimationState {
  public:
    std::string name;
    std::shared_ptr<const AnimationClip> clip;
    float time = 0;  // seconds
    float speed = 1;
    float weight = 1;
    bool enabled = false;  // playing (or held for scrubbing)
    AnimationClip::WrapMode wrapMode = AnimationClip::WrapMode::Once;

    float length() const { return clip ? clip->length() : 0.0f; }
    float normalizedTime() const { return length() > 0 ? time / length() : 0.0f; }
    void SetNormalizedTime(float t) { time = t * length(); }

  private:
    friend class Animation;
    ClipBinding binding_;
};

class Animation : public AnimationPlayer {
  public:
    // Fields
    std::shared_ptr<const AnimationClip> clip;  // the default clip, played by Play()
    bool playAutomatically = true;              // play the default clip when the component starts

    // Clips
    // Adds (or replaces) the state named name; the default clip's own name is used for it when
    // it was not added explicitly.
    void AddClip(std::shared_ptr<const AnimationClip> clip, const std::string& name);
    void RemoveClip(const std::string& name);
    int GetClipCount() const { return static_cast<int>(states_.size()); }
    AnimationState* GetState(const std::string& name);
    // The named state; an unknown name logs an error and gives a detached state whose changes
    // have no effect.
    AnimationState& operator[](const std::string& name);

    // Playback
    bool Play();                         // the default clip
    bool Play(const std::string& name);  // stops the others; a playing state keeps its time
    void Stop();                         // every state, back to time 0
    void Stop(const std::string& name);
    void Rewind(const std::string& name);
    bool IsPlaying(const std::string& name) const;
    bool isPlaying() const;
    // Writes the pose of every enabled state at its current time, now.
    void Sample();
    // Rebinds every clip to the objects below, after the tree was changed.
    void Rebind();

    void Start() override;

  protected:
    // Advances the enabled states; a Once state that was moving stops at its end (showing the
    // end pose), a Loop state wraps, a ClampForever state holds its end. A state with speed 0
    // is never stopped by the time it was given.
    void Evaluate(float deltaTime) override;

  private:
    void EnsureDefaultClip();
    AnimationState* FindState(const std::string& name) const;
    void ApplyState(AnimationState& state);

    std::vector<std::unique_ptr<AnimationState>> states_;  // stable addresses for callers
    AnimationState detached_;
};

}  // namespace trephine
