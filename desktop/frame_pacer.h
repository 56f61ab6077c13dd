// Keeps a window at the app's target frame rate. Where the driver's buffer swap waits for the
// display (vsync), the swap paces the frames and the pacer only keeps a faster display from
// running past the target; where it does not (a virtual display, a software renderer without
// vsync), the pacer sleeps until the next frame is due, so an idle screen does not render
// hundreds of frames a second on every core.
#pragma once
#include <chrono>
#include <functional>

namespace trephine::desktop {

class FramePacer {
  public:
    using Clock = std::chrono::steady_clock;
    using Sleep = std::function<void(Clock::duration)>;

    // targetFps <= 0: no cap of its own (vsync, where there is one, still paces).
    explicit FramePacer(int targetFps, std::function<Clock::time_point()> now = Clock::now,
                        Sleep sleep = nullptr);

    void SetTargetFps(int fps);
    int targetFps() const { return fps_; }

    // Call once a frame after presenting it: waits until the next frame is due.
    void EndFrame();

    // The simulation step for a frame that took `realSeconds`: exactly one period while the
    // frames keep the pace (within kSnap of it), so time-driven text and motion do not flicker
    // with the wall clock's jitter; the difference is carried, so simulated time keeps up with
    // real time, and is paid out whole once it grows past kSnap.
    double SimulationStep(double realSeconds);
    static constexpr double kSnap = 0.1;  // of a period

  private:
    std::function<Clock::time_point()> now_;
    Sleep sleep_;
    int fps_ = 0;
    Clock::duration period_{};
    Clock::time_point next_{};
    bool started_ = false;
    double owed_ = 0;  // real seconds not yet simulated
};

}  // namespace trephine::desktop
