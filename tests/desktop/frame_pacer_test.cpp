// The window's frame cap on a simulated clock: sleeps to the target, keeps its schedule when the
// swap already waited (vsync), and starts over after a stall instead of rushing.
#include <gtest/gtest.h>

#if defined(TREPHINE_HAS_DESKTOP)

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

}  // namespace

#endif  // TREPHINE_HAS_DESKTOP
