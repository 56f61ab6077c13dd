// Registration of animation players and the per-frame evaluation hook.
#include "engine/animation/animation_system.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "engine/core/engine.h"

namespace trephine {

namespace {
// Keeps one player system per engine in a map and evaluates its players from an animation-phase
// hook. Enabling a player makes the system if needed and lists the player; disabling takes it off,
// and when none is left the system is erased, which removes the hook. While a tick runs, the list
// may grow or get null holes but never shrinks, so the index loop stays valid; release waits until
// after it.
std::unordered_map<Engine*, std::unique_ptr<AnimationSystem>>& Systems() {
    static std::unordered_map<Engine*, std::unique_ptr<AnimationSystem>> systems;
    return systems;
}
}  // namespace

void AnimationPlayer::OnEnable() {
    system_ = &AnimationSystem::Acquire(Engine::Current());
    system_->Add(this);
}

void AnimationPlayer::OnDisable() {
    if (!system_) return;
    // Remove may destroy the system, so the member is cleared first and no dangling pointer stays
    // behind.
    auto* system = system_;
    system_ = nullptr;
    system->Remove(this);
}

AnimationSystem& AnimationSystem::Acquire(Engine& engine) {
    auto& slot = Systems()[&engine];
    if (!slot) slot = std::make_unique<AnimationSystem>(engine);
    return *slot;
}

AnimationSystem* AnimationSystem::Find(Engine* engine) {
    auto it = Systems().find(engine);
    return it == Systems().end() ? nullptr : it->second.get();
}

AnimationSystem::AnimationSystem(Engine& engine)
    : engine_(engine), hook_(engine.AddHook(Engine::Phase::Animation, [this] { Tick(); })) {}

AnimationSystem::~AnimationSystem() {
    engine_.RemoveHook(hook_);
}

void AnimationSystem::Add(AnimationPlayer* player) {
    players_.push_back(player);
    ++live_;
}

void AnimationSystem::Remove(AnimationPlayer* player) {
    auto it = std::find(players_.begin(), players_.end(), player);
    if (it == players_.end()) return;
    --live_;
    if (ticking_) {
        *it = nullptr;  // the tick's index loop compacts afterwards
        return;
    }
    players_.erase(it);
    // May delete this object, so nothing can touch a member after it.
    ReleaseIfUnused();
}

void AnimationSystem::Tick() {
    ticking_ = true;
    const float dt = engine_.clock().deltaTime;
    // Players enabled by an animated active flag join this same pass.
    for (std::size_t i = 0; i < players_.size(); ++i)
        if (AnimationPlayer* p = players_[i]) p->Evaluate(dt);
    ticking_ = false;
    std::erase(players_, nullptr);
    if (live_ == 0 && !releasePosted_) {
        // The hook that runs this tick cannot remove itself while it runs: end after the frame.
        releasePosted_ = true;
        // Captures the engine, not this: the system may be gone when the callback runs, so it is
        // looked up again, and a player added meanwhile keeps it alive.
        Engine* engine = &engine_;
        engine_.Post([engine] {
            if (auto* system = Find(engine)) {
                system->releasePosted_ = false;
                system->ReleaseIfUnused();
            }
        });
    }
}

void AnimationSystem::ReleaseIfUnused() {
    if (live_ == 0 && !ticking_) Systems().erase(&engine_);
}

}  // namespace trephine
