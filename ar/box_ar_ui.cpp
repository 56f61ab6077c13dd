// The training box's screen: full screen for drawing, the menu, the screen kept awake.
#include "app/support_mail.h"
#include "ar/ar_controller_events.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/selectable.h"
#include "interaction/screen_point.h"
#include "ui/draw_controller.h"
#include "ui/ui_controller.h"

namespace trephine {

Event<bool> BoxArUi::OnDrawToggled;

namespace {
using Direction = SceneUI::UIToMove::Direction;

// Where an element goes (screen pixels, halves in whole pixels); nothing for a direction that
// names no side, which keeps the previous element's place.
std::optional<Vector3> SlideTarget(Direction direction, bool drawing) {
    // The halves are divided as integers before the cast: a height of 1921 gives 960. On a 1080 by
    // 1921 screen a Left element rests at (0, 960) and slides out to (-1080, 960) for drawing.
    const float W = static_cast<float>(Application::screenWidth());
    const float H = static_cast<float>(Application::screenHeight());
    const float halfW = static_cast<float>(Application::screenWidth() / 2);
    const float halfH = static_cast<float>(Application::screenHeight() / 2);
    switch (direction) {
        case Direction::Left:
            return drawing ? Vector3{-W, halfH, 0} : Vector3{0, halfH, 0};
        case Direction::Right:
            return drawing ? Vector3{2 * W, halfH, 0} : Vector3{W, halfH, 0};
        case Direction::Up:
            return drawing ? Vector3{halfW, 2 * H, 0} : Vector3{halfW, H, 0};
        case Direction::Down:
            return drawing ? Vector3{halfW, -H, 0} : Vector3{halfW, 0, 0};
        // The reverse of Down: on the bottom edge while drawing, a full screen height below it
        // otherwise.
        case Direction::DownOpposite:
            return drawing ? Vector3{halfW, 0, 0} : Vector3{halfW, -H, 0};
        default:
            return std::nullopt;
    }
}

TweenOptions Eased(float delay) {
    TweenOptions o;
    o.delay = delay;
    o.ease = Ease::InOutCubic;
    return o;
}

void Show(SceneObject* panel, bool show) {
    if (!panel) return;
    if (show) panel->transform().SetAsLastSibling();  // over the screen's other panels
    panel->SetActive(show);
}

// The first button inside a panel: its close button.
Button* CloseButtonOf(SceneObject* panel) {
    return panel ? panel->GetComponentInChildren<Button>(true) : nullptr;
}
}  // namespace

void BoxArUi::Start() {
    StartRoutine(ConnectAfterDelay());
}

// Fills in the references the scene left null, then subscribes. Nothing is connected until the
// delay has passed, so a button pressed or a marker found before that has no effect here. The
// handlers capture this, which is why their subscriptions are kept in the member subs_.
Routine BoxArUi::ConnectAfterDelay() {
    co_await Wait::Seconds(kStartDelay);
    if (!currentCamera) currentCamera = Camera::main();
    if (!boxAr) boxAr = FindObjectOfType<NS_BoxAr>(true);
    // The search goes by interface, but OnArBoxFound is reached through SceneAR. If the object
    // found is not a SceneAR the cast gives null, and the subscription below is skipped.
    if (!aneurysmAr) aneurysmAr = dynamic_cast<SceneAR*>(FindObjectOfType<IAneurysmTracking>(true));
    subs_ +=
        ArController::OnCameraChange.Subscribe([this](Camera* camera) { currentCamera = camera; });
    if (boxAr) {
        // The experience found last decides currentState, and with it which pair of panels the
        // menu opens.
        subs_ += boxAr->OnArBoxFound.Subscribe([this] { currentState = BoxState::Box; });
        subs_ += boxAr->OnButtonPressed.Subscribe(
            [this](SceneObject* button) { OnButtonSelected.Raise(button, buttonSelectedColor); });
    }
    if (aneurysmAr)
        subs_ += aneurysmAr->OnArBoxFound.Subscribe([this] { currentState = BoxState::Aneurysm; });
    if (Button_EnterFullscreen)
        subs_ += Button_EnterFullscreen->onClick.Subscribe([this] { ToggleFullscreen(true); });
    if (Toggle_StartDrawing)
        subs_ +=
            Toggle_StartDrawing->onValueChanged.Subscribe([](bool on) { OnDrawToggled.Raise(on); });
    if (Button_ExitFullscreen)
        subs_ += Button_ExitFullscreen->onClick.Subscribe([this] {
            ToggleFullscreen(false);
            // Raised by hand, because the toggle is then set without notifying and its own handler
            // will not run.
            OnDrawToggled.Raise(false);
            // Drawing is off now; the toggle must say so, or its next press would turn it "off".
            if (Toggle_StartDrawing) Toggle_StartDrawing->SetIsOnWithoutNotify(false);
        });
    if (Button_Home) subs_ += Button_Home->onClick.Subscribe([this] { OnPopUp.Raise(); });
    if (HamburgerMenu)
        subs_ += HamburgerMenu->onValueChanged.Subscribe([this](int i) { OnMenuChosen(i); });
    // A null panel, or one without a button, is skipped. The handler copies the pointer, since the
    // loop variable is gone by the time of a click.
    for (SceneObject* panel :
         {panel_Bibliography, panel_Credits, panel_Bibliography_Aneurysm, panel_Credits_Aneurysm})
        if (Button* close = CloseButtonOf(panel))
            subs_ += close->onClick.Subscribe([panel] { panel->SetActive(false); });
}

// Entries 0 to 3 act and any other index does nothing, so the list needs a neutral entry after
// them. With five options the value goes back to 4, set without notifying so that the reset does
// not call this method again.
void BoxArUi::OnMenuChosen(int index) {
    const bool aneurysm = currentState == BoxState::Aneurysm;
    SceneObject* credits = aneurysm ? panel_Credits_Aneurysm : panel_Credits;
    SceneObject* bibliography = aneurysm ? panel_Bibliography_Aneurysm : panel_Bibliography;
    switch (index) {
        case 0:
            // The other panel of the pair is hidden first, so credits and bibliography do not lie
            // over each other.
            Show(bibliography, false);
            Show(credits, true);
            break;
        case 1:
            Show(credits, false);
            Show(bibliography, true);
            break;
        case 2:
            OpenSupportMail("BoxArUi");
            break;
        case 3:
            // Leaving: the screen may sleep again as the system wants.
            Application::SetScreenSleep(true);
            OnPopUp.Raise();
            break;
        default:
            break;
    }
    // Back to the neutral last entry, so the same entry can be chosen again.
    if (HamburgerMenu && !HamburgerMenu->options().empty())
        HamburgerMenu->SetValueWithoutNotify(static_cast<int>(HamburgerMenu->options().size()) - 1);
}

// Slides the elements, switches the drawing controller and shifts the camera, for entering and
// leaving alike. Running slides are killed first; otherwise a quick second press would leave two
// tweens pulling the same element to different places.
void BoxArUi::ToggleFullscreen(bool value) {
    for (const TweenHandle& t : slideTweens_) t.Kill();
    slideTweens_.clear();
    Vector3 previous = Vector3::zero();
    for (const UIToMove& element : UiToMoves) {
        // The target is kept even when the element has no object to move, so a following element
        // whose direction names no side still takes that place. If no earlier element named a
        // side, it gets screen point zero.
        if (auto target = SlideTarget(element.directionChosen, value)) previous = *target;
        if (!element.target) continue;
        // Targets are in screen pixels while the tween moves a local position, hence the
        // conversion for each element.
        Vector3 local = ScreenPointToLocal(*element.target, previous);
        slideTweens_.push_back(Tween::MoveLocal(element.target->transform(), local, element.time,
                                                Eased(element.delay)));
    }
    if (drawController) {
        drawController->object().SetActive(value);
        drawController->canDraw = value;
    }
    shiftTween_.Kill();
    // Starting from the camera's present shift lets a switch made halfway through continue from
    // there without a jump. With no camera known it starts from 0.
    const float from = currentCamera ? currentCamera->lensShift.y : 0.0f;
    shiftTween_ = Tween::Value(
        from, value ? kFullScreenShift : kNormalShift, kShiftTime,
        [this](float v) {
            // The module screen answers the lens shift when it shares this object.
            if (auto* screen = object().GetComponent<UiController>()) screen->UpdateCameraShift(v);
        },
        Eased(0), life());
    if (drawController) drawController->ResetDraw();
    // Raised as soon as the tweens are started, not when they end, so listeners must not count on
    // the elements being in their final places.
    OnFullScreenToggled.Raise(value);
}

}  // namespace trephine
