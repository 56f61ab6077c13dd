// The marker models: made once, shown on their marker, following it while not locked.
#include "ar/image_tracking.h"

#include "app/scene_controller.h"
#include "ar/ns_box_ar.h"
#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"

namespace trephine {

namespace {
// The part of a model's name after its first underscore ("Box_Pterional" -> "Pterional"); the
// whole name when it has none.
std::string_view AfterLabel(std::string_view name) {
    // Only the first underscore cuts: for "AR_Box_X" find returns 2 and the result is "Box_X". The
    // view points into the caller's characters, so it must not outlive the name it was made from.
    std::size_t cut = name.find('_');
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}
}  // namespace

// The lookups come first because the subscription at the end needs aneurysmController. Every model
// is instantiated here, hidden, so that recognising a marker later only has to switch an object
// on.
void ImageTracking::Awake() {
    ImageManager = FindObjectOfType<ArTrackedImageManager>(true);
    controller = FindObjectOfType<NS_BoxAr>(true);
    aneurysmController = FindObjectOfType<IAneurysmTracking>(true);
    _arSession = FindObjectOfType<ArSession>(true);
    for (const ObjectTemplate* tmpl : placeableModels) {
        if (!tmpl) continue;
        std::string name = tmpl->name();
        if (spawnedModels.count(name)) {
            // One model per marker name: a second template of that name could never be shown.
            Log::Error("ImageTracking: two model templates named \"" + name +
                       "\"; the second is ignored");
            continue;
        }
        SceneObject* model = Instantiate(*tmpl);
        model->transform().SetPositionAndRotation(Vector3::zero(), Quaternion::identity());
        // The object carries the same name as its key in spawnedModels; SpawnImage finds it by
        // that key and then reads the craniotomy out of the object's name.
        model->SetName(name);
        model->SetActive(false);
        spawnedModels.emplace(std::move(name), model);
    }
    // Clearing the flag makes the next followed report in UpdateImage raise
    // OnMarkerFindAgainAfterMental.
    if (aneurysmController)
        subs_ += aneurysmController->OnHybridToggled.Subscribe([this] { hasMarkerAgain = false; });
}

void ImageTracking::Start() {
    if (controller)
        subs_ += controller->OnLockPressed.Subscribe([this](bool v) { canDetectMarkers = v; });
    // A cross-cast between two base classes of one object. It gives null both when there is no
    // aneurysm controller and when the controller found is not a SceneAR; then no lock is
    // connected.
    if (auto* aneurysm = dynamic_cast<SceneAR*>(aneurysmController))
        subs_ += aneurysm->OnLockPressed.Subscribe([this](bool v) { canDetectMarkers = v; });
}

void ImageTracking::OnEnable() {
    // A second chance for a manager that Awake did not find.
    if (!ImageManager) ImageManager = FindObjectOfType<ArTrackedImageManager>(true);
    if (ImageManager)
        reports_ = ImageManager->trackedImagesChanged.Subscribe(
            [this](const TrackedImagesChanged& report) { OnImageChange(report); });
}

void ImageTracking::OnDisable() {
    reports_.Reset();
}

void ImageTracking::OnDestroy() {
    if (_arSession) _arSession->Reset();
}

// Two passes: the first looks for the shown marker among the updated images, the second hands
// images on. With A shown and a report {B, A}, both tracked, B is skipped and A reaches
// UpdateImage. If A is no longer tracked, `shown` stays null and B takes over.
void ImageTracking::OnImageChange(const TrackedImagesChanged& eventArgs) {
    // Two markers in view at once would take turns every report, each turn rebuilding the
    // screen: while the shown marker is still tracked in a report, the others wait.
    const TrackedImage* shown = nullptr;
    if (lastTrackedImage)
        for (const TrackedImage& image : eventArgs.updated)
            if (image.referenceName == lastTrackedImage->referenceName &&
                image.trackingState == TrackingState::Tracking)
                shown = &image;
    for (const TrackedImage& image : eventArgs.updated) {
        if (shown && &image != shown && image.trackingState == TrackingState::Tracking) {
            // Reports keep coming while both markers are in view, so the name is remembered to log
            // it once. SpawnImage clears it when another model is shown.
            if (waitingMarker_ != image.referenceName) {
                waitingMarker_ = image.referenceName;
                Log::Info("ImageTracking: \"" + image.referenceName + "\" in view with \"" +
                          shown->referenceName + "\", which stays shown");
            }
            continue;
        }
        UpdateImage(image);
    }
}

void ImageTracking::UpdateImage(const TrackedImage& trackedImage) {
    if (isSessionPaused || trackedImage.trackingState != TrackingState::Tracking) return;
    // The tracker keeps one trackable per reference image: the name says which marker it is.
    if (!lastTrackedImage || lastTrackedImage->referenceName != trackedImage.referenceName) {
        // SpawnImage sets lastTrackedImage only when it accepts the marker, so a refused one comes
        // back here with its next report.
        SpawnImage(trackedImage);
        return;
    }
    lastTrackedImage->pose = trackedImage.pose;
    // While locked, the pose is still recorded above, but the model stays put and the "found
    // again" event waits until following is switched on again.
    if (!canDetectMarkers) return;
    auto found = spawnedModels.find(trackedImage.referenceName);
    if (found != spawnedModels.end()) Place(found->second, trackedImage.pose);
    // Raised after Place, so listeners find the model already on its marker. The flag is set even
    // without listeners, which keeps it to once per switch.
    if (!hasMarkerAgain) {
        if (OnMarkerFindAgainAfterMental.HasListeners()) OnMarkerFindAgainAfterMental.Raise();
        hasMarkerAgain = true;
    }
}

// Every refusal returns before the shown model or the records are touched, so the previous model
// stays on screen.
void ImageTracking::SpawnImage(const TrackedImage& trackedImage) {
    if (lastTrackedImage && lastTrackedImage->referenceName == trackedImage.referenceName) return;
    auto found = spawnedModels.find(trackedImage.referenceName);
    if (found == spawnedModels.end() || !found->second) {
        // A reference image without its model: nothing to show, and the next report asks again.
        Log::Warning("ImageTracking: no model for the marker \"" + trackedImage.referenceName +
                     "\"");
        return;
    }
    SceneObject* model = found->second;
    DataService& data = DataService::Instance();
    const bool lessonMarker = data.currentSession.currentArView != Session::ArView::Null;
    if (lessonMarker) {
        const DataType* craniotomy = data.currentSession.Craniotomy;
        std::string_view wanted =
            craniotomy ? std::string_view(craniotomy->name) : std::string_view();
        // With "Pterional" chosen in the session, "Box_Pterional" passes and any model with
        // another ending is refused.
        if (AfterLabel(model->name()) != wanted) {
            Log::Info(kWrongCraniotomy);
            return;
        }
        Log::Info(kLessonMarkerFound);
    }
    if (lastSpawnedModel) {
        // Raised while the old model is still active and before the new one appears, so that
        // listeners can give the old one its materials back.
        if (OnMaterialReset.HasListeners()) OnMaterialReset.Raise();
        lastSpawnedModel->SetActive(false);
    }
    // The model is active and placed before it is announced, since listeners work on it at once.
    // During that announcement lastTrackedImage still names the previous marker.
    model->SetActive(true);
    Place(model, trackedImage.pose);
    lastSpawnedModel = model;
    Raise(model);
    lastTrackedImage = trackedImage;
    waitingMarker_.clear();
    // This must follow Raise: the box controller's lesson handler applies a view to the model that
    // the first event made current.
    if (lessonMarker && OnImageObjSpawnedForSpecificSection.HasListeners())
        OnImageObjSpawnedForSpecificSection.Raise();
}

void ImageTracking::SetAneurysm() {
    auto found = spawnedModels.find(kAneurysmModel);
    if (found == spawnedModels.end()) {
        Log::Warning(std::string("ImageTracking: no model \"") + kAneurysmModel + "\"");
        return;
    }
    Raise(found->second);
}

// The two records go with the models, as they describe a model that is being destroyed. Models are
// made only in Awake, so a marker reported after this finds none and is logged.
void ImageTracking::Reset() {
    for (auto& [name, model] : spawnedModels)
        if (model) Destroy(model);
    spawnedModels.clear();
    lastSpawnedModel = nullptr;
    lastTrackedImage.reset();
}

// The keys announce their models directly: no lesson check, no placing on a marker, and
// lastSpawnedModel stays as it was.
void ImageTracking::Update() {
    if (isSessionPaused) return;
    if (Input::GetKeyDown(KeyCode::V) && controller && controller->referenceTest) {
        SceneObject& test = controller->referenceTest->object();
        test.SetActive(true);
        Raise(&test);
    }
    if (Input::GetKeyDown(KeyCode::B) && aneurysmController && aneurysmController->referenceDebug) {
        aneurysmController->referenceDebug->SetActive(true);
        Raise(aneurysmController->referenceDebug);
    }
    if (Input::GetKeyDown(KeyCode::N)) {
        if (OnMarkerFindAgainAfterMental.HasListeners()) OnMarkerFindAgainAfterMental.Raise();
        hasMarkerAgain = true;
    }
}

void ImageTracking::Raise(SceneObject* model) {
    if (OnImageObjSpawned.HasListeners()) OnImageObjSpawned.Raise(model);
}

void ImageTracking::Place(SceneObject* model, const Pose& pose) {
    model->transform().SetPositionAndRotation(pose.position, pose.rotation);
}

}  // namespace trephine
