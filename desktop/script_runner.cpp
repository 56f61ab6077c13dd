/*
 * Plays a parsed script against the engine, and translates window events into simulated input for
 * both the window and the script. Run hands the commands to Execute one at a time; it changes
 * state through Input::Simulator or the engine, steps frames so the change takes effect, or
 * compares what it finds with what was expected. AR verbs branch off to ArCommand and key names to
 * Key, which uses the same handler as window events. A false result comes with a Failure that Run
 * prints before it stops. Commands rely on the argument checks ParseScript has made.
 */
#include "desktop/script_runner.h"

#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

#include "desktop/clipboard.h"
#include "desktop/key_codes.h"
#if defined(TREPHINE_HAS_DESKTOP)
#include "desktop/runtime.h"
#endif
#include "desktop/script.h"
#include "engine/ar/simulated_ar.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "engine/video/video_player.h"
#include "ui/pop_ups.h"

namespace trephine {

namespace keys = desktop::keys;

namespace {

// Gives at least one part, even for an empty path, so MatchesPath may call back() on the result.
// "A/B" gives "A" and "B".
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    return parts;
}

// The last part must be the object's own name; the parts before it must appear among its ancestors
// in order, with gaps allowed. "Canvas/Ok" therefore matches Canvas/Panel/Ok. Taking the nearest
// ancestor of a matching name is enough, because it leaves the most ancestors for the parts still
// to be found.
bool MatchesPath(SceneObject& o, const std::vector<std::string>& parts) {
    if (o.name() != parts.back()) return false;
    SceneObject* cursor = o.parent();
    // The index is a signed int so that it can reach -1 and end the loop; an unsigned one would
    // wrap around.
    for (int i = static_cast<int>(parts.size()) - 2; i >= 0; --i) {
        while (cursor && cursor->name() != parts[i]) cursor = cursor->parent();
        if (!cursor) return false;
        cursor = cursor->parent();
    }
    return true;
}

// Spells out the path from the root, so a message shows which of several like-named objects a
// short script path has picked.
std::string PathOf(const SceneObject& o) {
    std::string path = o.name();
    for (const SceneObject* p = o.parent(); p; p = p->parent()) path = p->name() + "/" + path;
    return path;
}

// A command is a single line, so a line break in an expected text is written as a backslash and an
// n. Other backslashes stay as they are, including one at the end.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Keeps reported texts on one line, in the form a script can use in its expectations.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) out += c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

// The text a person reads on the object: its own Text, an input field's text, a drop-down's
// caption, else the first label below it.
bool ReadText(SceneObject& o, std::string& out) {
    // The comma operator assigns the text first and then returns true. The order of these tests
    // decides which text wins when an object has several of the components.
    if (auto* t = o.GetComponent<Text>()) return out = t->text(), true;
    if (auto* f = o.GetComponent<InputField>()) return out = f->text(), true;
    if (auto* d = o.GetComponent<Dropdown>(); d && d->captionText)
        return out = d->captionText->text(), true;
    if (auto* t = o.GetComponentInChildren<Text>(true)) return out = t->text(), true;
    return false;
}

// Without a RectTransform this gives a default Vector2, not an error, so Execute turns such
// objects away before click, press and release get here.
Vector2 CenterOf(SceneObject& o) {
    if (auto* rt = o.GetComponent<RectTransform>()) return rt->screenCenter();
    return {};
}

bool IsUi(SceneObject& o) {
    return o.GetComponent<RectTransform>() != nullptr;
}

// Anything but "true" and "on" counts as false; the parser has already refused words outside the
// two allowed pairs.
bool ParseBool(const std::string& s) {
    return s == "true" || s == "on";
}

std::string Bool(bool b) {
    return b ? "true" : "false";
}

}  // namespace

// Can be asked before the run whether a renderer will be needed, since the screenshot command
// fails without one.
bool ScriptTakesScreenshots(const ParsedScript& script) {
    for (const auto& c : script.commands)
        if (c.verb == "screenshot") return true;
    return false;
}

