// Plays a parsed automation script against the running engine. Pointer commands go through the
// input system and the EventSystem at the widget's on-screen centre, so whatever would block a
// finger blocks the script too. The first unmet expectation (or an object that is not there)
// ends the run with exit status 1 and a message naming the line, what was expected and found.
#pragma once
#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>

#include "desktop/input_events.h"
#include "desktop/script.h"

namespace trephine {

class Engine;
class SceneObject;
namespace desktop {
class Runtime;
}

bool ScriptTakesScreenshots(const ParsedScript& script);

// Feeds the desktop runtime's mouse, wheel, keyboard, text and touch events into the engine's input.
void ConnectDesktopInput(desktop::Runtime& runtime);
// The handler ConnectDesktopInput installs (each call makes one with its own touch-emulation state).
std::function<void(const desktop::InputEvent&)> MakeDesktopInputHandler();

// Closing the window or Ctrl+Q: inside a module the module's own exit confirmation asks first
// (its Yes then quits); elsewhere, or when the confirmation is already up, the app quits.
void AskToQuit();

// An object by path: names joined by '/', each an ancestor (not necessarily the parent) of the
// next. Among several matches the first active one wins, else the first; null when none.
SceneObject* ResolveObjectPath(const std::string& path);

class ScriptRunner {
public:
    ScriptRunner(Engine& engine, desktop::Runtime* renderer) : engine_(engine), renderer_(renderer) {}
    // 0 when the script runs to its end, 1 at the first failure.
    int Run(const ParsedScript& script, std::ostream& out, std::ostream& err);

    static constexpr double kFrame = 1.0 / 60.0;
    // Called after every frame the script steps (render-video records the frames here).
    std::function<void()> afterFrame;
    // `record true|false`: from here on the frames are recorded, or not (render-video).
    std::function<void(bool)> onRecord;
    // Real time a command may wait, in all, for background work (web requests) to come back.
    static constexpr std::chrono::milliseconds kSettleBudget{3000};

private:
    struct Failure {
        std::string expected, found;
    };
    bool Execute(const ScriptCommand& c, std::ostream& out, Failure& failure);
    void Frames(int n);
    void Tap(SceneObject& target);
    bool Key(const std::string& name, Failure& failure);
    // The AR commands, on the simulated AR back-end.
    bool ArCommand(const ScriptCommand& c, Failure& failure);

    Engine& engine_;
    desktop::Runtime* renderer_;
    std::function<void(const desktop::InputEvent&)> keyHandler_;
};

}  // namespace trephine
