// The module scene frame (camera rig, input, state machine, module screen, next button, shell)
// and the demo module scene built on it.
#include "scenes/module_scene.h"

#include <algorithm>

#include "app/scene_controller.h"
#include "app/start_components.h"
#include "ar/ar_controller.h"
#include "engine/core/engine.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/form.h"
#include "interaction/gyro_controller.h"
#include "interaction/input_receiver.h"
#include "interaction/next_frame_button.h"
#include "scenes/ar_view.h"
#include "scenes/draw_tools.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "ui/draw_controller.h"
#include "ui/pop_ups.h"
#include "ui/ui_controller.h"

namespace trephine {

using namespace ui_build;
using Command = StateController::Command;
using Direction = SceneUI::UIToMove::Direction;

CameraData DefaultModuleCameraData() {
    CameraData d;
    d.rotSpeed = 6;  // degrees per pixel-second: a 100-pixel drag at 60 Hz turns 10 degrees
    d.yMinRotLimit = -80;
    d.yMaxRotLimit = 80;
    d.distSpeed = 0.5f;
    d.minCameraDist = 0.3f;  // local z in [-6, -0.3]: in front of the pivot, looking at it
    d.maxCameraDist = 6;
    d.maxZoomStepShare = 0.1f;       // a wheel notch moves a tenth of the way to the pivot
    d.surfaceStopNearPlanes = 1.5f;  // the near plane never reaches the model
    d.panSpeed = -0.3f;
    d.maximumPanning = 0.6f;
    return d;
}

std::vector<State> DefaultModuleStates() {
    auto op = [](Command c, bool allowed) { return PossibleOperation{c, allowed}; };
    return {
        {State::Type::Standard,
         {op(Command::Rotating, true), op(Command::Panning, true), op(Command::Zooming, true),
          op(Command::Drawing, false), op(Command::Gyroscope, true), op(Command::Deform, true)}},
        {State::Type::Draw,
         {op(Command::Rotating, false), op(Command::Panning, false), op(Command::Zooming, false),
          op(Command::Drawing, true), op(Command::Gyroscope, false), op(Command::Deform, false)}},
        {State::Type::AR,
         {op(Command::Rotating, false), op(Command::Panning, false), op(Command::Zooming, false),
          op(Command::Drawing, false), op(Command::Gyroscope, false), op(Command::Deform, false)}},
    };
}

void HeaderViewport::LateUpdate() {
    float screenHeight = static_cast<float>(Application::screenHeight());
    if (!header || screenHeight <= 0) return;
    // Never less than a sliver: a header taller than the screen still leaves a view to draw in.
    float top = Mathf::Clamp(header->screenRect().yMin() / screenHeight, 0.1f, 1.0f);
    for (Camera* camera : cameras)
        if (camera && camera->rect != Rect{0, 0, 1, top}) camera->rect = {0, 0, 1, top};
}

std::vector<Hotspot> DefaultModuleHotspots() {
    return {{State::Type::Standard, UiController::kStateNormal},
            {State::Type::Draw, UiController::kStateDrawing},
            {State::Type::AR, UiController::kStateAR}};
}

namespace {

// The screen's layout, canvas units of the 1920 x 1080 reference.
constexpr float kTopBarHeight = 120;
constexpr float kBreadcrumbHeight = 50;
constexpr float kBottomBarHeight = 140;
constexpr float kSidePanelGap = 12;  // between a side panel and the header or the bottom bar
constexpr float kDrawToolsGap = 72;  // from the header's bottom to the drawing tools' middle

// The floating next button: a light face on a dark rim, unlike the bars' buttons, so a press on
// it reads as "play this stage" and not as the step's Next.
constexpr Color kStageRim{0.04f, 0.06f, 0.10f, 0.9f};
constexpr Color kStageFace{0.97f, 0.98f, 1.0f, 1};
constexpr Color kStageText{0.0f, 0.36f, 0.52f, 1};
constexpr int kLeaderDots = 40;

void BuildSelectionButton(SceneObject& root) {
    auto* rt = root.AddComponent<RectTransform>();
    rt->SetSizeDelta({360, ModuleTemplates::kSelectionButtonHeight});
    auto* element = root.AddComponent<LayoutElement>();
    element->preferredHeight = ModuleTemplates::kSelectionButtonHeight;
    Image* face = AddImage(&root, palette::ButtonFace);
    root.AddComponent<Button>()->targetGraphic = face;
    Text* text = MakeText(&root, "Text", "", {0.5f, 0.5f}, {0, 0}, {340, 80}, 34);
    text->SetRaycastTarget(false);
}

std::shared_ptr<Material> Mat(const char* name, Color c) {
    return std::make_shared<Material>(name, c);
}

SceneObject* MakeMesh(SceneObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                      std::shared_ptr<Material> material, Vector3 position) {
    SceneObject* o = CreateObject(name, parent);
    o->transform().SetLocalPosition(position);
    o->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return o;
}

// A bar sliding off the screen: anchored and pivoted on the side it leaves by, so its pivot sits
// where the full-screen toggle moves it.
Image* MakeBar(SceneObject* parent, const std::string& name, Vector2 anchorAndPivot, Vector2 size) {
    Image* bar = MakePanel(parent, name, anchorAndPivot, {0, 0}, size);
    bar->rectTransform()->SetPivot(anchorAndPivot);
    bar->rectTransform()->SetAnchoredPosition({0, 0});
    return bar;
}

// A bar across the whole screen at its top or bottom edge (anchorY 1 or 0): on a screen wider
// than the reference its ends, and the buttons anchored to them, reach the screen's sides.
Image* MakeFullWidthBar(SceneObject* parent, const std::string& name, float anchorY, float height) {
    Image* bar = MakeBar(parent, name, {0.5f, anchorY}, {1920, height});
    bar->rectTransform()->SetAnchors({0, anchorY}, {1, anchorY});
    bar->rectTransform()->SetSizeDelta({0, height});
    return bar;
}

void BuildRig(ModuleScene& s, const ModuleSceneOptions& o) {
    s.CameraDummy = CreateObject("CameraDummy");
    s.CameraDummy->transform().SetPosition(o.pivotPosition);
    s.CameraDummy->transform().SetLocalEulerAngles(o.pivotEuler);
    SceneObject* cam = CreateObject("MainCamera", s.CameraDummy);
    cam->tag = "MainCamera";
    // The camera sits on the side of the pivot where the zoom range lies, facing the pivot.
    bool front = o.camData.minCameraDist < 0;
    cam->transform().SetLocalPosition({0, 0, front ? o.cameraDistance : -o.cameraDistance});
    if (front) cam->transform().SetLocalEulerAngles({0, 180, 0});
    s.MainCamera = cam->AddComponent<Camera>();
    s.MainCamera->SetFieldOfView(40);
    s.MainCamera->clearFlags = Camera::ClearFlags::SolidColor;
    s.MainCamera->backgroundColor = o.background;
    s.MainCamera->nearClipPlane = 0.05f;
    s.MainCamera->lensShift = {0, UiController::kNormalShift};

    s.camera = s.CameraDummy->AddComponent<CameraController>();
    s.camera->camData = o.camData;
    s.camera->CameraDummy = s.CameraDummy;
    s.camera->MainCamera = s.MainCamera;

    SceneObject* light = CreateObject("Light");
    // From above and from the camera's side of the pivot (the camera sits on its -z side, so the
    // light travels towards +z), a little from the left.
    light->transform().SetLocalEulerAngles({40, 20, 0});
    // Facing the camera, full strength plus the ambient term would wash skin and bone out.
    light->AddComponent<Light>()->intensity = 0.8f;
    s.input = CreateObject("InputReceiver")->AddComponent<InputReceiver>();
}

void BuildStates(ModuleScene& s, const ModuleSceneOptions& o) {
    s.states = CreateObject("StateController")->AddComponent<StateController>();
    s.states->PossibleStates = o.states;
    for (const State& state : o.states)
        if (state.type == o.initialState) {
            s.states->currentState = state;
            break;
        }
}

void BuildNextButton(ModuleScene& s, const std::vector<RectTransform*>& bars) {
    s.nextButton = BuildFloatingNextButton(s.screen, s.MainCamera, bars);
}

void BuildScreen(ModuleScene& s, const ModuleSceneOptions& o) {
    s.canvas = MakeCanvas("Canvas");
    RectTransform* root = MakeRect(s.canvas, "UiController");
    s.screen = &root->object();
    UiController* ui = s.ui = s.screen->AddComponent<UiController>();
    ui->buttonColor = o.buttonColor;
    ui->sceneController = s.controller ? &s.controller->object() : nullptr;
    ui->buttonTemplate = Registry::Get().FindTemplate(ModuleTemplates::SelectionButton);
    ui->currentCamera = s.MainCamera;
    s.screenStates = s.screen->AddComponent<StateContainer>();
    s.screenStates->Hotspots = o.screenHotspots;

    Image* top = MakeFullWidthBar(s.screen, "Panel_Top", 1, kTopBarHeight);
    if (!o.title.empty())
        // Between the menu on the left and the toggles on the right, so a long title stays clear.
        MakeText(&top->object(), "Text_Title", o.title, {0.5f, 0.5f}, {-110, 0}, {800, 90}, 38);
    ui->Button_Home =
        MakeButton(&top->object(), "Button_Home", "Home", {0, 0.5f}, {110, 0}, {180, 80});
    ui->HamburgerMenu = MakeMenu(&top->object(), {0, 0.5f}, {320, 0});
    ui->Toggle_StartDrawing =
        MakeToggle(&top->object(), "Toggle_StartDrawing", "Draw", {1, 0.5f}, {-560, 0}, {200, 70});
    ui->Button_EnterFullscreen = MakeButton(&top->object(), "Button_EnterFullscreen", "Full screen",
                                            {1, 0.5f}, {-150, 0}, {260, 80});
    if (o.withAr) {
        ui->Toggle_AR =
            MakeToggle(&top->object(), "Toggle_AR", "AR", {1, 0.5f}, {-340, 0}, {160, 70});
        ui->Ar_GO = CreateObject("Ar_GO");
        ui->Ar_GO->SetActive(false);
    }
    // The header ends with the top bar, or with the breadcrumb strip hanging below it (a child of
    // the bar, so it slides with it).
    RectTransform* headerEnd = top->rectTransform();
    s.headerHeight = kTopBarHeight;
    if (o.breadcrumb) {
        Image* strip = MakePanel(&top->object(), "ChoicesStrip", {0.5f, 0}, {0, 0}, {0, 0},
                                 palette::Breadcrumb);
        strip->rectTransform()->SetAnchors({0, 0}, {1, 0});
        strip->rectTransform()->SetPivot({0.5f, 1});
        strip->rectTransform()->SetSizeDelta({0, kBreadcrumbHeight});
        strip->rectTransform()->SetAnchoredPosition({0, 0});
        strip->SetRaycastTarget(false);  // a drag across the view may start under it
        s.breadcrumb = &strip->object();
        headerEnd = strip->rectTransform();
        s.headerHeight += kBreadcrumbHeight;
    }
    s.sidePanelHeight = 2 * (540 - std::max(s.headerHeight, kBottomBarHeight) - kSidePanelGap);
    s.viewport = s.screen->AddComponent<HeaderViewport>();
    s.viewport->cameras = {s.MainCamera};
    s.viewport->header = headerEnd;

    Image* left = MakeBar(s.screen, "Panel_Left", {0, 0.5f}, {420, s.sidePanelHeight});
    RectTransform* column = MakeRect(&left->object(), "ButtonParent");
    column->Stretch(30, 30, 30, 30);
    auto* layout = column->object().AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(ModuleTemplates::kSelectionButtonSpacing);
    layout->SetChildControl(true, true);
    layout->SetChildForceExpand(true, false);
    s.ButtonParent = ui->ButtonParent = &column->object();

    Image* bottom = MakeFullWidthBar(s.screen, "Panel_Bottom", 0, kBottomBarHeight);
    s.bottomPanel = &bottom->object();
    s.topPanel = &top->object();
    s.leftPanel = &left->object();

    ui->Button_ExitFullscreen = MakeButton(s.screen, "Button_ExitFullscreen", "Exit full screen",
                                           {1, 1}, {-170, -60}, {300, 80});
    // Escape leaves the full-screen layout, as the button does.
    ui->Button_ExitFullscreen->object().AddComponent<Form>()->cancelButton =
        ui->Button_ExitFullscreen;
    ui->Button_ExitFullscreen->object().SetActive(false);
    if (o.withNextFrameButton) {
        BuildNextButton(
            s, {top->rectTransform(), headerEnd, left->rectTransform(), bottom->rectTransform(),
                ui->Button_ExitFullscreen->GetComponent<RectTransform>()});
        // Over the bars, under the full-screen exit (which it keeps clear of) and the panels.
        s.nextButton->transform().SetSiblingIndex(
            ui->Button_ExitFullscreen->object().transform().GetSiblingIndex());
    }
    ui->UiToMoves = {{&top->object(), 1, 0, Direction::Up},
                     {&left->object(), 1, 0, Direction::Left},
                     {&bottom->object(), 1, 0, Direction::Down},
                     {&ui->Button_ExitFullscreen->object(), 0, 0.8f, Direction::ToggleOff}};

    ui->panel_Credits = MakeCreditsPanel(s.screen);
    ui->panel_Bibliography = MakeBibliographyPanel(s.screen);

    if (o.withGyro) {
        s.gyro = CreateObject("GyroController")->AddComponent<GyroController>();
        s.gyro->cameraDummy = s.CameraDummy;
        s.gyro->uicontroller = ui;
        s.gyro->locker =
            MakeToggle(&top->object(), "Toggle_GyroLock", "Lock", {1, 0.5f}, {-760, 0}, {180, 70});
        s.gyro->Button_ResetGyroScope = MakeButton(&top->object(), "Button_ResetGyroScope",
                                                   "Recentre", {1, 0.5f}, {-960, 0}, {200, 80});
    }
}

// The drawing notes under the header, shown while the screen's draw toggle is on; the floating
// next button keeps clear of their tools.
void BuildDrawing(ModuleScene& s) {
    DrawToolsOptions o;
    o.offArCamera = s.MainCamera;
    o.onArCamera = s.ar ? s.ar->ArCamera : nullptr;
    o.position = {0, -(s.headerHeight + kDrawToolsGap)};
    DrawTools tools = BuildDrawTools(s.screen, o);
    s.draw = tools.controller;
    s.drawTools = tools.panel;
    s.draw->Toggle_Draw = s.ui->Toggle_StartDrawing;
    ShowDrawToolsWith(tools, s.ui->Toggle_StartDrawing);
    if (s.nextButton)
        s.nextButton->keepClearOf.push_back(tools.panel->GetComponent<RectTransform>());
}

void BuildShell(ModuleScene& s) {
    s.loader = AddModuleShell(s.canvas, s.controller);
    // The module screen's Home button and menu ask for the exit instead of the shell's button.
    if (SceneObject* exit = s.canvas->FindChild("Button_Exit"))
        Engine::Current().DestroyImmediate(exit);
    s.screen->AddComponent<PopUpHotspot>()->behaviour = s.loader;
}

// ---- demo -----------------------------------------------------------------------------------

// Announces the model's marker once the camera has settled, and turns the view on Next.
class ModuleDemoController : public SceneController {
  public:
    SceneObject* marker = nullptr;
    NextFrameButton* next = nullptr;
    void Start() override {
        if (next && next->button)
            click_ = next->button->onClick.Subscribe([this] {
                OnSetCameraRot.Raise({15, 120, 0}, 0.7f, 0);
            });
        StartRoutine(Announce());
    }

