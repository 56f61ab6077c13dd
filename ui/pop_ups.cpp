/*
 * Gives each of the shell's pop-ups its text and the actions behind its buttons. Start makes the
 * hidden copy, so it has to come before Execute, which shows the panel and binds the buttons anew
 * each time. Scene changes asked for by the scene controller or the restart pop-up go through
 * PopUpSceneLoader: it fades a loading screen in, waits, then loads the scene, where another
 * loader's Start can fade a fresh loading screen away.
 */
#include "ui/pop_ups.h"

#include "app/scene_controller.h"
#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace trephine {

// ---- PopUpSceneLoader -----------------------------------------------------------------------

void PopUpSceneLoader::Start() {
    if (!currentController) currentController = FindObjectOfType<SceneController>();
    if (currentController)
        changeScene_ = currentController->OnChangeScene.Subscribe([this](const std::string& s) { LoadSpecificScene(s); });
    // Done before the template check, so the exit question still works in a scene without a
    // loading screen.
    EnsureCopy();
    if (!pauseTemplate) {
        Log::Warning("PopUpSceneLoader on " + name() + ": the loading screen template is missing");
        return;
    }
    if (LoadingFade* fade = SpawnLoadingScreen()) fade->FadeOut();
}

LoadingFade* PopUpSceneLoader::SpawnLoadingScreen() {
    if (!pauseTemplate) return nullptr;
    SceneObject* screen = Instantiate(*pauseTemplate);
    screen->SetActive(true);
    return screen->GetComponentInChildren<LoadingFade>(true);
}

void PopUpSceneLoader::Execute() {
    if (!HasParts()) return;
    // Takes back an earlier quit question: from here the yes button leads to the dashboard again.
    confirmingQuit_ = false;
    Show();
    SetText("Exit this Module?");
    BindYes([] {
        DataService::Instance().currentSession.bookmark.currentLesson = nullptr;
        SceneManager::LoadScene(SceneNames::Dashboard);
    });
    BindClose([this] { Hide(); });
}

bool PopUpSceneLoader::ConfirmQuit() {
    if (!HasParts()) return false;
    // A first call shows the question and returns true; a second while it is still open returns
    // false. If the user closed it in between, or the panel is showing the module exit instead,
    // the question is put again.
    if (confirmingQuit_ && spawnedModel->activeSelf()) return false;
    Execute();
    // Execute clears this flag and binds the dashboard action, so both the flag and the quit
    // action must be set after it.
    confirmingQuit_ = true;
    BindYes([] { Application::Quit(); });
    return true;
}

void PopUpSceneLoader::LoadSpecificScene(const std::string& SceneToLoad) { StartRoutine(FadedLoad(SceneToLoad)); }

// The name is taken by value because the routine goes on after the caller's string may be gone.
Routine PopUpSceneLoader::FadedLoad(std::string scene) {
    if (LoadingFade* fade = SpawnLoadingScreen()) fade->FadeIn();
    else Log::Warning("PopUpSceneLoader on " + name() + ": the loading screen template is missing");
    // The fade-in takes 0.75 s, so the screen stays covered for another 0.35 s before the load.
    co_await Wait::Seconds(kLoadDelay);
    SceneManager::LoadScene(scene);
}

// ---- the other shell pop-ups ----------------------------------------------------------------

void PopUpOverviewExit::Start() {
    EnsureCopy();
    if (auto* b = GetComponent<Button>()) click_ = b->onClick.Subscribe([this] { Execute(); });
}

void PopUpOverviewExit::Execute() {
    if (!HasParts()) return;
    Show();
    SetText("Exit this Module?");
    // Its two buttons do what the scene data binds to them.
}

void PopUpRestartToSpecificScene::Start() {
    if (!sceneLoader) sceneLoader = FindObjectOfType<PopUpSceneLoader>();
    EnsureCopy();
}

void PopUpRestartToSpecificScene::Execute() {
    if (!HasParts()) return;
    Show();
    SetText(textToShow);
    BindYes([this] {
        // The load runs as a routine of the scene loader, so hiding this panel right after does
        // not cut it short.
        if (sceneLoader) sceneLoader->LoadSpecificScene(sceneToLoad);
        Hide();
    });
    BindClose([this] { Hide(); });
}

void PopUpDraw::Start() {
    if (!drawController) drawController = FindObjectOfType<IResetDraw>();
    EnsureCopy();
}

void PopUpDraw::Execute() {
    if (!HasParts()) return;
    Show();
    SetText("Clear all the visual notes?");
    BindYes([this] {
        if (!drawController) return;
        drawController->ResetDraw();
        Hide();
    });
    BindClose([this] { Hide(); });
}

void PopUpCoomingSoon::Start() { EnsureCopy(); }

void PopUpCoomingSoon::Execute() {
    Show();  // shown before its parts are checked
    if (!HasParts()) return;
    // Each pop-up has its own copy of the panel, so hiding the button here leaves the others'
    // buttons alone.
    references->Button_Yes->object().SetActive(false);
    SetText("Coming soon");
    if (Text* label = references->Button_Close->GetComponentInChildren<Text>(true)) label->SetText("Stay tuned!");
    BindClose([this] { Hide(); });
}

// ---- PopUpDisclaimer ------------------------------------------------------------------------

void PopUpDisclaimer::Start() {
    if (!spawnedModel) {
        EnsureCopy();
        Hide();
        Execute();
    }
    // Checked last, so that an earlier acceptance hides again what Execute has just shown.
    if (SavingsController::Instance().GetDisclaimerValue()) {
        object().SetActive(false);
        Hide();
    }
}

void PopUpDisclaimer::Execute() {
    // HasParts is not asked, since this panel may lack a text or a close button. A panel without
    // the disclaimer's own references is not shown at all.
    auto* refs = dynamic_cast<DisclaimerReference*>(references);
    if (!refs) return;
    Show();
    if (refs->toggle && refs->Button_Yes) {
        Button* yes = refs->Button_Yes;
        // The toggle reports only changes, so the button's first state is set by hand.
        yes->object().SetActive(refs->toggle->isOn());
        toggle_ = refs->toggle->onValueChanged.Subscribe([yes](bool on) { yes->object().SetActive(on); });
    }
    BindYes([this] {
        Hide();
        SavingsController::Instance().SetDisclaimerValueToTrue();
    });
    link_.Reset();
    if (refs->linkToDisclaimerURL)
        link_ = refs->linkToDisclaimerURL->onClick.Subscribe(
            [] { Application::OpenURL(Config::Get().GetString("termsOfUseUrl")); });
}

}  // namespace trephine
