// FramePacer: deadlines one period apart, so sleeping a little long once does not slow the
// frames after it; a frame that ran late starts a new schedule instead of rushing to catch up.
#include "desktop/frame_pacer.h"

#include <cmath>
#include <thread>
#include <utility>

namespace trephine::desktop {

FramePacer::FramePacer(int targetFps, std::function<Clock::time_point()> now, Sleep sleep)
    : now_(std::move(now)), sleep_(std::move(sleep)) {
    if (!sleep_) sleep_ = [](Clock::duration d) { std::this_thread::sleep_for(d); };
    SetTargetFps(targetFps);
}

void FramePacer::SetTargetFps(int fps) {
    if (fps == fps_) return;
    fps_ = fps;
    period_ =
        fps > 0
            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))
            : Clock::duration::zero();
    started_ = false;
}

void FramePacer::EndFrame() {
    if (fps_ <= 0) return;
    Clock::time_point now = now_();
    if (!started_) {
        started_ = true;
        next_ = now + period_;
        return;
    }
    // A swap that waited for the display has already brought the frame to (or past) its time;
    // then nothing is left to sleep and the display keeps the pace.
    if (now < next_) {
        sleep_(next_ - now);
        next_ += period_;
        return;
    }
    // Late by more than a frame (a stall, a slow frame): start again from now rather than
    // rendering a burst of frames to make up the time.
    next_ = now - next_ > period_ ? now + period_ : next_ + period_;
}

double FramePacer::SimulationStep(double realSeconds) {
    owed_ += realSeconds;
    const double period = fps_ > 0 ? 1.0 / fps_ : 0;
    if (period > 0 && std::abs(owed_ - period) <= kSnap * period) {
        owed_ -= period;
        return period;
    }
    return std::exchange(owed_, 0.0);
}

}  // namespace trephine::desktop
