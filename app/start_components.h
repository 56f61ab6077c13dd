// The components that start the app and make sure the long-lived services exist: the start
// scene's loader, the creators of the services from their object templates, and the platform
// switches. Each acts once, when its scene loads.
#pragma once
#include <vector>

#include "engine/scene/scene.h"

namespace trephine {

class SavingsController;
class ServerManager;
class DataService;
class RectTransform;

// The first scene's only component: loads the dashboard when it starts.
class StartingScene : public Component {
public:
    void Start() override;
};

// Copies the settings-store and account-manager templates for whichever service is missing,
// then removes itself.
class SingletonCreator : public Component {
public:
    const ObjectTemplate* savingsTemplate = nullptr;
    const ObjectTemplate* serverTemplate = nullptr;
    SavingsController* savingsController = nullptr;
    ServerManager* serverManager = nullptr;
    void Awake() override;
};

// Touches the catalog and settings services so that both exist.
class SingletonStarter : public Component {
public:
    void Awake() override;
};

// On Android (and in the Windows authoring environment) shows the mobile-only objects and makes
// room for the taller top menu.
class PlatformController : public Component {
public:
    std::vector<SceneObject*> ToEnable;
    RectTransform* topMenu = nullptr;
    void Awake() override;
};

// Lets a module scene open on its own: makes the catalog service from its template when there is
// none and starts a session on "Pterional" when none was chosen, then removes itself.
class DataHotspot : public Component {
public:
    const ObjectTemplate* serviceTemplate = nullptr;
    DataService* service = nullptr;
    void Awake() override;
};

}  // namespace trephine
