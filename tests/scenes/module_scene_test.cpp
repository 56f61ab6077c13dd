// The module scene frame: every part exists under its field's name and is wired to the others.
#include <gtest/gtest.h>

#include "app/scene_controller.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "interaction/input_receiver.h"
#include "interaction/next_frame_button.h"
#include "scenes/module_scene.h"
#include "tests/support/app_fixture.h"
#include "ui/pop_ups.h"
#include "ui/ui_controller.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class ModuleSceneTest : public AppTest {};

TEST_F(ModuleSceneTest, TheDemoHasEveryPartUnderItsFieldNameAndWired) {
    // The checks down to the first frame run straight after loading, so the wiring must be
    // complete by the time LoadSceneNow returns.
    ASSERT_TRUE(engine->LoadSceneNow(kModuleDemoScene));
    // A missing name does not end the loop, so one run reports every absent part by name.
    for (const char* name :
         {"CameraDummy", "MainCamera", "InputReceiver", "StateController", "UiController",
          "Button_EnterFullscreen", "Button_ExitFullscreen", "Toggle_StartDrawing", "HamburgerMenu",
          "panel_Credits", "panel_Bibliography", "Button_Home", "ButtonParent", "NextFrameButton",
          "SceneLoader", "Model"})
        EXPECT_NE(FindObject(name), nullptr) << name;
    auto* camera = FindObjectOfType<CameraController>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->MainCamera, Camera::main());
    EXPECT_EQ(camera->MainCamera->object().parent(), camera->CameraDummy);
    auto* ui = FindObjectOfType<UiController>();
    ASSERT_NE(ui, nullptr);
    // Both controllers must hold the same camera object, as pointers are compared here.
    EXPECT_EQ(ui->currentCamera, camera->MainCamera);
    EXPECT_EQ(ui->UiToMoves.size(), 4u);
    auto* loader = FindObjectOfType<PopUpSceneLoader>();
    ASSERT_NE(loader, nullptr);
    EXPECT_EQ(loader->currentController, FindObjectOfType<SceneController>());
    // No state machine permission has been given yet; the initial Standard state grants them.
    Frames(1);
    EXPECT_TRUE(camera->canRotate);
    EXPECT_TRUE(camera->canPan);
    EXPECT_TRUE(camera->canZoom);
}

TEST_F(ModuleSceneTest, TheScreensNumbersDriveTheStatesAndTheControllersSceneChangeIsFaded) {
    ASSERT_TRUE(engine->LoadSceneNow(kModuleDemoScene));
    // One frame lets the initial state be entered before another is raised over it.
    Frames(1);
    auto* ui = FindObjectOfType<UiController>();
    auto* camera = FindObjectOfType<CameraController>();
    // No frame runs between a raise and its check, so the listeners must change the camera's
    // permissions within Raise itself; putting that off to the next update would fail here.
    ui->OnChangeState.Raise(UiController::kStateDrawing);
    EXPECT_FALSE(camera->canRotate);
    // Going back to normal must restore what drawing took away.
    ui->OnChangeState.Raise(UiController::kStateNormal);
    EXPECT_TRUE(camera->canRotate);
    ui->OnChangeState.Raise(UiController::kStateAR);
    EXPECT_FALSE(camera->canZoom);

    FindObjectOfType<SceneController>()->OnChangeScene.Raise("NS_Dashboard");
    // The fade is checked from both sides: 0.5 s after the raise the old scene must still be
    // active, and by 1.5 s in total (0.5 + 1.0) the new one must be. A fade retimed outside that
    // window needs these waits changed too.
    Seconds(0.5);
    EXPECT_EQ(SceneManager::ActiveSceneName(), kModuleDemoScene);
    Seconds(1.0);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "NS_Dashboard");
}

}  // namespace
