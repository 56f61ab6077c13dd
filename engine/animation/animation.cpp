// Legacy Animation: named clip states played by time.
#include "engine/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace trephine {

// Replacing the clip of an existing name keeps that state's time, speed, weight and enabled flag,
// so a playing state carries on from its time in the new clip. Only the clip, wrap mode and
// binding change.
void Animation::AddClip(std::shared_ptr<const AnimationClip> newClip, const std::string& name) {
    if (!newClip) {
        Log::Error("Animation on \"" + this->name() + "\": no clip given for \"" + name + "\"");
        return;
    }
    AnimationState* state = FindState(name);
    if (!state) {
        states_.push_back(std::make_unique<AnimationState>());
        state = states_.back().get();
        state->name = name;
    }
    state->clip = std::move(newClip);
    state->wrapMode = state->clip->wrapMode;
    // An empty binding makes ApplyState bind again; the old targets match the old clip's tracks.
    state->binding_ = ClipBinding{};
}

void Animation::RemoveClip(const std::string& name) {
    std::erase_if(states_, [&](const auto& s) { return s->name == name; });
}

void Animation::EnsureDefaultClip() {
    if (!clip) return;
    // Compared by clip, not by name, so a default clip already added under another name does not
    // get a second state.
    for (const auto& s : states_)
        if (s->clip == clip) return;
    AddClip(clip, clip->name());
}

AnimationState* Animation::FindState(const std::string& name) const {
    for (auto& s : states_)
        if (s->name == name) return s.get();
    return nullptr;
}

AnimationState* Animation::GetState(const std::string& name) {
    EnsureDefaultClip();
    return FindState(name);
}

AnimationState& Animation::operator[](const std::string& name) {
    if (AnimationState* s = GetState(name)) return *s;
    Log::Error("Animation on \"" + this->name() + "\": no clip named \"" + name + "\"");
    // Reset on each miss, so values written after an earlier unknown name do not show up here.
    detached_ = AnimationState{};
    return detached_;
}

bool Animation::Play() {
    EnsureDefaultClip();
    if (!clip) {
        Log::Warning("Animation on \"" + name() + "\": no default clip to play");
        return false;
    }
    for (const auto& s : states_)
        if (s->clip == clip) return Play(s->name);
    return false;
}

bool Animation::Play(const std::string& name) {
    AnimationState* target = GetState(name);
    if (!target) {
        Log::Warning("Animation on \"" + this->name() + "\": no clip named \"" + name +
                     "\" to play");
        return false;
    }
    // The other states are rewound but the target is not: calling Play on a running state does not
    // restart it. One that ran out starts at 0, because Evaluate rewound it.
    for (auto& s : states_)
        if (s.get() != target && s->enabled) {
            s->enabled = false;
            s->time = 0;
        }
    target->enabled = true;
    return true;
}

void Animation::Stop() {
    for (auto& s : states_) {
        s->enabled = false;
        s->time = 0;
    }
}

void Animation::Stop(const std::string& name) {
    if (AnimationState* s = GetState(name)) {
        s->enabled = false;
        s->time = 0;
    }
}

void Animation::Rewind(const std::string& name) {
    if (AnimationState* s = GetState(name)) s->time = 0;
}

bool Animation::IsPlaying(const std::string& name) const {
    // FindState rather than GetState: asking must not add the default clip, and a state not yet
    // added cannot be playing.
    const AnimationState* s = FindState(name);
    return s && s->enabled;
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

void Animation::Rebind() {
    // Only drops the bindings; the objects are looked up again when ApplyState next runs for each
    // state.
    for (auto& s : states_) s->binding_ = ClipBinding{};
}

void Animation::Start() {
    if (playAutomatically && clip) Play();
}

void Animation::ApplyState(AnimationState& state) {
    if (!state.clip) return;
    if (!state.binding_.bound()) state.binding_.Bind(state.clip, object());
    const float length = state.length();
    float t = state.time;
    // Wraps a local copy and leaves state.time running on. With length 2, time 5 gives 5 - 2 * 2 =
    // 1, and time -0.5 gives 1.5. The length test avoids dividing by zero.
    if (state.wrapMode == AnimationClip::WrapMode::Loop && length > 0)
        t -= std::floor(t / length) * length;
    state.binding_.Apply(std::clamp(t, 0.0f, length), Mathf::Clamp01(state.weight));
}

void Animation::Sample() {
    EnsureDefaultClip();
    // States are applied in the order they were added, so at full weight a later one overwrites an
    // earlier one on a shared target.
    for (auto& s : states_)
        if (s->enabled) ApplyState(*s);
}

void Animation::Evaluate(float deltaTime) {
    // Index loop: writing a pose may enable objects whose components add clips here.
    for (std::size_t i = 0; i < states_.size(); ++i) {
        // The reference survives growth of states_ during ApplyState, since the vector holds
        // pointers to the states.
        AnimationState& s = *states_[i];
        if (!s.enabled) continue;
        const float step = deltaTime * s.speed;
        s.time += step;
        // The pose is written before the end test. ApplyState clamps the time, so a Once clip
        // leaves its exact end pose behind before its time returns to 0.
        ApplyState(s);
        // Forward play ends at the length, backward play at 0. With length 1, time 0.9 and step
        // 0.2, the time becomes 1.1 and the end is passed; a step of 0 ends nothing.
        const bool pastEnd = step > 0 ? s.time >= s.length() : (step < 0 && s.time <= 0);
        if (pastEnd && s.wrapMode == AnimationClip::WrapMode::Once) {
            s.enabled = false;
            s.time = 0;
        }
    }
}

}  // namespace trephine
