#include "engine/routine/worker.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/core/engine.h"

namespace trephine {

WorkerPool::WorkerPool(Engine& engine, int threads) : engine_(engine) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() {
    Cancel();
}

void WorkerPool::Enqueue(std::function<void(std::stop_token)> job) {
    ++inFlight_;
    {
        std::lock_guard lock(mutex_);
        if (!stopping_) {
            jobs_.push_back(std::move(job));
            // Jobs block (a web request may wait many seconds for a slow server), so a job must
            // not queue behind others: one that finds no idle worker gets a worker of its own.
            if (jobs_.size() > idle_ && threads_.size() < kMaxThreads)
                threads_.emplace_back([this] { Run(); });
            wake_.notify_one();
            return;
        }
    }
    // No worker is left: the job runs here with the stopped token, which only fails its task.
    job(stop_.get_token());
    --inFlight_;
}

void WorkerPool::PostToMain(std::function<void()> work) {
    engine_.Post(std::move(work));
}

void WorkerPool::Cancel() {
    // The stop first: running transfers abort at once (their stop callbacks run here), and every
    // job a worker takes from now on sees it.
    stop_.request_stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_) t.join();  // no thread is added once stopping_ is set
    threads_.clear();
}

void WorkerPool::Run() {
    // Background work must never take a core from the frame loop: run it at a lower priority.
    // (On Linux the niceness of one thread is set through its thread id.)
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
    while (true) {
        std::function<void(std::stop_token)> job;
        {
            std::unique_lock lock(mutex_);
            ++idle_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;  // stopping, and every queued job has had its turn
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job(stop_.get_token());
        --inFlight_;
    }
}

}  // namespace trephine
