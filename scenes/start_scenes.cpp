#include "scenes/start_scenes.h"

#include "account/server_manager.h"
#include "app/scene_names.h"
#include "app/start_components.h"
#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "engine/scene/scene.h"

namespace trephine {

void RegisterServiceTemplates() {
    auto& r = Registry::Get();
    r.RegisterTemplate("Services/Savings Manager", [](SceneObject& root) { root.AddComponent<SavingsController>(); });
    r.RegisterTemplate("Services/Server", [](SceneObject& root) { root.AddComponent<ServerManager>(); });
    r.RegisterTemplate("Services/DataService", [](SceneObject& root) { root.AddComponent<DataService>(); });
}

void RegisterStartScene() {
    Registry::Get().RegisterScene(SceneNames::Start, [](Scene&) { CreateObject("StartingScene")->AddComponent<StartingScene>(); });
}

void RegisterDashboardScene() {
    Registry::Get().RegisterScene(SceneNames::Dashboard, [](Scene&) {
        auto& r = Registry::Get();
        auto* creator = CreateObject("SingletonCreator")->AddComponent<SingletonCreator>();
        creator->savingsTemplate = r.FindTemplate("Services/Savings Manager");
        creator->serverTemplate = r.FindTemplate("Services/Server");
        CreateObject("SingletonStarter")->AddComponent<SingletonStarter>();
        CreateObject("PlatformController")->AddComponent<PlatformController>();
    });
}

}  // namespace trephine
