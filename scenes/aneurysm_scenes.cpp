// Scene data of the aneurysm approach's lesson scenes: the mental training with its five step
// panels, the dissection and clipping lessons, and the hybrid lesson on the aneurysm marker.
#include "scenes/aneurysm_scenes.h"

#include <functional>
#include <string>
#include <vector>

#include "app/scene_names.h"
#include "ar/ar_animation_controller.h"
#include "ar/change_materials.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "ar/swap_image_tracking_handler.h"
#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/reference_library.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui.h"
#include "interaction/camera_controller.h"
#include "interaction/input_receiver.h"
#include "lessons/ns_mental_overview.h"
#include "lessons/overview_ar_bot.h"
#include "lessons/overview_ui.h"
#include "lessons/pop_up_training.h"
#include "modules/aneurysm/aneurysm_button.h"
#include "modules/aneurysm/aneurysm_mental_steps.h"
#include "modules/aneurysm/ns_aneurysm.h"
#include "scenes/ar_timeline_panel.h"
#include "scenes/models/aneurysm_model.h"
#include "scenes/shell_templates.h"
#include "scenes/training_scenes.h"
#include "scenes/ui_builder.h"
#include "ui/small_behaviours.h"

namespace trephine {

using namespace ui_build;

namespace {

constexpr Vector2 kCentre{0.5f, 0.5f}, kTop{0.5f, 1}, kBottom{0.5f, 0}, kRight{1, 0.5f},
    kTopRight{1, 1}, kBottomRight{1, 0};
// The lesson frame leaves the 3D view this part of the screen (its left panel is 600 wide, its
// bottom bar 140 high, its top 120).
constexpr Rect kLessonView{600 / 1920.0f, 140 / 1080.0f, 1320 / 1920.0f, 820 / 1080.0f};
constexpr float kCaseDistance = 0.14f;
constexpr float kCasePanelOut = -600;  // the case panel's x outside the view (+1200 shows it)  //
                                       // the camera's distance from a case's aneurysm, metres
constexpr Color kMarker{1.0f, 0.85f, 0.2f, 1};
constexpr Vector3 kHeadOnMarker{90, 0, 0};
constexpr Color kScreenBackground{0.06f, 0.09f, 0.14f, 1};  // the lesson scenes' own

// ---- Scene bindings ----------------------------------------------------------------------------

// Hides what a step panel showed of the model when the panel closes, and puts the camera at
// `distance` from the pivot when it opens (the head view of the craniotomy step moves it out).
class StepScenery : public Component {
  public:
    std::vector<SceneObject*> hideOnClose;
    Transform* lens = nullptr;
    float distance = 0;

    void OnEnable() override {
        if (lens && distance > 0) lens->SetLocalPosition({0, 0, -distance});
    }
    void OnDisable() override {
        for (SceneObject* o : hideOnClose)
            if (o) o->SetActive(false);
    }
};

// The hotspot step shows the aneurysm that was picked: its case, with the camera around it.
class HotspotCase : public Component {
  public:
    Aneurysm_Mental_Step01* step = nullptr;
    AneurysmReference* model = nullptr;
    SceneObject* brainShadow = nullptr;
    SceneObject* orbitPivot = nullptr;

    void Start() override {
        if (step) sub_ = step->OnStepCompleted.Subscribe([this] { Show(); });
        Show();
    }
    void Show() {
        if (!model || !isActiveAndEnabled()) return;
        const std::string& chosen = DataService::Instance().currentSession.aneurysmSelected;
        if (brainShadow) brainShadow->SetActive(true);
        for (AneurysmStruct& c : model->possibleAneurysm) {
            bool shown = EqualsIgnoreCase(c.name, chosen);
            if (c.target) c.target->SetActive(shown);
            if (shown && c.pivot && orbitPivot)
                orbitPivot->transform().SetPosition(c.pivot->transform().position());
        }
    }

  private:
    Subscription sub_;
};

// The lesson scenes' training pop-up leads to the next series' first lesson.
class NextSeriesLesson : public Component {
  public:
    PopUpTraining* training = nullptr;
    void Awake() override { LeadToNextSeries(training); }
};

// The orbit camera goes round the aneurysm the feedback marks (made after the feedback, so it
// starts after it).
class OrbitMarkedCase : public Component {
  public:
    AneurysmFeedback* feedback = nullptr;
    SceneObject* orbitPivot = nullptr;
    void Start() override {
        if (feedback && feedback->feedback && orbitPivot)
            orbitPivot->transform().SetPosition(feedback->feedback->transform().position());
    }
};

// What stands for the camera picture (the simulated room) shows only with the AR camera.
class ShowWithCamera : public Component {
  public:
    SceneObject* camera = nullptr;
    SceneObject* shown = nullptr;
    void LateUpdate() override {
        if (camera && shown && shown->activeSelf() != camera->activeSelf())
            shown->SetActive(camera->activeSelf());
    }
};

// A control of the scene data bound to what it does.
class ButtonAction : public Component {
  public:
    Button* button = nullptr;
    std::function<void()> action;
    void Start() override {
        if (button && action) sub_ = button->onClick.Subscribe([this] { action(); });
    }

