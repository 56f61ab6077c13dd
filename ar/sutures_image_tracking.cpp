/*
 * Turns the image tracker's change reports into one visible model at a time. Awake makes a hidden
 * copy of each template, and the subscription held between OnEnable and OnDisable feeds
 * OnImageChange. From there UpdateImage either moves the shown model or, for another image id,
 * hands over to SpawnImage, which swaps models and raises the events.
 */
#include "ar/sutures_image_tracking.h"

#include "ar/poster_debug_keys.h"
#include "engine/ar/ar_components.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"

namespace trephine {

void SuturesImageTracking::Awake() {
    ImageManager = FindObjectOfType<ArTrackedImageManager>(true);
    _arSession = FindObjectOfType<ArSession>(true);
    for (const ObjectTemplate* model : placeableModels) {
        if (!model) continue;
        const std::string name = model->name();
        // SpawnImage looks copies up by this name, so a second entry would replace the first and
        // leave its copy unreachable through the map.
        if (spawnedModels.count(name)) {
            Log::Warning("SuturesImageTracking: two models named " + name + "; the first is kept");
            continue;
        }
        SceneObject* copy = Instantiate(*model);
        copy->transform().SetPositionAndRotation({}, Quaternion::identity());
        copy->SetName(name);
        copy->SetActive(false);
        spawnedModels[name] = copy;
    }
}

void SuturesImageTracking::OnEnable() {
    if (ImageManager)
        reports_ = ImageManager->trackedImagesChanged.Subscribe(
            [this](const TrackedImagesChanged& e) { OnImageChange(e); });
}

void SuturesImageTracking::OnDisable() {
    reports_ = {};
}

void SuturesImageTracking::OnDestroy() {
    if (_arSession) _arSession->Reset();
}

void SuturesImageTracking::Update() {
    if (debugSpawn && DebugKeyTyped('p')) OnImageObjSpawned.Raise(debugSpawn);
}

void SuturesImageTracking::OnImageChange(const TrackedImagesChanged& eventArgs) {
    for (const TrackedImage& image : eventArgs.removed) inView_.Left(image.id);
    for (const TrackedImage& image : eventArgs.updated) UpdateImage(image);
}

void SuturesImageTracking::UpdateImage(const TrackedImage& image) {
    if (image.trackingState != TrackingState::Tracking) {
        inView_.Left(image.id);
        return;
    }
    // While pad 2 is shown, reports of pad 1 end here unless CameIntoView accepts its id, so they
    // don't move pad 2's model.
    if (image.id != lastTrackedImage) {
        if (inView_.CameIntoView(image.id)) SpawnImage(image);
        return;
    }
    if (!canDetectMarkers || !lastSpawnedModel) return;
    lastSpawnedModel->transform().SetPositionAndRotation(image.pose.position, image.pose.rotation);
    if (!hasMarkerAgain) {
        OnMarkerFindAgainAfterMental.Raise();
        hasMarkerAgain = true;
    }
}

void SuturesImageTracking::SpawnImage(const TrackedImage& trackedImage) {
    auto found = spawnedModels.find(trackedImage.referenceName);
    if (found == spawnedModels.end()) {
        // insert reports true only for a new name, so each unknown image is logged once.
        // lastTrackedImage is untouched, so the shown model keeps following its own marker.
        if (unknownImages_.insert(trackedImage.referenceName).second)
            Log::Warning("SuturesImageTracking: no model for the image " +
                         trackedImage.referenceName);
        return;
    }
    SceneObject* model = found->second;
    // Set before the early return below, so a new id for the same pad is followed from its next
    // report.
    lastTrackedImage = trackedImage.id;
    if (model == lastSpawnedModel && model->activeSelf()) {
        // The pad shown, found again after it was lost: its video goes on, its ticks stay once.
        model->transform().SetPositionAndRotation(trackedImage.pose.position,
                                                  trackedImage.pose.rotation);
        return;
    }
    if (lastSpawnedModel && lastSpawnedModel != model) {
        OnMaterialReset.Raise();
        lastSpawnedModel->SetActive(false);
    }
    model->SetActive(true);
    model->transform().SetPositionAndRotation(trackedImage.pose.position,
                                              trackedImage.pose.rotation);
    lastSpawnedModel = model;
    // Raised last, so listeners find the model active, placed and already stored in
    // lastSpawnedModel.
    OnImageObjSpawned.Raise(model);
}

}  // namespace trephine
