// The application's settings: one JSON file of defaults beside the content, another named by
// --config, single keys overridden with --set KEY=VALUE. Addresses and secrets live here, never
// in code.
#pragma once
#include <nlohmann/json.hpp>
#include <string>

namespace trephine {

class Config {
public:
    static Config& Get();  // the process-wide settings

    // Replaces every setting with the file's object; false (and an error text) when unreadable.
    bool LoadFile(const std::string& path, std::string* error = nullptr);
    // "KEY=VALUE": VALUE is taken as JSON when it parses, else as text; dots in KEY reach into
    // objects ("quizTopicPictures.overview=..."). False when there is no '='.
    bool ApplyOverride(const std::string& assignment);
    void Set(const std::string& key, nlohmann::json value);
    void Clear() { values_ = nlohmann::json::object(); }

    // Empty text / fallback when the key is missing or not of that kind.
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    int GetInt(const std::string& key, int fallback = 0) const;
    const nlohmann::json* Find(const std::string& key) const;
    const nlohmann::json& values() const { return values_; }

private:
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace trephine
