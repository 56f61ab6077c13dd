#include "engine/resources/resources.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/resources/model.h"
#include "engine/scene/scene.h"

namespace trephine {

namespace fs = std::filesystem;

namespace {
std::string g_root = "content";
std::string g_generatedRoot;
const char* kExtensions[] = {".xml", ".txt", ".json", ".png", ".jpg", ".jpeg", ".glb", ".gltf", ".mp4", ".webm", ""};
const char* kTextExtensions[] = {".xml", ".txt", ".json"};
const char* kModelExtensions[] = {".glb", ".gltf"};
// Models by file, so that every instance of one shares its meshes and materials.
// Models may be read on a worker (a model prepared while the user is elsewhere), so the map is
// guarded; the roots are set at start-up, before any worker reads.
std::map<std::string, std::shared_ptr<const Model>> g_models;
std::mutex g_modelsMutex;

std::optional<std::string> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Resource names never climb out of the content folder.
bool SafeName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    for (const auto& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

// The first "<root>/<name><ext>" that exists, content before generated assets.
template <std::size_t N>
std::optional<std::string> FindFile(const std::string& name, const char* const (&extensions)[N]) {
    if (!SafeName(name)) return std::nullopt;
    for (const std::string* root : {&g_root, &g_generatedRoot}) {
        if (root->empty()) continue;
        for (const char* ext : extensions) {
            fs::path p = fs::path(*root) / (name + ext);
            std::error_code ec;
            if (fs::is_regular_file(p, ec)) return p.string();
        }
    }
    return std::nullopt;
}
}  // namespace

void Resources::SetRoot(const std::string& dir) {
    if (dir == g_root) return;  // the same folder: what was read from it still stands
    g_root = dir;
    std::lock_guard lock(g_modelsMutex);
    g_models.clear();
}
const std::string& Resources::Root() {
    return g_root;
}
void Resources::SetGeneratedRoot(const std::string& dir) {
    if (dir == g_generatedRoot) return;
    g_generatedRoot = dir;
    std::lock_guard lock(g_modelsMutex);
    g_models.clear();
}
const std::string& Resources::GeneratedRoot() {
    return g_generatedRoot;
}

std::optional<std::string> Resources::Resolve(const std::string& name) {
    return FindFile(name, kExtensions);
}

std::optional<std::string> Resources::LoadText(const std::string& name) {
    if (!SafeName(name)) return std::nullopt;
    for (const char* ext : kTextExtensions)
        if (auto text = ReadFile(fs::path(g_root) / (name + ext))) return text;
    std::error_code ec;
    fs::path exact = fs::path(g_root) / name;
    if (fs::is_regular_file(exact, ec)) return ReadFile(exact);
    return std::nullopt;
}

std::vector<TextResource> Resources::LoadAllText(const std::string& folder) {
    std::vector<TextResource> out;
    if (!SafeName(folder)) return out;
    std::error_code ec;
    fs::path dir = fs::path(g_root) / folder;
    if (!fs::is_directory(dir, ec)) return out;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file()) continue;
        auto ext = entry.path().extension().string();
        if (std::find(std::begin(kTextExtensions), std::end(kTextExtensions), ext) ==
            std::end(kTextExtensions))
            continue;
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename() < b.filename(); });
    for (const auto& f : files)
        if (auto text = ReadFile(f)) out.push_back({f.stem().string(), std::move(*text)});
    return out;
}

std::optional<std::vector<unsigned char>> Resources::LoadBytes(const std::string& name) {
    auto path = Resolve(name);
    if (!path) return std::nullopt;
    auto text = ReadFile(*path);
    if (!text) return std::nullopt;
    return std::vector<unsigned char>(text->begin(), text->end());
}

const ObjectTemplate* Resources::LoadTemplate(const std::string& path) {
    return Registry::Get().FindTemplate(path);
}

std::shared_ptr<const Model> Resources::LoadModel(const std::string& path) {
    auto file = FindFile(path, kModelExtensions);
    if (!file) {
        std::string where = g_generatedRoot.empty() ? g_root : g_root + " or " + g_generatedRoot;
        throw ModelError(path, "no model file (" + path + ".glb or .gltf) in " + where);
    }
    // Held while reading, so that a second caller of the same model waits for the first one's
    // read instead of reading it again.
    std::lock_guard lock(g_modelsMutex);
    if (auto it = g_models.find(*file); it != g_models.end()) return it->second;
    auto model = std::make_shared<const Model>(Model::ReadFile(*file));
    g_models[*file] = model;
    return model;
}

}  // namespace trephine
