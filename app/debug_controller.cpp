// The debug overlay's lines and its reachability watch.
#include "app/debug_controller.h"

#include "engine/core/config.h"
#include "engine/platform/application.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"

namespace trephine {

// Maps the platform's report to a yes or no: carrier data and local network both count, so true
// does not prove that a given server answers.
bool DebugController::CheckForConnection() const {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

// A missing setting, or one holding anything but a boolean, counts as off: the number 1 or the
// text "true" does not show the lines.
bool DebugController::ShowsLines() {
    const auto* value = Config::Get().Find(kShowSetting);
    return value && value->is_boolean() && value->get<bool>();
}

void DebugController::Start() {
    if (debugTexT) debugTexT->SetEnabled(ShowsLines());
    for (IDebug* publisher : FindObjectsOfType<IDebug>())
        publishers_ += publisher->OnDebugUpdate.Subscribe(
            [this](const std::string& line, Mode mode) { ShowLine(line, mode); });
    // The first state is raised whatever it is, so listeners need not wait for a change.
    lastConnectionStatus = CheckForConnection();
    OnConnectionStatus.Raise(lastConnectionStatus);
}

void DebugController::Update() {
    bool reachable = CheckForConnection();
    // Only a steady connection is silent. Losing access raises false at once and again each frame;
    // the first frame back raises true, and the next returns here.
    if (reachable && lastConnectionStatus) return;
    lastConnectionStatus = reachable;
    OnConnectionStatus.Raise(lastConnectionStatus);
}

void DebugController::ShowLine(const std::string& line, Mode mode) {
    if (!debugTexT) return;
    if (mode == Mode::Suppletive)
        debugTexT->SetText(line + "\n");
    else
        debugTexT->SetText(debugTexT->text() + line + "\n");
}

}  // namespace trephine
