// The training-box AR scenes: the AR rig, the tracker with one box model per marker, the box
// controller and its screen.
#include "scenes/box_ar_scene.h"

#include <map>

#include "app/scene_controller.h"
#include "app/scene_names.h"
#include "ar/ar_animation_controller.h"
#include "ar/change_materials.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "ar/swap_image_tracking_handler.h"
#include "catalog/content_check.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/reference_library.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/form.h"
#include "modules/craniotomy/step01_selection_link.h"
#include "scenes/ar_timeline_panel.h"
#include "scenes/draw_tools.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/head_model.h"
#include "scenes/models/model_check.h"
#include "scenes/models/operation_field.h"
#include "scenes/models/procedural.h"
#include "scenes/module_scene.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "ui/draw_controller.h"
#include "ui/pop_up.h"
#include "ui/pop_ups.h"
#include "ui/small_behaviours.h"

namespace trephine {

using namespace ui_build;
using Direction = SceneUI::UIToMove::Direction;

namespace {

// Anchors are fractions of the parent, with {0, 1} its upper left corner, so offsets from kTopLeft
// go down with a negative y.
constexpr Vector2 kTopLeft{0, 1}, kCentre{0.5f, 0.5f};
// Canvas units on a 1920 x 1080 screen. The button places inside Panel_Left are worked out by hand
// for a width of 430 and don't follow kSideWidth.
constexpr float kTopBarHeight = 120, kSideWidth = 430, kDescriptionWidth = 560, kPanelHeight = 760,
                kBottomBarHeight = 150;
// Used for the face of the region button template, for the controller's ButtonColor and for the
// screen's buttonSelectedColor; the three have to agree or the buttons change colour when they are
// reset.
constexpr Color kRegionColor{0.0f, 0.45f, 0.62f, 1};
// The box's base under the head (metres): the chin and the skull base clear its top.
constexpr float kBaseHeight = 0.03f, kHeadAboveBase = 0.005f;

constexpr const char* kFindMarker =
    "<b>Point the camera at the training box</b>\nHold the box's printed marker in view: the "
    "head appears on it with its craniotomy.";
constexpr const char* kSupportBox =
    "<b>Training box</b>\n\nSkin: the craniotomy's incision and skin area drawn on the head.\n"
    "Bones: the bone cut, with the regions of interest it reaches: choose one to see where it "
    "lies and read about it.\nAnimation: the opening, stage by stage.\n\nMini: the reduced "
    "variant of the craniotomy, where the model has one. Follow marker off keeps the model "
    "where it is.";

// ---- the box models ----------------------------------------------------------------------------

void SetRenderers(SceneObject* root, bool enabled) {
    // Switches only the renderers and leaves the objects' active state alone, so an area or region
    // can be invisible and still be active in the hierarchy.
    root->ForEachInHierarchy([enabled](SceneObject& o) {
        if (auto* r = o.GetComponent<MeshRenderer>()) r->SetEnabled(enabled);
    });
}

// The opening of a craniotomy under the head rig, in head space like the bones, with its marker
// hotspots gathered under "TimeStamp_Main" (where the AR timeline looks for them). Inactive.
SceneObject* AddOpening(SceneObject* rig, const std::string& key) {
    // The template is looked up by the site key, not by the craniotomy's display name. A missing
    // one is logged and gives null, so the caller's Root_Animation can be null.
    const ObjectTemplate* tmpl =
        Registry::Get().FindTemplate(models::OperationFieldTemplatePath(key));
    if (!tmpl) {
        Log::Error("BoxAR: no opening model \"" + models::OperationFieldTemplatePath(key) + "\"");
        return nullptr;
    }
    SceneObject* opening = Instantiate(*tmpl, rig, false);
    opening->transform().SetLocalPosition(models::kContentInRig);
    opening->transform().SetLocalRotation(Quaternion::identity());
    SceneController::FixSkinnedMeshBounds(opening);
    SceneObject* stamps = CreateObject("TimeStamp_Main", opening);
    // Hotspots are moved out of the opening's own hierarchy with their world placement kept, so
    // they stay at the spot they mark. A marker whose hotspot isn't in the model is passed over.
    for (const models::FieldMarker& marker : models::FieldMarkers(key)) {
        // Several markers may name the same hotspot; once it has been moved it needs no second
        // search.
        if (stamps->FindChild(marker.hotspot)) continue;
        if (SceneObject* hotspot = opening->FindDescendant(marker.hotspot))
            hotspot->transform().SetParent(&stamps->transform(), true);
    }
    opening->SetActive(false);
    return opening;
}

// Fills one instance of a marker's template: builds the whole head, cuts it down to the craniotomy
// of the spec and its mini, then hands the parts to a BoxArReference on the root. Everything hangs
// under the root, so the model moves as one piece with the marker.
void BuildBoxModel(SceneObject& root, const BoxModelSpec& spec) {
    auto* reference = root.AddComponent<BoxArReference>();
    reference->animationName = spec.craniotomy;
    const std::string key = models::CraniotomyKey(spec.craniotomy);
    const std::string miniKey =
        spec.miniCraniotomy.empty() ? "" : models::CraniotomyKey(spec.miniCraniotomy);

    // The head stands on the box's base with its face towards the marker's top edge.
    SceneObject* holder = CreateObject("Head", &root);
    holder->transform().SetLocalPosition({0, kHeadAboveBase, 0});
    holder->transform().SetLocalEulerAngles({0, 180, 0});
    models::HeadModelParts head = models::BuildHeadModel(holder, models::FlapPieces::Hidden);

    // Bones: the craniotomy's own bones are the cut ones of CR_<key>; the brain shows through it.
    auto bonesOf = [](const std::string& k) {
        // A key with no site, such as the empty key of a model without a mini, gives an empty list
        // and so hides no bones.
        const models::CraniotomySite* site = models::FindSite(k);
        return site ? site->bonesToHide : std::vector<std::string>{};
    };
    const std::vector<std::string> hidden = bonesOf(key), miniHidden = bonesOf(miniKey);
    for (const std::string& bone : hidden)
        if (SceneObject* b = head.headModel->FindChild(bone)) b->SetActive(false);
    // Moved under the bones with its world placement kept, so the inside of the head is switched
    // together with Root_SkullBones.
    head.headInternalRoot->transform().SetParent(&head.headModel->transform(), true);

    // Only this model's craniotomy (and its mini's) stays under the roots, its own first.
    for (const auto& [parent, prefix] :
         {std::pair{head.craniotomiesModel, "CR_"}, std::pair{head.craniotomyAreas, "Hole_"}}) {
        // The unwanted children are collected first and destroyed afterwards, because destroying
        // one inside the loop would change the child list being walked. Without a mini the second
        // name compared is the bare prefix.
        std::vector<SceneObject*> others;
        for (const auto& child : parent->children())
            if (child->name() != prefix + key && child->name() != prefix + miniKey)
                others.push_back(child.get());
        for (SceneObject* o : others) Engine::Current().DestroyImmediate(o);
        if (SceneObject* own = parent->FindChild(prefix + key)) {
            own->transform().SetAsFirstSibling();
            own->SetActive(true);
        }
    }
    // The drawn areas are made visible as a group, then the mini's area is switched off as an
    // object, so the model starts with its main variant.
    SetRenderers(head.craniotomyAreas, true);
    if (SceneObject* miniArea = head.craniotomyAreas->FindChild("Hole_" + miniKey))
        miniArea->SetActive(false);
    head.patientHeadMask->SetActive(false);  // the box's own hair, if any, is real
    SetRenderers(head.roisModel, false);     // the chosen region shows by the indicator

    auto base = std::make_shared<Material>("BoxBase", Color{0.20f, 0.22f, 0.26f, 1});
    // The box is centred on its position, so lifting it by half its height, 0.015 m, makes it span
    // 0 to 0.03 m and stand on the marker's plane.
    SceneObject* boxBase =
        models::AddMeshObject(&root, "BoxBase", Primitives::CreateBox({0.17f, kBaseHeight, 0.19f}),
                              base, {0, kBaseHeight / 2, 0});

    reference->Root_SkullBones = head.headModel;
    reference->Root_PatientHead = head.skin;
    reference->Root_Craniotomy = head.craniotomiesModel;
    reference->Root_CraniotomyArea = head.craniotomyAreas;
    reference->Root_ROIs = head.roisModel;
    // Root_Mask holds the box's base here, not the hair mask, which was switched off above.
    reference->Root_Mask = boxBase;
    reference->Root_Animation = AddOpening(head.headRig, key);
    // Without a mini variant hasMini and miniVersion keep their defaults, and nothing below may
    // run with an empty key.
    if (miniKey.empty()) return;

    // The mini variant swaps the cut, the drawn area and the bones the two cut differently.
    reference->hasMini = true;
    MiniVersion& mini = reference->miniVersion;
    mini.miniAnimationName = miniKey;  // the catalog animations go by the site key
    mini.miniCraniotomyName = spec.miniCraniotomy;
    mini.Root_Animation = AddOpening(head.headRig, miniKey);
    for (const char* prefix : {"CR_", "Hole_"}) {
        // The first letter is enough to tell the two prefixes apart: "CR_" objects are under the
        // craniotomies, "Hole_" objects under the areas.
        SceneObject* parent = prefix[0] == 'C' ? head.craniotomiesModel : head.craniotomyAreas;
        for (const std::string& k : {key, miniKey})
            if (SceneObject* o = parent->FindChild(prefix + k)) mini.toSwap.push_back(o);
    }
    for (const std::string& bone : models::BoneNames()) {
        const bool a = std::count(hidden.begin(), hidden.end(), bone) != 0;
        const bool b = std::count(miniHidden.begin(), miniHidden.end(), bone) != 0;
        // A bone that both variants cut, or neither does, looks the same in both and stays off the
        // list. One cut by the main variant alone was deactivated above; one cut by the mini alone
        // is still there. Both kinds have to change when the variant does.
        if (a == b) continue;
        if (SceneObject* o = head.headModel->FindChild(bone)) mini.toSwap.push_back(o);
    }
}

// Template for one entry of the region list. The layout element gives the height the column's
// layout group reads. The caption starts empty and ignores raycasts, so a touch on the words lands
// on the button's face.
void BuildRegionButton(SceneObject& root) {
    auto* rt = root.AddComponent<RectTransform>();
    rt->SetSizeDelta({kSideWidth - 60, 64});
    root.AddComponent<LayoutElement>()->preferredHeight = 64;
    Image* face = AddImage(&root, kRegionColor);
    root.AddComponent<Button>()->targetGraphic = face;
    MakeText(&root, "Text", "", kCentre, {0, 0}, {kSideWidth - 80, 60}, 28)
        ->SetRaycastTarget(false);
}

// ---- the scene ---------------------------------------------------------------------------------

// The desktop's V key shows a model without its marker: the first of the tracker's models.
class ReferenceTestPicker : public Component {
  public:
    ImageTracking* tracking = nullptr;
    NS_BoxAr* controller = nullptr;
    // Reads its fields in Start because they are assigned after AddComponent returns. A
    // referenceTest that is already set is kept; otherwise the first entry of spawnedModels that
    // holds an ArReference is taken, and null entries are skipped.
    void Start() override {
        if (!tracking || !controller || controller->referenceTest) return;
        for (auto& [name, model] : tracking->spawnedModels)
            if (auto* r = model ? model->GetComponent<ArReference>() : nullptr) {
                controller->referenceTest = r;
                return;
            }
    }
};

// What the screen shows beside the controllers' own widgets: the drawing tools on the drawing
// screen, the description aside while the opening's timeline gives the marker texts there.
class BoxArLayout : public Component {
  public:
    BoxArUi* ui = nullptr;
    NS_BoxAr* box = nullptr;
    SceneObject* drawTools = nullptr;
    SceneObject* description = nullptr;
    // Subscribes in Start, once the builder has filled in the fields. The drawing tools then
    // follow the full-screen state: on shows them, off hides them.
    void Start() override {
        if (ui && drawTools)
            subs_ +=
                ui->OnFullScreenToggled.Subscribe([this](bool on) { drawTools->SetActive(on); });
        if (box && description)
            subs_ +=
                box->OnSetAnimationView.Subscribe([this](bool on) { description->SetActive(!on); });
    }

