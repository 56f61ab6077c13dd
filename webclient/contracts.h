// Wire records of the web service: one plain record per JSON object it sends or receives, every
// field named as its JSON key. A field whose key is absent (or null) is std::nullopt.
#pragma once
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace trephine {

using OptText = std::optional<std::string>;
using OptTexts = std::optional<std::vector<std::string>>;

struct BannerContract {
    OptText text, title, image, topic, url;
};
struct NewsContract {
    OptText text, title, image, topic, url;
};
struct ModuleContract {
    OptText code, topic, type, area, name, image, url;
};
struct PreferenceContract {
    OptText code, name;
};
struct UserModuleContract {
    OptText id;
};
struct RegistrationContract {
    OptText password, firstname, lastname, country, email, position;
    OptTexts interests;
};
struct EditContract {
    OptText firstname, lastname, country, position;
    OptTexts interests;
};
struct UserContract {
    OptText firstname, lastname, country, email, position;
    OptTexts interests;
    std::optional<std::vector<UserModuleContract>> modules;
};
struct WpErrorContract {
    OptText code, message;
};

// Reading: keys in any order, unknown keys ignored, absent keys stay null; a value of the wrong
// JSON type throws ResponseReadError.
void ReadContract(const nlohmann::json& j, BannerContract& out);
void ReadContract(const nlohmann::json& j, NewsContract& out);
void ReadContract(const nlohmann::json& j, ModuleContract& out);
void ReadContract(const nlohmann::json& j, PreferenceContract& out);
void ReadContract(const nlohmann::json& j, UserModuleContract& out);
void ReadContract(const nlohmann::json& j, RegistrationContract& out);
void ReadContract(const nlohmann::json& j, EditContract& out);
void ReadContract(const nlohmann::json& j, UserContract& out);
void ReadContract(const nlohmann::json& j, WpErrorContract& out);

// Writing (request bodies): every field, null as JSON null; nlohmann's object keeps keys in
// ascending byte order.
nlohmann::json WriteContract(const RegistrationContract& c);
nlohmann::json WriteContract(const EditContract& c);
nlohmann::json WriteContract(const UserModuleContract& c);

// A whole answer body (UTF-8 text) read as one contract, or as an array of them.
template <typename T>
T ReadJson(const std::string& body);
template <typename T>
std::vector<T> ReadJsonArray(const std::string& body);

}  // namespace trephine
