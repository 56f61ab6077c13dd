// Builders of the transsphenoidal scenes: the mental steps in the lesson frame, the endoscope step
// on the module screen with its own column of controls, and the box lesson.
#include "scenes/tns_scenes.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>

#include "app/scene_names.h"
#include "ar/ns_box_ar.h"
#include "catalog/data_service.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/runtime_pictures.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "interaction/camera_controller.h"
#include "interaction/input_receiver.h"
#include "interaction/next_frame_button.h"
#include "lessons/ns_mental_overview.h"
#include "lessons/overview_ui.h"
#include "lessons/pop_up_training.h"
#include "lessons/training_records.h"
#include "modules/transsphenoidal/animation_step_controller.h"
#include "modules/transsphenoidal/tns_animation_controller.h"
#include "modules/transsphenoidal/tns_bot_ar.h"
#include "modules/transsphenoidal/tns_mental.h"
#include "modules/transsphenoidal/tns_step02.h"
#include "scenes/box_ar_scene.h"
#include "scenes/craniotomy_steps_b.h"
#include "scenes/models/tns_model.h"
#include "scenes/module_scene.h"
#include "scenes/shell_templates.h"
#include "scenes/training_scenes.h"
#include "scenes/ui_builder.h"
#include "ui/draw_controller.h"
#include "ui/ui_controller.h"

namespace trephine {

using namespace ui_build;

namespace {

constexpr Color kLensBlack{0.01f, 0.01f, 0.012f, 1};
constexpr Color kEndoscopeBackground{0.02f, 0.015f, 0.015f, 1};
constexpr Vector3 kLateral{12, 90, 0};  // from the patient's left, a little from above
constexpr Color kFrameBackground{0.06f, 0.09f, 0.14f, 1};
constexpr Color kColumn{0.09f, 0.13f, 0.20f, 0.92f};

// A black mask with a round hole, the shape of an endoscope's image, for a view `aspect` wide
// per unit of height: the circle touches the top and bottom, its rim softened over a few pixels.
// Made once per aspect and kept for the run.
std::string LensVignette(float aspect) {
    static std::map<int, std::string> made;
    const int key = static_cast<int>(std::lround(aspect * 100));
    if (auto it = made.find(key); it != made.end()) return it->second;
    auto picture = std::make_shared<Texture2D>();
    picture->height = 256;
    picture->width = std::max(1, static_cast<int>(std::lround(256 * aspect)));
    picture->rgba.resize(static_cast<std::size_t>(picture->width) * picture->height * 4);
    const float cx = picture->width * 0.5f, cy = picture->height * 0.5f;
    const float radius = picture->height * 0.48f, soft = picture->height * 0.03f;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            const float a = std::clamp((d - radius) / soft + 0.5f, 0.0f, 1.0f);
            std::uint8_t* p =
                &picture->rgba[(static_cast<std::size_t>(y) * picture->width + x) * 4];
            p[0] = p[1] = p[2] = 3;
            p[3] = static_cast<std::uint8_t>(std::lround(a * 255));
        }
    return made[key] = RuntimePictures::Put(picture);
}

// The mask over a rectangle of the screen, not catching the pointer.
Image* AddVignette(SceneObject* parent, const std::string& name, Vector2 size) {
    RectTransform* rect = MakeRect(parent, name);
    Image* mask = AddImage(&rect->object(), Color::white(), LensVignette(size.x / size.y));
    mask->SetRaycastTarget(false);
    return mask;
}

models::TnsModel BuildModel(SceneObject* parent, bool headContext) {
    models::TnsModelOptions options;
    options.headContext = headContext;
    return models::BuildTransSphenoidalModel(parent, options);
}

// The optic the endoscope camera looks through (a setting: 0 or 30 degrees).
SceneObject* Lens(const models::TnsModel& model) {
    const bool angled = Config::Get().GetInt(kEndoscopeOpticSetting, 0) == 30;
    return angled && model.lensMount30 ? model.lensMount30 : model.lensMount;
}

// A left-lateral view onto the corridor, a little from above: the nose on the left of the view,
// the sella on the right. The pivot stands `offset` behind the corridor's middle (towards the
// view's right), so the corridor sits in the part of the view the controls leave free.
ModuleSceneOptions LateralView(const models::TnsLandmarks& l, const std::string& title,
                               float offset) {
    ModuleSceneOptions o;
    o.title = title;
    o.pivotPosition = (l.nostril + l.sellarFloor) * 0.5f + Vector3{0, 0, -offset};
    o.cameraDistance = 0.34f;
    return o;
}

// The pivot under a rig that carries the lateral view, so that the pivot's own rotation (which
// the steps reset to none) is relative to it.
void PutOnLateralRig(SceneObject* pivot) {
    SceneObject* rig = CreateObject("ViewRig");
    rig->transform().SetPositionAndRotation(pivot->transform().position(),
                                            Quaternion::Euler(kLateral));
    pivot->transform().SetParent(&rig->transform(), false);
    pivot->transform().SetLocalPosition({});
    pivot->transform().SetLocalRotation(Quaternion::identity());
}

// ---- the endoscope step -------------------------------------------------------------------------

// The lesson's step windows over the recorded approach: nostril to sphenoid ostium, ostium to the
// sellar floor, the sellar floor to the end of the played part. They come from the catalog's
// markers, which are read once the scene runs, so this fills them in as it starts (before the step
// controller, which is created after it, starts).
class LessonWindows : public Component {
  public:
    AnimationStepController* steps = nullptr;

