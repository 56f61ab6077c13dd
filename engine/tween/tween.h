// Tweens: a position, rotation (Euler target, the shortest way, local or world), scale,
// punch-scale, colour or plain value animated over a duration after a delay, with an easing
// curve, a per-step and a completion callback. A tween can be killed; a tween whose object is
// destroyed stops. The start value is read when the delay has passed.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/math/color.h"
#include "engine/scene/object.h"
#include "engine/tween/easing.h"

namespace trephine {

struct TweenOptions {
    float delay = 0;
    Ease ease = kDefaultEase;
    bool unscaledTime = false;
    std::function<void(float progress)> onUpdate;  // after each step, with the eased progress
    std::function<void()> onComplete;
};

class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::uint64_t id) : id_(id) {}
    // Stops the tween where it is; with complete, jumps to the end and runs the completion first.
    void Kill(bool complete = false) const;
    bool IsActive() const;
    std::uint64_t id() const { return id_; }

private:
    std::uint64_t id_ = 0;
};

class TweenManager {
public:
    // begin runs once the delay has passed (to read start values); apply gets the eased progress.
    TweenHandle Add(std::shared_ptr<LifeToken> owner, float duration, TweenOptions options,
                    std::function<void()> begin, std::function<void(float)> apply);
    void Tick(float deltaTime, float unscaledDeltaTime);
    void Kill(std::uint64_t id, bool complete);
    bool IsActive(std::uint64_t id) const;
    // Kills every tween of that owner (an object or component's life token).
    void KillAllOf(const std::shared_ptr<LifeToken>& owner);
    std::size_t count() const;

private:
    struct Item {
        std::uint64_t id;
        std::shared_ptr<LifeToken> owner;
        float duration, elapsed = 0;
        TweenOptions options;
        std::function<void()> begin;
        std::function<void(float)> apply;
        bool begun = false, dead = false;
    };
    void Finish(Item& item);
    std::vector<std::unique_ptr<Item>> items_;
    std::uint64_t nextId_ = 0;
    int ticking_ = 0;
};

namespace Tween {
TweenHandle Move(Transform& t, Vector3 target, float duration, TweenOptions o = {});
TweenHandle MoveLocal(Transform& t, Vector3 target, float duration, TweenOptions o = {});
TweenHandle Rotate(Transform& t, Vector3 eulerTarget, float duration, TweenOptions o = {});
TweenHandle RotateLocal(Transform& t, Vector3 eulerTarget, float duration, TweenOptions o = {});
TweenHandle Scale(Transform& t, Vector3 target, float duration, TweenOptions o = {});
// Shakes the scale around its start by punch, fading out, and returns to the start.
TweenHandle PunchScale(Transform& t, Vector3 punch, float duration, TweenOptions o = {}, int vibrato = 10,
                       float elasticity = 1);
// A plain value from -> to; setter gets every intermediate value. owner (optional) stops it.
TweenHandle Value(float from, float to, float duration, std::function<void(float)> setter, TweenOptions o = {},
                  std::shared_ptr<LifeToken> owner = nullptr);
TweenHandle ColorValue(Color from, Color to, float duration, std::function<void(Color)> setter,
                       TweenOptions o = {}, std::shared_ptr<LifeToken> owner = nullptr);
TweenHandle VectorValue(Vector3 from, Vector3 to, float duration, std::function<void(Vector3)> setter,
                        TweenOptions o = {}, std::shared_ptr<LifeToken> owner = nullptr);
// Kills every tween that animates this object.
void KillAll(SceneObject& object);
}  // namespace Tween

}  // namespace trephine
