// The per-engine list of live animation players, evaluated once per frame in the engine's
// animation phase (after tweens, before LateUpdate).
#pragma once
#include <vector>

#include "engine/scene/object.h"

namespace trephine {

class Engine;
class AnimationSystem;

// Base of the components the animation phase evaluates (Animator, Animation): enabled ones are
// listed, and Evaluate runs every frame with the frame's scaled delta time.
class AnimationPlayer : public Component {
  public:
    void OnEnable() override;
    void OnDisable() override;

  protected:
    friend class AnimationSystem;
    virtual void Evaluate(float deltaTime) = 0;

  private:
    AnimationSystem* system_ = nullptr;
};

class AnimationSystem {
  public:
    // The engine's system, made with its first player; it goes away once the last player is
    // disabled (every player is disabled when its engine shuts down).
    static AnimationSystem& Acquire(Engine& engine);
    static AnimationSystem* Find(Engine* engine);

    explicit AnimationSystem(Engine& engine);
    ~AnimationSystem();
    AnimationSystem(const AnimationSystem&) = delete;
    AnimationSystem& operator=(const AnimationSystem&) = delete;

    void Add(AnimationPlayer* player);
    void Remove(AnimationPlayer* player);  // may end this system
    int playerCount() const { return live_; }

  private:
    void Tick();
    void ReleaseIfUnused();

    Engine& engine_;
    int hook_;
    std::vector<AnimationPlayer*> players_;  // null holes while a tick runs
    int live_ = 0;
    bool ticking_ = false;
    bool releasePosted_ = false;
};

}  // namespace trephine
