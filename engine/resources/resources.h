// Resources: text resources and pictures under the content folder, named without extension as
// the behaviours write them ("XML_Files/NS_Craniotomies"), every text resource of a folder in name
// order, object templates by path ("3D_Animations/Pterional"), and glTF models ("Models/Head").
// Files (pictures, bytes, models) are looked for in the content folder first, then in the folder
// of generated assets that the build makes; text resources are authored, so only in content.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trephine {

class ObjectTemplate;
class Model;

struct TextResource {
    std::string name;  // file name without extension
    std::string text;
};

namespace Resources {
void SetRoot(const std::string& contentDir);
const std::string& Root();
// The folder of generated assets searched after the content folder (empty: none).
void SetGeneratedRoot(const std::string& generatedDir);
const std::string& GeneratedRoot();
// The text of "<root>/<name>.xml" (or .txt, .json, or the exact name); nothing when absent.
std::optional<std::string> LoadText(const std::string& name);
// Every text resource directly in the folder, by file name.
std::vector<TextResource> LoadAllText(const std::string& folder);
std::optional<std::vector<unsigned char>> LoadBytes(const std::string& name);
// Full path of an existing resource file for the name (picture extensions included), or nothing.
std::optional<std::string> Resolve(const std::string& name);
const ObjectTemplate* LoadTemplate(const std::string& path);
// The model "<path>.glb" (or .gltf), read on first use and kept until a root changes. Throws
// ModelError naming the file, or the path when no file has it.
std::shared_ptr<const Model> LoadModel(const std::string& path);
}  // namespace Resources

}  // namespace trephine
