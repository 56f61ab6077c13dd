// Scenes (a named set of root objects, built by a registered builder), object templates, and the
// static scene API behaviours use: load by name at once or asynchronously, keep across loads,
// find components, instantiate templates, destroy.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/object.h"

namespace trephine {

template <typename T> class Task;

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}
    ~Scene();
    const std::string& name() const { return name_; }
    const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }
    // First object with that name at any depth (depth first over the roots), or null.
    SceneObject* Find(std::string_view name) const;

private:
    friend class SceneObject;
    friend class Transform;
    friend class Engine;
    std::string name_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

// A named builder that fills a fresh root object; Instantiate runs it.
class ObjectTemplate {
public:
    using Builder = std::function<void(SceneObject& root)>;
    ObjectTemplate(std::string path, Builder builder) : path_(std::move(path)), builder_(std::move(builder)) {}
    const std::string& path() const { return path_; }
    // Last path segment: the name a fresh copy gets.
    std::string name() const;
    void Build(SceneObject& root) const { builder_(root); }

private:
    std::string path_;
    Builder builder_;
};

// Scene builders and object templates by name, shared by every engine of the process.
class Registry {
public:
    static Registry& Get();
    void RegisterScene(const std::string& name, SceneBuilder builder) { scenes_[name] = std::move(builder); }
    const SceneBuilder* FindScene(const std::string& name) const;
    std::vector<std::string> SceneNames() const;
    const ObjectTemplate& RegisterTemplate(const std::string& path, ObjectTemplate::Builder builder);
    const ObjectTemplate* FindTemplate(const std::string& path) const;
    std::vector<std::string> TemplatePaths() const;

private:
    std::map<std::string, SceneBuilder> scenes_;
    std::map<std::string, std::unique_ptr<ObjectTemplate>> templates_;
};

namespace SceneManager {
void LoadScene(const std::string& name);            // at the end of this frame
Task<void> LoadSceneAsync(const std::string& name); // completes a few frames later
std::string ActiveSceneName();
Scene* ActiveScene();
}  // namespace SceneManager

// A fresh object: a child of parent, or a root of the active scene (the scene being built while
// a scene builder runs).
SceneObject* CreateObject(const std::string& name, SceneObject* parent = nullptr);
SceneObject* Instantiate(const ObjectTemplate& tmpl, SceneObject* parent = nullptr, bool keepWorld = false);
SceneObject* Instantiate(const std::string& templatePath, SceneObject* parent = nullptr, bool keepWorld = false);
// Destruction is deferred to the end of the frame.
void Destroy(SceneObject* object);
void Destroy(Component* component);
// Moves the object's root into the set of objects that survive scene loads.
void KeepAcrossLoads(SceneObject* object);

// Calls f on every object in the loaded scene and the persistent set, depth first.
void ForEachObject(const std::function<void(SceneObject&)>& f);
// First object with that name anywhere (active ones first), or null.
SceneObject* FindObject(std::string_view name);

template <typename T> T* FindObjectOfType(bool includeInactive = false) {
    T* found = nullptr;
    ForEachObject([&](SceneObject& o) {
        if (found || (!includeInactive && !o.activeInHierarchy()) || o.destroyPending()) return;
        found = o.GetComponent<T>();
    });
    return found;
}
template <typename T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    ForEachObject([&](SceneObject& o) {
        if ((!includeInactive && !o.activeInHierarchy()) || o.destroyPending()) return;
        for (auto* t : o.GetComponents<T>()) out.push_back(t);
    });
    return out;
}

}  // namespace trephine
