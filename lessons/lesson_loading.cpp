/*
 * Starts a lesson scene behind a loading overlay, or refuses it when the Registry does not hold
 * it. Callers ask RequireBuilt first, then call ShowLoading and start LoadYourAsyncScene as a
 * routine, because the routine does no check of its own.
 */
#include "lessons/lesson_loading.h"

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace trephine {

Routine LoadYourAsyncScene(std::string sceneToLoad) {
    co_await Wait::Seconds(kLessonLoadDelay);
    co_await SceneManager::LoadSceneAsync(sceneToLoad);
}

void ShowLoading(SceneObject* canvasLoading) {
    if (!canvasLoading) return;
    canvasLoading->SetActive(true);
    canvasLoading->transform().SetAsLastSibling();
    if (auto* fade = canvasLoading->GetComponentInChildren<LoadingFade>(true)) fade->FadeIn();
}

bool RequireBuilt(const std::string& sceneName) {
    if (!sceneName.empty() && Registry::Get().FindScene(sceneName)) return true;
    Log::Warning("Scena non ancora disponibile: \"" + sceneName + "\"");
    if (auto* notice = FindObjectOfType<PopUpNotBuilt>()) {
        notice->scene = sceneName;
        notice->Execute();
    }
    // Returned whether or not a notice was found, so the caller stops either way.
    return false;
}

void PopUpNotBuilt::Start() {
    EnsureCopy();
}

void PopUpNotBuilt::Execute() {
    EnsureCopy();
    Show();
    // Without its parts the notice is still shown, but its text, label and close handler are not
    // set here.
    if (!HasParts()) return;
    references->Button_Yes->object().SetActive(false);
    SetText(kMessage);
    if (Text* label = references->Button_Close->GetComponentInChildren<Text>(true))
        label->SetText("Close");
    BindClose([this] { Hide(); });
}

}  // namespace trephine
