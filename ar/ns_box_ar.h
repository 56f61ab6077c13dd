// The training-box AR: a physical head model with a printed marker, shown in AR as the skin with
// the craniotomy's area drawn on it, the bones with the cut and the regions of interest, or the
// opening animation. Some models have a "mini" variant of their craniotomy.
//
//   BoxArReference  the component on each box model: its roots, its regions' marker objects, its
//                   mini variant (Swap)
//   NS_BoxAr        the scene controller: takes each box model the tracker shows (SetBoxAR), the
//                   three views, the region buttons and their descriptions, the mini swap, the
//                   lock, drawing
//   BoxArUi         the screen: full screen with its sliding elements, drawing, the menu (credits,
//                   bibliography, support mail, exit), keeping the screen awake
//
// Views (SetSkinView, SetBonesView, SetAnimationView) set the model's roots as this table says:
//
//                        skin   bones   animation   animation ("Transsphenoidal")
//   Root_Animation        off    off      on          on
//   Root_SkullBones       off    on       on          off
//   Root_PatientHead      on     on       off         off
//   Root_Craniotomy       off    on       on          off
//   Root_CraniotomyArea   on     off      off         on
//   Root_Mask             on     on       on          off
//
// The skin view skips roots that are not set; the others need them all.
#pragma once
#include <string>
#include <vector>

#include "app/scene_controller.h"
#include "app/scene_ui.h"
#include "ar/ar_reference.h"
#include "engine/math/color.h"
#include "engine/routine/routine.h"
#include "engine/tween/tween.h"

namespace trephine {

class Button;
class Camera;
class DataType;
class DrawController;
class Dropdown;
class ImageTracking;
class ObjectTemplate;
class Roi;
class Text;
class Toggle;

// The mini variant of a box model's craniotomy.
struct MiniVersion {
    std::string miniAnimationName;          // the catalog animation of the variant
    std::string miniCraniotomyName;         // the catalog craniotomy of the variant
    SceneObject* Root_Animation = nullptr;  // the variant's animation root
    std::vector<SceneObject*> toSwap;       // visibility flips on each swap
};

class BoxArReference : public ArReference {
  public:
    BoxArReference() { thisType = Type::BoxAr; }

    // Fields (scene data unless said otherwise)
    SceneObject* Root_Animation = nullptr;       // the animated opening
    SceneObject* Root_SkullBones = nullptr;      // skull bones
    SceneObject* Root_PatientHead = nullptr;     // the patient's head (skin)
    SceneObject* Root_Craniotomy = nullptr;      // the craniotomy cut
    SceneObject* Root_CraniotomyArea = nullptr;  // the craniotomy's area drawn on the skin
    SceneObject* Root_ROIs = nullptr;            // one marker object per region of interest
    SceneObject* Root_Mask = nullptr;            // masking geometry
    bool hasMini = false;
    MiniVersion miniVersion;
    std::vector<SceneObject*> ROIpositions;  // the children of Root_ROIs, filled at start
    std::string startingAnimationName;       // animationName as the model started
    SceneObject* startingRoot = nullptr;     // Root_Animation as the model started
    bool isCurrentlyMini = false;

    // Length of the prefix in front of a region's catalog name on a Root_ROIs child.
    static constexpr std::size_t kRoiPrefixLength = 8;

    // Flips the mini variant: toSwap's visibility, the animation and its root, the session's
    // craniotomy. Nothing without a variant.
    void Swap();

    void Start() override;

  private:
    bool prepared_ = false;
    friend class NS_BoxAr;
    void Prepare();  // the start-of-life bookkeeping, once (a model may be shown before it starts)
};

class NS_BoxAr : public SceneAR {
  public:
    enum class ViewState { Skin = 0, Bones = 1, Animation = 2 };

