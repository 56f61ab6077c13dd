/*
 * Brings up the dashboard and the long-lived services as scenes load, and adjusts the layout per
 * platform. The creators look for a loaded service first and copy a template only when there is
 * none, then destroy their own object.
 */
#include "app/start_components.h"

#include "account/server_manager.h"
#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "engine/platform/application.h"
#include "engine/ui/rect_transform.h"

namespace trephine {

void StartingScene::Start() { SceneManager::LoadScene(SceneNames::Dashboard); }

namespace {
// The service of type T: an existing one, else the one in a fresh copy of the template.
template <typename T> T* FindOrCopy(const ObjectTemplate* tmpl) {
    // Looking first keeps a scene that loads again from making a second service. The result is
    // null when there is no template or the copy holds no T.
    if (T* existing = FindObjectOfType<T>()) return existing;
    if (!tmpl) return nullptr;
    SceneObject* copy = Instantiate(*tmpl);
    return copy ? copy->GetComponentInChildren<T>(true) : nullptr;
}
}  // namespace

void SingletonCreator::Awake() {
    savingsController = FindOrCopy<SavingsController>(savingsTemplate);
    serverManager = FindOrCopy<ServerManager>(serverTemplate);
    Destroy(&object());
}

void SingletonStarter::Awake() {
    // Called for its side effect: Instance creates the service when none is loaded.
    DataService::Instance();
    SavingsController::Instance();
}

void PlatformController::Awake() {
    RuntimePlatform p = Application::platform();
    if (p != RuntimePlatform::Android && p != RuntimePlatform::WindowsEditor) return;
    for (SceneObject* o : ToEnable)
        if (o) o->SetActive(true);
    if (topMenu) topMenu->SetSizeDelta({0, 384});
}

void DataHotspot::Awake() {
    service = FindOrCopy<DataService>(serviceTemplate);
    // A session that already has a craniotomy is kept, so the default never replaces the user's
    // choice.
    if (service && !service->currentSession.Craniotomy) service->InitCraniotomy("Pterional");
    Destroy(&object());
}

}  // namespace trephine
