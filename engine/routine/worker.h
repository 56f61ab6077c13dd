// Workers for blocking work (HTTP, file and image decoding). A job runs on a worker thread and
// its result is handed back through the engine's main-thread queue, so every continuation runs
// in the frame loop. When the pool is cancelled (the engine's teardown) every job, running or
// queued, is stopped through its stop token and its task fails as cancelled: nothing that awaits
// it is left waiting for an answer that will never be read.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/routine/task.h"

namespace trephine {

class Engine;

class WorkerPool {
  public:
    // Starts with `threads` workers and adds one whenever a job finds none idle, up to
    // kMaxThreads; workers stay until the pool is cancelled or goes.
    WorkerPool(Engine& engine, int threads);
    static constexpr std::size_t kMaxThreads = 32;
    ~WorkerPool();  // cancels, as Cancel()

    // A job gets the pool's stop token; once it is stopped the job must end promptly (a web
    // request aborts its transfer). Jobs queued when the pool is cancelled, or enqueued after,
    // still run, with the token already stopped, so that each can fail its task.
    void Enqueue(std::function<void(std::stop_token)> job);
    void PostToMain(std::function<void()> work);
    // Stops every job and returns once every worker has ended (their results, cancellations
    // among them, are then in the main-thread queue). Main thread only.
    void Cancel();
    bool cancelled() const { return stop_.stop_requested(); }
    // Jobs queued or running whose results are not yet posted back.
    std::size_t inFlight() const { return inFlight_.load(); }

  private:
    void Run();
    Engine& engine_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void(std::stop_token)>> jobs_;
    bool stopping_ = false;
    std::size_t idle_ = 0;  // workers waiting for a job
    std::atomic<std::size_t> inFlight_{0};
    std::vector<std::thread> threads_;
};

namespace detail {
// A background function may take the job's stop token (to abort blocking work) or nothing.
template <typename F>
decltype(auto) InvokeJob(F& fn, std::stop_token stop) {
    if constexpr (std::is_invocable_v<F&, std::stop_token>)
        return fn(std::move(stop));
    else
        return fn();
}
template <typename F>
using JobResult = decltype(InvokeJob(std::declval<F&>(), std::stop_token{}));
}  // namespace detail

// Runs fn on a worker; the task completes on the main thread with its result or exception, or
// fails with TaskCancelled when the pool stops the job (its result, if any, is dropped).
template <typename F, typename R = detail::JobResult<F>>
Task<R> RunInBackground(WorkerPool& pool, F fn) {
    TaskSource<R> source;
    Task<R> task = source.GetTask();
    pool.Enqueue([&pool, source, fn = std::move(fn)](std::stop_token stop) mutable {
        auto cancel = [&pool, &source] {
            pool.PostToMain([source]() mutable {
                source.SetException(
                    std::make_exception_ptr(TaskCancelled("its background work was stopped")));
            });
        };
        if (stop.stop_requested()) return cancel();
        try {
            if constexpr (std::is_void_v<R>) {
                detail::InvokeJob(fn, stop);
                if (stop.stop_requested()) return cancel();
                pool.PostToMain([source]() mutable { source.SetResult(); });
            } else {
                auto result = std::make_shared<R>(detail::InvokeJob(fn, stop));
                if (stop.stop_requested()) return cancel();
                pool.PostToMain(
                    [source, result]() mutable { source.SetResult(std::move(*result)); });
            }
        } catch (...) {
            if (stop.stop_requested()) return cancel();
            pool.PostToMain(
                [source, e = std::current_exception()]() mutable { source.SetException(e); });
        }
    });
    return task;
}

}  // namespace trephine
