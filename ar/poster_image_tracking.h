// The poster's tracker: one model per reference image of the poster, made when the scene starts
// and named like its image; a recognised image shows its model on the poster and hides the one
// shown before. A model comes in three views (ARImageReference) that Image_UiController switches.
//
//   start         after 0.6 s every template is copied (at its own placement), named like it,
//                 kept under that name and deactivated
//   reports       an image in "tracking" state that is new goes to SpawnImage; the image shown
//                 moves its model every report and, after a view change (canRotate), takes its
//                 marker's rotation once. Limited and lost reports are ignored
//   SpawnImage    the previous model hidden (OnMaterialReset first), the new one shown at the
//                 image's position, without rotation until the next view change, announced by
//                 OnImageObjSpawned
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ar/images_in_view.h"
#include "engine/ar/ar_service.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class ArTrackedImageManager;
class Image_UiController;
class ObjectTemplate;

// On each poster model: its three views.
class ARImageReference : public Component {
  public:
    SceneObject* LabelView = nullptr;
    SceneObject* OverlayView = nullptr;
    SceneObject* MeshView = nullptr;
};

class PosterImageTracking : public Component {
  public:
    ArTrackedImageManager* ImageManager = nullptr;  // found at creation
    Image_UiController* uiController = nullptr;     // found at creation
    std::map<std::string, SceneObject*> spawnedModels;
    std::vector<const ObjectTemplate*> placeableModels;  // scene data, one per reference image
    // The image shown: its id in the tracker's reports (0 before the first) and its name.
    int lastTrackedImage = 0;
    std::string lastTrackedName;
    SceneObject* lastSpawnedModel = nullptr;
    std::vector<std::string> currentsSelected;  // not used
    bool isLocked = false;                      // not used
    bool canRotate = false;  // the shown model takes its marker's rotation at the next report
    SceneObject* debugTarget = nullptr;

    Event<SceneObject*> OnImageObjSpawned;
    Event<SceneObject*> OnStartingObjectCreated;  // never raised
    Event<> OnMaterialReset;

    static constexpr double kSpawnDelay = 0.6;  // the screen controller subscribes first

    PosterImageTracking();
    void OnImageChange(const TrackedImagesChanged& eventArgs);
    void SpawnImage(const TrackedImage& trackedImage);
    void DebugTarget();  // announces debugTarget as if its image had been seen

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;  // the desktop's debug key P announces uiController's debugReference

  private:
    Routine SpawnModels();
    void UpdateImage(const TrackedImage& image);
    Subscription reports_, meshToggled_;
    std::set<std::string> unknownImages_;  // images without a model, already logged
    ImagesInView inView_;
    SubscriptionSet empty_;  // the empty handlers the two announcing events start with
};

}  // namespace trephine
