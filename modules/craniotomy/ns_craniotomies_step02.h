// Step 2 of the craniotomy module: the craniotomy chosen before is shown on the head and the user
// picks one of the regions of interest it reaches; a marker sits on the chosen region and a panel
// shows its full name, anatomy, pathologies and approaches.
#pragma once
#include <vector>

#include "app/scene_controller.h"
#include "engine/event/event.h"

namespace trephine {

class Button;
class Roi;
class Text;
class Toggle;

class NS_Craniotomies_Step02 : public SceneController {
  public:
    // Scene data.
    SceneObject* HeadModel = nullptr;          // one direct child per bone
    SceneObject* ROIsModel = nullptr;          // one direct child per region, 8-character prefix
    SceneObject* CraniotomiesModel = nullptr;  // "CR_" + key per craniotomy
    SceneObject* TransparentModels = nullptr;  // shown in the see-through view only
    SceneObject* SelectedROI3DIndicator = nullptr;  // the marker on the chosen region
    SceneObject* CamDummy = nullptr;
    Button* Button_Previous = nullptr;
    Button* Button_Next = nullptr;  // its parent container is shown and hidden
    Toggle* Toggle_Ghost = nullptr;
    Toggle* Toggle_LeftRight = nullptr;
    Toggle* Toggle_UpDown = nullptr;
    Text* Text_PrevSelCR = nullptr;
    Text* Text_ROIDescription = nullptr;
    std::vector<DataType*> roiList;  // the catalog's regions
    Roi* currentRoi = nullptr;       // the region last chosen

    // Length of the prefix in front of a region's catalog name on its ROIsModel child.
    static constexpr std::size_t kRegionPrefixLength = 8;

    void Start() override;

    // Operations.
    void SetCraniotomy();
    void CreateROIButtons();
    void SetROI(DataType* type);  // a pressed record (already in the session)
    void OnCameraRot();
    void Reset3DScene();
    void SwitchLeftRight(bool Value);
    void SwitchLUpDown(bool Value);
    void SwitchViewMode(bool Value);

  private:
    // The side switch; the camera follows the mirrored yaw only when camDummy is given.
    void ApplySide(bool left, SceneObject* camDummy);

    SubscriptionSet subscriptions_;
};

}  // namespace trephine
