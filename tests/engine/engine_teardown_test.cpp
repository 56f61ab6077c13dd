// Tearing an engine down: every object that was kept across loads is destroyed, however many, and
// every piece of asynchronous work still outstanding ends at once as cancelled, so that what
// awaits it is freed instead of waiting for an answer that nobody will read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/routine/routine.h"
#include "engine/routine/worker.h"
#include "tests/support/frame_witness.h"

using namespace trephine;
using trephine::testing::FrameWitness;

namespace {

struct Counted : Component {
    int* destroyed = nullptr;
    void OnDestroy() override { ++*destroyed; }
};

TEST(EngineTeardown, DestroysEveryPersistentRoot) {
    int destroyed = 0;
    {
        Engine engine;
        for (const char* name : {"Savings Manager", "Server", "DataService"}) {
            SceneObject* o = CreateObject(name);
            o->AddComponent<Counted>()->destroyed = &destroyed;
            KeepAcrossLoads(o);
        }
        engine.RunFrames(1);
    }
    EXPECT_EQ(destroyed, 3);
}

// What an awaiter saw: the value, or that the task was cancelled.
struct Outcome {
    std::optional<int> value;
    bool cancelled = false;
    bool freed = false;  // its frame
};

// Not bound to a component: it is resumed with the cancellation and may look at it.
Task<void> Observe(Task<int> task, FrameWitness, Outcome* out) {
    try {
        out->value = co_await task;
    } catch (const TaskCancelled&) {
        out->cancelled = true;
    }
}
Task<int> AfterDelay(double seconds) {
    co_await Delay(seconds);
    co_return 1;
}
Task<int> AfterLoad(std::string scene) {
    co_await SceneManager::LoadSceneAsync(scene);
    co_return 1;
}

// Bound to its component: destroyed without running on once the component is gone.
struct Awaiter : Component {
    Outcome* outcome = nullptr;
    Task<void> Await(Task<int> task, FrameWitness) { outcome->value = co_await task; }
};

// Blocks until its stop token is stopped (or a bound that no test should reach).
int BlockUntilStopped(std::stop_token stop, std::atomic<bool>* started,
                      std::atomic<bool>* stopped) {
    *started = true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!stop.stop_requested() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    *stopped = stop.stop_requested();
    return 5;
}

bool WaitUntil(const std::atomic<bool>& flag) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!flag && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return flag;
}

TEST(EngineTeardown, OutstandingWorkIsStoppedAndItsAwaitersFreed) {
    LogCapture log;
    std::atomic<bool> started{false}, stopped{false};
    Outcome bound, job, delay, load;
    {
        Engine engine;
        Task<int> blocking = RunInBackground(engine.workers(), [&](std::stop_token stop) {
            return BlockUntilStopped(stop, &started, &stopped);
        });
        SceneObject* server = CreateObject("Server");
        KeepAcrossLoads(server);
        auto* awaiter = server->AddComponent<Awaiter>();
        awaiter->outcome = &bound;
        engine.RunFrames(1);
        // Launched: the task keeps itself alive through its own continuation until it ends.
        Launch(awaiter->Await(blocking, FrameWitness(&bound.freed)), "Await");
        Launch(Observe(blocking, FrameWitness(&job.freed), &job));
        Launch(Observe(AfterDelay(30), FrameWitness(&delay.freed), &delay));
        Launch(Observe(AfterLoad("Elsewhere"), FrameWitness(&load.freed), &load));
        ASSERT_TRUE(WaitUntil(started));
    }
    EXPECT_TRUE(stopped) << "the running job was not told to stop";
    for (const Outcome* o : {&job, &delay, &load}) {
        EXPECT_TRUE(o->cancelled);
        EXPECT_FALSE(o->value);
        EXPECT_TRUE(o->freed);
    }
    EXPECT_TRUE(bound.freed);
    EXPECT_FALSE(bound.value) << "a component's coroutine ran on after its component was destroyed";
    EXPECT_FALSE(log.Contains("failed")) << "a cancellation is not an error";
}

TEST(EngineTeardown, ResultsAlreadyBackAreDeliveredWhileTheirOwnersLive) {
    Outcome outcome;
    {
        Engine engine;
        auto* awaiter = CreateObject("Screen")->AddComponent<Awaiter>();
        awaiter->outcome = &outcome;
        engine.RunFrames(1);
        Launch(awaiter->Await(RunInBackground(engine.workers(), [] { return 7; }),
                              FrameWitness(&outcome.freed)));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (engine.HasWorkInFlight() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(engine.HasWorkInFlight());  // posted back, no frame has delivered it yet
    }
    EXPECT_EQ(outcome.value, 7);
    EXPECT_TRUE(outcome.freed);
}

// A component that starts work as it is destroyed, as a screen that saves on its way out might.
struct StartsWorkWhenDestroyed : Component {
    Outcome *job = nullptr, *delay = nullptr;
    bool* ran = nullptr;
    void OnDestroy() override {
        Task<int> work = RunInBackground(Engine::Current().workers(), [r = ran] {
            *r = true;
            return 1;
        });
        Launch(Observe(work, FrameWitness(&job->freed), job));
        Launch(Observe(AfterDelay(1), FrameWitness(&delay->freed), delay));
    }
};

TEST(EngineTeardown, WorkStartedDuringTeardownFailsAtOnce) {
    for (bool poolInUse : {false, true}) {
        SCOPED_TRACE(poolInUse ? "workers already running" : "no worker started before");
        Outcome job, delay;
        bool ran = false;
        {
            Engine engine;
            if (poolInUse) engine.workers();
            auto* c = CreateObject("Saver")->AddComponent<StartsWorkWhenDestroyed>();
            c->job = &job;
            c->delay = &delay;
            c->ran = &ran;
            engine.RunFrames(1);
        }
        EXPECT_FALSE(ran) << "background work started during teardown still ran";
        for (const Outcome* o : {&job, &delay}) {
            EXPECT_TRUE(o->cancelled);
            EXPECT_TRUE(o->freed);
        }
    }
}

}  // namespace
