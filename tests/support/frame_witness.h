// A value for a coroutine's parameter list that tells when the coroutine's frame is destroyed:
// passed by value, it lives in the frame, and only the frame's copy reports.
#pragma once
#include <utility>

namespace trephine::testing {

struct FrameWitness {
    bool* freed;
    explicit FrameWitness(bool* f) : freed(f) {}
    FrameWitness(FrameWitness&& o) noexcept : freed(std::exchange(o.freed, nullptr)) {}
    ~FrameWitness() {
        if (freed) *freed = true;
    }
};

}  // namespace trephine::testing
