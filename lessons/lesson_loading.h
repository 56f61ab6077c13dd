// The delayed scene load of the training flow (cards, the training pop-up, the lesson scenes'
// buttons): 0.8 seconds for the loading fade, then the scene loads asynchronously in place of
// the current one. A lesson whose scene is not part of this build yet is refused before
// anything fades, with a notice that says so, rather than a frozen loading screen.
#pragma once
#include <string>

#include "engine/routine/routine.h"
#include "ui/pop_up.h"

namespace trephine {

inline constexpr double kLessonLoadDelay = 0.8;

Routine LoadYourAsyncScene(std::string sceneToLoad);
// Shows the loading overlay and fades it in (a LoadingFade on it or inside it).
void ShowLoading(SceneObject* canvasLoading);
// True when a scene of that name is built; otherwise logs it and shows the scene's
// PopUpNotBuilt notice, if it has one.
bool RequireBuilt(const std::string& sceneName);

// The notice for a lesson or experience that comes with a later version.
class PopUpNotBuilt : public PopUpBehaviour {
  public:
    static constexpr const char* kMessage =
        "<b>Not available yet</b>\nThis part of the training comes with a later version of "
        "Trephine.";
    std::string scene;  // the scene asked for, logged
    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpNotBuilt"; }
};

}  // namespace trephine
