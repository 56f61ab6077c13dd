// Object templates of the UI shell: the pop-up panel, the disclaimer panel and the loading
// screen, and the pieces every module scene carries (scene loader, exit confirmation).
#pragma once

namespace trephine {

class SceneController;
class SceneObject;
class PopUpSceneLoader;

namespace ShellTemplates {
inline constexpr const char* PopUpPanel = "PopUps/PopUpPanel";
inline constexpr const char* DisclaimerPanel = "PopUps/DisclaimerPanel";
inline constexpr const char* LoadingScreen = "UI/LoadingScreen";
}  // namespace ShellTemplates

void RegisterShellTemplates();

// Adds the scene loader (bound to the scene's controller), the loading screen and an exit button
// ("Button_Exit") that asks "Exit this Module?" to a module scene's canvas.
PopUpSceneLoader* AddModuleShell(SceneObject* canvas, SceneController* controller);

}  // namespace trephine