  private:
    Subscription sub_;
};

// ---- Shared pieces ---------------------------------------------------------------------------

// The orbit camera: pivot "CameraDummy", the 3D camera's holder "NormalCamera" (what the steps
// reset), and the lens "MainCamera" `distance` behind it, drawing the lesson's part of the screen.
struct OrbitRig {
    SceneObject* pivot = nullptr;
    SceneObject* holder = nullptr;
    Camera* camera = nullptr;
    CameraController* controller = nullptr;
};

OrbitRig BuildOrbitRig(float distance, Color background) {
    OrbitRig rig;
    // The screen behind the lesson frame, drawn before the lesson's view and showing nothing.
    auto* backdrop = CreateObject("ScreenBackground")->AddComponent<Camera>();
    backdrop->clearFlags = Camera::ClearFlags::SolidColor;
    backdrop->backgroundColor = kScreenBackground;
    backdrop->cullingMask = 0;
    backdrop->depth = -10;
    CreateObject("InputReceiver")->AddComponent<InputReceiver>();
    rig.pivot = CreateObject("CameraDummy");
    rig.holder = CreateObject("NormalCamera", rig.pivot);
    SceneObject* lens = CreateObject("MainCamera", rig.holder);
    lens->tag = "MainCamera";
    lens->transform().SetLocalPosition({0, 0, -distance});
    rig.camera = lens->AddComponent<Camera>();
    rig.camera->SetFieldOfView(35);
    rig.camera->clearFlags = Camera::ClearFlags::SolidColor;
    rig.camera->backgroundColor = background;
    rig.camera->nearClipPlane = 0.005f;
    rig.camera->farClipPlane = 20;
    rig.camera->rect = kLessonView;
    SceneObject* holder = CreateObject("CameraController");
    rig.controller = holder->AddComponent<CameraController>();
    rig.controller->MainCamera = rig.camera;
    rig.controller->CameraDummy = rig.pivot;
    rig.controller->distanceRequested = true;
    rig.controller->camData.minCameraDist = 0.05f;
    rig.controller->camData.maxCameraDist = 0.7f;
    rig.controller->camData.distSpeed = 0.002f;
    rig.controller->camData.panSpeed = 0.0005f;
    rig.controller->camData.maximumPanning = 0.05f;
    rig.controller->canRotate = rig.controller->canZoom = true;
    return rig;
}

// The model's parts as the module's records.
void FillReference(AneurysmReference* r, const models::AneurysmModel& m) {
    r->thisType = ArReference::Type::Aneurysm;
    r->animationName = "Pterional";
    r->root_PossibleCraniotomies = m.root_PossibleCraniotomies;
    r->root_PossibleAneurysm = m.root_PossibleAneurysm;
    for (const models::AneurysmCraniotomyPart& p : m.craniotomies) {
        CraniotomyStruct c;
        c.name = p.name;
        c.root_Animation = p.root_Animation;
        c.bones = p.bones;
        c.root_Craniotomy = p.root_Craniotomy;
        c.target = p.target;
        c.mask = p.mask;
        c.startingMaterials = p.startingMaterials;
        r->possibleCraniotomies.push_back(std::move(c));
    }
    for (const models::AneurysmCasePart& p : m.cases) {
        AneurysmStruct a;
        a.name = p.name;
        a.fullName = p.text.fullName.empty() ? p.fullName : p.text.fullName;
        a.description.title = p.text.title;
        for (const models::AneurysmParagraph& para : p.text.paragraphs)
            a.description.paragraphs.push_back({para.title, para.text});
        a.target = p.target;
        a.pivot = p.pivot;
        a.sprite = p.sprite;
        a.renderer = p.renderer;
        a.angiography = p.angiography;
        r->possibleAneurysm.push_back(std::move(a));
    }
}

// Only the case view of the head: the cases and the brain's shadow.
void ShowCasesOnly(const models::AneurysmModel& m) {
    for (const auto& child : m.head.headRig->children())
        child->SetActive(child.get() == m.root_PossibleAneurysm);
}

// A small sphere that marks the chosen aneurysm.
SceneObject* MakeMarker(const std::string& name) {
    SceneObject* marker = CreateObject(name);
    marker->AddComponent<MeshFilter>()->sharedMesh = Primitives::CreateSphere(0.0025f, 12, 8);
    marker->AddComponent<MeshRenderer>()->SetSharedMaterial(
        std::make_shared<Material>("AneurysmMarker", kMarker));
    marker->SetActive(false);
    return marker;
}

// A selection button as the module's templates make it: face, label, the tint helper.
Button* MakeSelectionButton(SceneObject* parent, const std::string& name, const std::string& label,
                            Vector2 anchor, Vector2 pos, Vector2 size = {300, 72}) {
    Button* b = MakeButton(parent, name, label, anchor, pos, size);
    b->object().AddComponent<AneurysmButton>();
    return b;
}

void BuildSelectionButton(SceneObject& root) {
    root.AddComponent<RectTransform>()->SetFixed({0.5f, 1}, {0, 0}, {320, 72});
    Image* face = AddImage(&root, palette::ButtonFace);
    auto* button = root.AddComponent<Button>();
    button->targetGraphic = face;
    root.AddComponent<AneurysmButton>();
    MakeText(&root, "Text", "", kCentre, {0, 0}, {300, 64}, 28);
}

constexpr const char* kSelectionButtonTemplate = "Aneurysm/SelectionButton";

// A column of buttons `spacing` apart from its top, each at its own size.
SceneObject* MakeColumn(SceneObject* parent, const std::string& name, Vector2 anchor, Vector2 pos,
                        Vector2 size) {
    SceneObject* column = &MakeFixedRect(parent, name, anchor, pos, size)->object();
    auto* layout = column->AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(14);
    layout->SetChildControl(false, false);
    layout->SetChildForceExpand(false, false);
    layout->SetChildAlignment(TextAnchor::UpperCenter);
    return column;
}

// The canvas and the lesson frame; `keepButtons` keeps the frame's previous and next (they load
// the neighbouring lesson scenes), else the scene's own controller moves along the lessons.
struct LessonShell {
    SceneObject* canvas = nullptr;
    LessonFrame frame;
};

LessonShell BuildShell(const std::string& previousScene, const std::string& nextScene,
                       bool keepButtons) {
    LessonShell s;
    s.canvas = MakeCanvas("Canvas");
    s.frame = BuildLessonFrame(s.canvas, previousScene, nextScene);
    if (!keepButtons) {
        Destroy(&s.frame.previous->object());
        Destroy(&s.frame.next->object());
    }
    CreateObject("NextSeriesLesson", s.canvas)->AddComponent<NextSeriesLesson>()->training =
        s.frame.training;
    return s;
}

// ---- "NS Aneurysm Mental Training" -------------------------------------------------------------

const char* const kStepNames[] = {"Step01_Aneurysm", "Step02_Case", "Step03_Craniotomy",
                                  "Step04_Dissection", "Step05_Clipping"};

void BuildMentalTraining(Scene&) {
    models::AneurysmModel m = models::BuildAneurysmModel(CreateObject("AneurysmRoot"));
    ShowCasesOnly(m);
    auto* reference = m.root_PossibleAneurysm->AddComponent<AneurysmReference>();
    FillReference(reference, m);
    for (const AneurysmStruct& c : reference->possibleAneurysm)
        if (c.renderer) c.renderer->SetSharedMaterial(m.risonanza);
    // The craniotomy step's head: the opaque skin, or the see-through copy of it.
    SceneObject* skin = m.head.skin;
    if (auto* r = skin->GetComponent<MeshRenderer>()) r->SetSharedMaterial(m.head.skinMaterial);
    SceneObject* ghost = CreateObject("GhostHead", skin->parent());
    if (auto* filter = skin->GetComponent<MeshFilter>())
        ghost->AddComponent<MeshFilter>()->sharedMesh = filter->sharedMesh;
    ghost->AddComponent<MeshRenderer>()->SetSharedMaterial(m.head.ghostMaterial);
    ghost->SetActive(false);
    SceneObject* feedback = MakeMarker("AneurysmFeedback");

    OrbitRig rig = BuildOrbitRig(kCaseDistance, m.colorCamRisonanza);
    LessonShell shell = BuildShell("", "", false);
    SceneObject* canvas = shell.canvas;
    SceneObject* area = shell.frame.lessonArea;
    shell.frame.finish->object().SetActive(false);

    auto* overview = CreateObject("Ns_Mental_OverView", canvas)->AddComponent<Ns_Mental_OverView>();
    overview->nextButton = MakeButton(canvas, "Button_NextStep", "Next", {1, 0}, {-470, 70},
                                      {260, 90}, palette::Accent);
    overview->previousButton =
        MakeButton(canvas, "Button_PreviousStep", "Previous", {1, 0}, {-760, 70}, {260, 90});
    overview->panelFadeLoading = Registry::Get().FindTemplate(ShellTemplates::LoadingScreen);
    overview->fadeParent = canvas;
    RectTransform* stepScreen = MakeRect(area, "StepScreen");
    overview->UICanvas = &stepScreen->object();
    overview->cameraRot = rig.pivot;
    overview->camera = rig.holder;
    overview->cameraController = rig.controller;

    std::vector<SceneObject*> panels;
    for (int i = 0; i < 5; ++i) {
        RectTransform* panel = MakeRect(&stepScreen->object(), kStepNames[i]);
        panel->object().SetActive(false);
        panels.push_back(&panel->object());
        Step step;
        step.name = kStepNames[i];
        step.ID = i;
        step.SetRoot(&panel->object());
        step.next = i < 4 ? i + 1 : i;
        step.previous = i > 0 ? i - 1 : 0;
        overview->steps.push_back(step);
    }

    // Step 1: a hotspot per aneurysm along the top of the view.
    auto* step1 = panels[0]->AddComponent<Aneurysm_Mental_Step01>();
    step1->back = &overview->previousButton->object();
    const float hotspotSpan = 300;
    float x = -hotspotSpan * (reference->possibleAneurysm.size() - 1) / 2.0f;
    for (const AneurysmStruct& c : reference->possibleAneurysm) {
        Button* b = MakeButton(panels[0], "Hotspot_" + c.name, "", kTop, {x, -70}, {90, 90},
                               palette::Accent);
        x += hotspotSpan;
        UiHotspot h;
        h.component = b;
        h.txt = MakeText(&b->object(), "txt", c.name, kBottom, {0, -30}, {280, 50}, 30);
        h._name = c.name;
        h.description = "<b>" + c.fullName + "</b>\n";
        for (const Paragraph& p : c.description.paragraphs)
            h.description += "\n<b>" + p.title + "</b>\n" + p.text + "\n";
        h.pulsing = b->object().AddComponent<PulsingFX>();
        h.pulsing->scaleAmount = 0.15f;
        step1->hotspots.push_back(h);
    }
    auto* hotspotCase = panels[0]->AddComponent<HotspotCase>();
    hotspotCase->step = step1;
    hotspotCase->model = reference;
    hotspotCase->brainShadow = m.brainShadow;
    hotspotCase->orbitPivot = rig.pivot;

    // Step 2: the case buttons and the angiography toggle down the right of the view.
    auto* step2 = panels[1]->AddComponent<Aneurysm_Mental_Step02>();
    step2->_aneurysmReference = reference;
    step2->cameraController = &rig.controller->object();
    step2->normalCamera = rig.holder;
    step2->aneurysmRoot = m.brainShadow;
    step2->aneurysmFeedback = feedback;
    step2->normalCameraComponent = rig.camera;
    // The case step reads on from the presentation the hotspot step gave.
    for (const AneurysmStruct& c : reference->possibleAneurysm) {
        std::string text = c.fullName + "\n";
        for (std::size_t i = 1; i < c.description.paragraphs.size(); ++i)
            text += "\n<b>" + c.description.paragraphs[i].title + "</b>\n" +
                    c.description.paragraphs[i].text + "\n";
        step2->descriptions.push_back({c.name, text});
    }
    SceneObject* caseColumn =
        MakeColumn(panels[1], "CaseButtons", kTopRight, {-190, -260}, {340, 420});
    for (const AneurysmStruct& c : reference->possibleAneurysm) {
        UIAneurysmButton b;
        b.component = MakeSelectionButton(caseColumn, "Case_" + c.name, c.name, kTop, {0, 0});
        b.text = LabelOf(&b.component->object());
        step2->buttonsAneurysm.push_back(b);
    }
    step2->toggle_Angio =
        MakeToggle(panels[1], "toggle_Angio", "Angiography", kBottomRight, {-190, 60}, {320, 64});
    step2->next = overview->nextButton;
    step2->back = overview->previousButton;
    step2->risonanza = m.risonanza;
    step2->colorCamRisonanza = m.colorCamRisonanza;
    step2->colorCamAngiography = m.colorCamAngiography;
    auto* scenery2 = panels[1]->AddComponent<StepScenery>();
    scenery2->lens = &rig.camera->transform();
    scenery2->distance = kCaseDistance;

    // Step 3: the craniotomies that suit the case on the head, and the ghost head.
    auto* step3 = panels[2]->AddComponent<Aneurysm_Mental_Step03>();
    step3->_aneurysmReference = reference;
    step3->aneurysmSelected = MakeText(panels[2], "aneurysmSelected", "", kTopRight, {-190, -60},
                                       {340, 60}, 32, TextAnchor::MiddleCenter, palette::Accent);
    step3->cameraController = &rig.controller->object();
    step3->normalCamera = rig.holder;
    step3->craniotomiesRoot = m.head.craniotomyAreas;
    step3->rootPossibleCraniotomies = m.root_PossibleCraniotomies;
    step3->root_aneurysm = m.root_PossibleAneurysm;
    step3->aneurysmFeedback = feedback;
    step3->skinHead = skin;
    step3->ghostHead = ghost;
    step3->toggleGhost =
        MakeToggle(panels[2], "toggleGhost", "Ghost head", kBottomRight, {-190, 60}, {320, 64});
    step3->camera = rig.controller;
    SceneObject* craniotomyColumn =
        MakeColumn(panels[2], "CraniotomyButtons", kTopRight, {-190, -330}, {340, 440});
    for (const CraniotomyStruct& c : reference->possibleCraniotomies) {
        UICraniotomiesButton b;
        b.component = MakeSelectionButton(craniotomyColumn, "CraniotomyButton_" + c.name, c.name,
                                          kTop, {0, 0});
        b.text = LabelOf(&b.component->object());
        step3->buttonsCraniotomies.push_back(b);
    }
    panels[2]->AddComponent<StepScenery>()->hideOnClose = {skin, ghost, m.root_PossibleCraniotomies,
                                                           m.head.craniotomyAreas};

    // Steps 4 and 5 leave for their scenes.
    panels[3]->AddComponent<Aneurysm_Mental_Step04>();
    panels[4]->AddComponent<Aneurysm_Mental_Step05>();

    overview->iGoNextinterfaces = {step1, step2, step3};
    shell.frame.ui->interfaces = {step1, step2, step3, overview};
}

// ---- "NS_Aneurysm_Step04" and "NS_Aneurysm_Step05"
// -----------------------------------------------

// The case chosen in the mental training, marked on the model, the camera round it.
AneurysmFeedback* MarkSessionCase(const models::AneurysmModel& m, OrbitRig& rig) {
    auto* feedback = CreateObject("AneurysmFeedback")->AddComponent<AneurysmFeedback>();
    feedback->feedback = MakeMarker("Marker");
    for (const models::AneurysmCasePart& c : m.cases) feedback->toCheck.push_back(c.target);
    auto* orbit = CreateObject("OrbitMarkedCase")->AddComponent<OrbitMarkedCase>();
    orbit->feedback = feedback;
    orbit->orbitPivot = rig.pivot;
    return feedback;
}

void BuildDissection(Scene&) {
    models::AneurysmModel m = models::BuildAneurysmModel(CreateObject("AneurysmRoot"));
    // The see-through head with the session's craniotomy and its line of sight to the circle.
    for (const auto& child : m.head.headRig->children())
        child->SetActive(child.get() == m.root_PossibleAneurysm || child.get() == m.head.skin ||
                         child.get() == m.root_PossibleCraniotomies);
    const DataType* chosen = DataService::Instance().currentSession.Craniotomy;
    const std::string name = chosen ? chosen->name : "Pterional";
    bool shown = false;
    for (const models::AneurysmCraniotomyPart& c : m.craniotomies) {
        bool on = c.name == name;
        shown |= on;
        if (SceneObject* holder = c.root_Craniotomy ? c.root_Craniotomy->parent() : nullptr)
            holder->SetActive(on);
        if (c.target) c.target->SetActive(on);
    }
    if (!shown) Log::Warning("NS_Aneurysm_Step04: the model has no craniotomy \"" + name + "\"");
    for (const models::AneurysmCasePart& c : m.cases) c.renderer->SetSharedMaterial(m.risonanza);
    OrbitRig rig = BuildOrbitRig(0.45f, m.colorCamRisonanza);
    MarkSessionCase(m, rig);
    LessonShell shell =
        BuildShell(SceneNames::AneurysmMentalTraining, SceneNames::AneurysmStep05, true);
    shell.frame.finish->object().SetActive(false);
}

void BuildClipping(Scene&) {
    models::AneurysmModel m = models::BuildAneurysmModel(CreateObject("AneurysmRoot"));
    ShowCasesOnly(m);
    m.brainShadow->SetActive(false);
    // The clip is checked on the angiogram: every branch must fill, the dome must not.
    for (const models::AneurysmCasePart& c : m.cases) c.renderer->SetSharedMaterial(c.angiography);
    OrbitRig rig = BuildOrbitRig(kCaseDistance, m.colorCamAngiography);
    MarkSessionCase(m, rig);
    LessonShell shell = BuildShell(SceneNames::AneurysmStep04, "", true);
    shell.frame.next->object().SetActive(false);
}

// ---- The aneurysm marker's model
// -----------------------------------------------------------------

// The head around the circle is seen only through the AR camera: the mental view's camera
// leaves this layer out and shows the case by itself.
constexpr int kHeadLayer = 12;

void BuildMarkerModel(SceneObject& root) {
    auto* reference = root.AddComponent<AneurysmReference>();
    reference->hybridRotation = CreateObject("HybridRotation", &root);
    // The marker lies flat: the head stands on it, its face towards the marker's lower edge.
    reference->hybridRotation->transform().SetLocalEulerAngles(kHeadOnMarker);
    reference->mentalRotation = CreateObject("MentalRotation", &root);
    models::AneurysmModel m = models::BuildAneurysmModel(reference->hybridRotation);
    reference->root_toMove = m.root;
    FillReference(reference, m);
    for (const auto& child : m.head.headRig->children())
        if (child.get() != m.root_PossibleAneurysm)
            child->ForEachInHierarchy([](SceneObject& o) { o.SetLayer(kHeadLayer); });
}

// ---- "NS_Aneurysm AR Training" -----------------------------------------------------------------

struct HybridStepText {
    const char* title;
    const char* instruction;
};
const HybridStepText kHybridSteps[] = {
    {"The case on the box",
     "Choose the case you studied in the mental training, then press \"On the marker\" and "
     "point the camera at the aneurysm marker."},
    {"Landmarks on the skull",
     "Compare the craniotomy with the box skull: the pterion, the keyhole and the incision."},
    {"Choosing the craniotomy",
     "Switch between the craniotomies that suit the case; each outline lies on the box skull."},
    {"The opening on the box",
     "Follow the opening of the pterional craniotomy over the box, stopping at each step."},
};

void BuildArTraining(Scene&) {
    const ObjectTemplate* markerModel = Registry::Get().FindTemplate(kAneurysmMarkerTemplate);
    const ObjectTemplate* buttonTemplate = Registry::Get().FindTemplate(kSelectionButtonTemplate);

    // The 3D camera of the mental view, the AR rig of the hybrid view.
    OrbitRig rig = BuildOrbitRig(kCaseDistance, Color{0.03f, 0.03f, 0.035f, 1});
    SceneObject* arRig = CreateObject("Ar_GO");
    auto* session = CreateObject("ArSession", arRig)->AddComponent<ArSession>();
    auto* images = CreateObject("ArTrackedImages", arRig)->AddComponent<ArTrackedImageManager>();
    std::string libraryError;
    if (auto library = LoadReferenceLibrary(&libraryError))
        images->referenceLibrary = *library;
    else
        Log::Error("NS_Aneurysm AR Training: " + libraryError);
    SceneObject* arCameraObject = CreateObject("ArCamera", arRig);
    auto* arCamera = arCameraObject->AddComponent<Camera>();
    arCamera->clearFlags = Camera::ClearFlags::SolidColor;
    arCamera->backgroundColor = {0.05f, 0.05f, 0.06f, 1};
    arCamera->nearClipPlane = 0.02f;
    arCamera->farClipPlane = 50;
    arCamera->rect = kLessonView;
    SceneObject* backdrop = CreateObject("ArBackdrop", arRig);
    arCameraObject->AddComponent<ArCameraBackground>()->backdropParent = backdrop;
    auto* backdropSwitch = arRig->AddComponent<ShowWithCamera>();
    backdropSwitch->camera = arCameraObject;
    backdropSwitch->shown = backdrop;

    LessonShell shell = BuildShell("", "", false);
    SceneObject* canvas = shell.canvas;
    SceneObject* area = shell.frame.lessonArea;

    // The module and its screen.
    auto* module = CreateObject("NS_Aneurysm")->AddComponent<NS_Aneurysm>();
    NS_Aneurysm& c = *module;
    c.buttonTemplate = buttonTemplate;
    c.aneurysmTemplate = buttonTemplate;
    c.root_UI = &MakeRect(area, "root_UI")->object();
    c.root_UI->AddComponent<RectMask2D>();  // the case panel slides in from outside the view
    c.Panel_ARHelp = &MakePanel(area, "Panel_ARHelp", kCentre, {0, 0}, {900, 200})->object();
    MakeText(c.Panel_ARHelp, "Text", "Point the camera at the aneurysm marker", kCentre, {0, 0},
             {860, 160}, 36);
    c.Panel_Select = &MakeText(c.root_UI, "Panel_Select", "Choose a case", kTop, {0, -200},
                               {700, 70}, 34, TextAnchor::MiddleCenter, palette::Accent)
                          ->object();
    c.Text_CaseSelected = MakeText(c.root_UI, "Text_CaseSelected", "", {0, 1}, {200, -60},
                                   {360, 70}, 34, TextAnchor::MiddleLeft, palette::Accent);
    c.Toggle_Lock = MakeToggle(c.root_UI, "Toggle_Lock", "Follow the marker", {0, 1}, {200, -130},
                               {360, 64}, true);

    // The mental view: the cases, the look, the case text sliding in from the left.
    c.Panel_Mental = &MakeRect(c.root_UI, "Panel_Mental")->object();
    c.root_ButtonsForMental =
        MakeColumn(c.Panel_Mental, "root_ButtonsForMental", kTopRight, {-190, -300}, {340, 420});
    c.Toggle_Angio = MakeToggle(c.Panel_Mental, "Toggle_Angio", "Angiography", kBottomRight,
                                {-190, 140}, {320, 64});
    c.Button_Next = MakeButton(c.Panel_Mental, "Button_Next", "On the marker", kBottomRight,
                               {-190, 50}, {320, 80}, palette::Accent);
    Image* casePanel =
        MakePanel(c.Panel_Mental, "Panel_Case", {0, 0.5f}, {kCasePanelOut, 20}, {520, 600});
    c.Panel_Case = &casePanel->object();
    c.caseTitle = MakeText(c.Panel_Case, "caseTitle", "", kTop, {0, -45}, {480, 60}, 32);
    RectTransform* textArea = MakeRect(c.Panel_Case, "rect_Text");
    textArea->Stretch(20, 20, 20, 90);
    c.rect_Text = textArea;
    c.scrollText = MakeScrollingText(&textArea->object(), "scrollText", "", 24, 0, 0, 0, 0);
    c.Toggle_PanelCase =
        MakeToggle(c.Panel_Mental, "Toggle_PanelCase", "Case text", {0, 1}, {200, -200}, {320, 64});

    // The hybrid view: the craniotomies, the three view toggles, back to the case.
    c.Panel_Hybrid = &MakeRect(c.root_UI, "Panel_Hybrid")->object();
    SceneObject* selection =
        &MakeFixedRect(c.Panel_Hybrid, "CraniotomySelection", kTopRight, {-190, -300}, {340, 460})
             ->object();
    c.root_ButtonsForHybrid =
        MakeColumn(selection, "root_ButtonsForHybrid", kTop, {0, -230}, {340, 460});
    // The three view toggles along the bottom, under the craniotomy column.
    c.Toggle_Craniotomies =
        MakeToggle(c.Panel_Hybrid, "Toggle_Craniotomies", "Outlines", {0, 0}, {130, 50}, {220, 64});
    c.Toggle_Areas =
        MakeToggle(c.Panel_Hybrid, "Toggle_Areas", "Area", {0, 0}, {360, 50}, {220, 64});
    c.Toggle_Animation =
        MakeToggle(c.Panel_Hybrid, "Toggle_Animation", "Opening", {0, 0}, {590, 50}, {220, 64});
    Button* back = MakeButton(c.Panel_Hybrid, "Button_Back", "Back to the case", kBottomRight,
                              {-190, 60}, {320, 80});
    SceneObject* finishGroup = &MakeRect(c.Panel_Hybrid, "Group_Finish")->object();
    c.Button_Finish = MakeButton(finishGroup, "Button_Finish", "Close the opening", {0, 1},
                                 {200, -260}, {360, 80}, palette::Accent);
    finishGroup->SetActive(false);
    // The finish control closes the opening; the back control returns to the case view.
    auto* closer = finishGroup->AddComponent<ButtonAction>();
    closer->button = c.Button_Finish;
    closer->action = [toggle = c.Toggle_Animation] { toggle->SetIsOn(false); };
    auto* backToCase = back->object().AddComponent<ButtonAction>();
    backToCase->button = back;
    backToCase->action = [module] { module->Back(); };

    c.arCamera = arCameraObject;
    c.normalCamera = rig.holder;
    c.normalCameraComponent = rig.camera;
    rig.camera->cullingMask &= ~(1 << kHeadLayer);
    c.aneurysmFeedback = MakeMarker("AneurysmFeedback");
    c.arSession = session;
    c.risonanza = models::MakeRisonanzaMaterial();
    c.colorCamRisonanza = {0.03f, 0.03f, 0.035f, 1};
    c.colorCamAngiography = {0.86f, 0.86f, 0.84f, 1};
    c.root_UI->SetActive(false);
    c.Panel_Hybrid->SetActive(false);

    // The tracker, the aneurysm / box swap and the box controller the tracker needs, disabled
    // until the swap handler enables it.
    SceneObject* trackingHolder = CreateObject("ImageTracking");
    auto* tracking = trackingHolder->AddComponent<ImageTracking>();
    if (markerModel) tracking->placeableModels = {markerModel};
    tracking->SetEnabled(false);
    auto* swap = CreateObject("SwapImageTrackingHandler")->AddComponent<SwapImageTrackingHandler>();
    swap->ui_Aneurysm = c.root_UI;
    swap->imageTracking = tracking;
    swap->arSession = session;
    auto* box = CreateObject("NS_BoxAr")->AddComponent<NS_BoxAr>();
    box->imageTracking = tracking;
    c.imageTracking = tracking;
    c.swapHandler = swap;
    c.boxArController = box;

    // The opening's timeline over the view.
    auto* timeline = CreateObject("ARAnimationController")->AddComponent<ARAnimationController>();
    timeline->imageTracking = tracking;
    timeline->swapHandler = swap;
    BuildArTimelinePanel(area, timeline, arCamera);
    // The opening's bones and flap in one material while the animation view is on.
    auto* look = CreateObject("ChangeMaterials")->AddComponent<ChangeMaterials>();
    look->controllers = {&c, box};
    look->imageTracking = tracking;
    look->toChange = std::make_shared<Material>("OpeningBone", Color{0.93f, 0.89f, 0.80f, 1});

    // The hybrid lesson's steps.
    auto* bot = CreateObject("OverviewArBot", canvas)->AddComponent<OverviewArBot>();
    bot->craniotomySelection = selection;
    bot->controller = module;
    bot->Text_Title = MakeText(area, "Text_StepTitle", "", kTop, {0, -30}, {900, 60}, 36);
    bot->previousCr = MakeText(area, "previousCr", "", {0, 1}, {200, -190}, {360, 40}, 24,
                               TextAnchor::MiddleLeft, palette::TextDim);
    bot->previousAN = MakeText(area, "previousAN", "", {0, 1}, {200, -225}, {360, 40}, 24,
                               TextAnchor::MiddleLeft, palette::TextDim);
    bot->next = MakeButton(canvas, "Button_LessonNext", "Next", {1, 0}, {-470, 70}, {260, 90},
                           palette::Accent);
    bot->back = MakeButton(canvas, "Button_LessonBack", "Previous", {1, 0}, {-760, 70}, {260, 90});
    bot->panelFadeLoading = Registry::Get().FindTemplate(ShellTemplates::LoadingScreen);
    bot->fadeParent = canvas;
    bot->UICanvas = c.root_UI;
    bot->animationPanel = nullptr;
    for (int i = 0; i < 4; ++i) {
        RectTransform* root =
            MakeFixedRect(area, "HybridStep" + std::to_string(i), kTop, {0, -115}, {560, 90});
        MakeText(&root->object(), "Text", kHybridSteps[i].instruction, kCentre, {0, 0}, {560, 90},
                 24, TextAnchor::MiddleCenter, palette::TextLight);
        HybridStep step;
        step.root = &root->object();
        step.title = kHybridSteps[i].title;
        step.id = i;
        step.animationToggle = i == 3 ? c.Toggle_Animation : nullptr;
        bot->steps.push_back(step);
    }
}

}  // namespace

void RegisterAneurysmScenes() {
    Registry& r = Registry::Get();
    r.RegisterTemplate(kSelectionButtonTemplate, BuildSelectionButton);
    r.RegisterTemplate(kAneurysmMarkerTemplate, BuildMarkerModel);
    r.RegisterScene(SceneNames::AneurysmMentalTraining, BuildMentalTraining);
    r.RegisterScene(SceneNames::AneurysmStep04, BuildDissection);
    r.RegisterScene(SceneNames::AneurysmStep05, BuildClipping);
    r.RegisterScene(SceneNames::AneurysmArTraining, BuildArTraining);
}

}  // namespace trephine
