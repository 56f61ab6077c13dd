// One window of a step slider: the slider runs from `start` to `end` (seconds of the animation)
// while the step is current; `reference` names what the step stands for in its scene.
#pragma once

namespace trephine {

struct AnimationStep {
    float start = 0;  // seconds
    float end = 0;    // seconds
    int reference = 0;
};

}  // namespace trephine
