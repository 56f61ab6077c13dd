// Builders of the operation-field steps: the module frame, the head on its pivots (flaps left to
// the animation model), the step's widgets and, for the exploration, the microscope camera and
// the finger deformation.
#include "scenes/craniotomy_steps_b.h"

#include <cmath>

#include "ar/ar_controller.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/world_label.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/input_receiver.h"
#include "interaction/next_frame_button.h"
#include "modules/craniotomy/field_framing.h"
#include "modules/craniotomy/mesh_deform_morph.h"
#include "modules/craniotomy/ns_craniotomies_step04.h"
#include "modules/craniotomy/ns_craniotomies_step05.h"
#include "modules/craniotomy/ns_craniotomies_step06.h"
#include "modules/craniotomy/simple_labels.h"
#include "scenes/models/head_model.h"
#include "scenes/models/positioning_rig.h"
#include "scenes/module_scene.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "ui/draw_controller.h"
#include "ui/pop_ups.h"

namespace trephine {

namespace {

using namespace ui_build;

constexpr const char* kStep01 = "NS_Craniotomies_Step01";
constexpr const char* kStep03 = "NS_Craniotomies_Step03";
constexpr const char* kStep04 = "NS_Craniotomies_Step04";
constexpr const char* kStep05 = "NS_Craniotomies_Step05";
constexpr const char* kStep06 = "NS_Craniotomies_Step06";

// The area around a marker's hotspot the floating button leaves uncovered (metres, life size):
// about the half width of a large opening (a pterional flap), so burr holes, flap and dural
// opening stay in view beside it.
constexpr float kHotspotRadius = 0.06f;

// The head and its pivots under the scene root, lying supine as on the table in step 3 so that
// the head angles carried over pose it the same way and the camera looks down on the field from
// the head end. The head rig sits at the root's origin in the placement the operation-field
// models are made in, so that a model created keeping its world placement lands on the head;
// the positioning handles, clamp and landmark lines belong to step 3 and stay off.
struct Head {
    SceneObject* SceneRoot = nullptr;
    models::HeadModelParts parts;
    models::PositioningRigParts rig;
};

Head BuildPosedHead(SceneObject* parent) {
    Head head;
    head.SceneRoot = CreateObject("SceneRoot", parent);
    SceneObject* place = CreateObject("HeadPlace", head.SceneRoot);
    place->transform().SetLocalRotation(models::SupineHeadRotation());
    head.parts = models::BuildHeadModel(place, models::FlapPieces::Hidden);
    head.parts.headRig->transform().SetLocalPosition({0, 0, 0});
    head.rig = models::BuildPositioningRig(head.parts.headRig);
    // Under the scene root the pivots' rest frame is the table's (identity for the supine head),
    // as in step 3, so the carried-over angles set as local Euler angles mean the same pose.
    head.rig.hpRotation->transform().SetParent(&head.SceneRoot->transform(), true);
    for (SceneObject* off : {head.rig.transformGizmo, head.rig.rotationHelper,
                             head.rig.mayfieldModel, head.rig.mayfieldBase, head.rig.repereLines})
        if (off) off->SetActive(false);
    return head;
}

// The texts of the earlier choices, on the breadcrumb strip under the top bar.
void AddChoiceTexts(const ModuleScene& scene, Text*& cr, Text*& roi, Text*& pos) {
    SceneObject* strip = scene.breadcrumb ? scene.breadcrumb : scene.screen;
    cr = MakeText(strip, "Text_PrevSelCR", "", {0.5f, 0.5f}, {-480, 0}, {460, 46}, 28);
    roi = MakeText(strip, "Text_PrevSelROI", "", {0.5f, 0.5f}, {0, 0}, {460, 46}, 28);
    pos = MakeText(strip, "Text_PrevSelPOS", "", {0.5f, 0.5f}, {480, 0}, {460, 46}, 28);
}

// The left panel's text (a marker's notes, the region legend), scrolling when it is long.
Text* MakePanelText(const ModuleScene& scene, const std::string& name, float top) {
    SceneObject* left = scene.leftPanel ? scene.leftPanel : scene.screen;
    return MakeScrollingText(left, name, "", 28, 20, 20, 10, top);
}

// The playback widgets shared by steps 4 and 6 and the head they pose.
void BuildPlayback(OperationFieldPlayback* step, const ModuleScene& scene, const Head& head) {
    step->SceneRoot = head.SceneRoot;
    step->HeadRoot = head.parts.headRig;
    step->HeadModel = head.parts.headModel;
    step->CraniotomiesModel = head.parts.craniotomiesModel;
    step->HP_Rotation = head.rig.hpRotation;
    step->HP_FlexoExt = head.rig.hpFlexoExt;
    step->HP_Tilt = head.rig.hpTilt;
    if (head.parts.craniotomyAreas) head.parts.craniotomyAreas->SetActive(false);
    if (head.parts.skin) head.parts.skin->SetActive(false);
    if (head.parts.patientHeadMask) head.parts.patientHeadMask->SetActive(false);

    SceneObject* bottom = scene.bottomPanel ? scene.bottomPanel : scene.screen;
    const Vector2 slider{1200, 40};
    step->Slider_Animation = MakeSlider(bottom, "Slider_Animation", {0.5f, 0}, {0, 70}, slider);
    // The handle's centre travels the slider's length less one handle (as wide as the slider is
    // high): the marks span that travel, so the handle stops on its marker's mark.
    step->TimeMarkersParent =
        MakeFixedRect(bottom, "TimeMarkersParent", {0.5f, 0}, {0, 110}, {slider.x - slider.y, 30});
    step->TimeMarkerTemplate = Registry::Get().FindTemplate(CraniotomyTemplates::TimeMarker);
    step->Button_Previous =
        MakeButton(bottom, "Button_Previous", "Previous", {0, 0}, {160, 70}, {240, 80});
    step->Text_TimeMarkers = MakePanelText(scene, "Text_TimeMarkers", 20);
    AddChoiceTexts(scene, step->Text_PrevSelCR, step->Text_PrevSelROI, step->Text_PrevSelPOS);
    step->arController = scene.ar;
    if (scene.ar) step->arExitSource = &scene.ar->OnARExit;
    if (scene.nextButton) {
        step->button_nextFrame = scene.nextButton->button;
        scene.nextButton->hotspotRadius = kHotspotRadius;
    }
}

// The pop-up that restarts the module from step 1, opened by the step's OnPopUp.
void AddRestartPopUp(SceneObject* holder, const ModuleScene& scene) {
    auto* popUp = holder->AddComponent<PopUpRestartToSpecificScene>();
    popUp->template_ = Registry::Get().FindTemplate(ShellTemplates::PopUpPanel);
    popUp->sceneToLoad = kStep01;
    popUp->sceneLoader = scene.loader;
    holder->AddComponent<PopUpHotspot>()->behaviour = popUp;
}

// The module frame of an operation-field step. The orbit pivot goes to the field's centre, and the
// framing keeps the pivot in the middle of the view the panels leave free (whatever the lens
// shift the module screen gives the camera in each layout) and tells the step how far back the
// camera must stand for the field to fit.
struct FieldFrame {
    ModuleScene scene;
    FieldFraming* framing = nullptr;
};

FieldFrame BuildFieldFrame(SceneController* step, const std::string& title, bool floatingButton) {
    ModuleSceneOptions options;
    options.title = title;
    options.withNextFrameButton = floatingButton;
    options.breadcrumb = true;
    options.withAr = true;
    FieldFrame frame{BuildModuleScene(step, options)};
    const ModuleScene& scene = frame.scene;
    frame.framing = scene.screen->AddComponent<FieldFraming>();
    frame.framing->pivot = scene.CameraDummy;
    frame.framing->cameras = {scene.MainCamera};
    frame.framing->header = scene.viewport ? scene.viewport->header : nullptr;
    if (scene.leftPanel) frame.framing->sidePanel = scene.leftPanel->GetComponent<RectTransform>();
    if (scene.bottomPanel)
        frame.framing->bottomBar = scene.bottomPanel->GetComponent<RectTransform>();
    return frame;
}

void BuildStep04() {
    AddDataHotspot();
    // The step after its frame, so that it starts after the floating button it announces to.
    FieldFrame frame = BuildFieldFrame(nullptr, "Step 4: Opening of the operation field", true);
    ModuleScene& scene = frame.scene;
    SceneObject* holder = CreateObject("SceneController");
    auto* step = holder->AddComponent<NS_Craniotomies_Step04>();
    step->framing = frame.framing;
    step->flow = {kStep05, kStep03};
    AttachController(scene, step);
    Head head = BuildPosedHead(scene.model);
    BuildPlayback(step, scene, head);
    SceneObject* bottom = scene.bottomPanel ? scene.bottomPanel : scene.screen;
    SceneObject* next =
        &MakeFixedRect(bottom, "Container_Next", {1, 0}, {-160, 70}, {240, 80})->object();
    step->Button_Next = MakeButton(next, "Button_Next", "Next", {0.5f, 0.5f}, {0, 0}, {240, 80});
}

void BuildStep05() {
    AddDataHotspot();
    SceneObject* holder = CreateObject("SceneController");
    auto* step = holder->AddComponent<NS_Craniotomies_Step05>();
    step->flow = {kStep06, kStep04};
    FieldFrame frame = BuildFieldFrame(step, "Step 5: Exploration", false);
    ModuleScene& scene = frame.scene;
    step->framing = frame.framing;
    // The exploration jumps to its viewpoint without turning the camera: it starts from the
    // surgeon's view down onto the field that steps 4 and 6 fly to.
    scene.CameraDummy->transform().SetLocalEulerAngles({60, 0, 0});
    Head head = BuildPosedHead(scene.model);
    const auto& parts = head.parts;
    step->cameraDummy = scene.CameraDummy;
    step->SceneRoot = head.SceneRoot;
    step->HeadRoot = parts.headRig;
    step->HeadModel = parts.headModel;
    step->CraniotomiesModel = parts.craniotomiesModel;
    step->ROIsModel = parts.roisModel;
    step->SelectedROI3DIndicator = parts.selectedRoiIndicator;
    if (parts.selectedRoiIndicator) parts.selectedRoiIndicator->SetActive(true);
    step->HP_Rotation = head.rig.hpRotation;
    step->HP_FlexoExt = head.rig.hpFlexoExt;
    step->HP_Tilt = head.rig.hpTilt;
    step->Sinuses = parts.sinuses;
    step->input = scene.input;
    if (parts.craniotomyAreas) parts.craniotomyAreas->SetActive(false);
    if (parts.skin) parts.skin->SetActive(false);
    if (parts.patientHeadMask) parts.patientHeadMask->SetActive(false);

    // The microscope looks through the orbit camera; its focal length is the zoom. The framing
    // aims it like the orbit camera, for its own lens.
    SceneObject* microscopeObject = CreateObject("MicroscopeCamera", &scene.MainCamera->object());
    auto* microscope = microscopeObject->AddComponent<Camera>();
    microscope->depth = scene.MainCamera->depth + 1;
    microscope->clearFlags = Camera::ClearFlags::SolidColor;
    microscope->backgroundColor = scene.MainCamera->backgroundColor;
    // It sees the field from close up: with the default near plane it would cut the skin open.
    microscope->nearClipPlane = scene.MainCamera->nearClipPlane;
    microscope->SetFocalLength(step->zoomValue);
    step->MicroscopeCamera = microscope;
    scene.viewport->cameras.push_back(microscope);
    // Notes are drawn where the user sees them: through the microscope, which covers the view.
    if (scene.draw) scene.draw->drawingCameraOffAR = microscope;
    frame.framing->cameras.push_back(microscope);

    SceneObject* bottom = scene.bottomPanel ? scene.bottomPanel : scene.screen;
    step->Button_Previous =
        MakeButton(bottom, "Button_Previous", "Previous", {0, 0}, {160, 70}, {240, 80});
    step->Button_Next = MakeButton(bottom, "Button_Next", "Next", {1, 0}, {-160, 70}, {240, 80});
    step->Button_Restart =
        MakeButton(bottom, "Button_Restart", "Restart", {1, 0}, {-430, 70}, {240, 80});
    step->ZoomSlider =
        MakeSlider(bottom, "ZoomSlider", {0.5f, 0}, {0, 70}, {700, 40},
                   NS_Craniotomies_Step05::kMinZoom, NS_Craniotomies_Step05::kMaxZoom);
    step->ZoomSlider->SetValueWithoutNotify(step->zoomValue);
    step->ZoomSlider->SetInteractable(false);  // a read-out of the pinch
    SceneObject* left = scene.leftPanel ? scene.leftPanel : scene.screen;
    // The legend starts below the labels toggle at the panel's top (which ends 90 units down).
    step->helperText = MakePanelText(scene, "helperText", 100);
    step->Toggle_Labels =
        MakeToggle(left, "Toggle_Labels", "Labels", {0.5f, 1}, {0, -60}, {300, 60}, true);
    AddChoiceTexts(scene, step->Text_PrevSelCR, step->Text_PrevSelROI, step->Text_PrevSelPOS);
    AddRestartPopUp(holder, scene);

    // The names of the regions and structures the craniotomy reaches, on their markers (those it
    // does not reach are switched off with their markers, and the labels toggle hides them all).
    auto* labels = holder->AddComponent<SimpleLabels>();
    labels->LabelsRootName = parts.roisModel ? parts.roisModel->name() : "";
    labels->LabelTemplate = Registry::Get().FindTemplate(CraniotomyTemplates::FieldLabel);

    // The finger deformation of the craniotomy's deformable structure.
    if (parts.deformableRoot) parts.deformableRoot->SetActive(true);
    SceneObject* brush = CreateObject("DeformBrush", head.SceneRoot);
    auto brushMaterial = std::make_shared<Material>("DeformBrush", Color::white());
    brush->AddComponent<MeshFilter>()->sharedMesh = Primitives::CreateSphere(0.004f, 16, 8);
    brush->AddComponent<MeshRenderer>()->SetSharedMaterial(brushMaterial);
    // The hint sits on a shade of its own: behind it is the lit skin of the field.
    Image* help =
        MakePanel(scene.screen, "HelpPanel", {0.5f, 0.5f}, {0, -300}, {900, 70}, palette::Shade);
    help->SetRaycastTarget(false);  // the finger it asks for may start under it
    MakeText(&help->object(), "HelpText", "Drag a finger over the brain to retract it",
             {0.5f, 0.5f}, {0, 0}, {900, 70}, 32);
    auto* deform = holder->AddComponent<MeshDeformMorph>();
    deform->DeformCamera = microscope;
    deform->HeadInternalRoot = parts.headInternalRoot;
    deform->DeformableRoot = parts.deformableRoot;
    deform->DeformBrush = brush;
    deform->DeformBrushMaterial = brushMaterial;
    deform->HelpPanel = &help->object();
    deform->DeformRadius = 0.0004f;  // squared metres: a 2 cm brush on the life-size head
    // A vertex moves by (target - current) x SmoothStep(0, R, ...) x force x frame time, and the
    // smooth step never exceeds R: under the finger's centre the structure closes 3 x its
    // remaining distance per second (most of the way in a second), whatever the radius.
    deform->DeformForce = 3.0f / (deform->DeformRadius * 100);
}

void BuildStep06() {
    AddDataHotspot();
    FieldFrame frame = BuildFieldFrame(nullptr, "Step 6: Closing of the operation field", true);
    ModuleScene& scene = frame.scene;
    SceneObject* holder = CreateObject("SceneController");
    auto* step = holder->AddComponent<NS_Craniotomies_Step06>();
    step->framing = frame.framing;
    step->flow = {"", kStep05};
    AttachController(scene, step);
    Head head = BuildPosedHead(scene.model);
    BuildPlayback(step, scene, head);
    SceneObject* bottom = scene.bottomPanel ? scene.bottomPanel : scene.screen;
    step->Button_Rewind =
        MakeButton(bottom, "Button_Rewind", "Rewind", {1, 0}, {-160, 70}, {240, 80});
    AddRestartPopUp(holder, scene);
}

}  // namespace

void RegisterCraniotomyStepsB() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::Get().RegisterTemplate(CraniotomyTemplates::TimeMarker, [](SceneObject& root) {
        auto* rect = root.AddComponent<RectTransform>();
        rect->SetFixed({0, 0.5f}, {0, 0}, {6, 30});
        AddImage(&root, palette::Accent);
    });
    Registry::Get().RegisterTemplate(CraniotomyTemplates::FieldLabel,
                                     [](SceneObject& root) { root.AddComponent<WorldLabel>(); });
    Registry::Get().RegisterScene(kStep04, [](Scene&) { BuildStep04(); });
    Registry::Get().RegisterScene(kStep05, [](Scene&) { BuildStep05(); });
    Registry::Get().RegisterScene(kStep06, [](Scene&) { BuildStep06(); });
}

}  // namespace trephine
