// Task<T>: an asynchronous operation on C++20 coroutines. A task starts running when it is
// called and completes with a value or an exception; `co_await task` resumes in the frame loop on
// the main thread. A member coroutine of a Component is bound to it: if the component is
// destroyed while the task waits, the task ends with TaskCancelled instead of touching it.
// Launch(task) starts work without awaiting it and logs an error it ends with.
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/scene/object.h"

namespace trephine {

// A task that ended without its result: its owner was destroyed, or the engine stopped the
// work it waited for (teardown).
struct TaskCancelled : std::runtime_error {
    TaskCancelled() : std::runtime_error("task cancelled: its owner was destroyed") {}
    explicit TaskCancelled(const std::string& why) : std::runtime_error("task cancelled: " + why) {}
};

namespace detail {

template <typename T>
struct TaskState {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr error;
    std::vector<std::function<void()>> continuations;
    void Complete() {
        done = true;
        auto pending = std::move(continuations);
        continuations.clear();
        for (auto& f : pending) f();
    }
};
template <>
struct TaskState<void> {
    bool done = false;
    std::exception_ptr error;
    std::vector<std::function<void()>> continuations;
    void Complete() {
        done = true;
        auto pending = std::move(continuations);
        continuations.clear();
        for (auto& f : pending) f();
    }
};

// How an awaiting coroutine wants to be resumed once the awaited work is done. Promise types may
// provide MakeResumer(handle) (a routine marks itself due; a bound task checks its owner first).
template <typename P>
concept HasResumer = requires(P& p, std::coroutine_handle<P> h) {
    { p.MakeResumer(h) } -> std::convertible_to<std::function<void()>>;
};
template <typename P>
std::function<void()> ResumerFor(std::coroutine_handle<P> h) {
    if constexpr (HasResumer<P>)
        return h.promise().MakeResumer(h);
    else
        return [h] { h.resume(); };
}

}  // namespace detail

template <typename T = void>
class Task;

namespace detail {

template <typename T>
struct TaskPromiseBase {
    std::shared_ptr<TaskState<T>> state = std::make_shared<TaskState<T>>();
    std::shared_ptr<LifeToken> owner;

    TaskPromiseBase() = default;
    template <typename Self, typename... A>
    requires std::is_base_of_v<Component, std::remove_cvref_t<Self>> TaskPromiseBase(Self& self,
                                                                                     A&&...)
        : owner(self.life()) {}

    std::suspend_never initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
        TaskPromiseBase* promise;
        bool await_ready() noexcept {
            promise->state->Complete();
            return true;
        }
        void await_suspend(std::coroutine_handle<>) noexcept {}
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {this}; }
    void unhandled_exception() { state->error = std::current_exception(); }

    template <typename P>
    std::function<void()> MakeResumer(std::coroutine_handle<P> h) {
        return [h, owner = owner, state = state] {
            if (owner && !owner->alive) {
                state->error = std::make_exception_ptr(TaskCancelled());
                state->Complete();
                h.destroy();
                return;
            }
            h.resume();
        };
    }
};

template <typename T>
struct TaskAwaiter {
    std::shared_ptr<TaskState<T>> state;
    bool await_ready() const noexcept { return state->done; }
    template <typename P>
    void await_suspend(std::coroutine_handle<P> h) {
        state->continuations.push_back(ResumerFor(h));
    }
    T await_resume() {
        if (state->error) std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>) return std::move(*state->value);
    }
};

}  // namespace detail

template <typename T>
class Task {
  public:
    using State = detail::TaskState<T>;

    struct promise_type : detail::TaskPromiseBase<T> {
        using detail::TaskPromiseBase<T>::TaskPromiseBase;
        Task get_return_object() { return Task(this->state); }
        template <typename U>
        void return_value(U&& v) {
            this->state->value.emplace(std::forward<U>(v));
        }
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> s) : state_(std::move(s)) {}

    bool valid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    std::exception_ptr Exception() const { return state_ ? state_->error : nullptr; }
    // The value; rethrows the task's exception. Only once completed.
    T& Result() const {
        if (!IsCompleted()) throw std::logic_error("task result read before completion");
        if (state_->error) std::rethrow_exception(state_->error);
        return *state_->value;
    }
    // f runs when the task completes (at once if it has).
    void OnComplete(std::function<void()> f) const {
        if (state_->done)
            f();
        else
            state_->continuations.push_back(std::move(f));
    }

    detail::TaskAwaiter<T> operator co_await() const { return {state_}; }

  private:
    std::shared_ptr<State> state_;
};

template <>
class Task<void> {
  public:
    using State = detail::TaskState<void>;

    struct promise_type : detail::TaskPromiseBase<void> {
        using detail::TaskPromiseBase<void>::TaskPromiseBase;
        Task get_return_object() { return Task(this->state); }
        void return_void() {}
    };

    Task() = default;
    explicit Task(std::shared_ptr<State> s) : state_(std::move(s)) {}

    bool valid() const { return state_ != nullptr; }
    bool IsCompleted() const { return state_ && state_->done; }
    bool IsFaulted() const { return state_ && state_->done && state_->error; }
    std::exception_ptr Exception() const { return state_ ? state_->error : nullptr; }
    void Result() const {
        if (!IsCompleted()) throw std::logic_error("task result read before completion");
        if (state_->error) std::rethrow_exception(state_->error);
    }
    void OnComplete(std::function<void()> f) const {
        if (state_->done)
            f();
        else
            state_->continuations.push_back(std::move(f));
    }

    detail::TaskAwaiter<void> operator co_await() const { return {state_}; }

  private:
    std::shared_ptr<State> state_;
};

// Completes a task by hand (a scene load, a worker's result posted back, a timer).
template <typename T = void>
class TaskSource {
  public:
    TaskSource() : state_(std::make_shared<detail::TaskState<T>>()) {}
    Task<T> GetTask() const { return Task<T>(state_); }
    bool done() const { return state_->done; }
    template <typename U = T>
    requires(!std::is_void_v<U>) void SetResult(U value) {
        if (state_->done) return;
        state_->value.emplace(std::move(value));
        state_->Complete();
    }
    void SetResult() requires std::is_void_v<T> {
        if (state_->done) return;
        state_->Complete();
    }
    void SetException(std::exception_ptr e) {
        if (state_->done) return;
        state_->error = std::move(e);
        state_->Complete();
    }

  private:
    std::shared_ptr<detail::TaskState<T>> state_;
};

template <typename T>
Task<T> FromResult(T value) {
    TaskSource<T> s;
    s.SetResult(std::move(value));
    return s.GetTask();
}
inline Task<void> CompletedTask() {
    TaskSource<void> s;
    s.SetResult();
    return s.GetTask();
}

// Text of an exception_ptr, for logs.
std::string DescribeException(const std::exception_ptr& e);

// Lets a task run on without awaiting it; an exception it ends with goes to the log (a task
// cancelled because its owner is gone is not an error).
void LogUnhandledTaskError(const std::string& what, const std::exception_ptr& e);
template <typename T>
void Launch(const Task<T>& task, std::string what = "task") {
    if (!task.valid()) return;
    task.OnComplete([task, what = std::move(what)] {
        if (task.IsFaulted()) LogUnhandledTaskError(what, task.Exception());
    });
}

}  // namespace trephine
