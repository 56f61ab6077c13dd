/*
 * Holds the settings as one JSON tree and reaches into it with dotted keys. A load swaps in a
 * whole new tree, so overrides must be applied after it or they are lost. Reads walk the tree
 * without changing it, while writes create the objects missing on the way.
 */
#include "engine/core/config.h"

#include <fstream>
#include <sstream>

namespace trephine {

Config& Config::Get() {
    static Config config;
    return config;
}

bool Config::LoadFile(const std::string& path, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot open settings file " + path;
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto parsed = nlohmann::json::parse(ss.str(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        if (error) *error = "settings file " + path + " is not a JSON object";
        return false;
    }
    // Reached only after a successful parse, so a failed load leaves the earlier settings in
    // place.
    values_ = std::move(parsed);
    return true;
}

void Config::Set(const std::string& key, nlohmann::json value) {
    nlohmann::json* node = &values_;
    std::size_t start = 0;
    for (std::size_t dot; (dot = key.find('.', start)) != std::string::npos; start = dot + 1) {
        nlohmann::json& child = (*node)[key.substr(start, dot - start)];
        // A value in the way is replaced by an object: setting "a.b" to 1 on {"a": 5} gives {"a":
        // {"b": 1}}.
        if (!child.is_object()) child = nlohmann::json::object();
        node = &child;
    }
    (*node)[key.substr(start)] = std::move(value);
}

bool Config::ApplyOverride(const std::string& assignment) {
    // Splits at the first '=', so the value may contain more of them.
    auto eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    std::string value = assignment.substr(eq + 1);
    auto parsed = nlohmann::json::parse(value, nullptr, false);
    // "n=80" stores a number and "n=abc" a text; a text of digits needs JSON quotes.
    Set(assignment.substr(0, eq), parsed.is_discarded() ? nlohmann::json(value) : parsed);
    return true;
}

// The pointer leads into the live tree, so don't keep it across a change of settings. A stored
// JSON null is found, not reported as missing.
const nlohmann::json* Config::Find(const std::string& key) const {
    const nlohmann::json* node = &values_;
    std::size_t start = 0;
    while (true) {
        auto dot = key.find('.', start);
        std::string part = key.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (!node->is_object()) return nullptr;
        auto it = node->find(part);
        if (it == node->end()) return nullptr;
        node = &*it;
        if (dot == std::string::npos) return node;
        start = dot + 1;
    }
}

std::string Config::GetString(const std::string& key, const std::string& fallback) const {
    const auto* v = Find(key);
    return v && v->is_string() ? v->get<std::string>() : fallback;
}

int Config::GetInt(const std::string& key, int fallback) const {
    const auto* v = Find(key);
    // A number written as 3.0 is not an integer in JSON terms here and gives the fallback.
    return v && v->is_number_integer() ? v->get<int>() : fallback;
}

}  // namespace trephine
