// Animator: state selection by integer conditions, time keeping per layer and pose writing.
#include "engine/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace trephine {

// ---- AnimatorController ---------------------------------------------------------------------

AnimatorController::Layer& AnimatorController::AddLayer(std::string name) {
    layers_.push_back({std::move(name), 1, {}, 0});
    return layers_.back();
}

AnimatorController::State& AnimatorController::AddState(int layer, std::string name,
                                                        std::shared_ptr<const AnimationClip> clip) {
    // Missing layers are made up to the index asked for: on an empty controller, layer 2 creates
    // "Base Layer", "Layer 1" and "Layer 2".
    while (static_cast<int>(layers_.size()) <= layer)
        AddLayer(layers_.empty() ? "Base Layer" : "Layer " + std::to_string(layers_.size()));
    auto& states = layers_[layer].states;
    states.push_back({std::move(name), std::move(clip), 1, {}, 0});
    return states.back();
}

void AnimatorController::AddInteger(std::string name, int defaultValue) {
    for (auto& p : parameters_)
        if (p.name == name) {
            p.defaultValue = defaultValue;
            return;
        }
    parameters_.push_back({std::move(name), defaultValue});
}

std::vector<std::shared_ptr<const AnimationClip>> AnimatorController::animationClips() const {
    std::vector<std::shared_ptr<const AnimationClip>> clips;
    for (const auto& layer : layers_)
        for (const auto& state : layer.states)
            if (state.clip && std::find(clips.begin(), clips.end(), state.clip) == clips.end())
                clips.push_back(state.clip);
    return clips;
}

// ---- Animator -------------------------------------------------------------------------------

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    controller_ = std::move(controller);
    layers_.clear();
    parameterValues_.clear();
    if (!controller_) return;
    // Values share the index of their parameter, and the vectors here are sized once, so the
    // controller must be fully built before it is set.
    for (const auto& p : controller_->parameters()) parameterValues_.push_back(p.defaultValue);
    const auto& layers = controller_->layers();
    layers_.resize(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        LayerRuntime& rt = layers_[i];
        rt.weight = i == 0 ? 1.0f : layers[i].defaultWeight;
        rt.bindings.resize(layers[i].states.size());
        // Without states rt.state stays -1, which StateAt answers with null. A default of 5 among
        // 3 states becomes 2.
        if (!layers[i].states.empty())
            rt.state = std::clamp(layers[i].defaultState, 0,
                                  static_cast<int>(layers[i].states.size()) - 1);
    }
}

void Animator::Rebind() {
    // Only the bindings are emptied; BindingFor looks the paths up again at the next use, while
    // state and time carry on.
    for (auto& layer : layers_)
        for (auto& binding : layer.bindings) binding = ClipBinding{};
}

const AnimatorController::State* Animator::StateAt(int layer, int state) const {
    if (!controller_ || layer < 0 || layer >= layerCount()) return nullptr;
    const auto& states = controller_->layers()[layer].states;
    return state >= 0 && state < static_cast<int>(states.size()) ? &states[state] : nullptr;
}

const ClipBinding& Animator::BindingFor(int layer, int state) {
    // Indexed before StateAt checks anything, so callers must pass a valid layer and state. A
    // state without a clip stays unbound.
    ClipBinding& binding = layers_[layer].bindings[state];
    const auto* s = StateAt(layer, state);
    if (!binding.bound() && s->clip) binding.Bind(s->clip, object());
    return binding;
}

bool Animator::HasState(int layer, const std::string& stateName) const {
    if (!controller_ || layer < 0 || layer >= layerCount()) return false;
    for (const auto& s : controller_->layers()[layer].states)
        if (s.name == stateName) return true;
    return false;
}

void Animator::Play(const std::string& stateName, int layer, float normalizedTime) {
    // A negative layer scans them all; otherwise the loop runs once, or not at all for a layer
    // past the end, which then falls through to the warning.
    for (int l = layer < 0 ? 0 : layer;
         l < (layer < 0 ? layerCount() : std::min(layer + 1, layerCount())); ++l) {
        const auto& states = controller_->layers()[l].states;
        for (std::size_t s = 0; s < states.size(); ++s) {
            if (states[s].name != stateName) continue;
            float t = normalizedTime;
            if (t == kKeepTime)
                t = layers_[l].state == static_cast<int>(s) ? layers_[l].normalizedTime : 0.0f;
            // A fade of 0 also cuts short a transition still running on the layer, even when the
            // state does not change.
            Enter(l, static_cast<int>(s), t, 0);
            return;
        }
    }
    Log::Warning("Animator on \"" + name() + "\": no state \"" + stateName + "\"" +
                 (layer < 0 ? std::string() : " on layer " + std::to_string(layer)));
}

