// Reading the reference image library.
#include "engine/ar/reference_library.h"

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/resources/resources.h"

namespace trephine {

// Reading is all or nothing: the first fault ends it, and entries already read are dropped. The
// error counts from zero, so a second entry without a name gives "images[1].name: ...". An empty
// "images" list is valid and gives an empty vector, which callers must tell apart from nullopt.
std::optional<std::vector<ReferenceImage>> ParseReferenceLibrary(const std::string& text,
                                                                 std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<ReferenceImage>> {
        if (error) *error = why;
        return std::nullopt;
    };
    // The false turns exceptions off, so malformed text comes back as a discarded value.
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("not JSON");
    if (!doc.is_object() || !doc.contains("images") || !doc["images"].is_array())
        return fail("no \"images\" list");
    std::vector<ReferenceImage> images;
    std::set<std::string> names;
    int index = 0;
    for (const auto& entry : doc["images"]) {
        std::string at = "images[" + std::to_string(index++) + "]";
        if (!entry.is_object()) return fail(at + ": not an object");
        ReferenceImage image;
        if (!entry.contains("name") || !entry["name"].is_string() ||
            entry["name"].get<std::string>().empty())
            return fail(at + ".name: a non-empty text is required");
        image.name = entry["name"].get<std::string>();
        // The second member is false when the set already held the name. Names must be unique
        // because a tracked image refers to its reference by name.
        if (!names.insert(image.name).second)
            return fail(at + ".name: \"" + image.name + "\" appears twice");
        if (!entry.contains("widthMeters") || !entry["widthMeters"].is_number())
            return fail(at + ".widthMeters: a number is required");
        double width = entry["widthMeters"].get<double>();
        // Both bounds are exclusive, and NaN fails the comparisons too.
        if (!(width > 0 && width < 10 && std::isfinite(width)))
            return fail(at + ".widthMeters: must lie between 0 and 10 metres");
        image.widthMeters = static_cast<float>(width);
        // Unlike the name, the picture may be an empty text here.
        if (!entry.contains("picture") || !entry["picture"].is_string())
            return fail(at + ".picture: a picture name is required");
        image.picture = entry["picture"].get<std::string>();
        images.push_back(std::move(image));
    }
    return images;
}

std::optional<std::vector<ReferenceImage>> LoadReferenceLibrary(std::string* error) {
    auto text = Resources::LoadText(kReferenceLibrary);
    if (!text) {
        if (error) *error = std::string(kReferenceLibrary) + ".json: not found";
        return std::nullopt;
    }
    std::string why;
    // The parser writes to a local text, so its reason can be prefixed with the resource's name
    // even though the caller's error may be null.
    auto images = ParseReferenceLibrary(*text, &why);
    if (!images && error) *error = std::string(kReferenceLibrary) + ".json: " + why;
    return images;
}

}  // namespace trephine
