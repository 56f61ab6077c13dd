#include "engine/routine/scheduler.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace trephine {

namespace {
constexpr double kTimeSlack = 1e-9;  // fixed steps add up with rounding; do not wait a frame for it
RoutineScheduler& Scheduler() {
    return Engine::Current().routines();
}
}  // namespace

RoutineScheduler::RoutineScheduler() = default;

RoutineScheduler::~RoutineScheduler() {
    *alive_ = false;
    for (auto& e : entries_)
        if (e->handle) e->handle.destroy();
}

RoutineHandle RoutineScheduler::Start(Routine routine, Component* owner) {
    if (!routine.valid()) return {};
    auto entry = std::make_unique<RoutineEntry>();
    entry->id = ++nextId_;
    entry->handle = routine.Release();
    entry->owner = owner;
    if (owner) entry->ownerLife = owner->life();
    entry->handle.promise().entry = entry.get();
    RoutineEntry* raw = entry.get();
    const std::uint64_t id = raw->id;
    entries_.push_back(std::move(entry));
    // Like any routine, it runs at once up to its first wait; one that ends there is freed at
    // once outside the routine pass, so its id is taken before.
    Resume(*raw);
    return RoutineHandle(id);
}

RoutineEntry* RoutineScheduler::Find(std::uint64_t id) const {
    for (const auto& e : entries_)
        if (e->id == id && !e->finished) return e.get();
    return nullptr;
}

bool RoutineScheduler::IsRunning(std::uint64_t id) const {
    return id != 0 && Find(id) != nullptr;
}

std::size_t RoutineScheduler::count() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(),
                                                  [](const auto& e) { return !e->finished; }));
}

void RoutineScheduler::Finish(RoutineEntry& e) {
    if (e.finished) return;
    e.finished = true;
    dirty_ = true;
    // A parent waiting on this routine is due from now on (its Due check sees the child gone).
    for (auto& other : entries_)
        if (!other->finished && other->kind == RoutineEntry::Kind::Child && other->childId == e.id)
            other->childId = 0;
    // Children die with their parent. Nothing is compacted meanwhile: that would free entries
    // (this one among them) under the walk.
    ++ticking_;
    for (auto& other : entries_)
        if (!other->finished && other->parent == &e) Finish(*other);
    --ticking_;
    if (!e.running && e.handle) {
        e.handle.destroy();
        e.handle = nullptr;
    }
    if (ticking_ == 0) Compact();
}

void RoutineScheduler::Stop(std::uint64_t id) {
    if (RoutineEntry* e = Find(id)) Finish(*e);
}

void RoutineScheduler::StopOwnedBy(const Component* owner) {
    if (!owner) return;
    // Compacting only after the walk: an entry erased under the index would skip the next one.
    ++ticking_;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i]->finished && entries_[i]->owner == owner) Finish(*entries_[i]);
    --ticking_;
    if (ticking_ == 0 && dirty_) Compact();
}

void RoutineScheduler::Resume(RoutineEntry& e) {
    if (e.ownerLife && !e.ownerLife->alive) {
        Finish(e);
        return;
    }
    e.kind = RoutineEntry::Kind::Ready;
    e.predicate = nullptr;
    e.running = true;
    ++ticking_;
    e.handle.resume();
    --ticking_;
    e.running = false;
    if (e.handle.promise().error) {
        Log::Error("timed routine failed: " + DescribeException(e.handle.promise().error));
        Finish(e);
    } else if (e.finished || e.handle.done()) {
        e.finished = false;  // let Finish run its full course once
        Finish(e);
    }
}

bool RoutineScheduler::Due(const RoutineEntry& e) const {
    using K = RoutineEntry::Kind;
    switch (e.kind) {
        case K::Ready:
            return true;
        case K::Frame:
            return frame >= e.frameAt;
        case K::EndOfFrame:
            return frame >= e.frameAt;
        case K::Seconds:
            return time + kTimeSlack >= e.resumeAt;
        case K::Realtime:
            return realtime + kTimeSlack >= e.resumeAt;
        case K::Until:
            return e.predicate && e.predicate();
        case K::Signal:
            return e.signal && *e.signal;
        case K::Child:
            return e.childId == 0;
    }
    return false;
}

