// Device input as behaviours read it: the mouse, touches, keys, typed text and the gyroscope, as a
// snapshot that holds for one frame. The desktop runtime, tests and the automation driver feed the
// InputSimulator; the engine's Input phase turns the queued events into the frame's snapshot.
//
// Index
//   KeyCode, TouchPhase, Touch, Gyroscope   value types
//   Input                                   static accessors (Input::GetMouseButtonDown(0) ...)
//   InputSimulator                          the event queue the snapshot is made from
//
// Conventions: positions are screen pixels with the origin at the bottom-left corner. Down and up
// flags last exactly the frame in which the change is applied. Events queued between two frames
// are applied in order at the start of the next frame; an event that would undo a change already
// applied in that frame (a release after a press of the same button, the end of a touch that began
// in that frame, ...) waits for the following frame, so a quick tap is never lost.
#pragma once
#include <bitset>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/engine.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace trephine {

enum class KeyCode {
    None,
    Backspace,
    Tab,
    Return,
    KeypadEnter,
    Escape,
    Space,
    Delete,
    LeftArrow,
    RightArrow,
    UpArrow,
    DownArrow,
    Home,
    End,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    B,  // letters the desktop maps for development aids
    N,
    V,
    Count
};

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;       // pixels, origin bottom-left
    Vector2 deltaPosition;  // movement since the previous frame (zero in the frame it began)
    TouchPhase phase = TouchPhase::Began;
};

// The device gyroscope. `enabled` stays false on a device without one.
struct Gyroscope {
    bool present = false;
    bool enabled = false;
    Quaternion attitude = Quaternion::identity();
    void SetEnabled(bool value) { enabled = value && present; }
};

// Per-engine input state; behaviours use the static Input accessors instead.
class InputSystem;

class InputSimulator {
  public:
    // Mouse (button 0 left, 1 right, 2 middle).
    void MoveMouse(Vector2 position);
    void PressMouseButton(int button);
    void ReleaseMouseButton(int button);
    void ScrollWheel(Vector2 notches);  // y > 0 scrolls up, one unit per notch

    // Touches, by finger id.
    void BeginTouch(int fingerId, Vector2 position);
    void MoveTouch(int fingerId, Vector2 position);
    void EndTouch(int fingerId);
    void CancelTouch(int fingerId);

    // Keyboard. Typed text is UTF-8; "\b" in it deletes and "\n" or "\r" submits, as the keys do.
    // PressKey puts Backspace and Return into the typed text too, so text entry keeps its order.
    void KeyDown(KeyCode key);
    void KeyUp(KeyCode key);
    void PressKey(KeyCode key);  // down now, up a frame later
    void TypeText(std::string_view utf8);

    // Gyroscope.
    void SetGyroscopePresent(bool present);
    void SetGyroscopeAttitude(Quaternion attitude);

    // Events waiting for a coming frame.
    std::size_t pendingEvents() const;

  private:
    friend class InputSystem;
    explicit InputSimulator(InputSystem& system) : system_(system) {}
    InputSystem& system_;
};

class InputSystem : public EngineSubsystem {
  public:
    explicit InputSystem(Engine& engine);
    ~InputSystem() override;

    static InputSystem& Of(Engine& engine) { return engine.GetSubsystem<InputSystem>(); }
    static InputSystem& Current() { return Of(Engine::Current()); }

    // Turns the queued events into this frame's snapshot (the Input phase hook calls it).
    void BeginFrame();

    struct QueuedEvent {
        enum class Kind {
            MouseMove,
            MouseDown,
            MouseUp,
            Scroll,
            TouchBegin,
            TouchMove,
            TouchEnd,
            TouchCancel,
            KeyDown,
            KeyUp,
            Text,
            GyroPresent,
            GyroAttitude
        };
        Kind kind = Kind::MouseMove;
        int id = 0;  // button, finger or key
        Vector2 position;
        std::string text;
        Quaternion attitude;
    };
    void Queue(QueuedEvent e) { queue_.push_back(std::move(e)); }

    InputSimulator simulator{*this};

    // Snapshot of this frame.
    static constexpr int kButtons = 3;
    Vector2 mousePosition, previousMousePosition, scrollDelta;
    bool held[kButtons] = {}, down[kButtons] = {}, up[kButtons] = {};
    std::vector<Touch> touches;
    std::bitset<static_cast<int>(KeyCode::Count)> keysHeld, keysDown, keysUp;
    std::string inputString;
    Gyroscope gyro;
    // When set, the first finger down also drives mouse button 0 and the mouse position, as
    // handheld devices report it.
    bool simulateMouseWithTouches = true;
    // "Mouse X" / "Mouse Y" are the mouse movement in pixels times this; "Mouse ScrollWheel" is the
    // wheel's notches times 0.1.
    float mouseAxisSensitivity = 0.1f;

  private:
    friend class InputSimulator;
    bool Apply(const QueuedEvent& e);  // false: the event must wait for the next frame
    Touch* FindTouch(int fingerId);

    Engine& engine_;
    int hook_ = 0;
    std::vector<QueuedEvent> queue_;
    bool buttonChanged_[kButtons] = {};
    std::bitset<static_cast<int>(KeyCode::Count)> keyChanged_;
    std::vector<int> touchedThisFrame_;
    int primaryFinger_ = -1;
};

// Static accessors over the running engine's input.
namespace Input {
Vector3 mousePosition();
bool GetMouseButton(int button);
bool GetMouseButtonDown(int button);
bool GetMouseButtonUp(int button);
Vector2 mouseScrollDelta();
// "Mouse X", "Mouse Y", "Mouse ScrollWheel"; any other name reads 0.
float GetAxis(std::string_view name);
int touchCount();
// The i-th touch of this frame (in order of first contact); a default touch when out of range.
Touch GetTouch(int index);
bool touchSupported();
bool GetKey(KeyCode key);
bool GetKeyDown(KeyCode key);
bool GetKeyUp(KeyCode key);
const std::string& inputString();  // text typed this frame (UTF-8, "\b" and "\n" included)
Gyroscope& gyro();
InputSimulator& Simulator();
}  // namespace Input

}  // namespace trephine