// Prefers the first match that is active in the hierarchy and falls back to the first inactive
// one, so a hidden object can still be checked with expect-active or dumped. Objects waiting to be
// destroyed are passed over; null means nothing matched.
SceneObject* ResolveObjectPath(const std::string& path) {
    auto parts = SplitPath(path);
    SceneObject* firstActive = nullptr;
    SceneObject* first = nullptr;
    ForEachObject([&](SceneObject& o) {
        if (firstActive || o.destroyPending() || !MatchesPath(o, parts)) return;
        if (!first) first = &o;
        if (o.activeInHierarchy()) firstActive = &o;
    });
    return firstActive ? firstActive : first;
}

namespace {

// Two fingers from one mouse, so pinch and two-finger pan can be tried without a touch screen:
// Ctrl + left drag pinches (the second finger mirrors the pointer about a point kSpread to the
// left of the press), Shift + left drag pans (the second finger follows kSpread * 2 to the left).
class TouchEmulation {
  public:
    enum class Mode { Off, Pinch, Pan };
    static constexpr float kSpread = 100;
    static constexpr int kFirst = 1 << 20, kSecond = kFirst + 1;  // clear of device finger ids

    bool active() const { return mode_ != Mode::Off; }
    void Begin(Mode mode, Vector2 at) {
        mode_ = mode;
        // Must be set before Second is called, which mirrors about it. A press at (300, 200) puts
        // the centre at (200, 200) and the second finger at (100, 200).
        center_ = at - Vector2{kSpread, 0};
        auto& sim = Input::Simulator();
        sim.BeginTouch(kFirst, at);
        sim.BeginTouch(kSecond, Second(at));
    }
    void Move(Vector2 at) {
        auto& sim = Input::Simulator();
        sim.MoveTouch(kFirst, at);
        sim.MoveTouch(kSecond, Second(at));
    }
    void End() {
        auto& sim = Input::Simulator();
        sim.EndTouch(kFirst);
        sim.EndTouch(kSecond);
        mode_ = Mode::Off;
    }

  private:
    Vector2 Second(Vector2 at) const {
        // With that press, a pinch moved to (350, 200) puts the second finger at (50, 200), so the
        // gap grows from 200 to 300. A pan moved to the same place puts it at (150, 200), and the
        // gap stays 200.
        return mode_ == Mode::Pinch ? center_ * 2 - at : at - Vector2{kSpread * 2, 0};
    }
    Mode mode_ = Mode::Off;
    Vector2 center_{};
};

// Ctrl+C copies the text of the field being read or edited (never a password's) to the system
// clipboard: what the user sees in it, so an address or a name can be taken elsewhere.
void CopySelectedField() {
    // The event system is asked for only when an engine exists, as a key may arrive while there is
    // none.
    Engine* engine = Engine::CurrentOrNull();
    SceneObject* selected = engine ? EventSystem::current().currentSelectedGameObject() : nullptr;
    auto* field = selected ? selected->GetComponent<InputField>() : nullptr;
    // A masked field displays something other than its text, so this comparison keeps a password
    // out of the clipboard without asking for the field's type.
    if (!field || field->displayText() != field->text()) return;
    desktop::SetClipboardText(field->text());
}

}  // namespace

#if defined(TREPHINE_HAS_DESKTOP)
void ConnectDesktopInput(desktop::Runtime& runtime) {
    runtime.SetInputHandler(MakeDesktopInputHandler());
}
#endif