void RoutineScheduler::Tick(double t, double rt, std::uint64_t f) {
    time = t;
    realtime = rt;
    frame = f;
    ++ticking_;
    std::size_t n = entries_.size();  // routines started during this pass wait for the next
    for (std::size_t i = 0; i < n; ++i) {
        RoutineEntry& e = *entries_[i];
        if (e.finished || e.running || !Due(e)) continue;
        Resume(e);
    }
    --ticking_;
    // Take the due timers out before completing any: a completion resumes its awaiter at once,
    // and that may start new delays while we would still be walking the list.
    std::vector<TaskSource<void>> due;
    std::erase_if(timers_, [&](Timer& timer) {
        if (time + kTimeSlack < timer.at) return false;
        due.push_back(std::move(timer.source));
        return true;
    });
    for (auto& source : due) source.SetResult();
    if (dirty_) Compact();
}

void RoutineScheduler::Compact() {
    for (auto& e : entries_)
        if (e->finished && e->handle && !e->running) {
            e->handle.destroy();
            e->handle = nullptr;
        }
    std::erase_if(entries_, [](const auto& e) { return e->finished && !e->running; });
    dirty_ = false;
}

Task<void> RoutineScheduler::Delay(double seconds) {
    TaskSource<void> source;
    Task<void> task = source.GetTask();
    timers_.push_back({time + seconds, std::move(source)});
    return task;
}

std::size_t RoutineScheduler::CancelDelays(const std::exception_ptr& why) {
    // Taken out first: an awaiter may start another delay while it is told.
    std::vector<Timer> pending = std::move(timers_);
    timers_.clear();
    for (auto& timer : pending) timer.source.SetException(why);
    return pending.size();
}

// ---- awaiting inside a routine ---------------------------------------------------------------

using Promise = Routine::promise_type;

Promise::WaitAwaiter Promise::await_transform(Wait::Seconds w) {
    auto& s = Scheduler();
    entry->kind = RoutineEntry::Kind::Seconds;
    entry->resumeAt = s.time + w.seconds;
    return {this};
}

Promise::WaitAwaiter Promise::await_transform(Wait::SecondsRealtime w) {
    auto& s = Scheduler();
    entry->kind = RoutineEntry::Kind::Realtime;
    entry->resumeAt = s.realtime + w.seconds;
    return {this};
}

Promise::WaitAwaiter Promise::await_transform(Wait::NextFrame) {
    entry->kind = RoutineEntry::Kind::Frame;
    entry->frameAt = Scheduler().frame + 1;
    return {this};
}

Promise::WaitAwaiter Promise::await_transform(Wait::EndOfFrame) {
    entry->kind = RoutineEntry::Kind::EndOfFrame;
    entry->frameAt = Scheduler().frame + 1;
    return {this};
}

Promise::WaitAwaiter Promise::await_transform(Wait::Until w) {
    entry->kind = RoutineEntry::Kind::Until;
    entry->predicate = std::move(w.predicate);
    return {this};
}

Promise::WaitAwaiter Promise::await_transform(Routine child) {
    auto& s = Scheduler();
    RoutineEntry* self = entry;
    RoutineHandle h = s.Start(std::move(child), self->owner);
    // Start may have grown the entry list; our entry is heap-allocated, so `self` stays valid.
    if (RoutineEntry* c = s.Find(h.id())) {
        c->parent = self;
        self->kind = RoutineEntry::Kind::Child;
        self->childId = h.id();
    } else {
        self->kind = RoutineEntry::Kind::Ready;  // the child ended at once: go on next pass
    }
    return {this};
}

void Promise::WaitForSignal(const std::function<void(std::function<void()>)>& subscribe) {
    entry->kind = RoutineEntry::Kind::Signal;
    entry->signal = std::make_shared<bool>(false);
    subscribe([signal = entry->signal] { *signal = true; });
}

// ---- free-standing routines ------------------------------------------------------------------

bool RoutineHandle::IsRunning() const {
    Engine* e = Engine::CurrentOrNull();
    return e && e->routines().IsRunning(id_);
}

RoutineHandle StartRoutine(Routine routine) {
    return Scheduler().Start(std::move(routine), nullptr);
}
void StopRoutine(const RoutineHandle& handle) {
    Scheduler().Stop(handle.id());
}
Task<void> Delay(double seconds) {
    return Scheduler().Delay(seconds);
}

}  // namespace trephine
