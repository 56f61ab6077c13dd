/*
 * Turns script text into a list of checked commands and runs nothing itself. ParseScript takes the
 * source line by line, looks the first word up in the table from Forms, and lets that verb's kind
 * letters decide how the rest is read. One cursor moves along the line through SkipSpace and
 * ReadWord, so arguments come off strictly left to right. Words go to args and parsed numbers also
 * to numbers, which lets the runner index both by position without checking them again. ScriptHelp
 * prints from the same table.
 */
#include "desktop/script.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>

namespace trephine {

namespace {

// The largest count a whole-number argument may give (frames are counted in an int).
constexpr int kMaxWhole = std::numeric_limits<int>::max();

// How a verb's arguments are read: a list of kinds, one per argument.
//   o  an object path (a word, or a "quoted" text)
//   n  a number          b  true|false        s  on|off
//   t  free text: the rest of the line (quotes around it are dropped)
//   i  a whole number >= 0
struct Form {
    // A 't' has to come last: it moves the cursor to the end of the line, so a kind after it would
    // fail as a missing argument.
    const char* kinds;
    const char* help;
};

// Built on the first call and then shared. A verb added here passes the parser but still needs its
// own branch in ScriptRunner::Execute, which reads args[0] for most verbs and so counts on at
// least one kind.
const std::map<std::string, Form>& Forms() {
    static const std::map<std::string, Form> forms = {
        {"load", {"t", "load SCENE"}},
        {"frames", {"i", "frames N"}},
        {"seconds", {"n", "seconds S"}},
        {"click", {"o", "click OBJ"}},
        {"click-label", {"t", "click-label TEXT"}},
        {"press", {"o", "press OBJ"}},
        {"release", {"o", "release OBJ"}},
        {"toggle", {"os", "toggle OBJ on|off"}},
        {"type", {"ot", "type OBJ TEXT"}},
        {"end-edit", {"o", "end-edit OBJ"}},
        {"slide", {"on", "slide OBJ VALUE"}},
        {"select", {"oi", "select OBJ INDEX"}},
        {"drag", {"nnnnn", "drag X1 Y1 X2 Y2 SECONDS"}},
        {"pinch", {"nnnnn", "pinch X Y FROM TO SECONDS"}},
        {"wheel", {"n", "wheel DELTA"}},
        {"online", {"b", "online true|false"}},
        {"ar-marker", {"ot", "ar-marker NAME X Y Z YAW PITCH ROLL | ar-marker NAME none"}},
        {"ar-limited", {"o", "ar-limited NAME"}},
        {"ar-available", {"b", "ar-available true|false"}},
        {"ar-camera", {"nnnnn", "ar-camera X Y Z YAW PITCH"}},
        {"ar-wait", {"on", "ar-wait NAME SECONDS"}},
        {"key", {"t", "key Tab|Shift+Tab|Enter|Escape|F11|Ctrl+Q|B|N|V"}},
        {"expect-text", {"ot", "expect-text OBJ TEXT"}},
        {"expect-contains", {"ot", "expect-contains OBJ TEXT"}},
        {"expect-active", {"ob", "expect-active OBJ true|false"}},
        {"expect-interactable", {"ob", "expect-interactable OBJ true|false"}},
        {"expect-scene", {"t", "expect-scene NAME"}},
        {"dump", {"o", "dump OBJ"}},
        {"screenshot", {"t", "screenshot FILE"}},
        {"record", {"b", "record true|false"}},
    };
    return forms;
}

// The cast to unsigned char matters for UTF-8 text: isspace has undefined behaviour for the
// negative values a plain char may hold.
void SkipSpace(const std::string& s, std::size_t& pos) {
    while (pos < s.size() && std::isspace(static_cast<unsigned char>(s[pos]))) ++pos;
}

// A word or a "quoted text"; false at the end of the line or on an unclosed quote.
bool ReadWord(const std::string& s, std::size_t& pos, std::string& out, std::string& error) {
    SkipSpace(s, pos);
    // Leaves error untouched, which is how callers tell a missing word from an unclosed quote.
    if (pos >= s.size()) return false;
    out.clear();
    if (s[pos] == '"') {
        auto close = s.find('"', pos + 1);
        if (close == std::string::npos) {
            error = "unclosed quote";
            return false;
        }
        out = s.substr(pos + 1, close - pos - 1);
        pos = close + 1;
        return true;
    }
    while (pos < s.size() && !std::isspace(static_cast<unsigned char>(s[pos]))) out += s[pos++];
    return true;
}

// The whole word must be used up: "1.5x" stops at the x and is refused, while "1e3" gives 1000. A
// value too large for a double comes back infinite and fails the finite test.
bool ParseNumber(const std::string& word, double& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    // "inf" and "nan" read as numbers but are no place, time or count.
    return end == word.c_str() + word.size() && std::isfinite(out);
}

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

}  // namespace

// Runs twice on a marker's text: ParseScript calls it to reject a bad pose before the run, and
// ArCommand calls it again for the values. "1 2 3 90 0" has five numbers and gives nothing.
std::optional<std::vector<double>> ParseMarkerPose(const std::string& text) {
    std::vector<double> values;
    std::size_t pos = 0;
    std::string word, error;
    while (ReadWord(text, pos, word, error)) {
        double number = 0;
        if (!ParseNumber(word, number)) return std::nullopt;
        values.push_back(number);
    }
    if (values.size() != 6) return std::nullopt;
    return values;
}

std::string ScriptHelp() {
    std::string out;
    for (const auto& [verb, form] : Forms()) out += std::string("  ") + form.help + "\n";
    return out;
}

// Reads "slide Menu/Volume 0.5" by the kinds "on" into args {"Menu/Volume", "0.5"} and numbers
// {0.5}. An empty source is valid and gives no commands.
ParsedScript ParseScript(const std::string& source) {
    ParsedScript result;
    std::istringstream in(source);
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = Trim(raw);
        // A # counts as a comment just at the start of the line; later on it is ordinary text.
        // Skipped lines have already been counted, so error messages keep the file's numbering.
        if (line.empty() || line[0] == '#') continue;
        // Drops the commands gathered so far, so a malformed script cannot be played halfway.
        auto fail = [&](const std::string& why) {
            result.error = "line " + std::to_string(lineNo) + ": " + why + ": " + line;
            result.commands.clear();
            return result;
        };
        ScriptCommand cmd;
        cmd.line = lineNo;
        cmd.text = line;
        std::size_t pos = 0;
        std::string werr;
        // The result can be ignored: the line is not empty, so a failure means an unclosed quote,
        // which leaves the verb empty and ends as an unknown command below.
        ReadWord(line, pos, cmd.verb, werr);
        auto form = Forms().find(cmd.verb);
        if (form == Forms().end()) return fail("unknown command \"" + cmd.verb + "\"");
        std::string usage = std::string(" (usage: ") + form->second.help + ")";
        for (const char* k = form->second.kinds; *k; ++k) {
            std::string word;
            if (*k == 't') {
                SkipSpace(line, pos);
                word = Trim(line.substr(pos));
                pos = line.size();
                // Quotes keep blanks at the ends, and "" is an empty text (a cleared field).
                bool quoted = word.size() >= 2 && word.front() == '"' && word.back() == '"';
                if (quoted) word = word.substr(1, word.size() - 2);
                if (word.empty() && !quoted) return fail("missing text" + usage);
                cmd.args.push_back(word);
                continue;
            }
            if (!ReadWord(line, pos, word, werr)) return fail((werr.empty() ? "missing argument" : werr) + usage);
            double number = 0;
            switch (*k) {
                case 'n':
                    if (!ParseNumber(word, number)) return fail("\"" + word + "\" is not a number" + usage);
                    cmd.numbers.push_back(number);
                    break;
                case 'i':
                    // The upper bound and the whole-number test let the runner cast the double to
                    // int without loss: 2.5 is refused, 1e3 passes as 1000.
                    if (!ParseNumber(word, number) || number < 0 || number > kMaxWhole ||
                        number != std::floor(number))
                        return fail("\"" + word + "\" is not a whole number from 0 to " +
                                    std::to_string(kMaxWhole) + usage);
                    cmd.numbers.push_back(number);
                    break;
                case 'b':
                    if (word != "true" && word != "false") return fail("expected true or false" + usage);
                    break;
                case 's':
                    if (word != "on" && word != "off") return fail("expected on or off" + usage);
                    break;
                default: break;
            }
            cmd.args.push_back(word);
        }
        // The kinds "ot" just ask for some text, so the pose is checked here, where a mistake
        // still stops the script before its first command.
        if (cmd.verb == "ar-marker" && cmd.args[1] != "none" && !ParseMarkerPose(cmd.args[1]))
            return fail("expected six numbers or none after the marker's name" + usage);
        std::string extra;
        if (ReadWord(line, pos, extra, werr)) return fail("too many arguments" + usage);
        // Earlier failures have already returned, so an error here comes from a quote opened after
        // the last argument.
        if (!werr.empty()) return fail(werr + usage);
        result.commands.push_back(std::move(cmd));
    }
    return result;
}

}  // namespace trephine
