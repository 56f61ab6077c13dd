// Automation scripts: one command a line ("#" starts a comment), parsed whole before anything
// runs, then played against the engine: loading scenes, stepping simulated time, pointer and
// keyboard input through the EventSystem, and expectations that stop the run at the first miss.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace trephine {

struct ScriptCommand {
    int line = 0;           // 1-based line number in the file
    std::string text;       // the line as written
    std::string verb;
    std::vector<std::string> args;  // words; a trailing free text is one argument
    std::vector<double> numbers;    // the numeric arguments, parsed
};

struct ParsedScript {
    std::vector<ScriptCommand> commands;
    std::string error;  // "line N: ..." when the script is malformed
    bool ok() const { return error.empty(); }
};

// Parses the whole script; the first malformed line or unknown command is the error.
ParsedScript ParseScript(const std::string& source);
// An AR marker's pose as a script writes it: X Y Z (metres) YAW PITCH ROLL (degrees); nothing
// unless there are exactly six numbers.
std::optional<std::vector<double>> ParseMarkerPose(const std::string& text);
// The verbs a script may use, with their argument forms (for messages and the README).
std::string ScriptHelp();

}  // namespace trephine
