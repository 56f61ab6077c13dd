// Reading and writing the web service's wire records as JSON.
#include "webclient/contracts.h"

#include <nlohmann/json.hpp>

#include "webclient/errors.h"

namespace trephine {
namespace {

using nlohmann::json;

// Turns the service's JSON answers into plain records, and records into JSON request bodies. An
// answer goes through Parse, then ReadJson or ReadJsonArray passes the value to the ReadContract
// overload for the record type, which insists on an object and pulls its fields out through Text
// and Texts. Whatever does not fit surfaces as ResponseReadError, the JSON library's parse errors
// included. In the other direction WriteContract builds an object, with Value turning a missing
// field into JSON null. The functions share no state.
const json& RequireObject(const json& j, const char* what) {
    if (!j.is_object()) throw ResponseReadError(std::string("expected a JSON object for ") + what);
    return j;
}

// Absent and null both give nullopt, while "" stays a present, empty text. Nothing is converted: a
// code sent as the number 7 throws, with the key named in the message.
OptText Text(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw ResponseReadError(std::string("field '") + key + "' is not a text");
    return it->get<std::string>();
}

// Null is accepted for the field itself but not inside the array: ["a", null] throws and the whole
// list is lost. An empty array gives a present, empty list, not nullopt.
OptTexts Texts(const json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_array())
        throw ResponseReadError(std::string("field '") + key + "' is not an array");
    std::vector<std::string> out;
    out.reserve(it->size());
    for (const auto& v : *it) {
        if (!v.is_string())
            throw ResponseReadError(std::string("field '") + key +
                                    "' holds a value that is not a text");
        out.push_back(v.get<std::string>());
    }
    return out;
}

json Value(const OptText& v) {
    return v ? json(*v) : json(nullptr);
}
// An empty list is written as [] and a missing one as null, the same two cases that Texts tells
// apart when reading.
json Value(const OptTexts& v) {
    return v ? json(*v) : json(nullptr);
}

}  // namespace

void ReadContract(const json& j, BannerContract& out) {
    RequireObject(j, "a banner");
    // The braces fill the members by position, in their declaration order in contracts.h. They all
    // have the same type, so reordering the struct alone would still compile and put texts in the
    // wrong fields. All fields are read before the assignment, so a throw leaves out as it was.
    out = {Text(j, "text"), Text(j, "title"), Text(j, "image"), Text(j, "topic"), Text(j, "url")};
}

void ReadContract(const json& j, NewsContract& out) {
    RequireObject(j, "a news item");
    out = {Text(j, "text"), Text(j, "title"), Text(j, "image"), Text(j, "topic"), Text(j, "url")};
}

void ReadContract(const json& j, ModuleContract& out) {
    RequireObject(j, "a module");
    out = {Text(j, "code"), Text(j, "topic"), Text(j, "type"), Text(j, "area"),
           Text(j, "name"), Text(j, "image"), Text(j, "url")};
}

void ReadContract(const json& j, PreferenceContract& out) {
    RequireObject(j, "a preference");
    out = {Text(j, "code"), Text(j, "name")};
}

void ReadContract(const json& j, UserModuleContract& out) {
    RequireObject(j, "a user module");
    out = {Text(j, "id")};
}

void ReadContract(const json& j, RegistrationContract& out) {
    RequireObject(j, "a registration");
    out = {Text(j, "password"), Text(j, "firstname"), Text(j, "lastname"),  Text(j, "country"),
           Text(j, "email"),    Text(j, "position"),  Texts(j, "interests")};
}

void ReadContract(const json& j, EditContract& out) {
    RequireObject(j, "a profile edit");
    out = {Text(j, "firstname"), Text(j, "lastname"), Text(j, "country"), Text(j, "position"),
           Texts(j, "interests")};
}

void ReadContract(const json& j, UserContract& out) {
    RequireObject(j, "a user");
    // The modules start as nullopt and are filled below. Since out is already assigned by then, a
    // bad module list throws with the other fields replaced.
    out = {Text(j, "firstname"), Text(j, "lastname"),   Text(j, "country"), Text(j, "email"),
           Text(j, "position"),  Texts(j, "interests"), std::nullopt};
    auto it = j.find("modules");
    if (it == j.end() || it->is_null()) return;
    if (!it->is_array()) throw ResponseReadError("field 'modules' is not an array");
    // Engages the optional even for an empty array, so a user with no modules stays distinct from
    // an answer without the key.
    out.modules.emplace();
    out.modules->reserve(it->size());
    for (const auto& m : *it) ReadContract(m, out.modules->emplace_back());
}

void ReadContract(const json& j, WpErrorContract& out) {
    RequireObject(j, "an error");
    out = {Text(j, "code"), Text(j, "message")};
}

json WriteContract(const RegistrationContract& c) {
    return json{{"password", Value(c.password)},  {"firstname", Value(c.firstname)},
                {"lastname", Value(c.lastname)},  {"country", Value(c.country)},
                {"email", Value(c.email)},        {"position", Value(c.position)},
                {"interests", Value(c.interests)}};
}

json WriteContract(const EditContract& c) {
    return json{{"firstname", Value(c.firstname)},
                {"lastname", Value(c.lastname)},
                {"country", Value(c.country)},
                {"position", Value(c.position)},
                {"interests", Value(c.interests)}};
}

json WriteContract(const UserModuleContract& c) {
    // Both pairs of braces matter: the inner one is a name and its value, which makes nlohmann
    // build an object. With a single pair the result would be the array ["id", value].
    return json{{"id", Value(c.id)}};
}

namespace {
json Parse(const std::string& body) {
    if (body.empty()) throw ResponseReadError("the answer body is empty");
    try {
        return json::parse(body);
    } catch (const json::exception& e) {
        // Not only syntax: a number too large for any number type is refused while parsing too.
        throw ResponseReadError(std::string("the answer is not JSON: ") + e.what());
    }
}
}  // namespace

// The type of out selects the ReadContract overload. The record is local, so one left half filled
// by a throw never reaches the caller.
template <typename T>
T ReadJson(const std::string& body) {
    T out;
    ReadContract(Parse(body), out);
    return out;
}

template <typename T>
std::vector<T> ReadJsonArray(const std::string& body) {
    json j = Parse(body);
    if (!j.is_array()) throw ResponseReadError("expected a JSON array");
    std::vector<T> out;
    out.reserve(j.size());
    // One element that does not fit throws and drops the whole list.
    for (const auto& element : j) ReadContract(element, out.emplace_back());
    return out;
}

// The templates are defined in this source file, so other sources can link only against the
// instantiations listed here. A new record type needs its own line, and another one if it is also
// read as an array.
template BannerContract ReadJson<BannerContract>(const std::string&);
template NewsContract ReadJson<NewsContract>(const std::string&);
template ModuleContract ReadJson<ModuleContract>(const std::string&);
template PreferenceContract ReadJson<PreferenceContract>(const std::string&);
template UserModuleContract ReadJson<UserModuleContract>(const std::string&);
template RegistrationContract ReadJson<RegistrationContract>(const std::string&);
template EditContract ReadJson<EditContract>(const std::string&);
template UserContract ReadJson<UserContract>(const std::string&);
template WpErrorContract ReadJson<WpErrorContract>(const std::string&);
template std::vector<BannerContract> ReadJsonArray<BannerContract>(const std::string&);
template std::vector<NewsContract> ReadJsonArray<NewsContract>(const std::string&);
template std::vector<ModuleContract> ReadJsonArray<ModuleContract>(const std::string&);
template std::vector<PreferenceContract> ReadJsonArray<PreferenceContract>(const std::string&);

}  // namespace trephine