    void Start() override {
        const AnimationData* record =
            DataService::Instance().FindAnimation(TNS_AnimationController::kAnimationName);
        if (!steps || !record || record->openingValues.size() < 7 || record->closingValues.empty())
            return;
        const auto& m = record->openingValues;
        const float end = record->closingValues.front().time;
        steps->animationSteps = {
            {m[0].time, m[3].time, 0}, {m[3].time, m[6].time, 1}, {m[6].time, end, 2}};
    }
};

// A button of the scene that switches the box's view.
class BoxViewButton : public Component {
  public:
    void Bind(Button* button, std::function<void()> action) {
        click_ = button->onClick.Subscribe(std::move(action));
    }

  private:
    Subscription click_;
};

// The scene's binding of the depth read-out to the gauge, which takes the depth in percent.
class DepthGaugeBinding : public Component {
  public:
    EndoscopeUI* gauge = nullptr;

    void Awake() override {
        if (gauge && gauge->slider_depth)
            sub_ = gauge->slider_depth->onValueChanged.Subscribe(
                [this](float v) { gauge->ValueChange(v * 100); });
    }

  private:
    Subscription sub_;
};

constexpr const char* kStrokeTemplate = "TNS/DrawingStroke";

// Drawing notes over the main view: strokes that stay until cleared.
void BuildDrawing(TNS_Step02* step, const ModuleScene& scene) {
    auto* draw = CreateObject("DrawController")->AddComponent<DrawController>();
    draw->drawTemplate = Registry::Get().FindTemplate(kStrokeTemplate);
    draw->drawingCameraOffAR = scene.MainCamera;
    draw->input = scene.input;
    draw->currentColor = Color{1.0f, 0.85f, 0.2f, 1};
    step->drawController = draw;
}

struct Column {
    SceneObject* root = nullptr;
    Vector2 size{580, 816};
};

// The step's own controls, in a column on the right of the view: the toggles along its top, the
// approach's panel (slider, marker notes, play) along its bottom, and above that the endoscope's
// picture or its driving controls, which the compact layouts make room for.
Column BuildColumn(const ModuleScene& scene) {
    // No face of its own: the second camera draws into its top, under the interface.
    Column c;
    c.root = &MakeFixedRect(scene.screen, "Panel_Column", {1, 0}, {-310, 560}, c.size)->object();
    return c;
}

void BuildAnimationPanel(TNS_Step02* step, TNS_AnimationController* anim, SceneObject* column) {
    RectTransform* a = MakeRect(column, "panel_animation");
    a->SetAnchors({0, 0}, {1, 0});
    a->SetPivot({0.5f, 0});
    a->SetAnchoredPosition({0, 0});
    a->SetSizeDelta({0, 715});
    AddImage(&a->object(), kColumn);
    step->panel_animation = a;
    anim->Panel_UI = &a->object();

    anim->Slider_Animation = MakeSlider(&a->object(), "Slider_Animation", {0.5f, 0}, {0, 670},
                                        {520, 40}, 0, TNS_AnimationController::kAuthoredSliderMax);
    step->rect_Slider = anim->Slider_Animation->GetComponent<RectTransform>();
    SceneObject* slider = &anim->Slider_Animation->object();
    anim->TimeMarkersParent =
        MakeFixedRect(slider, "TimeMarkersParent", {0.5f, 0.5f}, {0, -30}, {480, 24});
    anim->TimeMarkerTemplate = Registry::Get().FindTemplate(CraniotomyTemplates::TimeMarker);
    anim->Text_Title = MakeText(slider, "Text_Title", "", {0.5f, 0.5f}, {0, 44}, {520, 44}, 30,
                                TextAnchor::MiddleLeft, palette::Accent);
    anim->Text_TimeMarkers =
        MakeScrollingText(&a->object(), "Text_TimeMarkers", "", 26, 24, 100, 24, 100);
    step->Toggle_Pause =
        MakeToggle(&a->object(), "Toggle_Pause", "Play", {1, 0}, {-105, 225}, {170, 70});
    step->rect_Pause = step->Toggle_Pause->GetComponent<RectTransform>();
}

void BuildMainPanel(TNS_Step02* step, SceneObject* column) {
    RectTransform* m = MakeRect(column, "panel_Main");
    m->SetAnchors({0, 1}, {1, 1});
    m->SetPivot({0.5f, 1});
    m->SetAnchoredPosition({0, 0});
    m->SetSizeDelta({0, 60});
    AddImage(&m->object(), kColumn);
    step->panel_Main = m;
    SceneObject* bar = &m->object();
    step->Toggle_Camera =
        MakeToggle(bar, "Toggle_Camera", "Scope view", {0, 0.5f}, {110, 0}, {210, 56});
    step->Toggle_Endoscope =
        MakeToggle(bar, "Toggle_Endoscope", "Drive", {0.5f, 0.5f}, {20, 0}, {150, 56});
    step->Button_EnterDraw =
        MakeButton(bar, "Button_EnterDraw", "Draw", {1, 0.5f}, {-80, 0}, {140, 56});

    RectTransform* d = MakeRect(column, "panel_Draw");
    d->SetAnchors({0, 1}, {1, 1});
    d->SetPivot({0.5f, 1});
    d->SetSizeDelta({0, 60});
    AddImage(&d->object(), kColumn);
    step->panel_Draw = d;
    step->Button_ExitDraw = MakeButton(&d->object(), "Button_ExitDraw", "Done drawing",
                                       {0.5f, 0.5f}, {0, 0}, {300, 70}, palette::Accent);
    d->object().SetActive(false);
}

// The second camera at the lens, drawing into its round picture at the column's top.
void BuildEndoscopeCamera(TNS_Step02* step, const ModuleScene& scene, SceneObject* lens,
                          SceneObject* column) {
    SceneObject* camObject = CreateObject("EndoscopeCamera", lens);
    auto* cam = camObject->AddComponent<Camera>();
    cam->SetFieldOfView(models::kEndoscopeFieldOfView);
    cam->nearClipPlane = models::kEndoscopeNearClip;
    cam->farClipPlane = models::kEndoscopeFarClip;
    cam->clearFlags = Camera::ClearFlags::SolidColor;
    cam->backgroundColor = kEndoscopeBackground;
    cam->cullingMask = ~Camera::LayerBit(models::kTnsMainViewLayer);
    cam->depth = scene.MainCamera->depth + 1;
    const Vector2 size{322, 322};
    RectTransform* picture = MakeFixedRect(column, "EndoscopePicture", {0.5f, 1}, {0, -168}, size);
    AddVignette(&picture->object(), "Vignette", size);
    auto* follow = camObject->AddComponent<PictureViewport>();
    follow->cam = cam;
    follow->picture = picture;
    step->secondCamera = {cam, &picture->object()};
    step->secondCamera.SetStatus(false);
}

// Driving the endoscope: the input zone a horizontal drag in pushes or pulls the scope, and the
// depth gauge (a filling bar with its knob) over the depth read-out.
EndoscopeUI* BuildEndoscopeControls(TNS_Step02* step, const ModuleScene& scene,
                                    TNS_AnimationController* anim, SceneObject* column) {
    // The controls come and go with the mode; the component that shows them stays.
    auto* ui = CreateObject("EndoscopeUI")->AddComponent<EndoscopeUI>();
    RectTransform* root =
        MakeFixedRect(column, "Panel_Endoscope", {0.5f, 1}, {0, -150}, {560, 290});
    AddImage(&root->object(), kColumn);
    ui->controller = step;
    ui->cameraController = scene.camera;
    ui->slider_animation = anim->Slider_Animation;
    ui->Panel_Root = &root->object();
    ui->sliderSpeed = 0.01f;
    ui->maximumMovement = 0.3f;
    Button* zone = MakeButton(&root->object(), "InputZone", "Drag left or right to move the scope",
                              {0.5f, 1}, {0, -75}, {520, 130});
    zone->object().tag = EndoscopeUI::kInputZoneTag;
    if (Text* label = LabelOf(&zone->object())) label->SetFontSize(28);
    MakeText(&root->object(), "DepthLabel", "Depth", {0, 0}, {70, 110}, {120, 40}, 26,
             TextAnchor::MiddleLeft, palette::TextDim);
    Image* track =
        MakePanel(&root->object(), "Gauge", {0.5f, 0}, {30, 110}, {380, 26}, palette::ScrollTrack);
    RectTransform* fill = MakeRect(&track->object(), "bar");
    ui->bar = AddImage(&fill->object(), palette::Accent);
    ui->bar->fillAmount = 0;
    ui->button = MakeFixedRect(&root->object(), "Knob", {1, 0}, {-50, 110}, {44, 44});
    AddImage(&ui->button->object(), palette::TextLight);
    MakePanel(&ui->button->object(), "Mark", {0.5f, 1}, {0, -8}, {6, 16}, palette::Accent);
    ui->slider_depth =
        MakeSlider(&root->object(), "slider_depth", {0.5f, 0}, {0, 45}, {520, 30}, 0, 1);
    ui->slider_depth->SetInteractable(false);  // a read-out of the depth
    auto* binding = ui->object().AddComponent<DepthGaugeBinding>();
    binding->gauge = ui;
    root->object().SetActive(false);
    return ui;
}

// Finish: the end of the series, which opens the training pop-up (built here with its loading
// overlay) offering the next series, the quiz or the dashboard.
Button* AddFinish(SceneObject* canvas, SceneObject* parent, Vector2 position) {
    SceneObject* loading =
        Instantiate(*Registry::Get().FindTemplate(ShellTemplates::LoadingScreen), canvas, false);
    loading->SetName("canvasLoading");
    loading->SetActive(false);
    Button* finish =
        MakeButton(parent, "Button_Finish", "Finish", {1, 0}, position, {240, 80}, palette::Accent);
    auto* change = finish->object().AddComponent<OverviewChangeScene>();
    change->component = finish;
    change->hasToGoBack = false;
    change->canvasLoading = loading;
    finish->object().SetActive(false);
    SceneObject* popUpRoot = &MakeRect(canvas, "TrainingPopUpRoot")->object();
    SceneObject* popUp = CreateObject("PopUpTraining", canvas);
    popUp->AddComponent<RectTransform>()->Stretch();
    auto* training = popUp->AddComponent<PopUpTraining>();
    training->template_ = Registry::Get().FindTemplate(TrainingTemplates::TrainingPopUp);
    training->root = popUpRoot;
    training->canvasLoading = loading;
    return finish;
}

// The lessons' controls along the bottom bar: back and next (or finish) around the play group,
// the training pop-up that finish opens, and the step windows.
void BuildLessonControls(const ModuleScene& scene, TNS_AnimationController* anim) {
    SceneObject* bottom = scene.bottomPanel ? scene.bottomPanel : scene.screen;
    SceneObject* holder = CreateObject("AnimationStepController");
    auto* windows = holder->AddComponent<LessonWindows>();
    auto* steps = holder->AddComponent<AnimationStepController>();
    windows->steps = steps;
    steps->slider = anim->Slider_Animation;
    steps->animationController = anim;
    steps->UICanvas = scene.screen;
    steps->panelFadeLoading = Registry::Get().FindTemplate(ShellTemplates::LoadingScreen);
    steps->Button_Back =
        MakeButton(bottom, "Button_Back", "Previous", {0, 0}, {160, 70}, {240, 80});
    steps->play = &MakeFixedRect(bottom, "Group_Play", {0.5f, 0}, {0, 70}, {600, 80})->object();
    MakeText(steps->play, "Text_Play", "Play the stage from the floating button", {0.5f, 0.5f},
             {0, 0}, {600, 80}, 28, TextAnchor::MiddleCenter, palette::TextDim);
    steps->next = &MakeFixedRect(bottom, "Container_Next", {1, 0}, {-160, 70}, {240, 80})->object();
    MakeButton(steps->next, "Button_Next", "Next", {0.5f, 0.5f}, {0, 0}, {240, 80},
               palette::Accent);
    steps->button_NextFrame = anim->button_nextFrame;

    steps->Button_Finish = AddFinish(scene.canvas, bottom, {-160, 70});
}

void BuildEndoscopeStep() {
    AddDataHotspot();
    const models::TnsLandmarks landmarks = models::MeasureTnsLandmarks();
    ModuleSceneOptions options =
        LateralView(landmarks, "Transsphenoidal approach: the endoscope in the nose", 0.07f);
    options.withAr = true;
    // The step draws with its own controller (BuildDrawing below): a second one from the module
    // screen would draw every stroke twice.
    options.withDrawing = false;
    // The step after its frame: it starts after the floating button it announces to, and it is
    // the scene controller the camera finds first (its endoscope mode drives the camera).
    ModuleScene scene = BuildModuleScene(nullptr, options);
    SceneObject* holder = CreateObject("SceneController");
    auto* step = holder->AddComponent<TNS_Step02>();
    // Its drawing numbers: 0 back to the standard view, 1 drawing.
    holder->AddComponent<StateContainer>()->Hotspots = {{State::Type::Standard, 0},
                                                        {State::Type::Draw, 1}};
    AttachController(scene, step);
    scene.camera->distanceRequested = true;
    PutOnLateralRig(scene.CameraDummy);
    // The step's own column holds its controls: the side panel and the screen's drawing toggle
    // (the column has its own) stay out.
    if (scene.leftPanel) scene.leftPanel->SetActive(false);
    if (scene.ui && scene.ui->Toggle_StartDrawing)
        scene.ui->Toggle_StartDrawing->object().SetActive(false);
    models::TnsModel model = BuildModel(scene.model, true);

    auto* anim = CreateObject("TNS_AnimationController")->AddComponent<TNS_AnimationController>();
    anim->Root_Animation = model.root;
    anim->controller = step;
    step->animationController = anim;
    step->cameraDummy = scene.CameraDummy;
    step->inputReceiver = scene.input;
    step->Toggle_AR = scene.ui ? scene.ui->Toggle_AR : nullptr;
    if (scene.nextButton) {
        anim->button_nextFrame = scene.nextButton->button;
        scene.nextButton->hotspotRadius = 0.008f;  // the corridor is a few millimetres wide
    }

    Column column = BuildColumn(scene);
    BuildAnimationPanel(step, anim, column.root);
    BuildMainPanel(step, column.root);
    SceneObject* lens = Lens(model);
    BuildEndoscopeCamera(step, scene, lens, column.root);
    // Endoscope mode: the main view goes to the lens, masked round (made before the driving
    // controls, so the view is at the lens when they read the camera's zoom on entering).
    auto* view = holder->AddComponent<EndoscopeView>();
    view->controller = step;
    view->cameraController = scene.camera;
    view->lensMount = lens;
    view->fieldOfView = models::kEndoscopeFieldOfView;
    view->nearClipPlane = models::kEndoscopeNearClip;
    view->endoscopeLayer = models::kTnsMainViewLayer;
    view->lensLayer = models::kTnsEndoscopeViewLayer;
    // The main view sees the corridor's walls through their see-through copies.
    scene.MainCamera->cullingMask &= ~Camera::LayerBit(models::kTnsEndoscopeViewLayer);
    view->endoscopeData = scene.camera->camData;
    view->endoscopeData.rotSpeed = 0.04f;
    view->endoscopeData.xMinRotLimit = -25;
    view->endoscopeData.xMaxRotLimit = 25;
    view->endoscopeData.yMinRotLimit = -20;
    view->endoscopeData.yMaxRotLimit = 20;
    view->endoscopeData.distSpeed = 0.0005f;
    view->endoscopeData.maxZoomStepShare = 1;
    view->endoscopeData.surfaceStopNearPlanes = 2;
    // The scope lights what it looks at: a light along the view, a little brighter than the
    // room's so it is the one the surfaces take.
    SceneObject* lamp = CreateObject("EndoscopeLamp", &scene.MainCamera->object());
    auto* light = lamp->AddComponent<Light>();
    light->intensity = 0.82f;
    light->color = Color{0.95f, 0.86f, 0.78f, 1};  // a xenon source through the light fibres, warm
    view->lamp = lamp;
    BuildEndoscopeControls(step, scene, anim, column.root);

    // Over the view below the top bar, under every panel.
    RectTransform* mask = MakeRect(scene.screen, "EndoscopeVignette");
    mask->Stretch(0, 0, 0, scene.headerHeight);
    mask->transform().SetAsFirstSibling();
    AddVignette(&mask->object(), "Vignette", {1920, 1080 - scene.headerHeight});
    view->vignette = &mask->object();

    BuildDrawing(step, scene);
    // The lessons' controls only for a lesson (the bookmark lives in the running service).
    const DataService* service = DataService::Existing();
    if (service && service->currentSession.bookmark.currentLesson) BuildLessonControls(scene, anim);
}

// ---- the box lesson -----------------------------------------------------------------------------

const BoxModelSpec kTnsBox{"Box_Transsphenoidal", "Transsphenoidal", ""};

// The training box with its transsphenoidal model, and the lesson's guide: the bones view for the
// first lesson, the approach's animation view for the second; Back and Next switch between the
// two (and so between the lessons), Finish ends the series.
void BuildBoxLesson() {
    AddDataHotspot();
    BoxArScene box = BuildBoxArScene({kTnsBox}, "Transsphenoidal approach on the box");
    auto* guide = CreateObject("TNSBotAr")->AddComponent<TNSBotAr>();
    guide->boxAr = box.controller;
    // Along the bottom of the left panel, clear of the timeline that comes up in the animation
    // view; Next and Finish share a place (the guide shows one of them).
    SceneObject* bar =
        &MakeFixedRect(box.canvas, "Panel_Lesson", {0, 0}, {215, 230}, {400, 100})->object();
    Button* back = MakeButton(bar, "Button_Back", "Bones", {0, 0.5f}, {100, 0}, {180, 80});
    Button* next = MakeButton(bar, "Button_Next", "Approach", {1, 0.5f}, {-100, 0}, {180, 80},
                              palette::Accent);
    NS_BoxAr* controller = box.controller;
    back->object().AddComponent<BoxViewButton>()->Bind(
        back, [controller] { controller->SetBonesView(); });
    next->object().AddComponent<BoxViewButton>()->Bind(
        next, [controller] { controller->SetAnimationView(); });
    guide->back = &back->object();
    guide->next = &next->object();
    Button* finish = AddFinish(box.canvas, bar, {-100, 50});
    finish->GetComponent<RectTransform>()->SetSizeDelta({180, 80});
    guide->finish = &finish->object();
}

// ---- the mental steps ---------------------------------------------------------------------------

void BuildMentalSteps() {
    AddDataHotspot();
    SceneObject* canvas = MakeCanvas("Canvas");
    LessonFrame frame = BuildLessonFrame(canvas, "", "");
    // The steps move within this scene; after the last one the controller loads the endoscope
    // step itself.
    Engine::Current().Destroy(&frame.previous->object());
    Engine::Current().Destroy(&frame.next->object());
    frame.finish->object().SetActive(false);

    // The 3D view in the lesson area, orbiting the corridor.
    const models::TnsLandmarks landmarks = models::MeasureTnsLandmarks();
    SceneObject* rig = CreateObject("ViewRig");
    rig->transform().SetPosition((landmarks.nostril + landmarks.sellarFloor) * 0.5f);
    rig->transform().SetLocalEulerAngles(kLateral);
    SceneObject* pivot = CreateObject("CameraDummy", rig);
    SceneObject* camObject = CreateObject("MainCamera", pivot);
    camObject->tag = "MainCamera";
    camObject->transform().SetLocalPosition({0, 0, -0.26f});
    auto* camera = camObject->AddComponent<Camera>();
    camera->SetFieldOfView(40);
    camera->nearClipPlane = 0.02f;
    camera->cullingMask &= ~Camera::LayerBit(models::kTnsEndoscopeViewLayer);
    camera->clearFlags = Camera::ClearFlags::SolidColor;
    camera->backgroundColor = {0.07f, 0.09f, 0.12f, 1};
    auto* follow = camObject->AddComponent<PictureViewport>();
    follow->cam = camera;
    follow->picture = frame.lessonArea->GetComponent<RectTransform>();
    // Around the lesson area the screen is the frame's colour.
    auto* backdrop = CreateObject("BackdropCamera")->AddComponent<Camera>();
    backdrop->clearFlags = Camera::ClearFlags::SolidColor;
    backdrop->backgroundColor = kFrameBackground;
    backdrop->cullingMask = 0;
    backdrop->depth = camera->depth - 1;
    auto* orbit = CreateObject("CameraController")->AddComponent<CameraController>();
    orbit->CameraDummy = pivot;
    orbit->MainCamera = camera;
    orbit->camData = DefaultModuleCameraData();
    orbit->camData.minCameraDist = 0.12f;
    orbit->camData.maxCameraDist = 0.6f;
    orbit->camData.maxZoomStepShare = 0.2f;
    orbit->distanceRequested = true;
    CreateObject("InputReceiver")->AddComponent<InputReceiver>();

    SceneObject* modelRoot = CreateObject("Model");
    models::TnsModel model = BuildModel(modelRoot, true);
    if (model.endoscope) model.endoscope->SetActive(false);
    // The anatomy as it is before the approach, held: the clip would otherwise set the parts'
    // visibility every frame, over the step's toggles.
    model.ShowTime(0);
    if (model.animator) model.animator->SetEnabled(false);

    SceneObject* area = frame.lessonArea;
    // Not under the canvas it hides while the steps change, or its fade would stop with it.
    auto* overview = CreateObject("Ns_Mental_OverView")->AddComponent<Ns_Mental_OverView>();
    overview->UICanvas = canvas;
    overview->panelFadeLoading = Registry::Get().FindTemplate(ShellTemplates::LoadingScreen);
    overview->cameraRot = pivot;
    overview->camera = camObject;
    overview->startPosition = camObject->transform().localPosition();
    overview->cameraController = orbit;
    overview->previousButton =
        MakeButton(canvas, "Button_PreviousStep", "Previous", {1, 0}, {-470, 70}, {260, 90});
    overview->nextButton = MakeButton(canvas, "Button_NextStep", "Next", {1, 0}, {-180, 70},
                                      {260, 90}, palette::Accent);

    // Step 1: the anatomy, the model by itself.
    SceneObject* anatomy = CreateObject("Step_Anatomy", area);
    anatomy->SetActive(false);
    auto* one = anatomy->AddComponent<TNS_Mental01>();
    one->parent = model.root;
    one->back = overview->previousButton;
    // Step 2: the corridor, with the sphenoid's face and the sellar floor to take away.
    SceneObject* corridor = CreateObject("Step_Corridor", area);
    corridor->SetActive(false);
    auto* two = corridor->AddComponent<TNS_Mental02>();
    two->parent = model.root;
    two->root1 = model.Part("SphenoidFace");
    two->root2 = model.Part("SellarFloor");
    two->swap1 = MakeToggle(corridor, "swap1", "Sphenoid face", {0, 0}, {170, 60}, {300, 70}, true);
    two->swap2 = MakeToggle(corridor, "swap2", "Sellar floor", {0, 0}, {500, 60}, {300, 70}, true);
    overview->toggles = {{two->swap1, "Sphenoid face"}, {two->swap2, "Sellar floor"}};
    overview->iGoNextinterfaces = {one, two};
    frame.ui->interfaces = {overview, one, two};

    Step first;
    first.name = "Anatomy";
    first.ID = 0;
    first.next = 1;
    first.previous = 0;  // its own: the start
    first.SetRoot(anatomy);
    Step second;
    second.name = "Corridor";
    second.ID = 1;
    second.next = 2;  // past the list: on to the endoscope step
    second.previous = 0;
    second.SetRoot(corridor);
    overview->steps = {first, second};
}

}  // namespace

void RegisterTnsScenes() {
    static bool done = false;
    if (done) return;
    done = true;
    Registry::Get().RegisterTemplate(kStrokeTemplate, [](SceneObject& root) {
        auto* trail = root.AddComponent<TrailRenderer>();
        trail->time = TrailRenderer::kForever;
        trail->minVertexDistance = 0.0005f;
    });
    Registry::Get().RegisterScene(SceneNames::TnsStep01, [](Scene&) { BuildMentalSteps(); });
    Registry::Get().RegisterScene(SceneNames::TnsStep02, [](Scene&) { BuildEndoscopeStep(); });
    RegisterBoxModel(kTnsBox);
    Registry::Get().RegisterScene(SceneNames::TnsHybrid, [](Scene&) { BuildBoxLesson(); });
}

}  // namespace trephine
