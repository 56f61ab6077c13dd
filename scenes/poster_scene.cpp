// The poster: four pictures, each showing its anatomy in three views on the poster.
#include "scenes/poster_scene.h"

#include <cmath>

#include "app/scene_names.h"
#include "ar/image_ui_controller.h"
#include "ar/poster_image_tracking.h"
#include "engine/ar/ar_components.h"
#include "engine/ar/reference_library.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/ui.h"
#include "scenes/models/poster_models.h"
#include "scenes/models/procedural.h"
#include "scenes/module_scene.h"
#include "scenes/ui_builder.h"

namespace trephine {

using namespace ui_build;

namespace {

// Builds the poster's AR scene and the templates of its models. Registration stores one template
// per picture and a scene builder. When the scene is built, it makes the rig, the interface and
// the tracker, then hands the templates to the tracker as its placeable models. A model's root
// carries the references to its three views, and the spawn event carries the model to the title
// bar. Picture image names tie it all together: reference image, template key and spawned object's
// name have to agree.
const char* const kHelpText =
    "Point the camera at a picture of the poster: its anatomy rises from the page.";
const char* const kCreditsText =
    "<b>Credits</b>\n\nAnatomy from the ICBM single-subject MRI template (ch2, Chris Rorden's "
    "mricron templates), segmented and modelled by the Trephine development team.\n"
    "Anatomical review: the Trephine teaching faculty.";
const char* const kBibliographyText =
    "<b>Bibliography</b>\n\n"
    "Rhoton AL Jr. The cerebral veins. Neurosurgery 2002;51(4 Suppl):S159-S205.\n"
    "Rhoton AL Jr. The anterior and middle cranial base. Neurosurgery 2002;51(4 Suppl):S273-S302.\n"
    "Rhoton AL Jr. The lateral and third ventricles. Neurosurgery 2002;51(4 Suppl):S207-S271.\n"
    "Standring S (ed). Gray's Anatomy, 42nd ed. Elsevier, 2020.";

// The model rises out of its picture. An image's local y is its normal (towards the viewer) and
// its local z its "up": standing, the head's vertex is the picture's up and its face turns from
// the viewer (as when facing someone, the patient's right on the viewer's left) towards the
// side; from above, the vertex points at the viewer. Either way it rests on the poster.
void BuildPosterModel(SceneObject& root, const models::PosterPicture& picture) {
    // The pose goes on the "Content" child, so the root's own transform stays free for whoever
    // places an instance, as the debug model below does.
    auto* reference = root.AddComponent<ARImageReference>();
    SceneObject* content = CreateObject("Content", &root);
    const float turn = picture.turn * Mathf::Deg2Rad;
    // The forward vector has no z part, so it is at right angles to the up vector for any turn. A
    // turn of 0 looks along (0, 1, 0), the picture's normal; a turn of 90 looks along (1, 0, 0),
    // across the page. From above, the turn plays no part in the rotation.
    content->transform().SetLocalRotation(
        picture.fromAbove
            ? Quaternion::identity()
            : Quaternion::LookRotation({std::sin(turn), std::cos(turn), 0}, {0, 0, 1}));
    content->transform().SetLocalScale(Vector3{1, 1, 1} * picture.scale);
    // Half the head's depth along the poster's normal: from the vertex to the foramen magnum
    // seen from above, from the face to the occiput or across the temples standing.
    const float depth = picture.fromAbove ? 0.09f : (picture.turn > 45 ? 0.075f : 0.095f);
    // The depth is measured in the unscaled model but the position in the root's space, hence the
    // factor. A standing picture with turn 0 and scale 2 is lifted by 0.095 * 2 = 0.19. A turn of
    // exactly 45 still takes 0.095.
    content->transform().SetLocalPosition({0, depth * picture.scale, 0});
    models::PosterViews views = models::BuildPosterViews(content, picture.image);
    reference->LabelView = views.labels;
    reference->MeshView = views.mesh;
    reference->OverlayView = views.overlay;
    // Only the labels start visible. This has to agree with the initial states of the three view
    // toggles in the scene: labels on, mesh and veins off.
    views.mesh->SetActive(false);
    views.overlay->SetActive(false);
}

Toggle* MakeViewToggle(SceneObject* parent, const char* name, const char* label, float y, bool on) {
    return MakeToggle(parent, name, label, {0.5f, 1}, {0, y}, {300, 70}, on);
}

// The title bar names the picture whose model is shown.
class PosterTitle : public Component {
  public:
    PosterImageTracking* tracking = nullptr;
    Text* title = nullptr;

