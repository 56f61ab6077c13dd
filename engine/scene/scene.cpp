/*
 * Answers name lookups for scenes, objects and templates, and forwards the free scene functions to
 * the current engine, which does the actual loading, creating and destroying. Builders and
 * templates sit in one process-wide registry and must be registered before anything asks for them
 * by name. Instantiating by path resolves the template there first, then hands it to the engine.
 */
#include "engine/scene/scene.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace trephine {

Scene::~Scene() { roots_.clear(); }

SceneObject* Scene::Find(std::string_view name) const {
    for (const auto& root : roots_) {
        // A root is tested before its descendants, and its whole subtree before the next root.
        // With roots A (child X) and X, a search for X returns A's child. Unlike FindObject, this
        // does not skip objects awaiting destruction.
        if (root->name() == name) return root.get();
        if (auto* found = root->FindDescendant(name)) return found;
    }
    return nullptr;
}

std::string ObjectTemplate::name() const {
    auto slash = path_.rfind('/');
    // "ui/menu/Button" gives "Button"; a path without a slash is returned whole.
    return slash == std::string::npos ? path_ : path_.substr(slash + 1);
}

Registry& Registry::Get() {
    // Built on the first call, so registrations made during static initialisation work whatever
    // order the source files initialise in.
    static Registry registry;
    return registry;
}

const SceneBuilder* Registry::FindScene(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : &it->second;
}

std::vector<std::string> Registry::SceneNames() const {
    std::vector<std::string> names;
    for (const auto& [name, _] : scenes_) names.push_back(name);
    return names;
}

const ObjectTemplate& Registry::RegisterTemplate(const std::string& path, ObjectTemplate::Builder builder) {
    auto& slot = templates_[path];
    // Registering a path again frees the template it held before, so pointers obtained earlier for
    // that path must not be used afterwards. Templates under other paths keep their addresses.
    slot = std::make_unique<ObjectTemplate>(path, std::move(builder));
    return *slot;
}

const ObjectTemplate* Registry::FindTemplate(const std::string& path) const {
    auto it = templates_.find(path);
    return it == templates_.end() ? nullptr : it->second.get();
}

std::vector<std::string> Registry::TemplatePaths() const {
    std::vector<std::string> paths;
    for (const auto& [path, _] : templates_) paths.push_back(path);
    return paths;
}

void SceneManager::LoadScene(const std::string& name) { Engine::Current().LoadScene(name); }
Task<void> SceneManager::LoadSceneAsync(const std::string& name) { return Engine::Current().LoadSceneAsync(name); }
Scene* SceneManager::ActiveScene() { return Engine::Current().activeScene(); }
std::string SceneManager::ActiveSceneName() {
    Scene* s = Engine::Current().activeScene();
    return s ? s->name() : std::string();
}

SceneObject* CreateObject(const std::string& name, SceneObject* parent) {
    return Engine::Current().CreateObject(name, parent);
}

SceneObject* Instantiate(const ObjectTemplate& tmpl, SceneObject* parent, bool keepWorld) {
    return Engine::Current().Instantiate(tmpl, parent, keepWorld);
}

SceneObject* Instantiate(const std::string& templatePath, SceneObject* parent, bool keepWorld) {
    const ObjectTemplate* tmpl = Registry::Get().FindTemplate(templatePath);
    if (!tmpl) {
        Log::Error("no object template named " + templatePath);
        return nullptr;
    }
    return Instantiate(*tmpl, parent, keepWorld);
}

void Destroy(SceneObject* object) { Engine::Current().Destroy(object); }
void Destroy(Component* component) { Engine::Current().Destroy(component); }
void KeepAcrossLoads(SceneObject* object) { Engine::Current().KeepAcrossLoads(object); }
void ForEachObject(const std::function<void(SceneObject&)>& f) { Engine::Current().ForEachObject(f); }

// The walk cannot stop early, so two candidates are kept: the first match of any kind and the
// first active one. If an inactive "Door" comes before an active "Door", the active one is
// returned; the inactive one is the fallback.
SceneObject* FindObject(std::string_view name) {
    SceneObject* firstActive = nullptr;
    SceneObject* first = nullptr;
    ForEachObject([&](SceneObject& o) {
        if (o.name() != name || o.destroyPending()) return;
        if (!first) first = &o;
        if (!firstActive && o.activeInHierarchy()) firstActive = &o;
    });
    return firstActive ? firstActive : first;
}

}  // namespace trephine
