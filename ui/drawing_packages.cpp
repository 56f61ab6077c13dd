// The endoscopic lessons' and the AR scenes' drawing screens.
#include "ui/drawing_packages.h"

#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/screen_point.h"
#include "ui/draw_controller.h"
#include "ui/ui_controller.h"

namespace trephine {

namespace {
TweenOptions LayoutOptions(float delay) {
    TweenOptions o;
    o.delay = delay;
    o.ease = Ease::InOutCubic;
    return o;
}

// The package's directions are the module screen's shifted by one (PanelMainFlowDown first).
SceneUI::UIToMove::Direction ScreenDirection(UIToMove::Direction d) {
    // The map counts on the two enums differing by exactly one: DownOpposite is 5 here and becomes
    // 4. PanelMainFlowDown is 0 and would become -1, so a caller has to deal with it before coming
    // here, as ToggleFullscreen does.
    return static_cast<SceneUI::UIToMove::Direction>(static_cast<int>(d) - 1);
}

void ClearDrawing(DrawController* drawing) {
    if (drawing) drawing->ResetDraw();
}
}  // namespace

// ---- DrawingPackage -------------------------------------------------------------------------

void DrawingPackage::Start() {
    if (!drawController) drawController = FindObjectOfType<DrawController>(true);
    if (Toggle_EnterFullscreen)
        subs_ += Toggle_EnterFullscreen->onValueChanged.Subscribe([this](bool) {
            // The toggle's new value is ignored: any change the toggle reports enters full screen.
            // Leaving goes only through the exit button.
            ToggleFullscreen(true);
            if (toggle_Play) toggle_Play->SetIsOn(false);
        });
    if (Button_ExitFullscreen)
        subs_ += Button_ExitFullscreen->onClick.Subscribe([this] {
            // Set without notifying, because the handler above would take the change for a request
            // to enter full screen again.
            if (Toggle_EnterFullscreen) Toggle_EnterFullscreen->SetIsOnWithoutNotify(false);
            ToggleFullscreen(false);
            if (toggle_StartDrawing) toggle_StartDrawing->SetIsOn(false);
            // Raised directly as well, so the state goes back to drawing off even when there is no
            // drawing toggle to report it.
            OnChangeState.Raise(kDrawingOff);
        });
    if (toggle_StartDrawing)
        subs_ += toggle_StartDrawing->onValueChanged.Subscribe(
            [this](bool on) { OnChangeState.Raise(on ? kDrawingOn : kDrawingOff); });
}

void DrawingPackage::ToggleFullscreen(bool value) {
    // Each toggle lays out from where things are now: stop what the previous one still runs.
    for (const TweenHandle& t : slideTweens_) t.Kill();
    slideTweens_.clear();
    // A show still waiting out its delay has to be stopped too. If the user leaves full screen and
    // enters it again within that delay, the old routine would otherwise bring a ToggleOn element
    // back over the full screen layout.
    for (const RoutineHandle& r : pendingShows_) StopRoutine(r);
    pendingShows_.clear();

    using D = UIToMove::Direction;
    for (const UIToMove& element : UiToMoves) {
        if (!element.target) continue;
        SceneObject& target = element.target->object();
        switch (element.directionChosen) {
            case D::PanelMainFlowDown:
                target.SetActive(!value);
                break;
            case D::ToggleOn:
            case D::ToggleOff: {
                // ToggleOff elements are the ones seen in full screen, ToggleOn elements the ones
                // seen outside it. Entering switches them at once; leaving waits for the element's
                // delay, so they change in step with the delayed slides.
                bool shownWhenEntering = element.directionChosen == D::ToggleOff;
                if (value)
                    target.SetActive(shownWhenEntering);
                else
                    pendingShows_.push_back(
                        StartRoutine(SetActiveAfter(&target, !shownWhenEntering, element.delay)));
                break;
            }
            default: {
                // A hidden element stays where it is: it is not part of this layout.
                if (!target.activeInHierarchy()) break;
                // The two toggle directions and PanelMainFlowDown have their own cases above, so
                // only real slide directions reach this conversion.
                Vector2 point =
                    FullScreenSlideTarget(ScreenDirection(element.directionChosen), value);
                Vector3 local = ScreenPointToLocal(target, {point.x, point.y, 0});
                slideTweens_.push_back(Tween::MoveLocal(target.transform(), local, element.time,
                                                        LayoutOptions(element.delay)));
                break;
            }
        }
    }

    shiftTween_.Kill();
    Camera* main = Camera::main();
    // Starting from the shift the camera has now lets a toggle made halfway through the last tween
    // carry on without a jump. With no main camera the tween starts from 0.
    const float from = main ? main->lensShift.y : 0.0f;
    shiftTween_ = Tween::Value(
        from, value ? UiController::kFullScreenShift : UiController::kNormalShift,
        UiController::kShiftTime,
        [this](float v) {
            // The package shifts no camera itself: a module screen on the same object does.
            if (auto* screen = GetComponent<UiController>()) screen->UpdateCameraShift(v);
        },
        LayoutOptions(0), life());
    ClearDrawing(drawController);
}

Routine DrawingPackage::SetActiveAfter(SceneObject* target, bool active, float delay) {
    // The target may be destroyed during the wait. The reference then yields null and the routine
    // ends without touching it, which the bare pointer could not tell.
    Ref<SceneObject> keep(target);
    if (delay > 0) co_await Wait::Seconds(delay);
    if (auto* t = keep.get()) t->SetActive(active);
}

// ---- DrawingPackageAR -----------------------------------------------------------------------

void DrawingPackageAR::Start() {
    if (!drawController) drawController = FindObjectOfType<DrawController>(true);
    if (Toggle_EnterFullscreen)
        subs_ += Toggle_EnterFullscreen->onValueChanged.Subscribe([this](bool value) {
            // Here the toggle's value is passed on, so this toggle can leave full screen as well
            // as enter it.
            ToggleFullscreen(value);
            if (panelDraw) {
                panelDraw->SetActive(value);
                // To the screen's bottom edge; across and in depth it stays where it is.
                Vector3 local = panelDraw->transform().localPosition();
                // Only y is taken from the converted point; its x belongs to the screen's left
                // edge and is dropped.
                local.y = ScreenPointToLocal(*panelDraw, {0, 0, local.z}).y;
                panelDraw->transform().SetLocalPosition(local);
            }
            if (drawController) drawController->object().SetActive(true);
        });
    if (Button_ExitFullscreen)
        subs_ += Button_ExitFullscreen->onClick.Subscribe([this] {
            // Without a notification the handler above does not run, so this one has to restore
            // the scale and hide the panel itself.
            if (Toggle_EnterFullscreen) Toggle_EnterFullscreen->SetIsOnWithoutNotify(false);
            ToggleFullscreen(false);
            if (panelDraw) panelDraw->SetActive(false);
        });
    if (toggle_StartDrawing)
        subs_ += toggle_StartDrawing->onValueChanged.Subscribe(
            [this](bool on) { OnChangeState.Raise(on ? kDrawingOn : kDrawingOff); });
}

void DrawingPackageAR::ToggleFullscreen(bool value) {
    // Scaling to 0 hides the objects but leaves them active, so their components are not switched
    // off. Leaving sets the scale to 1 instead of restoring a remembered one, so the listed
    // objects should have an authored scale of 1.
    const Vector3 scale = value ? Vector3::zero() : Vector3::one();
    for (SceneObject* o : objectsToDisable)
        if (o) o->transform().SetLocalScale(scale);
    ClearDrawing(drawController);
}

}  // namespace trephine
