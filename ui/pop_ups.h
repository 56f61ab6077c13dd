// The UI shell's pop-ups: the scene loader with its module-exit confirmation, the overview exit,
// the restart to a given step, clearing the drawing, the coming-soon notice and the medical
// disclaimer.
#pragma once
#include <string>

#include "ui/pop_up.h"

namespace trephine {

class SceneController;

// Turns the scene controller's OnChangeScene into a faded scene change, opens every scene by
// fading the loading screen away, and confirms leaving the module.
class PopUpSceneLoader : public PopUpBehaviour {
public:
    const ObjectTemplate* pauseTemplate = nullptr;  // the loading screen, holding a LoadingFade
    SceneController* currentController = nullptr;

    static constexpr double kLoadDelay = 1.1;  // seconds between the fade-in and the load

    void Start() override;
    void Execute() override;
    void LoadSpecificScene(const std::string& SceneToLoad) override;
    const char* CopyName() const override { return "PopUpSceneLoader"; }
    // Quitting the app from inside the module (closing the window, Ctrl+Q) asks the same
    // question; confirming quits instead of returning to the dashboard. False when the
    // confirmation cannot be shown, or is already showing for a quit (asked twice: quit).
    bool ConfirmQuit();

private:
    bool confirmingQuit_ = false;
    Routine FadedLoad(std::string scene);
    LoadingFade* SpawnLoadingScreen();
    Subscription changeScene_;
};

class PopUpOverviewExit : public PopUpBehaviour {
public:
    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpOverviewExit"; }

private:
    Subscription click_;
};

class PopUpRestartToSpecificScene : public PopUpBehaviour {
public:
    std::string sceneToLoad;
    std::string textToShow = "Go back to Step 1: Craniotomy selection?";
    PopUpSceneLoader* sceneLoader = nullptr;

    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpRestartToSpecificScene"; }
};

// What clears the drawing notes; the drawing controller fulfils it.
class IResetDraw {
public:
    virtual ~IResetDraw() = default;
    virtual void ResetDraw() = 0;
};

class PopUpDraw : public PopUpBehaviour {
public:
    IResetDraw* drawController = nullptr;

    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpDraw"; }
};

class PopUpCoomingSoon : public PopUpBehaviour {
public:
    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpCoomingSoon"; }
};

class PopUpDisclaimer : public PopUpBehaviour {
public:
    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpDisclaimer"; }

private:
    Subscription toggle_, link_;
};

}  // namespace trephine