    // Fields, in declaration order (scene data unless said otherwise)
    Button* Button_Skin = nullptr;
    Button* Button_Bones = nullptr;
    Button* Button_Animation = nullptr;
    Button* Button_Complete = nullptr;
    SceneObject* panel_Main = nullptr;  // the controls
    SceneObject* panel_AR = nullptr;    // the help shown before a marker is found
    Text* roiDescription = nullptr;
    Text* Text_Title = nullptr;
    const ObjectTemplate* ButtonTemplate = nullptr;  // a region button
    SceneObject* ButtonRoot = nullptr;               // parent of the region buttons
    Color ButtonColor{0.0f, 0.55f, 0.75f, 1};
    SceneObject* roiIndicator = nullptr;             // placed on the chosen region
    const ObjectTemplate* sliderTemplate = nullptr;  // not used
    Toggle* toggle_Lock = nullptr;
    Toggle* toggle_Swap = nullptr;
    std::vector<DataType*> roiList;        // the catalog's regions
    std::vector<SceneObject*> newButtons;  // the region buttons made
    BoxArReference* reference = nullptr;
    DrawController* drawController = nullptr;
    Toggle* drawToggle = nullptr;
    ImageTracking* imageTracking = nullptr;
    ArReference* referenceTest = nullptr;  // the model the desktop key V shows
    SceneObject* target = nullptr;         // not used
    Roi* currentRoi = nullptr;
    std::vector<SceneObject*> spawnedObjects;  // not used
    SceneObject* currentSelected = nullptr;    // the box model shown
    ViewState currentState = ViewState::Skin;

    // Events (SceneAR's OnArBoxFound, OnSetAnimationView, OnCraniotomySelected, OnLockPressed
    // are raised too; SceneController's are never raised)
    Event<SceneObject*> OnButtonPressed;  // the region button's object
    Event<bool> OnAneurysmToggled;        // never raised

    static constexpr double kStartDelay = 0.5;
    static constexpr const char* kTranssphenoidal = "Transsphenoidal";
    static constexpr const char* kMissingButtonParts =
        "NS_BoxAr: region button parent (ButtonRoot) or template (ButtonTemplate) missing";

    void SetBoxAR(SceneObject* newObj);
    void SetSkinView();
    void SetBonesView();
    void SetAnimationView();
    void CreateRoiButtons();
    void DestroyRoiButtons();
    void ToggleDraw(bool newValue);
    void CheckStatusAfterSwap();
    // The lesson's preset view (the session's currentArView): enters it, hides the view buttons
    // and shows Button_Complete.
    void EnterLessonView();

    void Start() override;
    void OnDisable() override;

  private:
    Routine ConnectAfterDelay();
    void OnRoiPressed(DataType* region, SceneObject* button);
    void OnSwap();
    void SetRoots(bool animation, bool bones, bool head, bool cut, bool area, bool mask);
    void WriteCraniotomyText();
    void ShowSwap(bool visible);
    SubscriptionSet subs_, spawned_, buttonSubs_;
    Subscription draw_;
};

class BoxArUi : public SceneUI {
  public:
    enum class BoxState { Aneurysm = 0, Box = 1, Waiting = 2 };

    // Fields, in declaration order (buttonColor is SceneUI's)
    Color buttonSelectedColor{0.0f, 0.55f, 0.75f, 1};
    Color craniotomySelectedColor{0.9f, 0.6f, 0.1f, 1};  // not used
    Button* Button_EnterFullscreen = nullptr;
    Button* Button_ExitFullscreen = nullptr;
    Button* Button_Home = nullptr;
    Toggle* Toggle_StartDrawing = nullptr;
    std::vector<UIToMove> UiToMoves;
    Camera* currentCamera = nullptr;  // scene data, else the main camera; follows the AR camera
    DrawController* drawController = nullptr;
    Dropdown* HamburgerMenu = nullptr;  // may be absent: 0 credits, 1 bibliography, 2 mail,
                                        // 3 exit, then a neutral last entry
    SceneObject* panel_Bibliography = nullptr;
    SceneObject* panel_Credits = nullptr;
    SceneObject* panel_Bibliography_Aneurysm = nullptr;
    SceneObject* panel_Credits_Aneurysm = nullptr;
    NS_BoxAr* boxAr = nullptr;      // found in the scene
    SceneAR* aneurysmAr = nullptr;  // the aneurysm controller, found in the scene; may be absent
    BoxState currentState = BoxState::Waiting;

    // (OnButtonSelected, OnFullScreenToggled are SceneUI's; OnPopUp is IPopUp's.)
    static Event<bool> OnDrawToggled;  // class-wide: drawing switched on or off

    static constexpr double kStartDelay = 0.5;
    // Vertical lens shift of the camera with the drawing screen and without it.
    static constexpr float kFullScreenShift = -0.3f, kNormalShift = -0.5f, kShiftTime = 1;

    // true: the drawing screen (the interface slides off, drawing on).
    void ToggleFullscreen(bool value);

    void Start() override;

  private:
    Routine ConnectAfterDelay();
    void OnMenuChosen(int index);
    SubscriptionSet subs_;
    TweenHandle shiftTween_;
    std::vector<TweenHandle> slideTweens_;
};

}  // namespace trephine
