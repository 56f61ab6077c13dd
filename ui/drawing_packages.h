// The two drawing screens of the scenes that have no module screen, each switching drawing on and
// off (OnChangeState: 1 drawing on, 0 drawing off, mapped by a StateContainer on the same object)
// and toggling full screen, which clears the drawing.
//
//   DrawingPackage    the endoscopic lessons: slides its UiToMoves off and on the screen like the
//                     module screen does (PanelMainFlowDown hides and shows at once; an element
//                     slides only while it is active), shifts the main camera's image, and pauses
//                     the lesson's play toggle when entering full screen
//   DrawingPackageAR  the AR scenes: scales objectsToDisable to 0 in full screen and back to 1,
//                     and shows the drawing tools panel only in full screen
#pragma once
#include <vector>

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"
#include "engine/tween/tween.h"
#include "ui/small_behaviours.h"

namespace trephine {

class Button;
class DrawController;
class Toggle;

class DrawingPackage : public Component, public IChangeState {
  public:
    Button* Button_ExitFullscreen = nullptr;
    Toggle* Toggle_EnterFullscreen = nullptr;
    Toggle* toggle_StartDrawing = nullptr;
    Toggle* toggle_Play = nullptr;  // may be absent
    std::vector<UIToMove> UiToMoves;
    DrawController* drawController = nullptr;  // the scene's when not set
    // (OnChangeState is IChangeState's.)

    static constexpr int kDrawingOff = 0, kDrawingOn = 1;

    // true: full screen. Slides or shows UiToMoves, tweens the main camera's lens shift, clears
    // the drawing.
    void ToggleFullscreen(bool value);

    void Start() override;

  private:
    Routine SetActiveAfter(SceneObject* target, bool active, float delay);

    SubscriptionSet subs_;
    TweenHandle shiftTween_;
    std::vector<TweenHandle> slideTweens_;
    std::vector<RoutineHandle> pendingShows_;
};

class DrawingPackageAR : public Component, public IChangeState {
  public:
    std::vector<SceneObject*> objectsToDisable;
    Button* Button_ExitFullscreen = nullptr;
    Toggle* Toggle_EnterFullscreen = nullptr;
    Toggle* toggle_StartDrawing = nullptr;
    DrawController* drawController = nullptr;  // the scene's when not set
    SceneObject* panelDraw = nullptr;          // the drawing tools panel
    // (OnChangeState is IChangeState's.)

    static constexpr int kDrawingOff = 0, kDrawingOn = 1;

    // true: full screen. objectsToDisable scaled to 0 (entering) or 1 (leaving); clears the
    // drawing.
    void ToggleFullscreen(bool value);

    void Start() override;

  private:
    SubscriptionSet subs_;
};

}  // namespace trephine
