// The offline notice, the locked account buttons and the two connection pop-ups.
#include "account/connectivity.h"

#include "app/scene_names.h"
#include "engine/math/color.h"
#include "engine/platform/application.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"

namespace trephine {

namespace {
bool Offline() {
    return Application::internetReachability() == NetworkReachability::NotReachable;
}
}  // namespace

void CheckForConnection::Start() {
    if (close)
        close_ = close->onClick.Subscribe([] { SceneManager::LoadScene(SceneNames::Dashboard); });
}

void CheckForConnection::Update() {
    if (!root) return;
    bool offline = Offline();
    if (root->activeSelf() != offline) root->SetActive(offline);
}

void ConnectionController::Update() {
    if (!Offline()) return;
    if (connectionText && connectionText->text().empty()) {
        connectionText->SetColor(Color::red());
        connectionText->SetText(kMissingConnection);
    }
    for (Button* button : {createAccount, login, forgotPass})
        if (button) button->SetInteractable(false);
}

void PopUpConnectionLost::Start() {
    // A pop-up panel the scene already holds serves as the copy; else one is made from the
    // template. The disclaimer's panel is not one: it has no close button, so nothing could show.
    for (PopUpReferences* existing : FindObjectsOfType<PopUpReferences>(true)) {
        if (dynamic_cast<DisclaimerReference*>(existing)) continue;
        // The references sit inside the panel's copy; the copy is what shows and hides, so its
        // shade goes with it: the ancestor right under the canvas.
        SceneObject* copy = &existing->object();
        while (copy->parent() && !copy->parent()->GetComponent<Canvas>()) copy = copy->parent();
        spawnedModel = copy;
        references = existing;
        return;
    }
    EnsureCopy();
}

void PopUpConnectionLost::Execute() {
    if (!HasParts()) return;
    Show();
    SetText(kText);
    BindYes([this] { Hide(); });
    references->Button_Close->object().SetActive(false);
}

void PopUpNoWifi::Start() {
    EnsureCopy();
}

void PopUpNoWifi::Execute() {
    if (!HasParts()) return;
    Show();
    SetText(kText);
    BindYes([this] { LoadSpecificScene(SceneNames::Quiz); });
    BindClose([this] { Hide(); });
}

}  // namespace trephine
