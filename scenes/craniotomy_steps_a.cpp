// Scene builders of craniotomy steps 1 to 3: the module frame, the head (and for positioning the
// patient, the bed and the head rig), and each step's widgets named after its fields.
#include "scenes/craniotomy_steps_a.h"

#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "interaction/state_controller.h"
#include "modules/craniotomy/ns_craniotomies_step01.h"
#include "modules/craniotomy/ns_craniotomies_step02.h"
#include "modules/craniotomy/ns_craniotomies_step03.h"
#include "modules/craniotomy/step01_head_view.h"
#include "modules/craniotomy/step01_selection_link.h"
#include "scenes/models/head_model.h"
#include "scenes/models/patient_model.h"
#include "scenes/models/positioning_rig.h"
#include "scenes/module_scene.h"
#include "scenes/ui_builder.h"
#include "ui/ui_controller.h"

namespace trephine {

namespace {

using namespace ui_build;
using Direction = SceneUI::UIToMove::Direction;

constexpr float kTextPanelWidth = 560;
constexpr float kEdgeMargin = 24;  // between the text panel and the screen's right edge
constexpr float kLeftBarWidth = 420;

constexpr const char* kChooseCraniotomy =
    "<b>Choose a craniotomy</b> from the list on the left: the head shows its bone flap and skin "
    "incision, and this panel its description and positioning.";
constexpr const char* kChooseRegion =
    "<b>Choose a region of interest</b> from the list on the left: a marker shows it on the head, "
    "and this panel its anatomy, pathologies and approaches.";
constexpr const char* kChoosePosition =
    "<b>Choose the patient's position</b> from the list on the left, then turn the head with the "
    "handles until all three axes show green.";

// The head model is in metres; the module frame's orbit range suits a head about half a unit
// across.
constexpr float kModelScale = 2;
// The module screen shifts the camera's image up (its panels take the lower part of the screen),
// so the orbit pivot shows near the top: the head sits this far below the pivot (model units) to
// appear whole in the free part of the screen.
constexpr float kHeadBelowPivot = 0.16f;

// The selection buttons in a scroll view filling the left bar, with a scroll bar along its right
// edge while they overflow: the catalog offers more craniotomies than the bar holds; the wheel (a
// button a notch), a drag or the bar brings the others in.
void MakeButtonListScrollable(ModuleScene& scene) {
    constexpr float kInset = 24, kBarWidth = 12, kBarGap = 8;
    SceneObject* column = scene.ButtonParent;
    RectTransform* view = MakeRect(scene.leftPanel, "ButtonScroll");
    view->Stretch(kInset, kInset, kInset + kBarWidth + kBarGap, kInset);
    AddImage(&view->object(), Color{0, 0, 0, 0});  // catches the wheel between buttons
    view->object().AddComponent<RectMask2D>();
    auto* scroll = view->object().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->scrollSensitivity =
        (ModuleTemplates::kSelectionButtonHeight + ModuleTemplates::kSelectionButtonSpacing) /
        ScrollRect::kNotch;
    column->transform().SetParent(&view->transform(), false);
    auto* rt = column->GetComponent<RectTransform>();
    rt->SetAnchors({0, 1}, {1, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetAnchoredPosition({0, 0});
    rt->SetSizeDelta({0, 0});
    column->AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    scroll->content = rt;
    MakeEdgeScrollbar(scene.leftPanel, "ButtonScrollbar", scroll, kBarWidth, kInset / 2, kInset,
                      kInset);
}

// Steps after the first show the earlier choices on a strip under the top bar.
ModuleScene BuildFrame(SceneController* step, const char* title, bool breadcrumb) {
    AddDataHotspot();
    ModuleSceneOptions options;
    options.title = title;
    options.withNextFrameButton = false;  // nothing to follow before the operation field
    options.breadcrumb = breadcrumb;
    options.withAr = true;
    ModuleScene scene = BuildModuleScene(step, options);
    scene.model->transform().SetLocalScale({kModelScale, kModelScale, kModelScale});
    MakeButtonListScrollable(scene);
    scene.ButtonParent->AddComponent<SelectedButtonLook>()->ui = scene.ui;
    return scene;
}

// An earlier choice on the breadcrumb strip, `x` canvas units from its middle.
Text* MakeChoiceText(const ModuleScene& scene, const std::string& name, float x) {
    return MakeText(scene.breadcrumb, name, "", {0.5f, 0.5f}, {x, 0}, {600, 46}, 28);
}

// The head below the orbit pivot (its rig sits 0.1 above the parent it is built under), facing
// the camera: the camera starts on the pivot's -z side and the rig turns the face to -z, so the
// head's right lies on -x, where a positive camera yaw brings the camera round.
models::HeadModelParts BuildCentredHead(SceneObject* model) {
    SceneObject* place = CreateObject("HeadPlace", model);
    place->transform().SetLocalPosition({0, -0.1f - models::kContentInRig.y - kHeadBelowPivot, 0});
    models::HeadModelParts head = models::BuildHeadModel(place);
    // Turned upside down, the head stays where it was instead of rising under the header.
    place->AddComponent<HeadKeptInView>()->rig = head.headRig;
    return head;
}

// The right-hand text panel: what to do until a choice is made, then the choice's notes,
// scrolling when they are long. It keeps a margin to the screen's edge and slides right in full
// screen. The sliding element is a frame flush with the edge, because the full-screen slide moves
// a right-hand element's pivot between the screen's right edge (normal layout) and one screen
// width beyond it; the panel sits inside it.
Text* MakeScrollText(ModuleScene& scene, const std::string& panelName, const std::string& textName,
                     const std::string& whatToDo) {
    RectTransform* slot = MakeFixedRect(scene.screen, panelName, {1, 0.5f}, {0, 0},
                                        {kTextPanelWidth + kEdgeMargin, scene.sidePanelHeight});
    slot->SetPivot({1, 0.5f});
    slot->SetAnchoredPosition({0, 0});
    Image* panel = AddImage(&MakeRect(&slot->object(), "Frame")->object(), palette::Panel);
    panel->rectTransform()->Stretch(0, 0, kEdgeMargin, 0);
    Text* text = MakeScrollingText(&panel->object(), textName, whatToDo, 26, 28, 24, 16, 24);
    scene.ui->UiToMoves.push_back({&slot->object(), 1, 0, Direction::Right});
    return text;
}

// A button inside its own container (the steps show and hide the container).
Button* MakeContainedButton(SceneObject* parent, const std::string& name, const std::string& label,
                            Vector2 anchor, Vector2 position) {
    RectTransform* container =
        MakeFixedRect(parent, name + "_Container", anchor, position, {240, 90});
    return MakeButton(&container->object(), name, label, {0.5f, 0.5f}, {0, 0}, {240, 90},
                      palette::Accent);
}

struct SideToggles {
    Toggle *ghost, *leftRight, *upDown;
};
SideToggles MakeViewToggles(SceneObject* bottom) {
    return {MakeToggle(bottom, "Toggle_Ghost", "See-through", {0.5f, 0.5f}, {-320, 0}, {260, 70}),
            MakeToggle(bottom, "Toggle_LeftRight", "Left side", {0.5f, 0.5f}, {-20, 0}, {240, 70}),
            MakeToggle(bottom, "Toggle_UpDown", "Upside down", {0.5f, 0.5f}, {270, 0}, {260, 70})};
}

void BuildStep01(Scene&) {
    auto* step = CreateObject("SceneController")->AddComponent<NS_Craniotomies_Step01>();
    step->flow = {CraniotomyScenes::Step02, ""};
    ModuleScene scene = BuildFrame(step, "Step 1: Craniotomy selection", false);
    models::HeadModelParts head = BuildCentredHead(scene.model);
    step->CamDummy = scene.CameraDummy;
    step->HeadModel = head.headModel;
    step->CraniotomiesModel = head.craniotomiesModel;
    step->CraniotomyAreas = head.craniotomyAreas;
    step->PatientModel = head.skin;
    step->PatientHeadMask = head.patientHeadMask;
    step->SkinMaterial = head.skinMaterial;
    step->GhostMaterial = head.ghostMaterial;

    step->Button_Next =
        MakeContainedButton(scene.bottomPanel, "Button_Next", "Next", {1, 0.5f}, {-160, 0});
    SideToggles t = MakeViewToggles(scene.bottomPanel);
    step->Toggle_Ghost = t.ghost;
    step->Toggle_LeftRight = t.leftRight;
    step->Toggle_UpDown = t.upDown;
    step->CraniotomyDescriptionText =
        MakeScrollText(scene, "Panel_Description", "CraniotomyDescriptionText", kChooseCraniotomy);
    step->FpsText = MakeText(scene.bottomPanel, "FpsText", "", {0, 0.5f}, {130, 0}, {200, 60}, 24);
}

void BuildStep02(Scene&) {
    auto* step = CreateObject("SceneController")->AddComponent<NS_Craniotomies_Step02>();
    step->flow = {CraniotomyScenes::Step03, CraniotomyScenes::Step01};
    ModuleScene scene = BuildFrame(step, "Step 2: Region of interest", true);
    models::HeadModelParts head = BuildCentredHead(scene.model);
    step->HeadModel = head.headModel;
    step->ROIsModel = head.roisModel;
    step->CraniotomiesModel = head.craniotomiesModel;
    step->TransparentModels = head.transparentModels;
    step->SelectedROI3DIndicator = head.selectedRoiIndicator;
    step->CamDummy = scene.CameraDummy;
    // The regions lie inside the skull: the step opens in the see-through view, without the hair.
    head.patientHeadMask->SetActive(false);
    head.headModel->SetActive(false);
    head.craniotomiesModel->SetActive(false);
    head.transparentModels->SetActive(true);

    step->Button_Previous = MakeButton(scene.bottomPanel, "Button_Previous", "Previous", {0, 0.5f},
                                       {160, 0}, {240, 90});
    step->Button_Next =
        MakeContainedButton(scene.bottomPanel, "Button_Next", "Next", {1, 0.5f}, {-160, 0});
    SideToggles t = MakeViewToggles(scene.bottomPanel);
    t.ghost->SetIsOnWithoutNotify(true);
    step->Toggle_Ghost = t.ghost;
    step->Toggle_LeftRight = t.leftRight;
    step->Toggle_UpDown = t.upDown;
    step->Text_PrevSelCR = MakeChoiceText(scene, "Text_PrevSelCR", 0);
    step->Text_ROIDescription =
        MakeScrollText(scene, "Panel_ROIDescription", "Text_ROIDescription", kChooseRegion);
}

// The patient lies supine on the bed with the vertex towards the head end (-z) and the face up; the
// head is built face along -z with the vertex up, so its place turns it over onto the pillow.
SceneObject* HeadOnBed(SceneObject* model) {
    SceneObject* place = CreateObject("HeadPlace", model);
    place->transform().SetLocalRotation(models::SupineHeadRotation());
    // The head rests where kHeadOnBed says; its rig turns about a point below the skull's centre.
    place->transform().SetLocalPosition(models::kHeadOnBed - Vector3{0, 0, -0.1f} -
                                        models::SupineContentPosition());
    return place;
}

void BuildStep03(Scene&) {
    auto* step = CreateObject("SceneController")->AddComponent<NS_Craniotomies_Step03>();
    step->flow = {CraniotomyScenes::Step04, CraniotomyScenes::Step02};
    AddDataHotspot();
    ModuleSceneOptions options;
    options.title = "Step 3: Patient positioning";
    options.withNextFrameButton = false;
    options.breadcrumb = true;
    // While a head handle is held (the step sends 1; 2 on release) the finger turns the head, so
    // the view stays where it is.
    using Command = StateController::Command;
    options.states.push_back(
        {State::Type::Interact,
         {{Command::Rotating, false}, {Command::Panning, false}, {Command::Zooming, false}}});
    // Seen from above and from the side of the chosen craniotomy (the patient's right, or the
    // left on the left side), so its prepared area and the landmark lines face the viewer; the
    // pivot sits above the head for the image shift (see kHeadBelowPivot), here along the
    // camera's own up.
    const DataService* data = DataService::Existing();
    const bool left =
        data && data->currentSession.currentCraniotomySide == Session::CraniotomySide::Left;
    options.pivotEuler = {-30, left ? 90.0f : -90.0f, 0};
    options.pivotPosition =
        models::kHeadOnBed * kModelScale +
        Quaternion::Euler(options.pivotEuler) * Vector3{0, kHeadBelowPivot * kModelScale, 0};
    options.withAr = true;
    ModuleScene scene = BuildModuleScene(step, options);
    scene.model->transform().SetPosition({0, 0, 0});
    scene.model->transform().SetLocalScale({kModelScale, kModelScale, kModelScale});
    MakeButtonListScrollable(scene);
    scene.ButtonParent->AddComponent<SelectedButtonLook>()->ui = scene.ui;

    step->object().AddComponent<StateContainer>()->Hotspots = {
        {State::Type::Interact, NS_Craniotomies_Step03::kStateHandleHeld},
        {State::Type::Standard, NS_Craniotomies_Step03::kStateHandleReleased}};

    SceneObject* sceneRoot = CreateObject("SceneRoot", scene.model);
    models::PatientParts patient = models::BuildPatientAndBed(sceneRoot);
    models::HeadModelParts head = models::BuildHeadModel(HeadOnBed(sceneRoot));
    models::PositioningRigParts rig = models::BuildPositioningRig(head.headRig);
    head.patientHeadMask->SetActive(false);  // the prepared skin area and the lines stay in view

    step->SceneRoot = sceneRoot;
    step->CraniotomyAreas = head.craniotomyAreas;
    step->RepereLines = rig.repereLines;
    step->HeadBone = head.headRig;
    step->AnimatorController = patient.animator;
    step->TransformGizmo = rig.transformGizmo;
    step->Axis_Rotation = rig.axisRotation;
    step->Axis_FlexoExt = rig.axisFlexoExt;
    step->Axis_Tilt = rig.axisTilt;
    step->Protractor_Rotation = rig.protractorRotation;
    step->Protractor_FlexoExt = rig.protractorFlexoExt;
    step->Protractor_Tilt = rig.protractorTilt;
    step->HP_Rotation = rig.hpRotation;
    step->HP_FlexoExt = rig.hpFlexoExt;
    step->HP_Tilt = rig.hpTilt;
    step->RotationHelper = rig.rotationHelper;
    step->MayfieldModel = rig.mayfieldModel;
    step->MayfieldBase = rig.mayfieldBase;
    step->Mayfield_Arm01 = rig.mayfieldArm01;
    step->Mayfield_Pivot = rig.mayfieldPivot;
    step->SurgicalBed = patient.surgicalBed;
    step->MayfieldAnim = rig.mayfieldAnim;
    step->MayfieldDefaultMat = rig.mayfieldDefaultMat;
    step->MayfieldGhostMat = rig.mayfieldGhostMat;
    step->currentCamera = scene.MainCamera;
    step->PosButtonParent = scene.ButtonParent;

    SceneObject* bottom = scene.bottomPanel;
    step->Button_Previous =
        MakeButton(bottom, "Button_Previous", "Previous", {0, 0.5f}, {160, 0}, {240, 90});
    step->Button_Next = MakeContainedButton(bottom, "Button_Next", "Next", {1, 0.5f}, {-160, 0});
    step->Button_Auto = MakeContainedButton(bottom, "Button_Auto", "Auto", {1, 0.5f}, {-420, 0});
    step->Toggle_Repere =
        MakeToggle(bottom, "Toggle_Repere", "Landmarks", {0, 0.5f}, {440, 0}, {260, 70});
    step->Text_PrevSelCR = MakeChoiceText(scene, "Text_PrevSelCR", -320);
    step->Text_PrevSelROI = MakeChoiceText(scene, "Text_PrevSelROI", 320);
    step->Text_PosDescription =
        MakeScrollText(scene, "Panel_PosDescription", "Text_PosDescription", kChoosePosition);

    // The axis toggles and the angle read-out in the middle of the view, between the button list
    // and the text panel, whatever the screen's width.
    RectTransform* middle = MakeRect(scene.screen, "Area_HeadRotations");
    middle->SetAnchors({0, 0}, {1, 0});
    middle->SetPivot({0.5f, 0});
    const float sides = kLeftBarWidth + kTextPanelWidth + kEdgeMargin;
    middle->SetSizeDelta({-sides, 400});
    middle->SetAnchoredPosition({(kLeftBarWidth - kTextPanelWidth - kEdgeMargin) / 2, 0});
    Image* axes =
        MakePanel(&middle->object(), "Panel_HeadRotations", {0.5f, 0}, {0, 230}, {840, 110});
    step->Panel_HeadRotations = &axes->object();
    step->AxisToggleGroup = axes->object().AddComponent<ToggleGroup>();
    step->AxisToggleGroup->allowSwitchOff = true;
    Toggle** toggles[] = {&step->Toggle_Rotation, &step->Toggle_FlexoExt, &step->Toggle_Tilt};
    const char* names[] = {"Toggle_Rotation", "Toggle_FlexoExt", "Toggle_Tilt"};
    const char* labels[] = {"Rotation", "Flexion", "Tilt"};
    for (int i = 0; i < 3; ++i) {
        Toggle* t = *toggles[i] = MakeToggle(&axes->object(), names[i], labels[i], {0.5f, 0.5f},
                                             {-280.0f + 280.0f * i, 0}, {250, 80});
        t->SetGroup(step->AxisToggleGroup);
        // The pulsing highlight: a ring around the toggle, shown while its axis is far off.
        Image* fx = MakePanel(&t->object(), "PulsingFX", {0.5f, 0.5f}, {0, 0}, {262, 92},
                              Color{1, 1, 1, 0.25f});
        fx->SetRaycastTarget(false);
        fx->object().SetActive(false);
    }
    // The read-out of the selected axis with its target ("12° / target +20°"); the step keeps it
    // beside its ring. It never stops a finger reaching the handle under it.
    step->Text_CurrentRotation =
        MakeText(scene.screen, "Text_CurrentRotation", "0°", {0.5f, 0}, {0, 330}, {420, 56}, 32);
    step->Text_CurrentRotation->SetRaycastTarget(false);
    for (SceneObject* panel :
         {scene.leftPanel, scene.bottomPanel, scene.screen->FindDescendant("Panel_PosDescription")})
        if (auto* rect = panel ? panel->GetComponent<RectTransform>() : nullptr)
            step->readoutKeepsClearOf.push_back(rect);
}

}  // namespace

void RegisterCraniotomyStepsA() {
    auto& r = Registry::Get();
    r.RegisterScene(CraniotomyScenes::Step01, BuildStep01);
    r.RegisterScene(CraniotomyScenes::Step02, BuildStep02);
    r.RegisterScene(CraniotomyScenes::Step03, BuildStep03);
}

}  // namespace trephine
