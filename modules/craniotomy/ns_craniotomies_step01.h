// Step 1 of the craniotomy module: the user picks a craniotomy; the head shows its bone flap and
// skin area, a panel its description and positioning notes. The head can be mirrored to the
// left side, turned upside down and shown with see-through skin; Next appears after a choice.
#pragma once
#include <memory>
#include <vector>

#include "app/scene_controller.h"
#include "engine/event/event.h"

namespace trephine {

class Button;
class Material;
class Text;
class Toggle;

class NS_Craniotomies_Step01 : public SceneController {
  public:
    // Scene data.
    SceneObject* CamDummy = nullptr;           // camera pivot, read when the side changes
    SceneObject* HeadModel = nullptr;          // one direct child per bone
    SceneObject* CraniotomiesModel = nullptr;  // "CR_" + key per craniotomy
    SceneObject* CraniotomyAreas = nullptr;    // "Hole_" + key per craniotomy
    SceneObject* PatientModel = nullptr;       // the body mesh whose material switches
    SceneObject* PatientHeadMask = nullptr;    // shown with the opaque skin only
    std::shared_ptr<Material> SkinMaterial;
    std::shared_ptr<Material> GhostMaterial;
    Button* Button_Next = nullptr;       // its parent container is shown and hidden
    Toggle* Toggle_Ghost = nullptr;      // on: see-through skin
    Toggle* Toggle_LeftRight = nullptr;  // on: left side
    Toggle* Toggle_UpDown = nullptr;     // on: head upside down
    Text* CraniotomyDescriptionText = nullptr;
    Text* FpsText = nullptr;
    std::vector<DataType*> craniotomiesList;  // the catalog's craniotomies, kept after the buttons

    // Lifecycle.
    void Start() override;
    void Update() override;

    // Operations.
    void Reset3DScene();
    void CreateCraniotomyButtons();
    void SetCraniotomy(DataType* type);  // a pressed record (already in the session)
    void OnCameraRot();
    void SwitchLeftRight(bool Value);  // Value: left side
    void SwitchLUpDown(bool Value);    // Value: upside down
    void SwitchViewMode(bool Value);   // Value: see-through

  private:
    SubscriptionSet subscriptions_;
    int shownFps_ = -1;  // the read-out is rewritten only when the figure changes
};

}  // namespace trephine
