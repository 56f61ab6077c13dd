// The engine's routine scheduler: keeps every running routine with what it waits for and resumes
// those that are due, once per frame.
#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/routine/routine.h"

namespace trephine {

struct RoutineEntry {
    enum class Kind { Ready, Frame, EndOfFrame, Seconds, Realtime, Until, Signal, Child };
    std::uint64_t id = 0;
    std::coroutine_handle<Routine::promise_type> handle;
    Component* owner = nullptr;
    std::shared_ptr<LifeToken> ownerLife;
    Kind kind = Kind::Ready;
    double resumeAt = 0;
    std::uint64_t frameAt = 0;
    std::function<bool()> predicate;
    std::shared_ptr<bool> signal;
    std::uint64_t childId = 0;
    RoutineEntry* parent = nullptr;  // set on a child while its parent waits on it
    bool running = false;
    bool finished = false;
};

class RoutineScheduler {
  public:
    RoutineScheduler();
    ~RoutineScheduler();

    RoutineHandle Start(Routine routine, Component* owner);
    void Stop(std::uint64_t id);
    void StopOwnedBy(const Component* owner);
    bool IsRunning(std::uint64_t id) const;
    std::size_t count() const;

    // Resumes every routine that is due at this time and frame.
    void Tick(double time, double realtime, std::uint64_t frame);

    // Clock as routines see it while they run (set by Tick and by the engine).
    double time = 0;
    double realtime = 0;
    std::uint64_t frame = 0;

    Task<void> Delay(double seconds);
    // Fails every pending delay with `why` (teardown); returns how many there were.
    std::size_t CancelDelays(const std::exception_ptr& why);

  private:
    friend struct Routine::promise_type;
    RoutineEntry* Find(std::uint64_t id) const;
    void Resume(RoutineEntry& e);
    void Finish(RoutineEntry& e);
    void Compact();
    bool Due(const RoutineEntry& e) const;

    std::vector<std::unique_ptr<RoutineEntry>> entries_;
    std::uint64_t nextId_ = 0;
    int ticking_ = 0;
    bool dirty_ = false;
    struct Timer {
        double at;
        TaskSource<void> source;
    };
    std::vector<Timer> timers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace trephine
