// Workers for blocking work (HTTP, file and image decoding). A job runs on a worker thread and
// its result is handed back through the engine's main-thread queue, so every continuation runs
// in the frame loop.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "engine/routine/task.h"

namespace trephine {

class Engine;

class WorkerPool {
public:
    // Starts with `threads` workers and adds one whenever a job finds none idle, up to
    // kMaxThreads; workers stay until the pool goes.
    WorkerPool(Engine& engine, int threads);
    static constexpr std::size_t kMaxThreads = 32;
    ~WorkerPool();  // finishes running jobs, drops queued ones

    void Enqueue(std::function<void()> job);
    void PostToMain(std::function<void()> work);
    // Jobs queued or running whose results are not yet posted back.
    std::size_t inFlight() const { return inFlight_.load(); }

private:
    void Run();
    Engine& engine_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::size_t idle_ = 0;  // workers waiting for a job
    std::atomic<std::size_t> inFlight_{0};
    std::vector<std::thread> threads_;
};

// Runs fn on a worker; the task completes on the main thread with its result or exception.
template <typename F, typename R = std::invoke_result_t<F>> Task<R> RunInBackground(WorkerPool& pool, F fn) {
    TaskSource<R> source;
    Task<R> task = source.GetTask();
    pool.Enqueue([&pool, source, fn = std::move(fn)]() mutable {
        try {
            if constexpr (std::is_void_v<R>) {
                fn();
                pool.PostToMain([source]() mutable { source.SetResult(); });
            } else {
                auto result = std::make_shared<R>(fn());
                pool.PostToMain([source, result]() mutable { source.SetResult(std::move(*result)); });
            }
        } catch (...) {
            pool.PostToMain([source, e = std::current_exception()]() mutable { source.SetException(e); });
        }
    });
    return task;
}

}  // namespace trephine
