// The input snapshot: queued device events applied in order at the start of each frame.
#include "engine/input/input.h"

#include <algorithm>

namespace trephine {

using Kind = InputSystem::QueuedEvent::Kind;

namespace {
// The id field carries a button, finger, key or on/off flag depending on the kind, and position
// doubles as the scroll amount. Text and attitude are filled in by the callers that need them.
InputSystem::QueuedEvent Ev(Kind kind, int id = 0, Vector2 position = {}) {
    InputSystem::QueuedEvent e;
    e.kind = kind;
    e.id = id;
    e.position = position;
    return e;
}
}  // namespace

// ---- simulator ------------------------------------------------------------------------------

void InputSimulator::MoveMouse(Vector2 p) {
    system_.Queue(Ev(Kind::MouseMove, 0, p));
}
void InputSimulator::PressMouseButton(int b) {
    system_.Queue(Ev(Kind::MouseDown, b));
}
void InputSimulator::ReleaseMouseButton(int b) {
    system_.Queue(Ev(Kind::MouseUp, b));
}
void InputSimulator::ScrollWheel(Vector2 notches) {
    system_.Queue(Ev(Kind::Scroll, 0, notches));
}
void InputSimulator::BeginTouch(int id, Vector2 p) {
    system_.Queue(Ev(Kind::TouchBegin, id, p));
}
void InputSimulator::MoveTouch(int id, Vector2 p) {
    system_.Queue(Ev(Kind::TouchMove, id, p));
}
void InputSimulator::EndTouch(int id) {
    system_.Queue(Ev(Kind::TouchEnd, id));
}
void InputSimulator::CancelTouch(int id) {
    system_.Queue(Ev(Kind::TouchCancel, id));
}
void InputSimulator::KeyDown(KeyCode k) {
    system_.Queue(Ev(Kind::KeyDown, static_cast<int>(k)));
}
void InputSimulator::KeyUp(KeyCode k) {
    system_.Queue(Ev(Kind::KeyUp, static_cast<int>(k)));
}
// Both events are queued at once, yet for a released key they land in different frames: Apply
// holds the release back because the key already changed, so a poll sees the press in one frame
// and the release in the next.
void InputSimulator::PressKey(KeyCode k) {
    KeyDown(k);
    KeyUp(k);
}
void InputSimulator::TypeText(std::string_view utf8) {
    if (utf8.empty()) return;
    auto e = Ev(Kind::Text);
    e.text = std::string(utf8);
    system_.Queue(std::move(e));
}
void InputSimulator::SetGyroscopePresent(bool present) {
    system_.Queue(Ev(Kind::GyroPresent, present ? 1 : 0));
}
void InputSimulator::SetGyroscopeAttitude(Quaternion q) {
    auto e = Ev(Kind::GyroAttitude);
    e.attitude = q;
    system_.Queue(std::move(e));
}
// Counts events that Apply has held back for a later frame as well as those not yet tried.
std::size_t InputSimulator::pendingEvents() const {
    return system_.queue_.size();
}

// ---- system ---------------------------------------------------------------------------------

InputSystem::InputSystem(Engine& engine) : engine_(engine) {
    touches.reserve(16);
    touchedThisFrame_.reserve(16);
    inputString.reserve(64);
    hook_ = engine_.AddHook(Engine::Phase::Input, [this] { BeginFrame(); });
}

InputSystem::~InputSystem() {
    // The hook's lambda captures this, so it must be gone before the object is.
    engine_.RemoveHook(hook_);
}

Touch* InputSystem::FindTouch(int fingerId) {
    for (auto& t : touches)
        if (t.fingerId == fingerId) return &t;
    return nullptr;
}

// Clears the per-frame state first and then applies queued events, so what is polled during the
// frame is exactly this frame's changes. The held states are left alone, since they last until a
// release event arrives.
void InputSystem::BeginFrame() {
    // Last frame's ended touches leave; the rest stand still until an event moves them.
    std::erase_if(touches, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled;
    });
    for (auto& t : touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = {};
    }
    for (int b = 0; b < kButtons; ++b) down[b] = up[b] = buttonChanged_[b] = false;
    keysDown.reset();
    keysUp.reset();
    keyChanged_.reset();
    touchedThisFrame_.clear();
    inputString.clear();
    scrollDelta = {};
    // Must be copied before any event is applied, as GetAxis reports the difference. A mouse going
    // from x 100 to 130 this frame gives 30 times the sensitivity.
    previousMousePosition = mousePosition;

