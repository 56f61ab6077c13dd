// The state-machine animation player: clip states on layers, played at a normalised time with a
// speed (0 freezes the pose so that callers scrub it by setting the time), and integer parameters
// whose conditions select a layer's state.
//
// Index
//   AnimatorController  shared description: integer parameters, layers, states and their conditions
//   AnimatorStateInfo   what a layer is playing: state name, normalised time, length, loop
//   Animator            the component: controller, speed, Play, Set/GetInteger, Update(deltaTime)
//
// State selection: a state may list integer conditions. At every evaluation, a layer whose
// current state's conditions do not all hold moves to its first state (in list order) whose
// conditions all hold, from the start of its clip, blending from the current pose over that
// state's transitionDuration. States without conditions are reached only through Play.
#pragma once
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_system.h"

namespace trephine {

class AnimatorController {
  public:
    struct Condition {
        enum class Mode { Equals, NotEqual, Greater, Less };
        std::string parameter;
        Mode mode = Mode::Equals;
        int threshold = 0;
    };
    struct State {
        std::string name;
        std::shared_ptr<const AnimationClip> clip;  // may be null: an empty state
        float speed = 1;
        std::vector<Condition> conditions;
        float transitionDuration = 0;  // seconds of blending when a condition selects this state
    };
    struct Layer {
        std::string name;
        float defaultWeight = 1;  // the base layer (0) always weighs 1
        std::vector<State> states;
        int defaultState = 0;
    };
    struct Parameter {
        std::string name;
        int defaultValue = 0;
    };

    // Building
    Layer& AddLayer(std::string name);
    State& AddState(int layer, std::string name, std::shared_ptr<const AnimationClip> clip);
    void AddInteger(std::string name, int defaultValue = 0);

    const std::vector<Layer>& layers() const { return layers_; }
    const std::vector<Parameter>& parameters() const { return parameters_; }
    // Every state's clip, layer by layer in state order, each clip once.
    std::vector<std::shared_ptr<const AnimationClip>> animationClips() const;

  private:
    std::vector<Layer> layers_;
    std::vector<Parameter> parameters_;
};

struct AnimatorStateInfo {
    std::string name;          // empty when the layer has no state
    float normalizedTime = 0;  // 0 at the start, 1 at the end; beyond 1 after running on
    float length = 0;          // the clip's length in seconds
    float speed = 1;           // the state's own speed
    bool loop = false;
    bool IsName(const std::string& stateName) const { return name == stateName; }
};

class Animator : public AnimationPlayer {
  public:
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    // Fields
    float speed = 1;  // multiplies every state's speed; 0 holds the pose where it was put

    // Controller
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const {
        return controller_;
    }
    // Looks the clips' paths up again, after objects below this one were added or renamed.
    void Rebind();

    // Playback
    // Makes stateName current on layer (-1: the first layer that has it) at normalizedTime;
    // kKeepTime keeps the time when the state is already current and starts it at 0 otherwise.
    void Play(const std::string& stateName, int layer = -1, float normalizedTime = kKeepTime);
    bool HasState(int layer, const std::string& stateName) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    int layerCount() const { return static_cast<int>(layers_.size()); }
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    // Selects states, advances by deltaTime (times the speeds) and writes the pose now;
    // Update(0) shows a Play or a parameter change without waiting for the frame loop.
    void Update(float deltaTime);
    using AnimationPlayer::Update;

    // Parameters
    void SetInteger(const std::string& name, int value);
    int GetInteger(const std::string& name) const;

  protected:
    void Evaluate(float deltaTime) override { Update(deltaTime); }

  private:
    struct LayerRuntime {
        int state = -1;
        float normalizedTime = 0;
        float weight = 1;
        std::vector<ClipBinding> bindings;  // one per state, bound on first use
        std::vector<Vector4> fadeFrom;      // pose captured when a transition began
        float fadeElapsed = 0, fadeDuration = 0;
    };
    void SelectStates();
    bool ConditionsHold(const AnimatorController::State& state) const;
    void Enter(int layer, int state, float normalizedTime, float fadeDuration);
    const ClipBinding& BindingFor(int layer, int state);
    const AnimatorController::State* StateAt(int layer, int state) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<LayerRuntime> layers_;
    std::vector<int> parameterValues_;  // in the controller's parameter order
};

}  // namespace trephine
