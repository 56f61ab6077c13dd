/*
 * Turns the tracker's image reports into one shown poster model at a time. The copies are made
 * once and looked up by the reported image's name; reports then pass from OnImageChange through
 * UpdateImage to SpawnImage. SpawnImage records the image's id and its model, and that record
 * decides whether a later report moves the shown model or may bring up another.
 */
#include "ar/poster_image_tracking.h"

#include "ar/image_ui_controller.h"
#include "ar/poster_debug_keys.h"
#include "engine/ar/ar_components.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace trephine {

PosterImageTracking::PosterImageTracking() {
    // Raising an announcement never finds its list empty.
    empty_ += OnImageObjSpawned.Subscribe([](SceneObject*) {});
    empty_ += OnStartingObjectCreated.Subscribe([](SceneObject*) {});
}

void PosterImageTracking::Awake() {
    // OnEnable subscribes only if ImageManager is already set, so this lookup has to come before
    // it.
    ImageManager = FindObjectOfType<ArTrackedImageManager>(true);
    uiController = FindObjectOfType<Image_UiController>(true);
}

void PosterImageTracking::Start() {
    StartRoutine(SpawnModels());
}

Routine PosterImageTracking::SpawnModels() {
    co_await Wait::Seconds(kSpawnDelay);
    for (const ObjectTemplate* model : placeableModels) {
        if (!model) continue;
        const std::string name = model->name();
        // Checked before copying, so a duplicate name leaves no stray object in the scene.
        if (spawnedModels.count(name)) {
            Log::Warning("PosterImageTracking: two models named " + name + "; the first is kept");
            continue;
        }
        SceneObject* copy = Instantiate(*model, nullptr, true);
        copy->SetName(name);
        copy->SetActive(false);
        spawnedModels[name] = copy;
    }
    if (uiController)
        meshToggled_ = uiController->OnMeshToggled.Subscribe([this] {
            // Ignored until a model is shown; UpdateImage uses the flag up at the shown image's
            // next report.
            if (lastSpawnedModel) canRotate = true;
        });
}

void PosterImageTracking::OnEnable() {
    if (ImageManager)
        reports_ = ImageManager->trackedImagesChanged.Subscribe(
            [this](const TrackedImagesChanged& e) { OnImageChange(e); });
}

void PosterImageTracking::OnDisable() {
    reports_ = {};
}

void PosterImageTracking::OnImageChange(const TrackedImagesChanged& eventArgs) {
    for (const TrackedImage& image : eventArgs.removed) inView_.Left(image.id);
    for (const TrackedImage& image : eventArgs.updated) UpdateImage(image);
}

void PosterImageTracking::UpdateImage(const TrackedImage& image) {
    if (image.trackingState != TrackingState::Tracking) {
        // Leaving the view lets the same id count as newly seen when it is tracked again.
        inView_.Left(image.id);
        return;
    }
    if (image.id != lastTrackedImage) {
        // With two pictures in view, the one not shown does not take over at every report, only
        // when it comes into view.
        if (inView_.CameIntoView(image.id)) SpawnImage(image);
        return;
    }
    lastSpawnedModel->transform().SetPosition(image.pose.position);
    if (canRotate) {
        lastSpawnedModel->transform().SetRotation(image.pose.rotation);
        canRotate = false;
    }
}

void PosterImageTracking::SpawnImage(const TrackedImage& trackedImage) {
    auto found = spawnedModels.find(trackedImage.referenceName);
    if (found == spawnedModels.end()) {
        // Said once per image; the model shown stays, and stays on its own image.
        if (unknownImages_.insert(trackedImage.referenceName).second)
            Log::Warning("PosterImageTracking: no model for the image " +
                         trackedImage.referenceName);
        return;
    }
    SceneObject* model = found->second;
    // Recorded before the repeat check below, so a picture found again under a new id goes on
    // moving its model through UpdateImage.
    lastTrackedImage = trackedImage.id;
    lastTrackedName = trackedImage.referenceName;
    if (model == lastSpawnedModel && model->activeSelf()) {
        // The picture shown, found again after it was lost: it goes on where it was.
        model->transform().SetPosition(trackedImage.pose.position);
        return;
    }
    if (lastSpawnedModel && lastSpawnedModel != model) {
        // Raised while lastSpawnedModel is still the outgoing model and still active.
        OnMaterialReset.Raise();
        lastSpawnedModel->SetActive(false);
    }
    model->SetActive(true);
    model->transform().SetPosition(trackedImage.pose.position);
    // Set before the announcement, so a view change made by a handler already finds a model to
    // rotate.
    lastSpawnedModel = model;
    OnImageObjSpawned.Raise(model);
}

void PosterImageTracking::Update() {
    // Only announces: the tracking record and the shown model stay as they are.
    if (uiController && uiController->debugReference && DebugKeyTyped('p'))
        OnImageObjSpawned.Raise(uiController->debugReference);
}

void PosterImageTracking::DebugTarget() {
    OnImageObjSpawned.Raise(debugTarget);
}

}  // namespace trephine
