// One fixed time window of the endoscopic animation that a lesson step plays.
#pragma once

namespace trephine {

struct AnimationStep {
    float start = 0;  // seconds
    float end = 0;    // seconds
    int reference = 0;
};

}  // namespace trephine
