/*
 * Loads the named scene directly when the button on the same object is clicked, with no loading
 * screen.
 */
#include "ui/scene_link_button.h"

#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"

namespace trephine {

void SceneLinkButton::Start() {
    auto* button = GetComponent<Button>();
    // Without a name the click stays unbound.
    if (!button || sceneToLoad.empty()) return;
    click_ = button->onClick.Subscribe([this] { SceneManager::LoadScene(sceneToLoad); });
}

}  // namespace trephine