    // Both pointers have to be set before this runs; the scene builder does so right after adding
    // the component. With either one null there is no subscription and the title keeps its text.
    void Start() override {
        if (!tracking || !title) return;
        // The model is recognised by its object name, which must equal the picture's image name. A
        // null model or an unknown name leaves the title as it was.
        sub_ = tracking->OnImageObjSpawned.Subscribe([this](SceneObject* model) {
            for (const models::PosterPicture& p : models::PosterPictures())
                if (model && model->name() == p.image)
                    title->SetText(std::string("<b>") + p.title + "</b>");
        });
    }

  private:
    // Held as a member because the callback captures this component.
    Subscription sub_;
};

// An info panel's close button, under the name of the field that holds it.
Button* CloseButtonOf(SceneObject* panel, const char* name) {
    // The lookup goes by the name that is replaced just below, so it works once per panel: a
    // second call would find no "Button_Close" and return null.
    Transform* close = panel->transform().Find("Button_Close");
    if (!close) return nullptr;
    close->object().SetName(name);
    return close->object().GetComponent<Button>();
}

}  // namespace

MarkerRig BuildMarkerRig() {
    MarkerRig rig;
    rig.root = CreateObject("Ar_GO");
    rig.session = CreateObject("ArSession", rig.root)->AddComponent<ArSession>();
    rig.images =
        CreateObject("ArTrackedImageManager", rig.root)->AddComponent<ArTrackedImageManager>();
    std::string error;
    // A library that fails to load is logged and the rig is still returned whole, so the scene
    // opens without reference images.
    if (auto library = LoadReferenceLibrary(&error))
        rig.images->referenceLibrary = std::move(*library);
    else
        Log::Error("the marker scene has no reference images: " + error);

    SceneObject* cameraObject = CreateObject("ArCamera", rig.root);
    cameraObject->tag = "MainCamera";
    rig.camera = cameraObject->AddComponent<Camera>();
    rig.camera->clearFlags = Camera::ClearFlags::SolidColor;
    rig.camera->backgroundColor = {0.05f, 0.05f, 0.06f, 1};
    // Close enough to bring the camera right up to a model, whose half depth is under 0.1 before
    // scaling.
    rig.camera->nearClipPlane = 0.02f;
    rig.camera->farClipPlane = 50;
    SceneObject* backdrop = CreateObject("ArBackdrop", rig.root);
    cameraObject->AddComponent<ArCameraBackground>()->backdropParent = backdrop;

    SceneObject* light = CreateObject("Light", rig.root);
    light->transform().SetLocalEulerAngles({45, 25, 0});
    light->AddComponent<Light>()->intensity = 0.85f;
    return rig;
}

// Adds at most one problem per call, and loads the library afresh each time.
void CheckReferenceImage(const std::string& model, std::vector<std::string>& problems) {
    std::string error;
    auto library = LoadReferenceLibrary(&error);
    if (!library) {
        problems.push_back(std::string(kReferenceLibrary) + ": " + error);
        return;
    }
    for (const ReferenceImage& image : *library) {
        if (image.name != model) continue;
        // An entry with an empty picture path passes; only a path that is given has to resolve.
        // The first entry with the name decides, and later ones are not looked at.
        if (!image.picture.empty() && !Resources::Resolve(image.picture))
            problems.push_back(std::string(kReferenceLibrary) + ": the picture " + image.picture +
                               " of " + model + " is missing");
        return;
    }
    problems.push_back(std::string(kReferenceLibrary) + ": no reference image " + model +
                       " for its model");
}

void CheckPosterContent(std::vector<std::string>& problems) {
    for (const models::PosterPicture& picture : models::PosterPictures()) {
        CheckReferenceImage(picture.image, problems);
        // Templates exist only once RegisterPosterScene has run, so this check has to come after
        // it.
        if (!Registry::Get().FindTemplate(std::string(PosterTemplates::Prefix) + picture.image))
            problems.push_back(std::string("NS_Poster: no model for ") + picture.image);
    }
}

void RegisterPosterScene() {
    auto& registry = Registry::Get();
    // Each builder captures its own copy of the picture, because it runs long after this loop has
    // ended.
    for (const models::PosterPicture& picture : models::PosterPictures())
        registry.RegisterTemplate(
            std::string(PosterTemplates::Prefix) + picture.image,
            [picture](SceneObject& root) { BuildPosterModel(root, picture); });

    registry.RegisterScene(SceneNames::Poster, [](Scene&) {
        MarkerRig rig = BuildMarkerRig();
        auto& r = Registry::Get();

        SceneObject* canvas = MakeCanvas("Canvas");
        Image* top = MakePanel(canvas, "Panel_Top", {0.5f, 1}, {0, -55}, {1920, 110});
        Text* title = MakeText(&top->object(), "Text_Title", "<b>Anatomy poster</b>", {0.5f, 0.5f},
                               {0, 0}, {1100, 90}, 40);
        Dropdown* menu = MakeMenu(&top->object(), {0, 0.5f}, {150, 0});

        Image* help =
            MakePanel(canvas, "Panel_ARHelp", {0.5f, 0}, {0, 120}, {1100, 130}, palette::Shade);
        MakeText(&help->object(), "Text", kHelpText, {0.5f, 0.5f}, {0, 0}, {1040, 110}, 32);
        // Lets touches on the help text through to what lies behind it.
        help->SetRaycastTarget(false);

        Image* icons = MakePanel(canvas, "Panel_Icons", {1, 0.5f}, {-190, 0}, {340, 300});
        SceneObject* iconsObject = &icons->object();

        auto* ui = CreateObject("Image_UiController", canvas)->AddComponent<Image_UiController>();
        ui->arSession = rig.session;
        ui->HamburgerMenu = menu;
        ui->toShowLabel = MakeViewToggle(iconsObject, "toShowLabel", "Labels", -55, true);
        ui->toShowMesh = MakeViewToggle(iconsObject, "toShowMesh", "3D mesh", -150, false);
        ui->toShowVeinsOverlay =
            MakeViewToggle(iconsObject, "toShowVeinsOverlay", "Veins", -245, false);
        ui->Panel_ARHelp = &help->object();
        ui->Panel_Icons = iconsObject;
        iconsObject->SetActive(false);
        ui->panel_Credits = MakeInfoPanel(canvas, "panel_Credits", kCreditsText);
        ui->panel_Bibliography = MakeInfoPanel(canvas, "panel_Bibliography", kBibliographyText);
        ui->Button_CloseCredits = CloseButtonOf(ui->panel_Credits, "Button_CloseCredits");
        ui->Button_CloseBibliography =
            CloseButtonOf(ui->panel_Bibliography, "Button_CloseBibliography");

        auto* tracking = CreateObject("PosterImageTracking")->AddComponent<PosterImageTracking>();
        // Pushed in the order of the picture list, which is what makes the front entry the first
        // picture.
        for (const models::PosterPicture& picture : models::PosterPictures())
            tracking->placeableModels.push_back(
                r.FindTemplate(std::string(PosterTemplates::Prefix) + picture.image));
        // Set here because the tracker is created after the interface controller.
        ui->imageTracking = tracking;
        auto* named = top->object().AddComponent<PosterTitle>();
        named->tracking = tracking;
        named->title = title;

        // What the desktop's debug key shows: the first picture's model on the simulated table.
        SceneObject* debug = Instantiate(*tracking->placeableModels.front());
        debug->SetName("DebugReference");
        debug->transform().SetPosition({0, 0.80f, 0.75f});
        // Tips the picture's normal from straight up to about (0, 0.5, -0.87), so the page leans
        // back towards z = 0 from its place at z = 0.75.
        debug->transform().SetRotation(Quaternion::Euler({-60, 0, 0}));
        // Starts hidden; the interface controller and the tracker share this one instance.
        debug->SetActive(false);
        ui->debugReference = debug;
        tracking->debugTarget = debug;
    });
}

}  // namespace trephine
