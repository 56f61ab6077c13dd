/*
 * Keeps a list of running tweens and advances them once per tick. Each tween pairs an optional
 * begin function, which captures the start value once the delay has passed, with an apply function
 * that receives eased progress. The Tween functions build these pairs and Add queues them; handles
 * refer back by id through the current engine. Callbacks may add or kill tweens during a tick, so
 * killing only marks an item dead and removal waits until the tick has ended.
 */
#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace trephine {

TweenHandle TweenManager::Add(std::shared_ptr<LifeToken> owner, float duration, TweenOptions options,
                              std::function<void()> begin, std::function<void(float)> apply) {
    auto item = std::make_unique<Item>();
    // Ids start at 1, which leaves 0 for a default-constructed handle that matches no tween.
    item->id = ++nextId_;
    item->owner = std::move(owner);
    item->duration = std::max(0.0f, duration);
    item->options = std::move(options);
    item->begin = std::move(begin);
    item->apply = std::move(apply);
    items_.push_back(std::move(item));
    return TweenHandle(nextId_);
}

void TweenManager::Finish(Item& item) {
    // Marked dead before the callback, so a Kill of the same tween from inside onComplete finds
    // nothing to finish and cannot run the completion twice.
    item.dead = true;
    if (item.options.onComplete) item.options.onComplete();
}

void TweenManager::Tick(float dt, float unscaledDt) {
    // While this is above zero, Kill and KillAllOf leave dead items in the list, which keeps the
    // loop's indexes valid.
    ++ticking_;
    // The count is fixed up front, so tweens added by callbacks take their first step on the next
    // tick. Such an addition may reallocate the vector, but the items are held by pointer and the
    // reference below stays good.
    std::size_t n = items_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Item& it = *items_[i];
        if (it.dead) continue;
        // Checked before any callback runs, because the transform tweens hold a raw Transform
        // pointer that must not be touched once the object is gone.
        if (it.owner && !it.owner->alive) {
            it.dead = true;
            continue;
        }
        it.elapsed += it.options.unscaledTime ? unscaledDt : dt;
        // Elapsed time includes the delay. With delay 0.5 and duration 2, an elapsed time of 1.5
        // gives t = (1.5 - 0.5) / 2 = 0.5.
        if (it.elapsed < it.options.delay) continue;
        if (!it.begun) {
            it.begun = true;
            if (it.begin) it.begin();
        }
        // A zero duration jumps straight to the end on the first step after the delay, which also
        // avoids dividing by zero. A long frame is cut to 1.
        float t = it.duration <= 0 ? 1.0f : std::min(1.0f, (it.elapsed - it.options.delay) / it.duration);
        float eased = Evaluate(it.options.ease, t);
        it.apply(eased);
        if (it.options.onUpdate) it.options.onUpdate(eased);
        if (t >= 1.0f && !it.dead) Finish(it);  // killed in its own step: no second ending
    }
    --ticking_;
    std::erase_if(items_, [](const auto& p) { return p->dead; });
}

void TweenManager::Kill(std::uint64_t id, bool complete) {
    for (auto& p : items_) {
        if (p->id != id || p->dead) continue;
        if (complete) {
            // A tween still in its delay has not captured its start value yet, and the apply
            // function may read it.
            if (!p->begun && p->begin) p->begin();
            // Passes final progress directly, without the easing curve or an onUpdate call.
            p->apply(1.0f);
            Finish(*p);
        }
        p->dead = true;
    }
    if (ticking_ == 0) std::erase_if(items_, [](const auto& p) { return p->dead; });
}

// A tween still waiting out its delay counts as active. One whose owner has died reports false at
// once, even before the next tick removes it.
bool TweenManager::IsActive(std::uint64_t id) const {
    for (const auto& p : items_)
        if (p->id == id) return !p->dead && (!p->owner || p->owner->alive);
    return false;
}

void TweenManager::KillAllOf(const std::shared_ptr<LifeToken>& owner) {
    // Owners are compared by token identity, and no completion callback runs. A null owner would
    // match the tweens that were added without one.
    for (auto& p : items_)
        if (p->owner == owner) p->dead = true;
    if (ticking_ == 0) std::erase_if(items_, [](const auto& p) { return p->dead; });
}

std::size_t TweenManager::count() const {
    return static_cast<std::size_t>(std::count_if(items_.begin(), items_.end(), [](const auto& p) { return !p->dead; }));
}

void TweenHandle::Kill(bool complete) const {
    // A handle may outlive the engine; with no current engine the call does nothing.
    if (Engine* e = Engine::CurrentOrNull()) e->tweens().Kill(id_, complete);
}

bool TweenHandle::IsActive() const {
    Engine* e = Engine::CurrentOrNull();
    return id_ != 0 && e && e->tweens().IsActive(id_);
}

