// UiController: the screen of a 3D module scene. It creates the selection buttons its scene
// controller asks for (OnButtonCreation), stores each choice in the session and reports the press,
// switches between the normal layout and full screen (sliding its UiToMoves off and on the screen
// and shifting the camera's image), turns drawing and AR on and off, and runs the menu (credits,
// bibliography, support mail, exit).
//
// State numbers it sends through OnChangeState (IChangeState): 1 normal exploration, 2 drawing,
// 3 AR. A StateContainer on the same object maps them to the state machine's states, and a
// PopUpHotspot on the same object opens the exit confirmation on OnPopUp.
//
// Class-wide events (they outlive scenes; subscribers keep their Subscription as a member):
//   UiController::OnARToggle     the AR toggle changed (the AR controller listens)
//   UiController::OnDrawToggled  drawing switched on or off (the operation-field steps listen)
//
// Drawing notes are reached through IResetDraw, which the scene's DrawController fulfils (found in
// the scene at start): every full-screen toggle clears them.
#pragma once
#include <string>
#include <vector>

#include "app/contracts.h"
#include "app/scene_ui.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

namespace trephine {

class Button;
class Camera;
class DataType;
class Dropdown;
class IResetDraw;
class Toggle;

class UiController : public SceneUI, public IChangeState {
  public:
    // Fields (buttonColor is inherited from SceneUI)
    SceneObject* sceneController = nullptr;          // holds the scene's SceneController
    SceneObject* ButtonParent = nullptr;             // where selection buttons go
    const ObjectTemplate* buttonTemplate = nullptr;  // a Button with an Image and a child Text
    Button* Button_EnterFullscreen = nullptr;
    Button* Button_ExitFullscreen = nullptr;
    Toggle* Toggle_StartDrawing = nullptr;
    Toggle* Toggle_AR = nullptr;        // may be absent
    SceneObject* Ar_GO = nullptr;       // may be absent; activated when AR is first switched
    Dropdown* HamburgerMenu = nullptr;  // may be absent; entries 0 credits, 1 bibliography, 2 mail,
                                        // 3 exit, then a resting entry
    SceneObject* panel_Bibliography = nullptr;  // may be absent; holds a "Button_Close"
    SceneObject* panel_Credits = nullptr;       // may be absent; holds a "Button_Close"
    Button* Button_Home = nullptr;              // asks to leave the module (OnPopUp)
    std::vector<UIToMove> UiToMoves;
    Event<DataType*> OnUiControllerButtonClicked;
    static Event<> OnARToggle;
    // (OnButtonSelected and OnFullScreenToggled are SceneUI's; OnChangeState is IChangeState's;
    // OnPopUp is IPopUp's.)
    static Event<bool> OnDrawToggled;
    IResetDraw* drawController = nullptr;  // found in the scene at start
    Camera* currentCamera = nullptr;  // scene data, else the main camera; follows the AR camera

    // The buttons made so far, in creation order (each bears its record's label).
    const std::vector<Button*>& createdButtons() const { return created_; }

    // State numbers.
    static constexpr int kStateNormal = 1, kStateDrawing = 2, kStateAR = 3;
    // Vertical lens shift of the camera in each layout, and the time to reach it.
    static constexpr float kFullScreenShift = -0.25f, kNormalShift = -0.45f, kShiftTime = 1;
    static constexpr double kStartDelay = 0.5;
    // The log line when a button cannot be made.
    static constexpr const char* kMissingButtonParts =
        "UiController: ButtonParent or button template missing";

    // Makes one selection button for the record under ButtonParent (its label is the record's name
    // up to the first "_"); pressing it stores the record in the session, then raises
    // OnUiControllerButtonClicked(record) and OnButtonSelected(button, buttonColor).
    void CreateButton(DataType* toCreate);
    // true: full screen. Slides every UiToMoves element, tweens the lens shift, clears the drawing,
    // raises OnFullScreenToggled(value).
    void ToggleFullscreen(bool value);
    void UpdateCameraShift(float value);  // lens shift (0, value) of currentCamera

    void Awake() override;
    void Start() override;

  private:
    Routine StartAfterDelay();
    void BindWidgets();
    void OnMenuChosen(int index);
    void ShowPanel(SceneObject* panel, bool show);
    Routine SetActiveAfter(SceneObject* target, bool active, float delay);

    std::vector<Button*> created_;
    SubscriptionSet subs_, buttonSubs_;
    TweenHandle shiftTween_;
    std::vector<TweenHandle> slideTweens_;
    std::vector<RoutineHandle> pendingShows_;
};

// Where a sliding element's pivot goes on the screen (pixels) in the full-screen layout
// (entering) or the normal one, by its direction; ToggleOn and ToggleOff do not slide (origin).
Vector2 FullScreenSlideTarget(SceneUI::UIToMove::Direction direction, bool entering);

}  // namespace trephine
