// Timed routines: coroutines returning Routine that wait with co_await Wait::Seconds(s),
// Wait::NextFrame(), Wait::Until(pred), another Routine or a Task. Started by a component (or
// free-standing with StartRoutine), resumed by the frame loop on the main thread, and stopped
// with their handle or when their owner is disabled or destroyed.
#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/routine/task.h"

namespace trephine {

class RoutineScheduler;

namespace Wait {
struct Seconds {
    double seconds;
    explicit Seconds(double s) : seconds(s) {}
};
struct SecondsRealtime {  // unaffected by the time scale
    double seconds;
    explicit SecondsRealtime(double s) : seconds(s) {}
};
struct NextFrame {};
struct EndOfFrame {};  // resumes later in this frame's routine pass if possible, else next frame
struct Until {
    std::function<bool()> predicate;
    explicit Until(std::function<bool()> p) : predicate(std::move(p)) {}
};
}  // namespace Wait

struct RoutineEntry;

class Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        struct WaitAwaiter {
            promise_type* promise;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) noexcept {}
            void await_resume() noexcept {}
        };
        WaitAwaiter await_transform(Wait::Seconds w);
        WaitAwaiter await_transform(Wait::SecondsRealtime w);
        WaitAwaiter await_transform(Wait::NextFrame);
        WaitAwaiter await_transform(Wait::EndOfFrame);
        WaitAwaiter await_transform(Wait::Until w);
        WaitAwaiter await_transform(Routine child);
        template <typename T> auto await_transform(const Task<T>& task) {
            struct TaskAwaiter {
                promise_type* promise;
                Task<T> task;
                bool await_ready() const noexcept { return task.IsCompleted(); }
                void await_suspend(std::coroutine_handle<>) { promise->WaitForSignal([t = task](std::function<void()> signal) { t.OnComplete(std::move(signal)); }); }
                decltype(auto) await_resume() { return task.Result(); }
            };
            return TaskAwaiter{this, task};
        }
        template <typename T> auto await_transform(Task<T>&& task) { return await_transform(static_cast<const Task<T>&>(task)); }
        void WaitForSignal(const std::function<void(std::function<void()>)>& subscribe);
    };

    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, nullptr);
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, nullptr); }
    bool valid() const { return static_cast<bool>(handle_); }

private:
    std::coroutine_handle<promise_type> handle_;
};

// Names a started routine; it may already have ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::uint64_t id) : id_(id) {}
    std::uint64_t id() const { return id_; }
    bool IsRunning() const;
    explicit operator bool() const { return id_ != 0; }

private:
    std::uint64_t id_ = 0;
};

// Starts a routine owned by nobody (it runs until it ends or is stopped by handle).
RoutineHandle StartRoutine(Routine routine);
void StopRoutine(const RoutineHandle& handle);

// A task that completes after the given simulated seconds (scaled time), on the main thread.
Task<void> Delay(double seconds);

}  // namespace trephine