    // Stops at the first event Apply refuses and keeps it and everything behind it, so order is
    // preserved across devices. Down, up, down on a released button takes three frames, one change
    // in each.
    std::size_t applied = 0;
    while (applied < queue_.size() && Apply(queue_[applied])) ++applied;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(applied));
}

// Returns true when the event is used up, including when it is ignored, and false to retry it next
// frame. Each refusal must rest on state that BeginFrame clears; a refused event is then first in
// line next frame and gets through, whereas any other refusal would block the queue for good.
bool InputSystem::Apply(const QueuedEvent& e) {
    auto touched = [this](int id) {
        return std::find(touchedThisFrame_.begin(), touchedThisFrame_.end(), id) !=
               touchedThisFrame_.end();
    };
    switch (e.kind) {
        case Kind::MouseMove:
            mousePosition = e.position;
            return true;
        case Kind::MouseDown:
        case Kind::MouseUp: {
            if (e.id < 0 || e.id >= kButtons) return true;  // a button we do not track
            bool press = e.kind == Kind::MouseDown;
            // Tested before buttonChanged_, so a redundant event is dropped instead of holding up
            // the queue.
            if (held[e.id] == press) return true;    // already in that state
            if (buttonChanged_[e.id]) return false;  // the opposite change happened this frame
            held[e.id] = press;
            (press ? down : up)[e.id] = true;
            buttonChanged_[e.id] = true;
            return true;
        }
        case Kind::Scroll:
            scrollDelta += e.position;
            return true;
        case Kind::TouchBegin: {
            if (Touch* t = FindTouch(e.id)) {
                // A finger that is already down (or lifted this very frame) begins again next
                // frame.
                if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return false;
                // Adds up over the frame: a finger resting at x 10 that goes to 14 and then 20
                // ends with a delta of 10. A second begin for a finger still down counts as a
                // move, which keeps one entry per id.
                t->deltaPosition += e.position - t->position;
                t->position = e.position;
                if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
                return true;
            }
            touches.push_back({e.id, e.position, {}, TouchPhase::Began});
            touchedThisFrame_.push_back(e.id);
            // Only one finger at a time drives button 0, and only if the button is free when that
            // finger begins. A finger passed over here is not promoted later, even if the first
            // one lifts.
            if (simulateMouseWithTouches && primaryFinger_ < 0 && !held[0] && !buttonChanged_[0]) {
                primaryFinger_ = e.id;
                mousePosition = e.position;
                held[0] = down[0] = buttonChanged_[0] = true;
            }
            return true;
        }
        case Kind::TouchMove: {
            Touch* t = FindTouch(e.id);
            if (!t) return true;  // a finger that never began: nothing to move
            // By the next frame the ended entry has been removed, so unless the finger has begun
            // again the retried move finds nothing and is dropped.
            if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled) return false;
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            // A finger that begins and moves in the same frame keeps the Began phase, so pollers
            // do not miss the start.
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            if (e.id == primaryFinger_) mousePosition = e.position;
            return true;
        }
        case Kind::TouchEnd:
        case Kind::TouchCancel: {
            Touch* t = FindTouch(e.id);
            if (!t || t->phase == TouchPhase::Ended || t->phase == TouchPhase::Canceled)
                return true;
            // A tap queued all at once therefore shows as Began in one frame and as Ended in the
            // next.
            if (touched(e.id)) return false;  // began this frame: ends next frame
            // The first finger's end also releases button 0; when that button already changed
            // this frame the whole end waits, or the finger would leave without releasing it.
            if (e.id == primaryFinger_ && buttonChanged_[0]) return false;
            t->phase = e.kind == Kind::TouchEnd ? TouchPhase::Ended : TouchPhase::Canceled;
            // A cancelled finger releases the button just as a lifted one does, so held[0] cannot
            // stay stuck.
            if (e.id == primaryFinger_) {
                primaryFinger_ = -1;
                held[0] = false;
                up[0] = buttonChanged_[0] = true;
            }
            return true;
        }
        case Kind::KeyDown:
        case Kind::KeyUp: {
            // Keeps the index within the key tables; id 0 and ids from Count upwards are used up
            // without effect.
            if (e.id <= 0 || e.id >= static_cast<int>(KeyCode::Count)) return true;
            bool press = e.kind == Kind::KeyDown;
            if (keysHeld[e.id] == press) return true;
            if (keyChanged_[e.id]) return false;
            keysHeld[e.id] = press;
            (press ? keysDown : keysUp)[e.id] = true;
            keyChanged_[e.id] = true;
            // Control characters join the same string as typed text, in queue order. Repeated
            // KeyDown events for a held key returned earlier, so holding Backspace adds a single
            // character.
            if (press && e.id == static_cast<int>(KeyCode::Backspace)) inputString += '\b';
            if (press && (e.id == static_cast<int>(KeyCode::Return) ||
                          e.id == static_cast<int>(KeyCode::KeypadEnter)))
                inputString += '\n';
            return true;
        }
        case Kind::Text:
            inputString += e.text;
            return true;
        case Kind::GyroPresent:
            gyro.present = e.id != 0;
            // Losing the sensor also switches it off, and its return does not set enabled again.
            if (!gyro.present) {
                gyro.enabled = false;
                gyro.attitude = Quaternion::identity();
            }
            return true;
        case Kind::GyroAttitude:
            // Readings that arrive while no sensor is present are discarded, not kept for later.
            if (gyro.present) gyro.attitude = e.attitude.normalized();
            return true;
    }
    return true;
}

