// ImageTracking: turns the AR service's tracked-image reports into models. Each reference image
// has a model template of the same name; every model is made once when the scene is created
// and kept inactive. When a marker is recognised its model is shown on it (the previous one
// hidden, OnMaterialReset first) and every listener is told which model is shown now; while
// the model is not locked it follows its marker.
//
//   OnImageChange     the AR service's report: UpdateImage for each updated image, in order
//   UpdateImage       ignored while paused or not "tracking"; a new marker spawns its model, the
//                     shown one follows (and raises OnMarkerFindAgainAfterMental once after a
//                     visualisation switch cleared hasMarkerAgain)
//   SpawnImage        with a lesson's AR view in the session, only the marker whose name ends in
//                     the session craniotomy ("<label>_<craniotomy>") is taken, and its model
//                     is announced a second time, to the lesson
//                     (OnImageObjSpawnedForSpecificSection)
//   two markers       while the shown marker is tracked, another one in the same report waits
//   SetAneurysm       announces "AR Aneurysm_Pterional" without a marker
//   Reset             destroys every model
//
// Desktop keys (the development aid of the scenes' authors), checked every frame while not
// paused: V shows the box controller's test model, B the aneurysm controller's debug model, N
// raises OnMarkerFindAgainAfterMental.
#pragma once
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/ar/ar_service.h"
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class ArSession;
class ArTrackedImageManager;
class NS_BoxAr;
class ObjectTemplate;

// The scene's aneurysm controller as the tracker sees it: NS_Aneurysm derives from SceneAR and
// from this, so the tracker finds it in the scene without knowing the aneurysm module (its lock
// comes through SceneAR::OnLockPressed).
class IAneurysmTracking {
  public:
    virtual ~IAneurysmTracking() = default;
    Event<> OnHybridToggled;                // a visualisation switch begins (both directions)
    SceneObject* referenceDebug = nullptr;  // the model the B key shows (scene data)
};

class ImageTracking : public Component {
  public:
    // Fields, in declaration order
    bool isSessionPaused = false;  // tracking reports ignored (the aneurysm mental view)
    ArTrackedImageManager* ImageManager = nullptr;       // found in the scene
    NS_BoxAr* controller = nullptr;                      // found in the scene
    IAneurysmTracking* aneurysmController = nullptr;     // found in the scene, may be absent
    std::map<std::string, SceneObject*> spawnedModels;   // by name, made when created
    std::vector<const ObjectTemplate*> placeableModels;  // one per reference image (scene data)
    std::optional<TrackedImage> lastTrackedImage;        // the marker whose model is shown
    SceneObject* lastSpawnedModel = nullptr;             // the model shown
    std::vector<std::string> currentsSelected;           // not used
    bool canDetectMarkers = true;  // the shown model follows its marker (the lock toggles write it:
                                   // their "on" is following)
    bool hasMarkerAgain = true;    // tracked since the last visualisation switch
    ArSession* _arSession = nullptr;  // found at creation

    // Events (raised only when they have subscribers)
    Event<SceneObject*> OnImageObjSpawned;        // the model now shown
    Event<> OnImageObjSpawnedForSpecificSection;  // a lesson's marker was shown (after the above)
    Event<> OnMaterialReset;                      // just before the previous model is hidden
    Event<> OnMarkerFindAgainAfterMental;         // the marker seen again after a switch

    // The log lines of the lesson rule.
    static constexpr const char* kWrongCraniotomy =
        "non sono potuto andare avanti perchè avevi selezionato un'altra craniotomia, prova un "
        "altro marker";
    static constexpr const char* kLessonMarkerFound =
        "Trovato il marker selezionato in rpecedenza!";
    static constexpr const char* kAneurysmModel = "AR Aneurysm_Pterional";

    void OnImageChange(const TrackedImagesChanged& eventArgs);
    void UpdateImage(const TrackedImage& trackedImage);
    void SpawnImage(const TrackedImage& trackedImage);
    void SetAneurysm();
    void Reset();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

  private:
    void Raise(SceneObject* model);
    void Place(SceneObject* model, const Pose& pose);
    SubscriptionSet subs_;
    Subscription reports_;
    std::string waitingMarker_;  // a marker in view beside the shown one (logged once)
};

}  // namespace trephine
