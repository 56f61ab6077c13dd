// Resources: text resources and pictures under the content folder, named without extension as
// the behaviours write them ("XML_Files/NS_Craniotomies"), every text resource of a folder in name
// order, and object templates by path ("3D_Animations/Pterional").
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace trephine {

class ObjectTemplate;

struct TextResource {
    std::string name;  // file name without extension
    std::string text;
};

namespace Resources {
void SetRoot(const std::string& contentDir);
const std::string& Root();
// The text of "<root>/<name>.xml" (or .txt, .json, or the exact name); nothing when absent.
std::optional<std::string> LoadText(const std::string& name);
// Every text resource directly in the folder, by file name.
std::vector<TextResource> LoadAllText(const std::string& folder);
std::optional<std::vector<unsigned char>> LoadBytes(const std::string& name);
// Full path of an existing resource file for the name (picture extensions included), or nothing.
std::optional<std::string> Resolve(const std::string& name);
const ObjectTemplate* LoadTemplate(const std::string& path);
}  // namespace Resources

}  // namespace trephine