  private:
    Routine Announce() {
        co_await Wait::Seconds(1.5);
        OnTimeStampChange.Raise(marker);
    }
    Subscription click_;
};

void BuildDemo(Scene&) {
    SceneObject* holder = CreateObject("SceneController");
    auto* demo = holder->AddComponent<ModuleDemoController>();
    ModuleSceneOptions options;
    options.title = "Orbit the head: drag, pinch, scroll";
    ModuleScene scene = BuildModuleScene(demo, options);

    // The bust faces the camera's side of the pivot (+z) and sits low, where the screen's lens
    // shift puts the middle of the image at the start distance.
    SceneObject* bust = CreateObject("Bust", scene.model);
    bust->transform().SetLocalPosition({0, -0.36f, 0});
    bust->transform().SetLocalScale(Vector3::one() * 0.45f);
    auto skin = Mat("Skin", {0.86f, 0.70f, 0.60f, 1});
    MakeMesh(bust, "Head", Primitives::CreateEllipsoid({0.38f, 0.46f, 0.44f}), skin, {0, 0, 0});
    MakeMesh(bust, "Nose", Primitives::CreateSphere(0.07f), skin, {0, -0.02f, 0.43f});
    MakeMesh(bust, "Neck", Primitives::CreateCylinder(0.16f, 0.5f), skin, {0, -0.55f, -0.04f});
    MakeMesh(bust, "Plinth", Primitives::CreateBox({0.9f, 0.12f, 0.9f}),
             Mat("Plinth", {0.25f, 0.28f, 0.33f, 1}), {0, -0.86f, -0.04f});
    demo->marker = MakeMesh(bust, "Hotspot_Pterion", Primitives::CreateSphere(0.04f),
                            Mat("Marker", {0.1f, 0.8f, 0.9f, 1}), {-0.33f, 0.12f, 0.18f});
    demo->next = scene.nextButton;
}

}  // namespace

// The floating next button, drawn over the bars (it never lies on them) and under every panel
// and pop-up opened later (they are shown as the last of their siblings).
NextFrameButton* BuildFloatingNextButton(SceneObject* screen, Camera* camera,
                                         const std::vector<RectTransform*>& keepClearOf) {
    RectTransform* rt = MakeFixedRect(screen, "NextFrameButton", {0, 0}, {0, 0}, {190, 80});
    SceneObject* root = &rt->object();
    Image* rim = AddImage(root, kStageRim);
    Image* face = AddImage(&MakeRect(root, "Face")->object(), kStageFace);
    face->rectTransform()->Stretch(4, 4, 4, 4);
    face->SetRaycastTarget(false);
    auto* button = root->AddComponent<Button>();
    button->targetGraphic = face;
    Text* label = MakeText(root, "Text", "\u2192", {0.5f, 0.5f}, {0, 0}, {180, 76}, 36,
                           TextAnchor::MiddleCenter, kStageText);
    label->fontStyle = Text::FontStyle::Bold;
    RectTransform* leader = MakeFixedRect(root, "Leader", {0.5f, 0.5f}, {0, 0}, {0, 0});
    for (int i = 0; i < kLeaderDots; ++i) {
        Image* dot = MakePanel(&leader->object(), "Dot", {0.5f, 0.5f}, {0, 0}, {7, 7}, kStageFace);
        dot->SetRaycastTarget(false);
        dot->object().SetActive(false);
    }
    auto* follower = root->AddComponent<NextFrameButton>();
    follower->button = button;
    follower->image = rim;
    follower->label = label;
    follower->leader = &leader->object();
    follower->currentCamera = camera;
    follower->keepClearOf = keepClearOf;
    return follower;
}

const char* const kCreditsText =
    "<b>Credits</b>\n\nAnatomy review and surgical content: the Trephine teaching faculty.\n"
    "3D models, animation and software: the Trephine development team.";
const char* const kBibliographyText =
    "<b>Bibliography</b>\n\n"
    "Yasargil MG. Microneurosurgery, Vol. I. Thieme, 1984.\n"
    "Rhoton AL Jr. The supratentorial cranial space: microsurgical anatomy and surgical "
    "approaches. "
    "Neurosurgery 2002;51(4 Suppl):S1-S410.\n"
    "Greenberg MS. Handbook of Neurosurgery, 9th ed. Thieme, 2019.";

// A drop-down with a caption; the last option is the resting entry it shows.
Dropdown* MakeMenu(SceneObject* parent, Vector2 anchor, Vector2 position) {
    RectTransform* rt = MakeFixedRect(parent, "HamburgerMenu", anchor, position, {220, 80});
    AddImage(&rt->object(), palette::ButtonFace);
    auto* menu = rt->object().AddComponent<Dropdown>();
    menu->captionText = MakeText(&rt->object(), "Label", "", {0.5f, 0.5f}, {0, 0}, {200, 70}, 32);
    UseDarkList(menu);
    menu->SetOptions(
        {{"Credits", ""}, {"Bibliography", ""}, {"Support", ""}, {"Exit", ""}, {"Menu", ""}});
    menu->SetValueWithoutNotify(4);
    return menu;
}

SceneObject* MakeInfoPanel(SceneObject* parent, const std::string& name, const std::string& text) {
    Image* panel = MakePanel(parent, name, {0.5f, 0.5f}, {0, 0}, {1100, 640});
    MakeText(&panel->object(), "Text", text, {0.5f, 0.5f}, {0, 40}, {1000, 480}, 32,
             TextAnchor::UpperLeft);
    Button* close =
        MakeButton(&panel->object(), "Button_Close", "Close", {0.5f, 0}, {0, 70}, {260, 80});
    panel->object().AddComponent<Form>()->cancelButton = close;  // Escape closes the panel
    panel->object().SetActive(false);
    return &panel->object();
}

SceneObject* MakeCreditsPanel(SceneObject* parent) {
    return MakeInfoPanel(parent, "panel_Credits", kCreditsText);
}

SceneObject* MakeBibliographyPanel(SceneObject* parent) {
    return MakeInfoPanel(parent, "panel_Bibliography", kBibliographyText);
}

void AddDataHotspot() {
    CreateObject("DataHotspot")->AddComponent<DataHotspot>()->serviceTemplate =
        Registry::Get().FindTemplate("Services/DataService");
}

void AttachController(ModuleScene& scene, SceneController* controller) {
    scene.controller = controller;
    if (scene.ui) scene.ui->sceneController = controller ? &controller->object() : nullptr;
    if (scene.loader) scene.loader->currentController = controller;
}

ModuleScene BuildModuleScene(SceneController* controller, const ModuleSceneOptions& options) {
    ModuleScene s;
    s.controller = controller;
    s.model = CreateObject("Model");
    s.model->transform().SetPosition(options.pivotPosition);
    BuildRig(s, options);
    BuildStates(s, options);
    BuildScreen(s, options);
    BuildShell(s);
    if (options.withAr) s.ar = BuildArView(s);
    if (options.withDrawing) BuildDrawing(s);
    return s;
}

void RegisterModuleScenes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::Get().RegisterTemplate(ModuleTemplates::SelectionButton, BuildSelectionButton);
    Registry::Get().RegisterScene(kModuleDemoScene, BuildDemo);
}

}  // namespace trephine
