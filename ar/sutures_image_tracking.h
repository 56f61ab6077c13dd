// The suture pad's tracker: one model per reference image (the pads), made when the component is
// created and named like its image; a recognised pad shows its model on it, hides the one shown
// before and announces it (SuturesController plays its video). The shown model follows its
// marker's position and rotation while canDetectMarkers is set. Limited and lost reports are
// ignored. The AR session is reset when the tracker goes with its scene.
//
// SutureReference, on each pad model, names its video player, the material the video is drawn
// with and the steps at which the video stops.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ar/images_in_view.h"
#include "engine/ar/ar_service.h"
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class ArSession;
class ArTrackedImageManager;
class Material;
class ObjectTemplate;
class VideoPlayer;

// One stop of a suture video: its name and the slider time, in seconds, where the video stops.
struct SuturesSteps {
    std::string name;
    float frameToStop = 0;
};

class SutureReference : public Component {
  public:
    VideoPlayer* videoPlayer = nullptr;
    std::shared_ptr<Material> videoMaterial;
    std::vector<SuturesSteps> steps;
};

class SuturesImageTracking : public Component {
  public:
    bool isSessionPaused = false;  // not read
    ArTrackedImageManager* ImageManager = nullptr;
    std::map<std::string, SceneObject*> spawnedModels;
    std::vector<const ObjectTemplate*> placeableModels;  // scene data, one per reference image
    int lastTrackedImage = 0;  // the id of the image shown in the tracker's reports; 0: none
    SceneObject* lastSpawnedModel = nullptr;
    std::vector<std::string> currentsSelected;  // not used
    bool canDetectMarkers = true;
    bool hasMarkerAgain = true;
    ArSession* _arSession = nullptr;
    SceneObject* debugSpawn = nullptr;  // what the desktop's debug key P announces

    Event<SceneObject*> OnImageObjSpawned;
    Event<> OnMaterialReset;
    Event<> OnMarkerFindAgainAfterMental;  // after hasMarkerAgain is cleared, which nothing does

    void OnImageChange(const TrackedImagesChanged& eventArgs);
    void SpawnImage(const TrackedImage& trackedImage);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void UpdateImage(const TrackedImage& image);
    Subscription reports_;
    std::set<std::string> unknownImages_;  // images without a model, already logged
    ImagesInView inView_;
};

}  // namespace trephine
