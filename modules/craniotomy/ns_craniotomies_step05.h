// Step 5 of the craniotomy module: exploration of the opened operation field. The model is frozen
// where the closing would begin, the regions and labels the craniotomy reaches are shown, the
// microscope camera zooms with a pinch, and a legend of the regions appears once the user starts
// pushing the deformable structure.
#pragma once
#include <string>

#include "app/contracts.h"
#include "app/scene_controller.h"
#include "catalog/data_types.h"
#include "engine/animation/animation_clip.h"

namespace trephine {

class Animator;
class Button;
class Camera;
class Craniotomy;
class FieldFraming;
class InputReceiver;
class MeshDeformMorph;
class Slider;
class Text;
class Toggle;

class NS_Craniotomies_Step05 : public SceneController, public IPopUp {
  public:
    // Scene data
    SceneObject* cameraDummy = nullptr;
    SceneObject* HeadRoot = nullptr;
    SceneObject* SceneRoot = nullptr;
    SceneObject* HeadModel = nullptr;
    SceneObject* CraniotomiesModel = nullptr;
    SceneObject* ROIsModel = nullptr;  // children carry an 8-character prefix, cut at start
    Camera* MicroscopeCamera = nullptr;
    SceneObject* SelectedROI3DIndicator = nullptr;
    SceneObject* HP_Rotation = nullptr;
    SceneObject* HP_FlexoExt = nullptr;
    SceneObject* HP_Tilt = nullptr;
    SceneObject* Sinuses = nullptr;  // optional
    // State of the loaded model
    SceneObject* AnimCameraDummy = nullptr;
    Animator* MyAnimation = nullptr;
    std::string animationName;
    const AnimationData* currentAnimation = nullptr;
    // Widgets (scene data)
    Button* Button_Previous = nullptr;
    Button* Button_Next = nullptr;
    Button* Button_Restart = nullptr;  // optional
    Slider* ZoomSlider = nullptr;
    Text* Text_PrevSelCR = nullptr;
    Text* Text_PrevSelROI = nullptr;
    Text* Text_PrevSelPOS = nullptr;
    Text* helperText = nullptr;
    Toggle* Toggle_Labels = nullptr;  // optional
    std::shared_ptr<const AnimationClip> currentClip;
    float zoomValue = 75;  // the microscope's focal length

    InputReceiver* input = nullptr;   // the scene's gesture source, found at start when not set
    FieldFraming* framing = nullptr;  // optional: fits the field into the free view

    // Where the gyroscope set-up and the pinch come from: by default the scene's GyroController
    // and `input`; tests and scenes may point elsewhere. The deformation component is found in
    // the scene.
    Event<>* gyroSetupSource = nullptr;
    Event<float, float>* pinchSource = nullptr;

    static constexpr int kRoiPrefixLength = 8;
    static constexpr float kMinZoom = 50, kMaxZoom = 500;
    static constexpr const char* kChosenRegionColour = "#FF6E00";

    void SetCraniotomy();
    void InitializeOperationField();
    void SetText();
    void Zoom(float amount, float speed);  // the pinch handler
    void LookAtChosenRegion();             // the gyroscope set-up handler

    void Start() override;

  private:
    Craniotomy* craniotomy() const;
    void CutRegionPrefixes();
    void ShowReachedRegions(const Craniotomy& craniotomy);
    SubscriptionSet subs_;
};

}  // namespace trephine