void Animator::Enter(int layer, int state, float normalizedTime, float fadeDuration) {
    LayerRuntime& rt = layers_[layer];
    if (fadeDuration > 0 && rt.state >= 0) {
        // The incoming state's binding takes the pose, because Apply later needs fadeFrom to match
        // that clip's tracks. Interrupting a fade therefore starts from the half-blended pose on
        // the object.
        BindingFor(layer, state).Capture(rt.fadeFrom);
        rt.fadeElapsed = 0;
        rt.fadeDuration = fadeDuration;
    } else {
        rt.fadeDuration = 0;
    }
    rt.state = state;
    // An infinite or NaN time would stick, since Update only adds to it.
    rt.normalizedTime = std::isfinite(normalizedTime) ? normalizedTime : 0.0f;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= layerCount()) return info;
    const auto* s = StateAt(layer, layers_[layer].state);
    if (!s) return info;
    info.name = s->name;
    // Not wrapped: a looping clip halfway through its third round reports 2.5.
    info.normalizedTime = layers_[layer].normalizedTime;
    info.length = s->clip ? s->clip->length() : 0.0f;
    info.speed = s->speed;
    info.loop = s->clip && s->clip->isLooping();
    return info;
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < layerCount() ? layers_[layer].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (layer > 0 && layer < layerCount()) layers_[layer].weight = Mathf::Clamp01(weight);
}

void Animator::SetInteger(const std::string& parameter, int value) {
    if (controller_) {
        const auto& params = controller_->parameters();
        for (std::size_t i = 0; i < params.size(); ++i)
            if (params[i].name == parameter) {
                parameterValues_[i] = value;
                return;
            }
    }
    Log::Warning("Animator on \"" + name() + "\": no parameter \"" + parameter + "\"");
}

int Animator::GetInteger(const std::string& parameter) const {
    if (controller_) {
        const auto& params = controller_->parameters();
        for (std::size_t i = 0; i < params.size(); ++i)
            if (params[i].name == parameter) return parameterValues_[i];
    }
    Log::Warning("Animator on \"" + name() + "\": no parameter \"" + parameter + "\"");
    return 0;
}

bool Animator::ConditionsHold(const AnimatorController::State& state) const {
    // Without this an empty list would count as all conditions holding, and SelectStates would
    // pick such states by itself. It also means a layer resting in one leaves as soon as another
    // state's conditions hold.
    if (state.conditions.empty()) return false;
    const auto& params = controller_->parameters();
    for (const auto& c : state.conditions) {
        auto it = std::find_if(params.begin(), params.end(),
                               [&](const auto& p) { return p.name == c.parameter; });
        // An unknown parameter fails the whole state, whatever the mode, NotEqual included.
        if (it == params.end()) return false;
        int v = parameterValues_[it - params.begin()];
        using Mode = AnimatorController::Condition::Mode;
        bool holds = c.mode == Mode::Equals     ? v == c.threshold
                     : c.mode == Mode::NotEqual ? v != c.threshold
                     : c.mode == Mode::Greater  ? v > c.threshold
                                                : v < c.threshold;
        if (!holds) return false;
    }
    return true;
}

void Animator::SelectStates() {
    for (int l = 0; l < layerCount(); ++l) {
        const auto& states = controller_->layers()[l].states;
        // A current state that still qualifies is kept even if an earlier one in the list
        // qualifies too, so list order counts only when leaving. If nothing qualifies, the layer
        // stays put.
        if (const auto* current = StateAt(l, layers_[l].state); current && ConditionsHold(*current))
            continue;
        for (std::size_t s = 0; s < states.size(); ++s) {
            if (static_cast<int>(s) == layers_[l].state || !ConditionsHold(states[s])) continue;
            Enter(l, static_cast<int>(s), 0, states[s].transitionDuration);
            break;
        }
    }
}

void Animator::Update(float deltaTime) {
    if (!controller_) return;
    // Selecting first lets a state entered now advance and be written in this same call.
    SelectStates();
    for (int l = 0; l < layerCount(); ++l) {
        LayerRuntime& rt = layers_[l];
        const auto* state = StateAt(l, rt.state);
        if (!state || !state->clip) continue;
        const float length = state->clip->length();
        const float advance = deltaTime * speed * state->speed;
        // With a 4 s clip and speed 1, a delta of 0.5 s at state speed 2 advances 1 s, so
        // normalizedTime grows by 0.25. A clip of length 0 does not advance, which avoids the
        // division.
        if (length > 0) rt.normalizedTime += advance / length;
        float fadeWeight = 1;
        if (rt.fadeDuration > 0) {
            // The fade runs on the animator's speed without the state's, and on its absolute value
            // so that reverse play still finishes it; speed 0 halts it. After 0.1 s of a 0.4 s
            // fade the weight is 0.25.
            rt.fadeElapsed += std::fabs(deltaTime * speed);
            fadeWeight = Mathf::Clamp01(rt.fadeElapsed / rt.fadeDuration);
            if (fadeWeight >= 1) rt.fadeDuration = 0;
        }
        float n = rt.normalizedTime;
        // Subtracting the floor also wraps backward play: -0.25 becomes 0.75, and exactly 1
        // becomes 0. Other clips hold their ends, so 1.3 becomes 1.
        n = state->clip->isLooping() ? n - std::floor(n) : Mathf::Clamp01(n);
        const ClipBinding& binding = BindingFor(l, rt.state);
        // Layers apply in index order. Once the fade is over, the null makes a partial layer
        // weight mix with the values on the object, including what lower layers have just written.
        binding.Apply(n * length, rt.weight * fadeWeight, fadeWeight < 1 ? &rt.fadeFrom : nullptr);
    }
}

}  // namespace trephine