// ---- static accessors -----------------------------------------------------------------------

namespace Input {
namespace {
InputSystem& S() {
    return InputSystem::Current();
}
// The accessors test this before indexing, so an unknown button reads as not pressed.
bool ValidButton(int b) {
    return b >= 0 && b < InputSystem::kButtons;
}
int Key(KeyCode k) {
    return static_cast<int>(k);
}
bool ValidKey(KeyCode k) {
    return Key(k) > 0 && Key(k) < Key(KeyCode::Count);
}
}  // namespace

Vector3 mousePosition() {
    return S().mousePosition;
}
bool GetMouseButton(int b) {
    return ValidButton(b) && S().held[b];
}
bool GetMouseButtonDown(int b) {
    return ValidButton(b) && S().down[b];
}
bool GetMouseButtonUp(int b) {
    return ValidButton(b) && S().up[b];
}
Vector2 mouseScrollDelta() {
    return S().scrollDelta;
}
float GetAxis(std::string_view name) {
    auto& s = S();
    if (name == "Mouse X")
        return (s.mousePosition.x - s.previousMousePosition.x) * s.mouseAxisSensitivity;
    if (name == "Mouse Y")
        return (s.mousePosition.y - s.previousMousePosition.y) * s.mouseAxisSensitivity;
    // Two notches in one frame give 0.2. Unlike the mouse axes, this one ignores
    // mouseAxisSensitivity.
    if (name == "Mouse ScrollWheel") return s.scrollDelta.y * 0.1f;
    return 0.0f;
}
int touchCount() {
    return static_cast<int>(S().touches.size());
}
// An index out of range yields a default Touch, so a stale index is harmless.
Touch GetTouch(int i) {
    auto& t = S().touches;
    return i >= 0 && i < static_cast<int>(t.size()) ? t[i] : Touch{};
}
bool touchSupported() {
    return true;
}
bool GetKey(KeyCode k) {
    return ValidKey(k) && S().keysHeld[Key(k)];
}
bool GetKeyDown(KeyCode k) {
    return ValidKey(k) && S().keysDown[Key(k)];
}
bool GetKeyUp(KeyCode k) {
    return ValidKey(k) && S().keysUp[Key(k)];
}
// The reference is to the live string, which the next BeginFrame clears; copy it to keep the text
// longer.
const std::string& inputString() {
    return S().inputString;
}
Gyroscope& gyro() {
    return S().gyro;
}
InputSimulator& Simulator() {
    return S().simulator;
}
}  // namespace Input

}  // namespace trephine