// The emulation state sits behind a shared pointer because a std::function may be copied: the
// copies then go on with the same gesture. A separate call to this function starts with its own
// state.
std::function<void(const desktop::InputEvent&)> MakeDesktopInputHandler() {
    auto emulation = std::make_shared<TouchEmulation>();
    return [emulation](const desktop::InputEvent& e) {
        using T = desktop::InputEvent::Type;
        using Mode = TouchEmulation::Mode;
        auto& sim = Input::Simulator();
        switch (e.type) {
            case T::MouseMove:
                // While two fingers are emulated the pointer's movement goes to them alone, and
                // the simulated mouse stays where it was.
                if (emulation->active())
                    emulation->Move(e.position);
                else
                    sim.MoveMouse(e.position);
                break;
            case T::MouseDown:
                // Modifiers matter just at the press: letting go of Ctrl or Shift during the drag
                // does not change or end the gesture. Ctrl wins when both are held.
                if (e.button == 0 && !emulation->active() &&
                    (e.modifiers & (desktop::InputEvent::kCtrl | desktop::InputEvent::kShift))) {
                    emulation->Begin(
                        e.modifiers & desktop::InputEvent::kCtrl ? Mode::Pinch : Mode::Pan,
                        e.position);
                    break;
                }
                // The pointer is placed first, so the press lands at the event's own position even
                // if no move event came before it.
                sim.MoveMouse(e.position);
                sim.PressMouseButton(e.button);
                break;
            case T::MouseUp:
                // Whether this ends a gesture depends on the emulation's state and not on the
                // modifiers now held; otherwise the simulator would receive a button release
                // without its press.
                if (e.button == 0 && emulation->active()) {
                    emulation->End();
                    break;
                }
                sim.MoveMouse(e.position);
                sim.ReleaseMouseButton(e.button);
                break;
            case T::Wheel:
                sim.ScrollWheel(e.delta);
                break;
            case T::Text:
                sim.TypeText(e.text);
                break;
            // B, N and V count only without modifiers, so Ctrl+V is not taken for V. Shift is
            // tracked as held from KeyDown to KeyUp, and its auto-repeat is dropped because the
            // key is already down.
            case T::KeyDown:
                // Editing keys travel in the typed text, so they keep their order with it.
                if (e.key == keys::kBackspace)
                    sim.TypeText("\b");
                else if (e.key == keys::kReturn || e.key == keys::kKeypadEnter)
                    sim.TypeText("\n");
                else if (e.key == keys::kEscape)
                    sim.PressKey(KeyCode::Escape);
                else if (e.key == keys::kTab)
                    sim.PressKey(KeyCode::Tab);
                else if (e.key == keys::kC && (e.modifiers & desktop::InputEvent::kCtrl))
                    CopySelectedField();
                else if (e.key == keys::kB && !e.modifiers)
                    sim.PressKey(KeyCode::B);
                else if (e.key == keys::kN && !e.modifiers)
                    sim.PressKey(KeyCode::N);
                else if (e.key == keys::kV && !e.modifiers)
                    sim.PressKey(KeyCode::V);
                else if (e.key == keys::kLeftShift && !e.repeat)
                    sim.KeyDown(KeyCode::LeftShift);
                else if (e.key == keys::kRightShift && !e.repeat)
                    sim.KeyDown(KeyCode::RightShift);
                break;
            case T::KeyUp:
                // The other keys go through PressKey or TypeText in one call, so Shift alone has a
                // held state to end here.
                if (e.key == keys::kLeftShift)
                    sim.KeyUp(KeyCode::LeftShift);
                else if (e.key == keys::kRightShift)
                    sim.KeyUp(KeyCode::RightShift);
                break;
            case T::TouchDown:
                sim.BeginTouch(static_cast<int>(e.finger), e.position);
                break;
            case T::TouchMove:
                sim.MoveTouch(static_cast<int>(e.finger), e.position);
                break;
            case T::TouchUp:
                sim.EndTouch(static_cast<int>(e.finger));
                break;
        }
    };
}

// Quits at once when there is no loader or its ConfirmQuit returns false; when it returns true,
// quitting is left to what the loader does next.
void AskToQuit() {
    auto* loader = FindObjectOfType<PopUpSceneLoader>();
    if (!loader || !loader->ConfirmQuit()) Application::Quit();
}

