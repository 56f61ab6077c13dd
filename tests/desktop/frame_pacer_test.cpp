// The window's frame cap on a simulated clock: sleeps to the target, keeps its schedule when the
// swap already waited (vsync), and starts over after a stall instead of rushing.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/frame_pacer.h"

using trephine::desktop::FramePacer;
using namespace std::chrono_literals;

namespace {

struct FakeClock {
    FramePacer::Clock::time_point now{};
    std::vector<double> slept;  // ms
    FramePacer Pacer(int fps) {
        return FramePacer(
            fps, [this] { return now; },
            [this](FramePacer::Clock::duration d) {
                slept.push_back(std::chrono::duration<double, std::milli>(d).count());
                now += d;
            });
    }
    void Work(std::chrono::microseconds d) { now += d; }
};

TEST(FramePacer, SleepsWhatIsLeftOfEachFrameAtTheTargetRate) {
    FakeClock clock;
    FramePacer pacer = clock.Pacer(60);
    pacer.EndFrame();  // the schedule starts
    for (int i = 0; i < 3; ++i) {
        clock.Work(5ms);
        pacer.EndFrame();
    }
    ASSERT_EQ(clock.slept.size(), 3u);
    for (double ms : clock.slept) EXPECT_NEAR(ms, 1000.0 / 60 - 5, 0.01);
}

TEST(FramePacer, AFrameThatTookItsWholePeriodIsNotSlowedAndAStallStartsOver) {
    FakeClock clock;
    FramePacer pacer = clock.Pacer(60);
    pacer.EndFrame();
    clock.Work(16'667us);  // a swap that waited for the display: on time, nothing to sleep
    pacer.EndFrame();
    EXPECT_TRUE(clock.slept.empty());
    clock.Work(200ms);  // a stall
    pacer.EndFrame();
    EXPECT_TRUE(clock.slept.empty());
    clock.Work(1ms);  // the next frame is paced from the stall's end, not rushed to catch up
    pacer.EndFrame();
    ASSERT_EQ(clock.slept.size(), 1u);
    EXPECT_NEAR(clock.slept[0], 1000.0 / 60 - 1, 0.01);
}

TEST(FramePacer, NoTargetNoSleep) {
    FakeClock clock;
    FramePacer pacer = clock.Pacer(0);
    for (int i = 0; i < 3; ++i) pacer.EndFrame();
    EXPECT_TRUE(clock.slept.empty());
    pacer.SetTargetFps(30);
    pacer.EndFrame();
    clock.Work(10ms);
    pacer.EndFrame();
    ASSERT_EQ(clock.slept.size(), 1u);
    EXPECT_NEAR(clock.slept[0], 1000.0 / 30 - 10, 0.01);
}

TEST(FramePacer, SimulationStepsAreWholePeriodsWhileThePaceHoldsAndKeepUpWithRealTime) {
    FakeClock clock;
    FramePacer pacer = clock.Pacer(60);
    const double period = 1.0 / 60;
    const double jitter[] = {0.0166, 0.0168, 0.0165, 0.0167, 0.0169, 0.0164};
    double real = 0, simulated = 0;
    for (double dt : jitter) {
        EXPECT_DOUBLE_EQ(pacer.SimulationStep(dt), period);
        real += dt;
        simulated += period;
    }
    EXPECT_NEAR(simulated, real, period * FramePacer::kSnap);
    // A slow frame is simulated whole, with what was owed.
    const double owed = real - simulated;
    EXPECT_NEAR(pacer.SimulationStep(0.05), 0.05 + owed, 1e-12);
    // A steady rate a little below the target still adds up to real time.
    real = simulated = 0;
    for (int i = 0; i < 600; ++i) {
        simulated += pacer.SimulationStep(0.0170);
        real += 0.0170;
    }
    EXPECT_NEAR(simulated, real, period * (1 + FramePacer::kSnap));
}

}  // namespace