  private:
    // The callbacks capture this, so their subscriptions are kept with the component that they
    // call.
    SubscriptionSet subs_;
};

// The parts of the rig that later steps connect to the tracker, the swap handler and the screen.
// The pointers don't own anything; the components belong to their scene objects.
struct Rig {
    ArSession* session = nullptr;
    ArTrackedImageManager* images = nullptr;
    Camera* camera = nullptr;
};

Rig BuildRig() {
    Rig rig;
    SceneObject* ar = CreateObject("Ar_GO");
    rig.session = CreateObject("ArSession", ar)->AddComponent<ArSession>();
    rig.images = CreateObject("ArTrackedImages", ar)->AddComponent<ArTrackedImageManager>();
    // A library that can't be loaded is logged and the scene is still built, but the image manager
    // then gets no reference images from here.
    std::string error;
    if (auto library = LoadReferenceLibrary(&error))
        rig.images->referenceLibrary = std::move(*library);
    else
        Log::Error("BoxAR: " + error);
    SceneObject* cameraObject = CreateObject("ArCamera", ar);
    // This camera is the only one the scene builds, so it takes the main camera's tag and is
    // active from the start, unlike the module scenes' AR camera, which waits for the AR toggle.
    cameraObject->tag = "MainCamera";
    rig.camera = cameraObject->AddComponent<Camera>();
    rig.camera->clearFlags = Camera::ClearFlags::SolidColor;
    rig.camera->backgroundColor = {0.05f, 0.05f, 0.06f, 1};
    // A near plane of 2 cm lets the user bring the device close to the head before the model is
    // clipped.
    rig.camera->nearClipPlane = 0.02f;
    rig.camera->farClipPlane = 50;
    SceneObject* backdrop = CreateObject("ArBackdrop", ar);
    // The backdrop stays active, since this scene has no standard view in which it would have to
    // be hidden.
    cameraObject->AddComponent<ArCameraBackground>()->backdropParent = backdrop;
    SceneObject* light = CreateObject("Light");
    light->transform().SetLocalEulerAngles({50, 30, 0});
    light->AddComponent<Light>()->intensity = 0.85f;
    return rig;
}

// A bar that slides: anchored and pivoted on the side it leaves by.
Image* MakeBar(SceneObject* parent, const std::string& name, Vector2 anchor, Vector2 size,
               Vector2 position = {0, 0}) {
    Image* bar = MakePanel(parent, name, anchor, position, size);
    // The position is set again after the pivot so that it counts from the bar's outer edge.
    // Panel_Left, with anchor and pivot {0, 0.5} at x = 0, covers 0 to 430; a centred pivot would
    // put half of it outside the screen.
    bar->rectTransform()->SetPivot(anchor);
    bar->rectTransform()->SetAnchoredPosition(position);
    return bar;
}

// Builds the widgets and stores them in the fields of the BoxArUi and the NS_BoxAr, so both must
// exist before the call. The object names matter too: BuildBoxArScene finds some of these panels
// by name afterwards.
void BuildControls(BoxArScene& s, NS_BoxAr* box, const std::string& title) {
    BoxArUi* ui = s.ui;
    Image* top = MakeBar(s.screen, "Panel_Top", {0.5f, 1}, {1920, kTopBarHeight});
    // Stretched between the left and right edges, the bar takes its parent's width, so the size
    // delta's 0 means no difference from it. This replaces the 1920 passed to MakeBar.
    top->rectTransform()->SetAnchors({0, 1}, {1, 1});
    top->rectTransform()->SetSizeDelta({0, kTopBarHeight});
    SceneObject* t = &top->object();
    ui->Button_Home = MakeButton(t, "Button_Home", "Home", {0, 0.5f}, {110, 0}, {180, 80});
    ui->HamburgerMenu = MakeMenu(t, {0, 0.5f}, {320, 0});
    box->Text_Title = MakeText(t, "Text_Title", title, kCentre, {-250, 0}, {520, 90}, 36);
    box->toggle_Lock =
        MakeToggle(t, "toggle_Lock", "Follow marker", {1, 0.5f}, {-820, 0}, {300, 70}, true);
    ui->Toggle_StartDrawing =
        MakeToggle(t, "Toggle_StartDrawing", "Draw", {1, 0.5f}, {-540, 0}, {200, 70});
    box->drawToggle = nullptr;  // the screen's toggle reaches the controller through OnDrawToggled
    ui->Button_EnterFullscreen =
        MakeButton(t, "Button_EnterFullscreen", "Full screen", {1, 0.5f}, {-150, 0}, {260, 80});

    // The controls of a shown model: the views, the mini swap and the region buttons on the
    // left, the description of the craniotomy or of the chosen region on the right.
    RectTransform* controls = MakeRect(s.screen, "panel_Main");
    // Both side bars are children of this rect, so one SetActive shows or hides them together.
    box->panel_Main = &controls->object();
    // Centred 20 below the middle of a 1080 high screen, the 760 high bar reaches from 140 to 900
    // above the lower edge, which leaves 60 free under the top bar.
    Image* left =
        MakeBar(box->panel_Main, "Panel_Left", {0, 0.5f}, {kSideWidth, kPanelHeight}, {0, -20});
    SceneObject* l = &left->object();
    // The three view buttons are 130 wide with centres at 85, 215 and 345, so they touch and fill
    // 20 to 410 of the panel's 430.
    box->Button_Skin =
        MakeButton(l, "Button_Skin", "Skin", kTopLeft, {85, -55}, {130, 74}, palette::Accent);
    box->Button_Bones =
        MakeButton(l, "Button_Bones", "Bones", kTopLeft, {215, -55}, {130, 74}, palette::Accent);
    box->Button_Animation = MakeButton(l, "Button_Animation", "Opening", kTopLeft, {345, -55},
                                       {130, 74}, palette::Accent);
    // Covers the same strip as the three view buttons, 20 to 410, so it must not be shown together
    // with them. It starts hidden.
    box->Button_Complete = MakeButton(l, "Button_Complete", "Complete", kTopLeft, {215, -55},
                                      {390, 74}, palette::Accent);
    box->Button_Complete->object().SetActive(false);
    box->toggle_Swap =
        MakeToggle(l, "toggle_Swap", "Mini variant", kTopLeft, {215, -140}, {390, 64});
    auto* swapColor = box->toggle_Swap->object().AddComponent<ToggleSwapColor>();
    swapColor->toCheck = box->toggle_Swap;
    swapColor->text = LabelOf(&box->toggle_Swap->object());
    // One label: a new model turns the toggle off silently, which resets only the colour.
    swapColor->activeName = swapColor->disabledName = "Mini variant";
    swapColor->activeColor = palette::TextLight;
    swapColor->disabledColor = palette::TextDim;
    // Starts hidden, as a model may have no mini variant to swap to.
    box->toggle_Swap->object().SetActive(false);
    RectTransform* column = MakeFixedRect(l, "ButtonRoot", kTopLeft, {215, -190}, {390, 560});
    // With the pivot on its upper edge the column hangs down from 190 below the panel's top.
    // Setting the position again makes it count from that edge; the 560 high column then ends at
    // 750 of the panel's 760.
    column->SetPivot({0.5f, 1});
    column->SetAnchoredPosition({215, -190});
    // The group stretches the buttons to the column's width but takes each height from its
    // preferredHeight. Seven regions need 7 x 64 + 6 x 12 = 520 of the 560 units; an eighth would
    // need 596.
    auto* layout = column->object().AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(12);
    layout->SetChildControl(true, true);
    layout->SetChildForceExpand(true, false);
    box->ButtonRoot = &column->object();
    box->ButtonRoot->SetActive(false);
    // The template must be in the registry by now; RegisterBoxArScenes puts it there before it
    // registers the scenes.
    box->ButtonTemplate = Registry::Get().FindTemplate(BoxArTemplates::RegionButton);
    box->ButtonColor = kRegionColor;

    Image* right = MakeBar(box->panel_Main, "Panel_Description", {1, 0.5f},
                           {kDescriptionWidth, kPanelHeight}, {0, -20});
    box->roiDescription =
        MakeScrollingText(&right->object(), "roiDescription", "", 26, 28, 28, 28, 28);
    // Until a model is shown there is nothing to control, so the side bars start hidden while the
    // help below is visible.
    box->panel_Main->SetActive(false);

    // The help shown until a box marker is found.
    Image* help = MakePanel(s.screen, "panel_AR", {0.5f, 0}, {0, 200}, {1000, 200},
                            Color{0.05f, 0.08f, 0.12f, 0.85f});
    MakeText(&help->object(), "Text", kFindMarker, kCentre, {0, 0}, {940, 180}, 30);
    box->panel_AR = &help->object();

    // The bar that comes up in full screen, with the way back.
    Image* bottom =
        MakeBar(s.screen, "Panel_Fullscreen", {0.5f, 0}, {1920, kBottomBarHeight}, {0, -1080});
    // Stretched over the width like the top bar. It starts with its lower edge at -1080, so the
    // top of the 150 high bar is at -930, out of sight until it is moved up.
    bottom->rectTransform()->SetAnchors({0, 0}, {1, 0});
    bottom->rectTransform()->SetSizeDelta({0, kBottomBarHeight});
    ui->Button_ExitFullscreen = MakeButton(&bottom->object(), "Button_ExitFullscreen", "Back",
                                           {1, 0.5f}, {-110, 0}, {180, 84});
    ui->Button_ExitFullscreen->object().AddComponent<Form>()->cancelButton =
        ui->Button_ExitFullscreen;
    s.bottomBar = &bottom->object();

    // Each entry names the side its widget leaves by, which has to match where it is anchored. The
    // side bars are listed one by one, not as panel_Main, because they part in different
    // directions. The bottom bar has the opposite direction, as it comes in when the others go.
    ui->UiToMoves = {{t, 1, 0, Direction::Up},
                     {l, 1, 0, Direction::Left},
                     {&right->object(), 1, 0, Direction::Right},
                     {&help->object(), 1, 0, Direction::Down},
                     {s.bottomBar, 1, 0.2f, Direction::DownOpposite}};

    ui->panel_Credits = MakeCreditsPanel(s.screen);
    ui->panel_Bibliography = MakeBibliographyPanel(s.screen);
    MakeInfoPanel(s.screen, "panel_Help", kSupportBox);
}

void BuildIndicator(NS_BoxAr* box) {
    // Ring and centre ball are merged into one mesh, so the indicator is a single object to move
    // and hide. It has no parent model, as the controller keeps one indicator for all of them, and
    // its unlit material looks the same from every side of the light.
    auto marker = std::make_shared<Material>("SelectedRegion", Color{1.0f, 0.43f, 0.0f, 1});
    marker->unlit = true;
    box->roiIndicator =
        models::AddMeshObject(nullptr, "roiIndicator",
                              models::Merge({models::BuildTorus(0.008f, 0.0012f, 32, 8, "Ring"),
                                             Primitives::CreateSphere(0.0026f, 12, 8)},
                                            "Indicator"),
                              marker);
    box->roiIndicator->SetActive(false);
}

// Adds the data hotspot, which BuildBoxArScene leaves to its caller. The returned struct can be
// dropped because the scene's objects don't depend on it.
void BuildBoxScene(const std::vector<BoxModelSpec>& models, const std::string& title) {
    AddDataHotspot();
    BuildBoxArScene(models, title);
}

}  // namespace

namespace BoxArTemplates {
// "Box_Pterional" becomes "BoxAR/Box_Pterional". Registration and lookup both go through here, so
// the two can't drift apart.
std::string ModelPath(const std::string& markerName) {
    return "BoxAR/" + markerName;
}
}  // namespace BoxArTemplates

// Can be called repeatedly for a marker: the first spec under a name stays and a later one with
// the same name is ignored, even if it differs.
void RegisterBoxModel(const BoxModelSpec& spec) {
    const std::string path = BoxArTemplates::ModelPath(spec.markerName);
    if (Registry::Get().FindTemplate(path)) return;
    // The spec is captured by value because the builder runs at instantiation, when the caller's
    // list may be gone.
    Registry::Get().RegisterTemplate(path,
                                     [spec](SceneObject& root) { BuildBoxModel(root, spec); });
}

// Builds the scene from the rig outwards: each step stores pointers to what earlier steps made, so
// the order can't be changed freely. The controller comes before the controls that fill its
// fields, and the controls before the timeline, which looks up their panels.
BoxArScene BuildBoxArScene(const std::vector<BoxModelSpec>& models, const std::string& title) {
    BoxArScene s;
    Rig rig = BuildRig();
    s.arCamera = rig.camera;

    s.controller = CreateObject("NS_BoxAr")->AddComponent<NS_BoxAr>();
    BuildIndicator(s.controller);

    s.canvas = MakeCanvas("Canvas");
    s.screen = &MakeRect(s.canvas, "BoxArUi")->object();
    s.ui = s.screen->AddComponent<BoxArUi>();
    s.ui->currentCamera = rig.camera;
    s.ui->boxAr = s.controller;
    BuildControls(s, s.controller, title);
    // The chosen region's button stands out; the others keep the region colour.
    s.ui->buttonSelectedColor = kRegionColor;
    s.screen->AddComponent<SelectedButtonLook>()->ui = s.ui;
    PopUpSceneLoader* loader = AddModuleShell(s.canvas, s.controller);
    // The shell's exit button, if there is one, is removed once the shell has been added; the top
    // bar's Button_Home remains.
    if (SceneObject* exit = s.canvas->FindChild("Button_Exit"))
        Engine::Current().DestroyImmediate(exit);
    s.screen->AddComponent<PopUpHotspot>()->behaviour = loader;

    // The tracker wakes after the controller exists (it looks for it); the swap handler enables
    // it half a second after the scene starts.
    SceneObject* tracker = CreateObject("ImageTracking");
    s.tracking = tracker->AddComponent<ImageTracking>();
    for (const BoxModelSpec& m : models) {
        // Registering here lets a caller pass models that RegisterBoxArScenes doesn't know, and
        // makes sure that the lookup below finds a template.
        RegisterBoxModel(m);
        s.tracking->placeableModels.push_back(
            Registry::Get().FindTemplate(BoxArTemplates::ModelPath(m.markerName)));
    }
    s.tracking->SetEnabled(false);
    s.controller->imageTracking = s.tracking;
    auto* picker = tracker->AddComponent<ReferenceTestPicker>();
    picker->tracking = s.tracking;
    picker->controller = s.controller;

    s.swap = CreateObject("SwapHandler")->AddComponent<SwapImageTrackingHandler>();
    s.swap->imageTracking = s.tracking;
    s.swap->arSession = rig.session;
    s.swap->ui_Box = s.screen;
    s.swap->ui_Root = s.canvas;

    // The opening's timeline over the bottom of the screen, and the animation view's look.
    s.timeline = CreateObject("ARAnimationController")->AddComponent<ARAnimationController>();
    s.timeline->imageTracking = s.tracking;
    s.timeline->swapHandler = s.swap;
    // Searches all descendants, since the side panels are below panel_Main. The names must match
    // those in BuildControls: a renamed panel gives null here, and a null textOver makes the
    // timeline build its own text panel.
    auto rect = [&](const char* name) {
        SceneObject* o = s.screen->FindDescendant(name);
        return o ? o->GetComponent<RectTransform>() : nullptr;
    };
    // The marker text takes the description's place, and the timeline's bar is left the width
    // between the side panels: 1920 - 430 - 560 = 930 units.
    ArTimelineLayout timelineLayout{rect("Panel_Description"), kSideWidth, kDescriptionWidth};
    BuildArTimelinePanel(s.screen, s.timeline, rig.camera,
                         {rect("Panel_Top"), rect("Panel_Left"), rect("Panel_Description")},
                         nullptr, timelineLayout);
    auto* look = CreateObject("ChangeMaterials")->AddComponent<ChangeMaterials>();
    look->controllers = {s.controller};
    look->imageTracking = s.tracking;
    look->toChange = std::make_shared<Material>("OpeningBone", Color{0.93f, 0.89f, 0.80f, 1});

    // Drawing notes: the tools show at the top of the drawing screen (full screen).
    DrawToolsOptions draw;
    // Both camera fields get the AR camera, as this scene has no other view to draw in.
    draw.offArCamera = rig.camera;
    draw.onArCamera = rig.camera;
    draw.position = {0, -70};
    // Hidden at first; BoxArLayout shows the tools when full screen is switched on.
    draw.shown = false;
    DrawTools tools = BuildDrawTools(s.screen, draw);
    // The box controller and the screen share one draw controller, so both act on the same
    // drawing.
    s.controller->drawController = s.ui->drawController = tools.controller;

    auto* layout = s.screen->AddComponent<BoxArLayout>();
    layout->ui = s.ui;
    layout->drawTools = tools.panel;
    return s;
}

// Appends a line to problems for each fault found and goes on, so one run reports on all the
// models. Only an unreadable library ends the check early, since no marker could then be matched
// to its image.
void CheckBoxModels(const std::vector<BoxModelSpec>& models, const ContentCheckContext& context,
                    std::vector<std::string>& problems) {
    std::string error;
    auto library = LoadReferenceLibrary(&error);
    if (!library) {
        problems.push_back(std::string(kReferenceLibrary) + ": " + error);
        return;
    }
    auto craniotomy = [&](const std::string& name) {
        for (const auto& c : context.catalog.Craniotomies)
            if (c->name == name) return true;
        return false;
    };
    // An animation counts only if it has opening values; the name alone is not enough.
    auto animation = [&](const std::string& name) {
        for (const auto& a : context.catalog.Animations)
            if (a.Name == name && !a.openingValues.empty()) return true;
        return false;
    };
    for (const BoxModelSpec& m : models) {
        const std::string where = "box model " + m.markerName + ": ";
        // Points into the library, which lives until the function ends. The picture is looked for
        // only when the image entry was found.
        const ReferenceImage* image = nullptr;
        for (const ReferenceImage& r : *library)
            if (r.name == m.markerName) image = &r;
        if (!image)
            problems.push_back(where + "no reference image of that name in " + kReferenceLibrary);
        else if (!Resources::Resolve(image->picture))
            problems.push_back(where + "no picture \"" + image->picture + "\"");
        // The part after the first underscore must be the craniotomy's name: "Box_Pterional" is
        // cut at index 3 and leaves "Pterional". The label itself can't hold an underscore, as
        // "Big_Box_Pterional" would leave "Box_Pterional" and be reported.
        const std::size_t cut = m.markerName.find('_');
        if (cut == std::string::npos || m.markerName.substr(cut + 1) != m.craniotomy)
            problems.push_back(where + "the name must be <label>_" + m.craniotomy);
        for (const std::string& c : {m.craniotomy, m.miniCraniotomy}) {
            if (c.empty()) continue;
            // The catalog craniotomy is checked by its display name, the animation and the opening
            // model by the site key. An empty mini name was skipped above.
            const std::string key = models::CraniotomyKey(c);
            if (!craniotomy(c)) problems.push_back(where + "no catalog craniotomy \"" + c + "\"");
            if (!animation(key))
                problems.push_back(where + "no animation \"" + key + "\" with opening markers");
            // The same path AddOpening uses, so a missing opening is reported here before a model
            // is ever instantiated.
            if (!Registry::Get().FindTemplate(models::OperationFieldTemplatePath(key)))
                problems.push_back(where + "no opening model \"" +
                                   models::OperationFieldTemplatePath(key) + "\"");
        }
    }
}

// Looks the scenes up in the registry, so RegisterBoxArScenes has to run first or both are
// reported as missing.
void CheckBoxArContent(const ContentCheckContext& context, std::vector<std::string>& problems) {
    for (const char* scene : {SceneNames::BoxAR, SceneNames::OneMarker})
        if (!Registry::Get().FindScene(scene))
            problems.push_back(std::string("scene \"") + scene + "\" is not registered");
    CheckBoxModels(BoxArModels(), context, problems);
    CheckBoxModels(OneMarkerModels(), context, problems);
}

// The list is created on the first call and lives until the program ends, so the reference may be
// kept. Each entry gives the marker name, the craniotomy and its mini variant, where an empty
// string means none.
const std::vector<BoxModelSpec>& BoxArModels() {
    static const std::vector<BoxModelSpec> models = {
        {"Box_Pterional", "Pterional", "Mini Pterional"},
        {"Box_Retrosigmoid", "Retrosigmoid", ""},
    };
    return models;
}

// The same craniotomy as Box_Pterional under another marker name. Template paths go by marker
// name, so this model is registered separately and can do without the mini variant.
const std::vector<BoxModelSpec>& OneMarkerModels() {
    static const std::vector<BoxModelSpec> models = {{"Palomir_Pterional", "Pterional", ""}};
    return models;
}

void RegisterBoxArScenes() {
    // Makes further calls return at once, so nothing is registered twice.
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = Registry::Get();
    // Templates go in before the scenes, because building a scene looks them up by path.
    r.RegisterTemplate(BoxArTemplates::RegionButton, BuildRegionButton);
    for (const auto* list : {&BoxArModels(), &OneMarkerModels()})
        for (const BoxModelSpec& m : *list) RegisterBoxModel(m);
    // Only the builder is stored here; the objects are created when the registry's scene is built.
    r.RegisterScene(SceneNames::BoxAR,
                    [](Scene&) { BuildBoxScene(BoxArModels(), "Training box"); });
    r.RegisterScene(SceneNames::OneMarker,
                    [](Scene&) { BuildBoxScene(OneMarkerModels(), "One marker"); });
}

}  // namespace trephine
