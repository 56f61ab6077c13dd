// NS_Aneurysm: the scene controller of the aneurysm AR training. When the image tracking shows
// the aneurysm model on its marker, this controller takes the model over and offers two views of
// it: the hybrid view (the model stays on the marker, seen through the AR camera; the user picks
// one of the craniotomies that suit the aneurysm and sees its area, description and opening
// animation) and the mental view (the AR session paused, the model shown to the orbiting 3D
// camera; the user picks a clinical case, reads it and switches between the MR and the
// angiography look). Both views are made once; switching moves the model between its two parents
// and swaps materials, so it loads and allocates nothing.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/contracts.h"
#include "app/scene_controller.h"
#include "ar/image_tracking.h"
#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/routine/routine.h"
#include "modules/aneurysm/aneurysm_reference.h"

namespace trephine {

class ArSession;
class Button;
class Camera;
class Material;
class NS_BoxAr;
class ObjectTemplate;
class RectTransform;
class SwapImageTrackingHandler;
class Text;
class Toggle;

// The image tracking finds it as its IAneurysmTracking (OnHybridToggled, referenceDebug).
class NS_Aneurysm : public SceneAR, public IAneurysmTracking, public IGoNext, public IPressButton {
  public:
    // Scene data, in declaration order.
    const ObjectTemplate* buttonTemplate = nullptr;    // one craniotomy button (hybrid list)
    const ObjectTemplate* aneurysmTemplate = nullptr;  // one case button (mental list)
    Color aneurysmButtonColor{230 / 255.0f, 149 / 255.0f, 35 / 255.0f, 1};
    Color craniotomiesButtonColor{73 / 255.0f, 106 / 255.0f, 156 / 255.0f, 1};
    SceneObject* root_ButtonsForHybrid = nullptr;
    SceneObject* root_ButtonsForMental = nullptr;
    SceneObject* root_UI = nullptr;
    SceneObject* Panel_ARHelp = nullptr;  // asks the user to point the camera at the marker
    SceneObject* Panel_Mental = nullptr;
    SceneObject* Panel_Hybrid = nullptr;
    Text* scrollText = nullptr;
    Text* caseTitle = nullptr;  // optional
    SceneObject* arCamera = nullptr;
    SceneObject* normalCamera = nullptr;  // its parent is the orbit pivot
    Camera* normalCameraComponent = nullptr;
    SceneObject* aneurysmFeedback = nullptr;  // marks the chosen aneurysm
    ImageTracking* imageTracking = nullptr;
    ArSession* arSession = nullptr;
    SwapImageTrackingHandler* swapHandler = nullptr;
    NS_BoxAr* boxArController = nullptr;
    AneurysmReference* currentReference = nullptr;  // empty until a marker is found
    float startingPos_case = 0;
    std::shared_ptr<Material> risonanza;  // the MR look shared by all cases
    Color colorCamRisonanza{0.08f, 0.08f, 0.09f, 1};
    Color colorCamAngiography{0.92f, 0.92f, 0.90f, 1};
    SceneObject* Panel_Case = nullptr;
    SceneObject* Panel_Select = nullptr;
    Toggle* Toggle_Craniotomies = nullptr;
    Toggle* Toggle_PanelCase = nullptr;
    Toggle* Toggle_Angio = nullptr;
    Toggle* Toggle_Animation = nullptr;
    Toggle* Toggle_Areas = nullptr;
    Toggle* Toggle_Lock = nullptr;
    Button* Button_Next = nullptr;
    Button* Button_Finish = nullptr;  // its parent is the group the view handlers show and hide
    Text* Text_CaseSelected = nullptr;
    RectTransform* rect_Text = nullptr;
    SceneObject* lastObjectSpawned = nullptr;
    bool isStepTwo = false;  // set by the guided lesson
    AneurysmStruct* currentAneurysmSelected = nullptr;
    CraniotomyStruct* currentCraniotomy = nullptr;
    std::string currentCraniotomySelected = "Pterional";
    std::vector<Button*> aneurysmButtons;  // craniotomy buttons, in creation order
    std::vector<Button*> caseToggle;       // case buttons, in creation order

    // Events (OnCraniotomySelected, OnLockPressed, OnArBoxFound and OnSetAnimationView come from
    // SceneAR; OnHybridToggled from IAneurysmTracking; OnStepCompleted from IGoNext;
    // OnButtonPressed from IPressButton).
    Event<SceneObject*> OnButtonClicked;
    Event<const std::string&> OnTextChanged;  // never raised

    static constexpr double kStartDelay = 0.5;      // the other components subscribe first
    static constexpr float kPanelCaseShift = 1200;  // the case panel's slide
    static constexpr float kPanelCaseSeconds = 0.5f;
    static constexpr float kMentalDrop = 0.07f;  // the model sits this much lower in 3D

    // Operations
    void SetupAneurysm(SceneObject* newObject);
    void SetCase(std::string_view newCase);
    void SetCraniotomy(std::string_view newCraniotomy);
    void SetAnimationView(bool newValue);
    void SetMaskView(bool newValue);
    void SetCraniotomiesView(bool newValue);
    void TogglePanelCase(bool newValue);
    void SetMentalVisualization();
    void SetHybridVisualization();
    void ResetToMental();
    void Back();
    void SetAngiography(bool newValue);  // the Toggle_Angio handler
    static void TransformReset(SceneObject* toReset);

    // Lifecycle
    void Start() override;
    void OnDisable() override;

  private:
    Routine ConnectAfterDelay();
    void CreateButtons();
    void DestroyButtons();
    void CraniotomyPressed(Button* button, const std::string& name);
    void CasePressed(Button* button, const std::string& name);
    void SetFinishGroup(bool active);
    void ShowMrLookOnEveryCase();
    void SetBackground(Color color);
    SceneObject* ModelObject() const;

    SubscriptionSet subscriptions_;
    SubscriptionSet buttonSubscriptions_;
    Subscription spawned_;
    std::string textBuffer_;  // rebuilt in place, so an unchanged text costs nothing
};

}  // namespace trephine