// A key as the window delivers it: window keys first (full screen), Ctrl+Q as a quit request,
// the rest through the same handler the window's events go through.
bool ScriptRunner::Key(const std::string& name, Failure& f) {
    using E = desktop::InputEvent;
    // The map shares its name with the namespace alias, yet keys::kTab still resolves, because the
    // lookup of a name before :: ignores variables.
    static const std::map<std::string, std::pair<int, int>> keys = {
        {"Tab", {keys::kTab, 0}},      {"Shift+Tab", {keys::kTab, E::kShift}},
        {"Enter", {keys::kReturn, 0}}, {"Escape", {keys::kEscape, 0}},
        {"F11", {keys::kF11, 0}},      {"Ctrl+Q", {keys::kQ, E::kCtrl}},
        {"B", {keys::kB, 0}},          {"N", {keys::kN, 0}},
        {"V", {keys::kV, 0}},
    };
    auto it = keys.find(name);
    if (it == keys.end()) {
        f.expected = "Tab, Shift+Tab, Enter, Escape, F11, Ctrl+Q, B, N or V";
        f.found = "\"" + name + "\"";
        return false;
    }
    auto event = [](E::Type type, int key, int modifiers) {
        E e;
        e.type = type;
        e.key = key;
        e.modifiers = modifiers;
        return e;
    };
    const auto [key, modifiers] = it->second;
    E down = event(E::Type::KeyDown, key, modifiers);
#if defined(TREPHINE_HAS_DESKTOP)
    // The window gets the key before the input handler does. If there is no renderer, F11 goes on
    // to the handler, which has no branch for it, so just frames pass.
    if (renderer_ && renderer_->HandleWindowKey(down)) {
        if (renderer_->quitRequested()) {
            // Cleared before asking, so that a declined quit is not found again at the next window
            // key.
            renderer_->ClearQuitRequest();
            AskToQuit();
        }
        return Frames(1), true;
    }
#endif
    // Reached when no window took the key, so Ctrl+Q leads to the same question with or without a
    // renderer.
    if (key == keys::kQ && (modifiers & E::kCtrl)) return AskToQuit(), Frames(1), true;
    // Made at the first key and kept, so state held inside the handler carries over from one
    // command to the next.
    if (!keyHandler_) keyHandler_ = MakeDesktopInputHandler();
    // Shift is sent as a key of its own around the main key, as a keyboard would. The handler's
    // Tab branch ignores modifiers, so the held Shift is what tells Shift+Tab from Tab.
    if (modifiers & E::kShift) keyHandler_(event(E::Type::KeyDown, keys::kLeftShift, modifiers));
    keyHandler_(down);
    keyHandler_(event(E::Type::KeyUp, key, modifiers));
    if (modifiers & E::kShift) keyHandler_(event(E::Type::KeyUp, keys::kLeftShift, 0));
    return Frames(2), true;
}

