// Device input as the desktop runtime receives it, already in the engine's screen convention
// (pixels, origin bottom-left), waiting to be fed into the engine's input system.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/vector.h"

namespace trephine::desktop {

struct InputEvent {
    enum class Type {
        MouseDown,
        MouseUp,
        MouseMove,  // button: 0 left, 1 right, 2 middle
        Wheel,      // delta: wheel steps, y > 0 away from the user
        KeyDown,
        KeyUp,  // key: the window system's key code (desktop/key_codes.h); repeat for held keys
        Text,   // text: UTF-8 typed text
        TouchDown,
        TouchMove,
        TouchUp,  // finger: the device's finger id
    };
    // Modifier keys held at a mouse or key event.
    enum Modifier : int { kCtrl = 1, kShift = 2, kAlt = 4 };

    Type type = Type::MouseMove;
    Vector2 position;  // pixels; mouse and touch events
    Vector2 delta;     // pixels moved (mouse, touch) or wheel steps
    int button = 0;
    int key = 0;
    bool repeat = false;
    int modifiers = 0;  // Modifier bits
    std::int64_t finger = 0;
    float pressure = 0;
    std::string text;
};

// Events of one PumpEvents call, in arrival order.
using InputEvents = std::vector<InputEvent>;

}  // namespace trephine::desktop
