// The module screen: selection buttons, full screen, drawing and AR toggles, the menu.
#include "ui/ui_controller.h"
#include "app/support_mail.h"

#include "app/scene_controller.h"
#include "ar/ar_controller_events.h"
#include "catalog/data_service.h"
#include "catalog/data_types.h"
#include "engine/core/config.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "interaction/screen_point.h"
#include "ui/pop_ups.h"

namespace trephine {

// Both events are static, so all module screens share them and a listener needs no particular
// screen to subscribe.
Event<> UiController::OnARToggle;
Event<bool> UiController::OnDrawToggled;

namespace {
constexpr Ease kLayoutEase = Ease::InOutCubic;

TweenOptions LayoutOptions(float delay) {
    TweenOptions o;
    o.delay = delay;
    o.ease = kLayoutEase;
    return o;
}

std::string LabelOf(const std::string& name) {
    // Keeps what stands before the first underscore: "Left_02" gives "Left". A name without one is
    // kept whole, because find then returns npos.
    return name.substr(0, name.find('_'));
}

bool Slides(SceneUI::UIToMove::Direction d) {
    // The two toggle directions have no place to slide to; FullScreenSlideTarget would answer {0,
    // 0} for them.
    return d != SceneUI::UIToMove::Direction::ToggleOn &&
           d != SceneUI::UIToMove::Direction::ToggleOff;
}
}  // namespace

// Where an element goes in each layout, by its direction (screen pixels, halves in whole numbers).
Vector2 FullScreenSlideTarget(SceneUI::UIToMove::Direction direction, bool entering) {
    using D = SceneUI::UIToMove::Direction;
    float W = static_cast<float>(Application::screenWidth()),
          H = static_cast<float>(Application::screenHeight());
    // The division is done on integers before the cast, so a width of 1365 gives 682, not 682.5.
    float halfW = static_cast<float>(Application::screenWidth() / 2);
    float halfH = static_cast<float>(Application::screenHeight() / 2);
    // On a 1920 by 1080 screen, Left goes to {-1920, 540} on entering and back to {0, 540} on
    // leaving; Up goes to {960, 2160} and back to {960, 1080}. Y grows upwards, with 0 at the
    // bottom edge.
    switch (direction) {
        case D::Left:
            return entering ? Vector2{-W, halfH} : Vector2{0, halfH};
        case D::Right:
            return entering ? Vector2{2 * W, halfH} : Vector2{W, halfH};
        case D::Up:
            return entering ? Vector2{halfW, 2 * H} : Vector2{halfW, H};
        case D::Down:
            return entering ? Vector2{halfW, -H} : Vector2{halfW, 0};
        // The reverse of Down: this element comes in when full screen starts and goes out when it
        // ends.
        case D::DownOpposite:
            return entering ? Vector2{halfW, 0} : Vector2{halfW, -H};
        default:
            return {};
    }
}

void UiController::Awake() {
    auto* controller = sceneController ? sceneController->GetComponent<SceneController>() : nullptr;
    // Bound in Awake and not with the widgets, which wait for kStartDelay, so records announced in
    // the meantime still get their buttons.
    if (controller)
        subs_ += controller->OnButtonCreation.Subscribe(
            [this](DataType* record) { CreateButton(record); });
}

void UiController::Start() {
    drawController = FindObjectOfType<IResetDraw>(true);
    if (!currentCamera) currentCamera = Camera::main();
    StartRoutine(StartAfterDelay());
}

Routine UiController::StartAfterDelay() {
    co_await Wait::Seconds(kStartDelay);
    BindWidgets();
}

void UiController::BindWidgets() {
    // UpdateCameraShift reads currentCamera on each step, so a shift still running moves over to
    // the new camera.
    subs_ +=
        ArController::OnCameraChange.Subscribe([this](Camera* camera) { currentCamera = camera; });
    if (Button_EnterFullscreen)
        subs_ += Button_EnterFullscreen->onClick.Subscribe([this] { ToggleFullscreen(true); });
    if (Toggle_StartDrawing)
        subs_ += Toggle_StartDrawing->onValueChanged.Subscribe([this](bool on) {
            OnDrawToggled.Raise(on);
            OnChangeState.Raise(on ? kStateDrawing : kStateNormal);
        });
    if (Button_ExitFullscreen)
        subs_ += Button_ExitFullscreen->onClick.Subscribe([this] {
            ToggleFullscreen(false);
            // Both events are raised here because the toggle below is reset without notifying, so
            // its own handler will not raise them.
            OnChangeState.Raise(kStateNormal);
            OnDrawToggled.Raise(false);
            // Drawing is off now; the toggle must say so, or the next press would turn it "off".
            if (Toggle_StartDrawing) Toggle_StartDrawing->SetIsOnWithoutNotify(false);
        });
    if (Button_Home) subs_ += Button_Home->onClick.Subscribe([this] { OnPopUp.Raise(); });
    // Puts the screen in its normal layout from the start. It also clears the drawing and raises
    // OnFullScreenToggled with false, so listeners hear from it before the user has pressed
    // anything.
    ToggleFullscreen(false);
    if (Toggle_AR)
        subs_ += Toggle_AR->onValueChanged.Subscribe([this](bool on) {
            OnChangeState.Raise(on ? kStateAR : kStateNormal);
            OnARToggle.Raise();
            OnDrawToggled.Raise(on);
            // Either change of the toggle can switch the object on; turning AR off does not switch
            // it off here.
            if (Ar_GO && !Ar_GO->activeSelf()) Ar_GO->SetActive(true);
        });
    for (SceneObject* panel : {panel_Credits, panel_Bibliography}) {
        // A missing panel, close object or button just leaves that panel without a binding.
        SceneObject* close = panel ? panel->FindChild("Button_Close") : nullptr;
        Button* button = close ? close->GetComponent<Button>() : nullptr;
        if (button) subs_ += button->onClick.Subscribe([this, panel] { ShowPanel(panel, false); });
    }
    if (HamburgerMenu)
        subs_ +=
            HamburgerMenu->onValueChanged.Subscribe([this](int index) { OnMenuChosen(index); });
}

// The last entry of the menu is its resting one. With five entries the value goes back to 4, which
// no case handles, and it is set without notifying so that this method is not called again.
void UiController::OnMenuChosen(int index) {
    switch (index) {
        case 0:
            // The two panels exclude each other: opening one closes the other.
            ShowPanel(panel_Credits, true);
            ShowPanel(panel_Bibliography, false);
            break;
        case 1:
            ShowPanel(panel_Bibliography, true);
            ShowPanel(panel_Credits, false);
            break;
        case 2:
            OpenSupportMail("UiController");
            break;
        case 3:
            OnPopUp.Raise();
            break;
        default:
            break;
    }
    // Back to the resting entry, so the same entry can be chosen again.
    if (HamburgerMenu && !HamburgerMenu->options().empty())
        HamburgerMenu->SetValueWithoutNotify(static_cast<int>(HamburgerMenu->options().size()) - 1);
}

void UiController::ShowPanel(SceneObject* panel, bool show) {
    if (!panel) return;
    // A step adds its own panels to the screen after the menu's; shown last, the panel lies over
    // them instead of under them.
    if (show) panel->transform().SetAsLastSibling();
    panel->SetActive(show);
}

// ---- selection buttons ----------------------------------------------------------------------

void UiController::CreateButton(DataType* toCreate) {
    if (!ButtonParent || !buttonTemplate) {
        Log::Warning(kMissingButtonParts);
        return;
    }
    if (!toCreate) return;
    std::string label = LabelOf(toCreate->name);
    SceneObject* copy = Instantiate(*buttonTemplate, ButtonParent);
    copy->SetName(label);
    copy->transform().SetLocalScale(Vector3::one());
    if (auto* text = copy->GetComponentInChildren<Text>(true)) text->SetText(label);
    if (auto* image = copy->GetComponent<Image>()) image->SetColor(buttonColor);
    auto* button = copy->GetComponent<Button>();
    // A copy without a Button stays on the screen as a plain label and is not listed in created_.
    if (!button) return;
    created_.push_back(button);
    // The record is held by pointer, so it has to live as long as the button can be clicked.
    buttonSubs_ += button->onClick.Subscribe([this, toCreate, copy] {
        // The selection is saved before the events go out, so that listeners run after the save.
        DataService::Instance().SaveUserSelection(toCreate);
        OnUiControllerButtonClicked.Raise(toCreate);
        OnButtonSelected.Raise(copy, buttonColor);
    });
}

// ---- full screen ----------------------------------------------------------------------------

void UiController::ToggleFullscreen(bool value) {
    // A toggle lays out from where things are now: stop what the previous toggle still runs.
    for (const TweenHandle& t : slideTweens_) t.Kill();
    slideTweens_.clear();
    // Stopping the tweens is not enough: a delayed show left over from leaving full screen would
    // otherwise switch its element after the new layout is in place.
    for (const RoutineHandle& r : pendingShows_) StopRoutine(r);
    pendingShows_.clear();

    using D = UIToMove::Direction;
    for (const UIToMove& element : UiToMoves) {
        SceneObject* target = element.target;
        if (!target) continue;
        // Elements slide here whether or not they are active, unlike in DrawingPackage, so a
        // hidden one is in the right place when it is shown later.
        if (Slides(element.directionChosen)) {
            Vector2 point = FullScreenSlideTarget(element.directionChosen, value);
            Vector3 local = ScreenPointToLocal(*target, {point.x, point.y, 0});
            slideTweens_.push_back(Tween::MoveLocal(target->transform(), local, element.time,
                                                    LayoutOptions(element.delay)));
            continue;
        }
        // ToggleOff is shown in full screen and ToggleOn outside it. A ToggleOn element with a
        // delay of 0.5 is hidden at once on entering and comes back 0.5 s after leaving.
        bool shownWhenEntering = element.directionChosen == D::ToggleOff;
        if (value)
            target->SetActive(shownWhenEntering);
        else
            pendingShows_.push_back(
                StartRoutine(SetActiveAfter(target, !shownWhenEntering, element.delay)));
    }

    shiftTween_.Kill();
    // Reads the shift as it stands, so a toggle during a running tween continues from there.
    float from = currentCamera ? currentCamera->lensShift.y : 0.0f;
    shiftTween_ = Tween::Value(
        from, value ? kFullScreenShift : kNormalShift, kShiftTime,
        [this](float v) { UpdateCameraShift(v); }, LayoutOptions(0), life());
    if (drawController) drawController->ResetDraw();
    // Raised once the new layout has been started, not when it is finished: slides, delayed shows
    // and the camera shift may still be running.
    OnFullScreenToggled.Raise(value);
}

Routine UiController::SetActiveAfter(SceneObject* target, bool active, float delay) {
    // Guards against the target being destroyed during the delay; get() then returns null and
    // nothing is switched. A delay of 0 skips the wait.
    Ref<SceneObject> keep(target);
    if (delay > 0) co_await Wait::Seconds(delay);
    if (auto* t = keep.get()) t->SetActive(active);
}

void UiController::UpdateCameraShift(float value) {
    // Sets the whole shift, so any sideways shift the camera had is put back to 0. DrawingPackage
    // drives this method too when a module screen sits on its object.
    if (currentCamera) currentCamera->lensShift = {0, value};
}

}  // namespace trephine