void ScriptRunner::Frames(int n) {
    // Simulated time must not run ahead of work the app is waiting for (a web request answers in
    // milliseconds of real time but no simulated time passes meanwhile): before each frame, give
    // background work up to a bounded amount of real time per command to come back. A result
    // that is back waits in the main-thread queue for the frame, which runs at once.
    using Clock = std::chrono::steady_clock;
    // One deadline covers all n frames: once it has passed, the remaining frames are stepped
    // without waiting. A long "frames" command therefore spends at most about one budget on
    // waiting, however many frames it has.
    auto deadline = Clock::now() + kSettleBudget;
    for (int i = 0; i < n; ++i) {
        while ((engine_.HasWorkInFlight() || !VideoPlayer::AllDecodersSettled()) &&
               Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Simulated time moves by the fixed kFrame, however long the wait above took in real time.
        engine_.Step(kFrame);
        if (afterFrame) afterFrame();
    }
}

// The frame between press and release lets the engine handle the press before the release arrives.
// The centre is worked out once, before the press, so a widget that moves in response is released
// where it was pressed.
void ScriptRunner::Tap(SceneObject& target) {
    auto& sim = Input::Simulator();
    sim.MoveMouse(CenterOf(target));
    sim.PressMouseButton(0);
    Frames(1);
    sim.ReleaseMouseButton(0);
    Frames(1);
}

// Returns 0 when the commands all pass or the app has quit, and 1 at the first failure, with the
// script line and what was found written to err.
int ScriptRunner::Run(const ParsedScript& script, std::ostream& out, std::ostream& err) {
    for (const auto& c : script.commands) {
        // A confirmed quit ends the run as it ends the app.
        if (engine_.application().quitRequested) break;
        Failure f;
        if (Execute(c, out, f)) continue;
        err << "line " << c.line << ": " << c.text << "\n";
        // Some failures have no expectation to show, such as a screenshot that could not be saved,
        // and leave this field empty.
        if (!f.expected.empty()) err << "  expected: " << f.expected << "\n";
        err << "  found:    " << f.found << "\n";
        return 1;
    }
    return 0;
}

// ar-wait works with whichever back-end is running; the other AR verbs place things in a simulated
// world and need SimulatedArService.
bool ScriptRunner::ArCommand(const ScriptCommand& c, Failure& f) {
    ArService& service = ArSystem::Of(engine_).service();
    if (c.verb == "ar-wait") {
        // A camera tracks in real time: frames are stepped until the marker is tracked.
        bool tracked = false;
        // Listens for updates that arrive during the wait and does not ask for the present state,
        // so a marker that is already tracked must be reported again to count.
        auto sub = service.OnTrackedImagesChanged.Subscribe([&](const TrackedImagesChanged& t) {
            for (const TrackedImage& image : t.updated)
                if (image.referenceName == c.args[0] &&
                    image.trackingState == TrackingState::Tracking)
                    tracked = true;
        });
        // The limit is in real seconds and capped at 60, so "ar-wait NAME 90" gives up after about
        // a minute. Zero seconds fails without stepping a frame.
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(std::min(c.numbers[0], 60.0));
        while (!tracked && std::chrono::steady_clock::now() < until) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (tracked) return true;
        f.expected = "marker \"" + c.args[0] + "\" tracked";
        // Tells a session that can never track from one that ran out of time, since the two call
        // for different remedies.
        f.found = service.state() == ArSessionState::Unsupported
                      ? "AR unavailable: " + service.unavailableReason()
                      : std::string("not tracked in time (session ") + ToString(service.state()) + ")";
        return false;
    }
    auto* sim = dynamic_cast<SimulatedArService*>(&service);
    if (!sim) {
        f.expected = "the simulated AR back-end";
        f.found = "a camera back-end (--ar-camera or --ar-video)";
        return false;
    }
    // Scripts write yaw, pitch, roll, while Euler is given pitch, yaw, roll; the swap is made here
    // so callers can pass values in script order.
    auto degrees = [](double yaw, double pitch, double roll) {
        return Quaternion::Euler(static_cast<float>(pitch), static_cast<float>(yaw),
                                 static_cast<float>(roll));
    };
    const std::string& v = c.verb;
    if (v == "ar-available") {
        sim->SetAvailable(ParseBool(c.args[0]));
    } else if (v == "ar-limited") {
        sim->LimitMarker(c.args[0]);
    } else if (v == "ar-camera") {
        const auto& n = c.numbers;
        sim->SetCameraPose(
            {{static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2])},
             degrees(n[3], n[4], 0)});
    } else if (c.args[1] == "none") {
        // The earlier branches have taken the other AR verbs, so ar-marker is the one left here.
        sim->HideMarker(c.args[0]);
    } else {
        // Dereferenced without a test because ParseScript has refused a pose that is neither
        // "none" nor six numbers. Commands built some other way must keep to that.
        std::vector<double> n = *ParseMarkerPose(c.args[1]);
        sim->PlaceMarker(c.args[0], {{static_cast<float>(n[0]), static_cast<float>(n[1]),
                                      static_cast<float>(n[2])},
                                     degrees(n[3], n[4], n[5])});
    }
    Frames(1);
    return true;
}