namespace {
TweenManager& Manager() { return Engine::Current().tweens(); }

TweenHandle MoveImpl(Transform& t, Vector3 target, float duration, TweenOptions o, bool local) {
    // Shared by both lambdas: the first writes the start position after the delay, the second
    // reads it on each step. Passing the object's life token as owner is what lets Tick stop
    // before the raw pointer goes stale.
    auto start = std::make_shared<Vector3>();
    Transform* tr = &t;
    return Manager().Add(
        t.object().life(), duration, std::move(o), [tr, start, local] { *start = local ? tr->localPosition() : tr->position(); },
        [tr, start, target, local](float p) {
            // Unclamped so that back and elastic curves can overshoot: from 0 to 10, progress 1.1
            // gives 11.
            Vector3 v = Vector3::LerpUnclamped(*start, target, p);
            local ? tr->SetLocalPosition(v) : tr->SetPosition(v);
        });
}

TweenHandle RotateImpl(Transform& t, Vector3 euler, float duration, TweenOptions o, bool local) {
    auto start = std::make_shared<Quaternion>();
    // The angles become a single orientation, so the number of turns is lost: a target of 360
    // degrees from 0 does not spin the object.
    Quaternion target = Quaternion::Euler(euler);
    Transform* tr = &t;
    return Manager().Add(
        t.object().life(), duration, std::move(o), [tr, start, local] { *start = local ? tr->localRotation() : tr->rotation(); },
        [tr, start, target, local](float p) {
            // Slerp takes the shorter arc; past the ends (back, elastic) it stays clamped.
            Quaternion q = Quaternion::Slerp(*start, target, p);
            local ? tr->SetLocalRotation(q) : tr->SetRotation(q);
        });
}
}  // namespace

TweenHandle Tween::Move(Transform& t, Vector3 target, float d, TweenOptions o) { return MoveImpl(t, target, d, std::move(o), false); }
TweenHandle Tween::MoveLocal(Transform& t, Vector3 target, float d, TweenOptions o) { return MoveImpl(t, target, d, std::move(o), true); }
TweenHandle Tween::Rotate(Transform& t, Vector3 e, float d, TweenOptions o) { return RotateImpl(t, e, d, std::move(o), false); }
TweenHandle Tween::RotateLocal(Transform& t, Vector3 e, float d, TweenOptions o) { return RotateImpl(t, e, d, std::move(o), true); }

TweenHandle Tween::Scale(Transform& t, Vector3 target, float duration, TweenOptions o) {
    auto start = std::make_shared<Vector3>();
    Transform* tr = &t;
    return Manager().Add(
        t.object().life(), duration, std::move(o), [tr, start] { *start = tr->localScale(); },
        [tr, start, target](float p) { tr->SetLocalScale(Vector3::LerpUnclamped(*start, target, p)); });
}

TweenHandle Tween::PunchScale(Transform& t, Vector3 punch, float duration, TweenOptions o, int vibrato, float elasticity) {
    auto start = std::make_shared<Vector3>();
    Transform* tr = &t;
    // Replaces the caller's easing, since the oscillation below needs raw linear progress to shape
    // its own curve.
    o.ease = Ease::Linear;
    return Manager().Add(
        t.object().life(), duration, std::move(o), [tr, start] { *start = tr->localScale(); },
        [tr, start, punch, vibrato, elasticity](float p) {
            // A damped oscillation: vibrato swings, each reaching less far, ending at the start.
            float swing = std::sin(p * Mathf::PI * 2.0f * std::max(1, vibrato) / 2.0f);
            // The sine makes one half wave per vibrato. With vibrato 10 and elasticity 1, progress
            // 0.05 gives swing 1 and decay 0.95, so start plus 0.95 of the punch; progress 0.15
            // gives start minus 0.85 of it.
            float decay = (1.0f - p) * (elasticity > 0 ? std::min(1.0f, elasticity) : 1.0f);
            tr->SetLocalScale(*start + punch * (swing * decay));
            if (p >= 1.0f) tr->SetLocalScale(*start);
        });
}

TweenHandle Tween::Value(float from, float to, float duration, std::function<void(float)> setter, TweenOptions o,
                         std::shared_ptr<LifeToken> owner) {
    // No begin function is needed because the start value is given. Without an owner the tween
    // runs until it ends or is killed, so whatever the setter captures must live that long.
    return Manager().Add(std::move(owner), duration, std::move(o), nullptr,
                         [from, to, setter = std::move(setter)](float p) { setter(from + (to - from) * p); });
}

TweenHandle Tween::ColorValue(Color from, Color to, float duration, std::function<void(Color)> setter, TweenOptions o,
                              std::shared_ptr<LifeToken> owner) {
    return Manager().Add(std::move(owner), duration, std::move(o), nullptr, [from, to, setter = std::move(setter)](float p) {
        // Channels are not clamped here, so an overshooting curve can hand the setter values
        // outside the range between the two colours.
        setter(Color{from.r + (to.r - from.r) * p, from.g + (to.g - from.g) * p, from.b + (to.b - from.b) * p,
                     from.a + (to.a - from.a) * p});
    });
}

TweenHandle Tween::VectorValue(Vector3 from, Vector3 to, float duration, std::function<void(Vector3)> setter,
                               TweenOptions o, std::shared_ptr<LifeToken> owner) {
    return Manager().Add(std::move(owner), duration, std::move(o), nullptr,
                         [from, to, setter = std::move(setter)](float p) { setter(Vector3::LerpUnclamped(from, to, p)); });
}

// Reaches tweens owned by the object's own token: the transform ones, and value tweens that were
// given that token. Their completion callbacks do not run.
void Tween::KillAll(SceneObject& object) { Manager().KillAllOf(object.life()); }

}  // namespace trephine
