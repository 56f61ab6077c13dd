// The AR rig and controller of a module scene.
#include "scenes/ar_view.h"

#include "ar/ar_companions.h"
#include "ar/ar_controller.h"
#include "engine/ar/ar_components.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "interaction/next_frame_button.h"
#include "scenes/module_scene.h"
#include "scenes/ui_builder.h"
#include "ui/ui_controller.h"

namespace trephine {

namespace {
constexpr const char* kPlaceHint =
    "Move the device to find a surface, then touch it to place the model; lift your finger to "
    "fix it there.";
}  // namespace

ArController* BuildArView(ModuleScene& scene) {
    using namespace ui_build;
    UiController* ui = scene.ui;
    SceneObject* rig = ui->Ar_GO ? ui->Ar_GO : CreateObject("Ar_GO");

    // The placed root at the origin, the model under it unchanged in the standard view.
    SceneObject* root = CreateObject("ArModelRoot");
    SceneObject* fit = CreateObject("ArModelFit", root);
    scene.model->transform().SetParent(&fit->transform(), true);

    auto* session = CreateObject("ArSession", rig)->AddComponent<ArSession>();
    SceneObject* planes = CreateObject("ArPlanes", rig);
    auto* planeManager = planes->AddComponent<ArPlaneManager>();
    auto* raycaster = planes->AddComponent<ArRaycastManager>();
    planeManager->SetEnabled(false);
    raycaster->SetEnabled(false);

    SceneObject* cameraObject = CreateObject("ArCamera", rig);
    auto* arCamera = cameraObject->AddComponent<Camera>();
    arCamera->clearFlags = Camera::ClearFlags::SolidColor;
    arCamera->backgroundColor = {0.05f, 0.05f, 0.06f, 1};
    arCamera->nearClipPlane = 0.02f;
    arCamera->farClipPlane = 50;
    // What stands for the camera picture (the simulated room) shows only with the AR camera.
    SceneObject* backdrop = CreateObject("ArBackdrop", rig);
    backdrop->SetActive(false);
    cameraObject->AddComponent<ArCameraBackground>()->backdropParent = backdrop;
    cameraObject->SetActive(false);
    raycaster->camera = arCamera;
    if (scene.viewport) scene.viewport->cameras.push_back(arCamera);

    auto* controller = CreateObject("ArController")->AddComponent<ArController>();
    controller->Root = root;
    controller->arPlaneManager = planeManager;
    controller->arRaycastManager = raycaster;
    controller->ArCamera = arCamera;
    controller->normalCamera = scene.MainCamera;
    controller->uiController = ui;
    controller->objectsToEnableInAR = {cameraObject, backdrop};
    controller->objectsToDisableInAR = {&scene.MainCamera->object()};

    auto* modelFit = fit->AddComponent<ArModelFit>();
    modelFit->fit = fit;
    modelFit->arCamera = arCamera;
    modelFit->lifeSizeOf = scene.model;  // the head stands life size on the surface

    // The hint shows in AR until the first placement.
    Text* hint = MakeText(scene.screen, "Text_ArHint", kPlaceHint, {0.5f, 0.5f}, {0, 220},
                          {900, 110}, 30, TextAnchor::MiddleCenter);
    hint->SetRaycastTarget(false);
    hint->object().AddComponent<DisableOnArPlaced>();
    hint->object().SetActive(false);
    controller->objectsToEnableInAR.push_back(&hint->object());
    controller->objectsToDisableInStandard.push_back(&hint->object());

    // On the controller's object: the rig stays inactive until AR is first switched on.
    auto* loader = controller->object().AddComponent<ArLoader>();
    loader->m_Session = session;
    loader->ArFather = rig;
    loader->arToggle = ui->Toggle_AR;
    if (scene.nextButton) scene.nextButton->arController = controller;
    return controller;
}

}  // namespace trephine