// The order of the branches matters. Verbs whose first argument is not an object come first; then
// the object is looked up, checks and dump follow, and the pointer verbs come last, behind the
// tests for a UI object and for being active. On false, f says why.
bool ScriptRunner::Execute(const ScriptCommand& c, std::ostream& out, Failure& f) {
    const std::string& v = c.verb;
    auto& sim = Input::Simulator();

    if (v == "load") {
        // Looked up first, so a misspelt name is reported as a failed line and LoadScene is not
        // called with it.
        if (!Registry::Get().FindScene(c.args[0])) {
            f.expected = "a registered scene";
            f.found = "no scene named \"" + c.args[0] + "\"";
            return false;
        }
        engine_.LoadScene(c.args[0]);
        Frames(1);
        return true;
    }
    if (v == "frames") return Frames(static_cast<int>(c.numbers[0])), true;
    // Rounds to the nearest whole frame, so a time shorter than half a frame steps none.
    if (v == "seconds") return Frames(static_cast<int>(std::lround(c.numbers[0] / kFrame))), true;
    if (v == "expect-scene") {
        std::string now = SceneManager::ActiveSceneName();
        if (now == c.args[0]) return true;
        f.expected = "scene \"" + c.args[0] + "\"";
        f.found = "scene \"" + now + "\"";
        return false;
    }
    if (v == "key") return Key(c.args[0], f);
    if (v == "record") {
        // Only render-video records; elsewhere the line changes nothing.
        if (onRecord) onRecord(ParseBool(c.args[0]));
        return true;
    }
    if (v == "online") {
        auto& app = engine_.application();
        // From here the network state is the fixed value set below; no script command puts the
        // provider back.
        app.reachabilityProvider = nullptr;
        app.reachability = ParseBool(c.args[0]) ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                : NetworkReachability::NotReachable;
        return true;
    }
    // Tests for the prefix "ar-". It has to come before the object lookup, because the first
    // argument of these verbs may be a marker's name.
    if (v.rfind("ar-", 0) == 0) return ArCommand(c, f);
    if (v == "wheel") {
        sim.ScrollWheel({0, static_cast<float>(c.numbers[0])});
        return Frames(1), true;
    }
    if (v == "drag") {
        Vector2 a{static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])};
        Vector2 b{static_cast<float>(c.numbers[2]), static_cast<float>(c.numbers[3])};
        // At least one step, so that a drag of zero seconds does not divide by zero and still
        // reaches its end point.
        int steps = std::max(1, static_cast<int>(std::lround(c.numbers[4] / kFrame)));
        sim.BeginTouch(0, a);
        Frames(1);
        // Counting from 1 makes the last move land exactly on b: four steps give 0.25, 0.5, 0.75
        // and 1.
        for (int i = 1; i <= steps; ++i) {
            sim.MoveTouch(0, Vector2::Lerp(a, b, static_cast<float>(i) / steps));
            Frames(1);
        }
        sim.EndTouch(0);
        return Frames(1), true;
    }
    if (v == "pinch") {
        Vector2 center{static_cast<float>(c.numbers[0]), static_cast<float>(c.numbers[1])};
        float from = static_cast<float>(c.numbers[2]), to = static_cast<float>(c.numbers[3]);
        int steps = std::max(1, static_cast<int>(std::lround(c.numbers[4] / kFrame)));
        // Puts the fingers level with each other, half the distance to either side of the centre.
        // Around x = 500, a pinch from 100 to 200 in two steps goes from 450 and 550 through 425
        // and 575 to 400 and 600.
        auto place = [&](float distance) {
            return std::pair{center - Vector2{distance / 2, 0}, center + Vector2{distance / 2, 0}};
        };
        auto [p0, p1] = place(from);
        sim.BeginTouch(0, p0);
        sim.BeginTouch(1, p1);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            auto [q0, q1] = place(from + (to - from) * static_cast<float>(i) / steps);
            sim.MoveTouch(0, q0);
            sim.MoveTouch(1, q1);
            Frames(1);
        }
        sim.EndTouch(0);
        sim.EndTouch(1);
        return Frames(1), true;
    }
    if (v == "screenshot") {
        if (!renderer_) {
            f.expected = "a renderer";
            f.found = "no renderer (the offscreen context could not be made)";
            return false;
        }
#if defined(TREPHINE_HAS_DESKTOP)
        std::string error;
        // Draws anew without stepping a frame, so the picture shows the scene as the previous
        // command left it.
        renderer_->Render();
        if (renderer_->SaveScreenshot(c.args[0], &error)) return true;
        f.found = error;
#endif
        return false;
    }
    if (v == "click-label") {
        Button* match = nullptr;
        for (Button* b : FindObjectsOfType<Button>()) {
            // A switched-off Button component takes no click, whatever its object shows.
            if (!b->isActiveAndEnabled() || !b->IsInteractable()) continue;
            Text* label = b->GetComponentInChildren<Text>();
            // Compares the whole label with its markup removed, so a styled caption is found by
            // its plain words. The first match is taken when several buttons share a label.
            if (label && Text::StripMarkup(label->text()) == c.args[0]) {
                match = b;
                break;
            }
        }
        if (!match) {
            f.expected = "an active, interactable button labelled \"" + c.args[0] + "\"";
            f.found = "none";
            return false;
        }
        Tap(match->object());
        return true;
    }

    // Everything below names an object.
    SceneObject* o = ResolveObjectPath(c.args[0]);
    if (!o) {
        f.expected = "an object \"" + c.args[0] + "\"";
        f.found = "no object matches \"" + c.args[0] + "\"";
        return false;
    }
    // Kept apart from the lookup because the expectations and dump also accept objects that are
    // not UI.
    auto needUi = [&]() {
        if (IsUi(*o)) return true;
        f.expected = "a UI object";
        f.found = PathOf(*o) + " has no RectTransform";
        return false;
    };

    if (v == "expect-text" || v == "expect-contains") {
        std::string text;
        if (!ReadText(*o, text)) {
            f.expected = "a text on " + PathOf(*o);
            f.found = "no text";
            return false;
        }
        std::string want = Unescape(c.args[1]);
        // The text is compared as stored, markup included, unlike click-label. An empty wanted
        // text is contained in anything, so expect-contains then passes.
        bool ok = v == "expect-text" ? text == want : text.find(want) != std::string::npos;
        if (ok) return true;
        f.expected = (v == "expect-text" ? "text \"" : "text containing \"") + Escape(want) + "\"";
        f.found = "\"" + Escape(text) + "\"";
        return false;
    }
    if (v == "expect-active") {
        bool want = ParseBool(c.args[1]);
        if (o->activeInHierarchy() == want) return true;
        f.expected = PathOf(*o) + " active " + Bool(want);
        // Gives the object's own switch as well: "active false (self true)" means that an ancestor
        // is what hides it.
        f.found =
            "active " + Bool(o->activeInHierarchy()) + " (self " + Bool(o->activeSelf()) + ")";
        return false;
    }
    if (v == "expect-interactable") {
        auto* s = o->GetComponent<Selectable>();
        if (!s) {
            f.expected = "a widget on " + PathOf(*o);
            f.found = "none";
            return false;
        }
        bool want = ParseBool(c.args[1]);
        if (s->IsInteractable() == want) return true;
        f.expected = "interactable " + Bool(want);
        f.found = "interactable " + Bool(s->IsInteractable());
        return false;
    }
    // Prints what the object has and skips the components it lacks, so it passes for any object
    // that was found.
    if (v == "dump") {
        const Transform& t = o->transform();
        out << PathOf(*o) << "\n  activeSelf " << Bool(o->activeSelf()) << ", activeInHierarchy "
            << Bool(o->activeInHierarchy()) << "\n  position " << t.position() << ", euler "
            << t.eulerAngles() << ", scale " << t.localScale() << "\n";
        if (auto* rt = o->GetComponent<RectTransform>()) {
            Rect r = rt->screenRect();
            out << "  screen rect (" << r.x << ", " << r.y << ", " << r.width << ", " << r.height
                << ")\n";
        }
        if (auto* s = o->GetComponent<Selectable>())
            out << "  interactable " << Bool(s->IsInteractable()) << "\n";
        if (auto* tg = o->GetComponent<Toggle>())
            out << "  toggle isOn " << Bool(tg->isOn()) << "\n";
        if (auto* sl = o->GetComponent<Slider>()) out << "  slider value " << sl->value() << "\n";
        if (auto* d = o->GetComponent<Dropdown>()) out << "  dropdown value " << d->value() << "\n";
        if (auto* in = o->GetComponent<InputField>())
            out << "  input text \"" << Escape(in->text()) << "\"\n";
        std::string text;
        if (ReadText(*o, text)) out << "  text \"" << Escape(text) << "\"\n";
        return true;
    }
    if (!needUi()) return false;
    // A hidden widget has no place on the screen: pressing where it was last laid out would hit
    // whatever is there now and report a click that never reached it. (A release still goes
    // ahead: a press may have hidden what it pressed.)
    if (v != "release" && !o->activeInHierarchy()) {
        f.expected = PathOf(*o) + " active, to take the pointer";
        f.found = "inactive (self " + Bool(o->activeSelf()) + ")";
        return false;
    }
    if (v == "click") return Tap(*o), true;
    // Press and release are the two halves of Tap as separate commands, so a script can do other
    // things while the button is held, or release over a different object.
    if (v == "press") {
        sim.MoveMouse(CenterOf(*o));
        sim.PressMouseButton(0);
        return Frames(1), true;
    }
    if (v == "release") {
        sim.MoveMouse(CenterOf(*o));
        sim.ReleaseMouseButton(0);
        return Frames(1), true;
    }
    if (v == "toggle") {
        auto* tg = o->GetComponent<Toggle>();
        if (!tg) {
            f.expected = "a toggle";
            f.found = PathOf(*o) + " has none";
            return false;
        }
        // Taps only when the state differs, which makes the command repeatable: asking for "on"
        // twice does not switch it off again.
        if (tg->isOn() != ParseBool(c.args[1])) Tap(*o);
        return true;
    }
    if (v == "type" || v == "end-edit") {
        auto* field = o->GetComponent<InputField>();
        if (!field) {
            f.expected = "an input field";
            f.found = PathOf(*o) + " has none";
            return false;
        }
        if (!field->isFocused()) Tap(*o);
        if (v == "type") {
            // Clear what is there key by key, then type, as a person would.
            std::string keys;
            std::size_t codePoints = 0;
            // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and
            // are skipped. "né" is three bytes but two code points, so it gets two backspaces.
            for (unsigned char ch : field->text()) codePoints += (ch & 0xC0) != 0x80;
            keys.append(codePoints, '\b');
            keys += c.args[1];
            sim.TypeText(keys);
        } else {
            // The same character the input handler sends for the Enter key.
            sim.TypeText("\n");
        }
        return Frames(1), true;
    }
    if (v == "slide") {
        auto* slider = o->GetComponent<Slider>();
        // The handle's parent is tested here because the track is read from it below.
        if (!slider || !slider->handleRect || !slider->handleRect->object().parent()) {
            f.expected = "a slider with a handle";
            f.found = PathOf(*o) + " has none";
            return false;
        }
        float value = static_cast<float>(c.numbers[0]);
        float span = slider->maxValue() - slider->minValue();
        // Turns the value into a share of the track: 2.5 on a range of 0 to 10 gives 0.25, and 15
        // is held at 1. An empty range gives 0 instead of a division by zero.
        float n = span == 0 ? 0 : Mathf::Clamp01((value - slider->minValue()) / span);
        auto* area = slider->handleRect->object().parent()->GetComponent<RectTransform>();
        Rect r = area ? area->screenRect() : slider->handleRect->screenRect();
        // Starts from the middle so that the axis the slider does not move along stays centred on
        // the track.
        Vector2 point = r.center();
        switch (slider->direction) {
            case Slider::Direction::LeftToRight:
                // For a track from x = 100 with width 200, a share of 0.25 gives 150 here and 250
                // when the slider runs right to left.
                point.x = r.x + r.width * n;
                break;
            case Slider::Direction::RightToLeft:
                point.x = r.xMax() - r.width * n;
                break;
            case Slider::Direction::BottomToTop:
                point.y = r.y + r.height * n;
                break;
            case Slider::Direction::TopToBottom:
                point.y = r.yMax() - r.height * n;
                break;
        }
        // A press on the handle grabs it where it is instead of jumping, so a value under the
        // handle is reached as a finger would: grab the handle's centre and drag it there.
        Rect handle = slider->handleRect->screenRect();
        bool onHandle = UiRect::Hit(handle, point);
        sim.MoveMouse(onHandle ? handle.center() : point);
        sim.PressMouseButton(0);
        // The grab gets a frame of its own, so the move that follows is seen as a drag from the
        // handle's centre.
        Frames(1);
        if (onHandle) {
            sim.MoveMouse(point);
            Frames(1);
        }
        sim.ReleaseMouseButton(0);
        return Frames(1), true;
    }
    if (v == "select") {
        auto* d = o->GetComponent<Dropdown>();
        int index = static_cast<int>(c.numbers[0]);
        // Checked before the list is opened, so an index out of range fails without leaving the
        // drop-down open.
        if (!d || index >= static_cast<int>(d->options().size())) {
            f.expected = "a drop-down with option " + std::to_string(index);
            f.found = d ? std::to_string(d->options().size()) + " options"
                        : PathOf(*o) + " has no drop-down";
            return false;
        }
        if (!d->IsExpanded()) Tap(*o);
        SceneObject* item = nullptr;
        // The colon ends the number, so that looking for item 1 does not stop at "Item 10:".
        std::string prefix = "Item " + std::to_string(index) + ":";
        ForEachObject([&](SceneObject& x) {
            // Inactive objects are skipped, so a hidden item with the same name prefix is not
            // tapped in place of the one on screen.
            if (!item && x.activeInHierarchy() && x.name().rfind(prefix, 0) == 0) item = &x;
        });
        if (!item) {
            f.expected = "the open list's item " + std::to_string(index);
            f.found = "no list item";
            return false;
        }
        Tap(*item);
        return true;
    }
    // Reached by a verb that the parser knows but no branch above handles, once its object has
    // passed the tests.
    f.found = "unhandled command " + v;
    return false;
}

}  // namespace trephine
