/*
 * Runs coroutines, events, tasks, background jobs and tweens against an engine whose frames the
 * tests advance by hand, so waits can be checked against exact times at 60 frames a second. Small
 * components record what their coroutines did, and the tests then stop, disable or destroy the
 * owner and check that nothing runs on. Background jobs use real threads: their results wait in a
 * queue until a frame delivers them, so those tests poll in real time and then step a frame. Flags
 * and counters captured by reference must outlive the jobs that use them.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/routine/worker.h"
#include "engine/tween/tween.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Records the engine time before the first wait and after each of the two waits, so the
// differences between stamps are the lengths of the waits.
struct Waiter : Component {
    std::vector<double> stamps;
    Routine Run() {
        stamps.push_back(Time::time());
        co_await Wait::Seconds(0.5);
        stamps.push_back(Time::time());
        co_await Wait::NextFrame();
        stamps.push_back(Time::time());
    }
    void Start() override { StartRoutine(Run()); }
};

using Routines = EngineTest;

TEST_F(Routines, WaitSecondsAndNextFrame) {
    auto* w = CreateObject("W")->AddComponent<Waiter>();
    // Half a second is 30 frames and the next wait takes one more, so 40 leave some room.
    Frames(40);
    ASSERT_EQ(w->stamps.size(), 3u);
    EXPECT_NEAR(w->stamps[1] - w->stamps[0], 0.5, 1e-6);
    EXPECT_NEAR(w->stamps[2] - w->stamps[1], 1.0 / 60, 1e-6);
}

// A routine that ends before its first wait still gets its own handle, which reads as ended.
TEST_F(Routines, ARoutineEndingAtOnceHasAHandleOfItsOwn) {
    auto ends = []() -> Routine { co_return; };
    auto waits = []() -> Routine { co_await Wait::NextFrame(); };
    RoutineHandle ended = StartRoutine(ends());
    RoutineHandle running = StartRoutine(waits());
    // A handle tests true because it was given to a routine, even one that has already ended.
    // Whether the routine still runs is a separate question.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(ended.IsRunning());
    EXPECT_TRUE(running.IsRunning());
    EXPECT_EQ(ended.id() + 1, running.id()) << "handles are handed out in starting order";
}

TEST_F(Routines, StoppedWhenTheOwnerIsDisabledOrDestroyed) {
    auto* o = CreateObject("W");
    auto* w = o->AddComponent<Waiter>();
    Frames(1);
    o->SetActive(false);
    // Sixty frames are a full second, long enough for the half-second wait to end and add a second
    // stamp if the routine had survived.
    Frames(60);
    EXPECT_EQ(w->stamps.size(), 1u);
    EXPECT_EQ(engine->routines().count(), 0u);

    auto* o2 = CreateObject("W2");
    o2->AddComponent<Waiter>();
    Frames(1);
    EXPECT_EQ(engine->routines().count(), 1u);
    Destroy(o2);
    Frames(60);
    EXPECT_EQ(engine->routines().count(), 0u);
}

// Starts two endless counters and a third routine that awaits another endless counter. None of
// them returns by itself, so a count that stands still later means that it was stopped.
struct Juggler : Component {
    int ticks = 0, childTicks = 0;
    Routine Tick(int* counter) {
        while (true) {
            co_await Wait::NextFrame();
            ++*counter;
        }
    }
    Routine AwaitChild() { co_await Tick(&childTicks); }
    void Start() override {
        StartRoutine(Tick(&ticks));
        StartRoutine(Tick(&ticks));
        StartRoutine(AwaitChild());
    }
};

// Several routines of one owner, one of them waiting on a routine of its own: stopping the owner
// outside the frame's routine pass ends every one of them.
TEST_F(Routines, EveryRoutineOfAnOwnerStopsWithItAndChildrenWithTheirParent) {
    struct Case {
        const char* how;
        void (*stop)(SceneObject&, Juggler&);
    };
    const Case cases[] = {
        {"object deactivated", [](SceneObject& o, Juggler&) { o.SetActive(false); }},
        {"parent deactivated", [](SceneObject& o, Juggler&) { o.parent()->SetActive(false); }},
        {"component disabled", [](SceneObject&, Juggler& j) { j.SetEnabled(false); }},
        {"all stopped by hand", [](SceneObject&, Juggler& j) { j.StopAllRoutines(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto* root = CreateObject("Root");
        auto* o = CreateObject("J", root);
        auto* j = o->AddComponent<Juggler>();
        Frames(3);
        // Three routines were started, and the awaited child counts as a fourth.
        ASSERT_EQ(engine->routines().count(), 4u);
        c.stop(*o, *j);
        // The counts are read right after the stop and before any frame, so even one late tick
        // would show.
        int ticks = j->ticks, childTicks = j->childTicks;
        Frames(3);
        EXPECT_EQ(j->ticks, ticks);
        EXPECT_EQ(j->childTicks, childTicks);
        EXPECT_EQ(engine->routines().count(), 0u);
        Destroy(root);
        Frames(1);
    }
}

// The event is static and outlives its listeners, while the handler captures this. Holding the
// subscription as a member ties it to the component, so destroying the component also removes the
// handler.
struct Listener : Component {
    static Event<int>& ClassWide() {
        static Event<int> e;
        return e;
    }
    int received = 0;
    Subscription sub;
    void Awake() override { sub = ClassWide().Subscribe([this](int v) { received += v; }); }
};

TEST_F(Routines, ClassWideEventNeverCallsADestroyedComponent) {
    auto* o = CreateObject("L");
    auto* l = o->AddComponent<Listener>();
    Listener::ClassWide().Raise(2);
    EXPECT_EQ(l->received, 2);
    Destroy(o);
    Frames(1);
    EXPECT_FALSE(Listener::ClassWide().HasListeners());
    Listener::ClassWide().Raise(5);  // would touch freed memory if the subscription had survived
}

TEST(Event, HandlersMayUnsubscribeWhileRaised) {
    Event<> e;
    int a = 0, b = 0;
    Subscription sb;
    // The handler captures sb by reference, so sb must be declared before it, although it is
    // assigned only afterwards. The handlers run in the order they subscribed, which lets the
    // first remove the second before its turn.
    Subscription sa = e.Subscribe([&] { ++a; sb.Reset(); });
    sb = e.Subscribe([&] { ++b; });
    e.Raise();
    e.Raise();
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 0);  // removed by the first handler before its turn
    Subscription late;
    // The guard lets the handler subscribe the late one just once. The third raise adds it without
    // calling it, and the fourth calls it, which brings b to 1.
    Subscription adder = e.Subscribe([&] { if (!late.active()) late = e.Subscribe([&] { ++b; }); });
    e.Raise();
    EXPECT_EQ(b, 0);  // added during the raise: not called by it
    e.Raise();
    EXPECT_EQ(b, 1);
}

// Chains two tasks: one doubles the source's value and the other stores it as text, so 21 arrives
// as "42" only if both continuations run.
struct AsyncUser : Component {
    std::string got;
    Task<int> Compute(TaskSource<int>& source) { co_return co_await source.GetTask() * 2; }
    Task<void> UseIt(TaskSource<int>& source) {
        int v = co_await Compute(source);
        got = std::to_string(v);
    }
};

TEST_F(Routines, TasksResumeWhenCompletedAndAreCancelledWithTheirOwner) {
    TaskSource<int> source;
    auto* o = CreateObject("U");
    auto* u = o->AddComponent<AsyncUser>();
    Task<void> t = u->UseIt(source);
    EXPECT_FALSE(t.IsCompleted());
    source.SetResult(21);
    // No frame runs in between: setting the result resumes both waiting coroutines before the call
    // returns.
    EXPECT_TRUE(t.IsCompleted());
    EXPECT_EQ(u->got, "42");

    TaskSource<int> later;
    Task<void> t2 = u->UseIt(later);
    Destroy(o);
    Frames(1);
    later.SetResult(1);  // owner gone: the continuation must not run
    // The abandoned task still ends, as faulted, so whoever waits on it is not left hanging.
    // Reading its result throws the cancellation.
    EXPECT_TRUE(t2.IsFaulted());
    EXPECT_THROW(t2.Result(), TaskCancelled);
}

// Each wake-up starts further delays while the scheduler is completing the timers that are due.
Task<void> DelayedSteps(int steps, std::vector<double>* wakes) {
    for (int i = 0; i < steps; ++i) {
        co_await Delay(0.1);
        wakes->push_back(Time::time());
    }
}
Task<void> FanOutAfterADelay(int branches, std::vector<double>* wakes) {
    co_await Delay(0.1);
    std::vector<Task<void>> started;
    // All branches start before the first is awaited, so their delays run side by side. Awaiting
    // inside this loop would run them one after another.
    for (int i = 0; i < branches; ++i) started.push_back(DelayedSteps(3, wakes));
    for (auto& t : started) co_await t;
}

TEST_F(Routines, DelaysStartedWhileDelaysCompleteAllRunOnTime) {
    std::vector<double> wakes;
    Task<void> all = FanOutAfterADelay(16, &wakes);
    Seconds(1);
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_FALSE(all.IsFaulted());
    // 16 branches wake three times each. The last wake comes after the first delay and three more,
    // 4 x 0.1 = 0.4 seconds, give or take one frame.
    ASSERT_EQ(wakes.size(), 48u);
    EXPECT_NEAR(wakes.back(), 0.4, 1.0 / 60.0 + 1e-9);
}

TEST_F(Routines, BackgroundWorkCompletesOnTheMainThreadAndLaunchLogsErrors) {
    Task<int> t = RunInBackground(engine->workers(), [] { return 7; });
    Task<int> bad = RunInBackground(engine->workers(), []() -> int { throw std::runtime_error("disk on fire"); });
    Launch(bad, "loading");
    // The workers run in real time, so the loop sleeps between frames and gives up after 200
    // rounds. The frames are needed because they deliver the results.
    for (int i = 0; i < 200 && !(t.IsCompleted() && bad.IsCompleted()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Frames(1);
    }
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 7);
    EXPECT_TRUE(log.Contains("loading failed: disk on fire"));
}

// What waits for background work (the automation driver) waits only while a job runs: a result
// that is back sits in the main-thread queue, and the next frame completes the task.
TEST_F(Routines, WorkInFlightEndsWhenTheResultIsPostedAndTheNextFrameDeliversIt) {
    std::atomic<bool> release{false};
    Task<int> t = RunInBackground(engine->workers(), [&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 5;
    });
    // The job spins until released, so it is certain to be still running at this check and after
    // the frame below.
    EXPECT_TRUE(engine->HasWorkInFlight());
    Frames(1);
    EXPECT_TRUE(engine->HasWorkInFlight());
    EXPECT_FALSE(t.IsCompleted());
    release = true;
    // No frame is stepped here on purpose: one would deliver the result and hide the state between
    // posted and completed.
    for (int i = 0; i < 5000 && engine->HasWorkInFlight(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(engine->HasWorkInFlight());
    EXPECT_FALSE(t.IsCompleted());  // posted, not yet delivered
    Frames(1);
    ASSERT_TRUE(t.IsCompleted());
    EXPECT_EQ(t.Result(), 5);
}

// Blocking jobs (web requests to a slow server) never queue behind each other: with more of them
// than the pool started with, all run at once.
TEST_F(Routines, BlockingJobsAllRunAtOnceBeyondTheFirstWorkers) {
    constexpr int kJobs = 12;
    std::atomic<int> running{0};
    std::atomic<bool> release{false};
    std::vector<Task<int>> tasks;
    for (int i = 0; i < kJobs; ++i)
        tasks.push_back(RunInBackground(engine->workers(), [&running, &release, i] {
            ++running;
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return i;
        }));
    // If a job had to queue behind the blocked ones, the count would never reach 12. The limit on
    // the rounds turns that into a failed check instead of a hang.
    for (int i = 0; i < 5000 && running < kJobs; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // This must not end the test early, since the jobs spin on locals of this function until
    // release is set below.
    EXPECT_EQ(running.load(), kJobs);
    release = true;
    for (int i = 0; i < 5000 && engine->HasWorkInFlight(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frames(1);
    for (int i = 0; i < kJobs; ++i) {
        ASSERT_TRUE(tasks[i].IsCompleted());
        EXPECT_EQ(tasks[i].Result(), i);
    }
}

// The result is written through the pointer when the routine resumes, so the target must live at
// least that long.
Routine WaitForTask(Task<int> task, int* out) {
    *out = co_await task;
}

TEST_F(Routines, RoutineAwaitsATaskAndAnotherRoutine) {
    TaskSource<int> source;
    int out = 0;
    StartRoutine(WaitForTask(source.GetTask(), &out));
    Frames(2);
    EXPECT_EQ(out, 0);
    source.SetResult(9);
    Frames(1);
    EXPECT_EQ(out, 9);

    std::vector<int> order;
    // A coroutine lambda keeps its captures in the lambda object, not in the coroutine. Naming the
    // lambdas keeps them alive until the waits are over.
    auto child = [&]() -> Routine {
        order.push_back(1);
        co_await Wait::Seconds(0.1);
        order.push_back(2);
    };
    auto parent = [&]() -> Routine {
        co_await child();
        order.push_back(3);
    };
    StartRoutine(parent());
    // Twenty frames are a third of a second, well past the child's 0.1 second wait.
    Frames(20);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(Routines, TweensEaseKillAndStopWithTheirObject) {
    auto* o = CreateObject("T");
    int steps = 0;
    bool done = false;
    Tween::Move(o->transform(), {6, 0, 0}, 1.0f,
                {.delay = 0.5f, .ease = Ease::Linear, .onUpdate = [&](float) { ++steps; }, .onComplete = [&] { done = true; }});
    Seconds(0.5);
    EXPECT_NEAR(o->transform().position().x, 0, 1e-3);
    Seconds(0.5);
    // One second in, the delay has used half and the move is halfway to 6. The tolerance is about
    // one frame's step, 6 / 60 = 0.1.
    EXPECT_NEAR(o->transform().position().x, 3, 0.11);
    Seconds(0.6);
    EXPECT_FLOAT_EQ(o->transform().position().x, 6);
    EXPECT_TRUE(done);
    EXPECT_GT(steps, 55);

    TweenHandle h = Tween::RotateLocal(o->transform(), {0, 270, 0}, 1.0f, {.ease = Ease::InOutSine});
    Seconds(0.5);
    // The shortest way from 0 to 270 is -90: halfway is 315.
    EXPECT_NEAR(o->transform().localEulerAngles().y, 315, 0.5);
    h.Kill();
    Seconds(1);
    // A plain kill leaves the angle where it was and does not jump to the end.
    EXPECT_NEAR(o->transform().localEulerAngles().y, 315, 0.5);

    float value = 0;
    // This tween has no transform to follow, so the object's life is passed in to tell it when to
    // stop.
    Tween::Value(0, 1, 1, [&](float v) { value = v; }, {}, o->life());
    Seconds(0.2);
    Destroy(o);
    Frames(1);
    float frozen = value;
    Seconds(1);
    EXPECT_EQ(value, frozen);
    EXPECT_EQ(engine->tweens().count(), 0u);

    // Killed from its own last step, a tween ends as that kill says: no completion, or one.
    for (bool complete : {false, true}) {
        int completions = 0;
        // The callback needs the handle that the call returns only after the callback is built.
        // Both share this pointer, which is filled in before the first step runs.
        auto handle = std::make_shared<TweenHandle>();
        *handle = Tween::Value(0, 1, 0.1f, [](float) {},
                               {.onUpdate = [handle, complete](float p) { if (p >= 1) handle->Kill(complete); },
                                .onComplete = [&] { ++completions; }});
        Seconds(0.5);
        // A completing kill on the last step must not add to the tween's own completion, so the
        // count is one and not two.
        EXPECT_EQ(completions, complete ? 1 : 0) << "complete " << complete;
    }
}

}  // namespace
