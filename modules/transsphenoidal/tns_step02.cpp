// The endoscope step: its toggles and layouts, the endoscope's input zone and depth gauge, and
// the main camera at the lens in endoscope mode.
#include "modules/transsphenoidal/tns_step02.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/input_receiver.h"
#include "lessons/overview_ui.h"
#include "modules/transsphenoidal/tns_animation_controller.h"
#include "ui/pop_ups.h"

namespace trephine {

// Runs the approach screen and, for one of its modes, moves the main camera to the endoscope's
// lens. Toggles and buttons feed TNS_Step02, which rearranges four shared panels and raises events
// for the rest. Its OnEndoscopeTriggered reaches EndoscopeUI, which shows the controls and sets
// the gauge, and EndoscopeView, which saves the rig and moves it, or puts it back. Drags leave
// EndoscopeUI as OnUiZoomPerformed, while the camera's zoom steps come in through OnZoomPerformed
// and move the gauge. PictureViewport works apart from these.
void SecondCamera::SetStatus(bool newValue) const {
    if (cam) cam->object().SetActive(newValue);
    if (renderTexture) renderTexture->SetActive(newValue);
}

// ---- TNS_Step02 ------------------------------------------------------------------------------

void TNS_Step02::Start() {
    if (auto* overview = FindObjectOfType<OverviewStepController>())
        subs_ += overview->OnStepChanged.Subscribe([this](OverviewLesson*) {
            if (Toggle_Endoscope) Toggle_Endoscope->SetIsOn(false);
        });
    StartRoutine(SetupStart());
    if (Toggle_Camera)
        subs_ += Toggle_Camera->onValueChanged.Subscribe([this](bool v) { CameraLayout(v); });
    if (Toggle_AR)
        subs_ += Toggle_AR->onValueChanged.Subscribe([this](bool v) {
            // The approach goes on as it was: only the view changes.
            if (animationController && animationController->isAnimationPlaying)
                Log::Info(std::string("Vista AR ") + (v ? "attivata" : "disattivata") +
                          " durante l'animazione");
            if (OnArToggled.HasListeners()) OnArToggled.Raise();
        });
    if (Button_ExitDraw) subs_ += Button_ExitDraw->onClick.Subscribe([this] { ToggleDraw(false); });
    if (Button_EnterDraw)
        subs_ += Button_EnterDraw->onClick.Subscribe([this] { ToggleDraw(true); });
    if (Toggle_Pause)
        subs_ += Toggle_Pause->onValueChanged.Subscribe([this](bool v) {
            if (OnAnimationPaused.HasListeners()) OnAnimationPaused.Raise(v);
        });
    if (Toggle_Endoscope)
        subs_ += Toggle_Endoscope->onValueChanged.Subscribe([this](bool v) { EndoscopeLayout(v); });
    if (animationController) {
        subs_ += animationController->OnKeyframeReached.Subscribe([this](bool reached) {
            // Set without notifying: the toggle only has to show the stop, and OnAnimationPaused
            // is not raised for it.
            if (reached && Toggle_Pause) Toggle_Pause->SetIsOnWithoutNotify(false);
        });
        subs_ += animationController->OnSliderPressed.Subscribe([] {});
        // Releasing the slider sets the toggle with notification, so playback is requested through
        // the same OnAnimationPaused path as a press by the user.
        subs_ += animationController->OnSliderReleased.Subscribe([this] {
            if (Toggle_Pause) Toggle_Pause->SetIsOn(true);
        });
        subs_ += animationController->OnAnimationStarted.Subscribe([this] {
            if (Toggle_Pause) Toggle_Pause->SetIsOn(true);
        });
    }
    if (inputReceiver) inputReceiver->SetEnabled(false);
    // Raised at the end of Start, once this step's own subscriptions are in place; a listener that
    // subscribes later does not get it.
    if (OnAnimationTriggered.HasListeners()) OnAnimationTriggered.Raise(true);
}

Routine TNS_Step02::SetupStart() {
    // This is the animation controller's flag, not the member of the same name in this class. It
    // stays up for the first 0.1 s and is then dropped.
    if (animationController) animationController->isAnimationPlaying = true;
    co_await Wait::Seconds(0.1);
    if (animationController) animationController->isAnimationPlaying = false;
}

namespace {
struct Layout {
    Vector2 animationSize, pausePosition, mainPosition;
    Vector3 sliderPosition;
};
// The screen's panels in the module layout's reference units: compact while the second camera's
// picture or the endoscope controls take the lower screen, full height otherwise.
constexpr Layout kCameraOn{{0, 420}, {-105, 50}, {0, -335}, {0, 360, 0}};
constexpr Layout kCameraOff{{0, 715}, {-105, 225}, {0, 0}, {0, 670, 0}};
constexpr Layout kEndoscopeOn{{0, 420}, {-130, 100}, {0, -302}, {0, 360, 0}};
constexpr Layout kEndoscopeOff{{0, 715}, {-130, 260}, {0, 0}, {0, 670, 0}};

// Moves whichever of the four panels are assigned. Both toggles write to the same panels, so the
// last call decides the screen.
void Apply(const Layout& l, RectTransform* animation, RectTransform* pause, RectTransform* main,
           RectTransform* slider) {
    if (animation) animation->SetSizeDelta(l.animationSize);
    if (pause) pause->SetAnchoredPosition(l.pausePosition);
    if (main) main->SetAnchoredPosition(l.mainPosition);
    // The slider is anchored at its panel's pivot, so its anchored position is its local one.
    if (slider) slider->SetAnchoredPosition({l.sliderPosition.x, l.sliderPosition.y});
}
}  // namespace

void TNS_Step02::CameraLayout(bool on) {
    secondCamera.SetStatus(on);
    // Must come before Apply: switching the endoscope off runs EndoscopeLayout(false), which lays
    // out the same panels. The main panel goes from -302 to 0 there, and then to -335 below; the
    // other way round it would end at 0.
    if (on && Toggle_Endoscope) Toggle_Endoscope->SetIsOn(false);
    Apply(on ? kCameraOn : kCameraOff, panel_animation, rect_Pause, panel_Main, rect_Slider);
}

void TNS_Step02::EndoscopeLayout(bool on) {
    // Raised first, so EndoscopeView has taken or returned the rig before the rest of this method
    // runs.
    if (OnEndoscopeTriggered.HasListeners()) OnEndoscopeTriggered.Raise(on);
    if (inputReceiver) inputReceiver->SetEnabled(on);
    if (Toggle_Pause) Toggle_Pause->object().SetActive(!on);
    if (on) {
        // The two modes exclude each other. This runs CameraLayout(false), which leaves the
        // endoscope toggle alone, so the calls do not loop, and its layout is replaced by the
        // Apply below.
        if (Toggle_Camera) Toggle_Camera->SetIsOn(false);
    } else if (cameraDummy) {
        cameraDummy->transform().SetLocalRotation(Quaternion::identity());
    }
    Apply(on ? kEndoscopeOn : kEndoscopeOff, panel_animation, rect_Pause, panel_Main, rect_Slider);
}

void TNS_Step02::ToggleDraw(bool newValue) {
    if (panel_Main) panel_Main->object().SetActive(!newValue);
    if (panel_animation) panel_animation->object().SetActive(!newValue);
    if (panel_Draw) panel_Draw->object().SetActive(newValue);
    // Reset on entering as well as on leaving, so no drawing carries over from one session to the
    // next.
    if (drawController) drawController->ResetDraw();
    if (inputReceiver) inputReceiver->SetEnabled(newValue);
    if (OnChangeState.HasListeners()) OnChangeState.Raise(newValue ? 1 : 0);
    // The argument means play: entering the drawing raises false, leaving it raises true.
    if (OnAnimationPaused.HasListeners()) OnAnimationPaused.Raise(!newValue);
}

// ---- EndoscopeUI -----------------------------------------------------------------------------

void EndoscopeUI::Start() {
    // The handlers below use the camera controller unchecked, so without one nothing is
    // subscribed.
    if (!cameraController) return;
    if (controller)
        subs_ += controller->OnEndoscopeTriggered.Subscribe([this](bool on) {
            if (Panel_Root) Panel_Root->SetActive(on);
            // The baseline for OnZoom, which works on differences from the last coordinate.
            lastDistance_ = cameraController->NextDist;
            if (!slider_depth) return;
            const float time = slider_animation ? slider_animation->value() : 0;
            // The gauge starts a little ahead of the approach: 40 gives 0.45, and 95 gives 1.0.
            // Past 95 the sum would exceed 1, so 0.1 is used instead.
            slider_depth->SetValue(time > 95 ? 0.1f : time / 100 + 0.05f);
        });
    subs_ += cameraController->OnZoomPerformed.Subscribe([this](float value) { OnZoom(value); });
}

void EndoscopeUI::OnZoom(float value) {
    // The camera reports its zoom coordinate, which on this rig is negative behind the pivot
    // whichever way it moves: the step's direction is the change of that coordinate (towards the
    // pivot is pushing the scope in).
    const float step = value - lastDistance_;
    // Updated even when the step is refused below, so that the next direction is measured from
    // where the camera really is.
    lastDistance_ = value;
    // Only the sign of the step counts, and zero counts as in. From -0.020 to -0.018 is +0.002, so
    // the depth grows by one sliderSpeed whatever the size of the move. At one limit the opposite
    // direction stays open.
    const bool in = step >= 0 && currentZoom < maximumMovement;
    const bool out = step < 0 && currentZoom > -maximumMovement;
    if (!in && !out) {
        // Pushed against a depth limit: the gauge stays where it is.
        if (!limitLogged_) Log::Info("Limite di profondità dell'endoscopio raggiunto");
        // One message per push against a limit; the next accepted step arms it again.
        limitLogged_ = true;
        return;
    }
    limitLogged_ = false;
    const float depth = in ? sliderSpeed : -sliderSpeed;
    currentZoom += depth;
    if (slider_depth) slider_depth->SetValue(slider_depth->value() + depth);
}

// Tests the selected object, not the one under the pointer, which is why Update checks the pointer
// as well.
bool EndoscopeUI::InInputZone() const {
    SceneObject* selected = EventSystem::current().currentSelectedGameObject();
    return selected && selected->tag == kInputZoneTag;
}

namespace {
// Over the interface with the primary pointer: the first finger, or the mouse without touches.
bool PrimaryPointerOverUi() {
    const EventSystem& events = EventSystem::current();
    return Input::touchCount() > 0 ? events.IsPointerOverGameObject(Input::GetTouch(0).fingerId)
                                   : events.IsPointerOverGameObject();
}
}  // namespace

void EndoscopeUI::Update() {
    if (Input::GetMouseButtonDown(0) && PrimaryPointerOverUi() && InInputZone()) {
        Log::Info("trovato input corrett");
        startingPos = Input::mousePosition();
    }
    if (!Input::GetMouseButton(0) || !PrimaryPointerOverUi() || !InInputZone()) return;
    currentPos = Input::mousePosition();
    // Compared with the press position, not the previous frame, and raised in every frame the
    // pointer is held. Pressed at x = 200, both 230 and a return to 215 raise 0, 190 raises 1, and
    // exactly 200 raises nothing.
    if (currentPos.x > startingPos.x) {
        Log::Info("destra");
        OnUiZoomPerformed.Raise(0);
    } else if (currentPos.x < startingPos.x) {
        Log::Info("sinistra");
        OnUiZoomPerformed.Raise(1);
    }
}

void EndoscopeUI::ValueChange(float zoomValue) {
    // 100 percent is half a turn: 50 gives a fill of 0.25 and a knob angle of -90 degrees. Bar and
    // knob share the fraction, so they stay aligned.
    const float f = zoomValue / 100 * 180 / 360;
    if (bar) bar->fillAmount = f;
    if (button) button->transform().SetLocalEulerAngles({0, 0, -360 * f});
}

// ---- EndoscopeView ---------------------------------------------------------------------------

void EndoscopeView::Start() {
    // Done before the controller check, so both are hidden even when nothing will ever switch the
    // mode on.
    if (vignette) vignette->SetActive(false);
    if (lamp) lamp->SetActive(false);
    if (!controller) return;
    subs_ += controller->OnEndoscopeTriggered.Subscribe([this](bool on) {
        if (on)
            Enter();
        else
            Leave();
    });
}

void EndoscopeView::Enter() {
    // A second Enter without a Leave would save the lens pose as the one to return to. If a part
    // is missing nothing is touched, and Leave then does nothing either.
    if (saved_.has || !cameraController || !cameraController->CameraDummy ||
        !cameraController->MainCamera || !lensMount)
        return;
    Transform& pivot = cameraController->CameraDummy->transform();
    Camera& camera = *cameraController->MainCamera;
    saved_ = {true,
              pivot.parent(),
              pivot.localPosition(),
              camera.transform().localPosition(),
              pivot.localRotation(),
              camera.fieldOfView(),
              camera.nearClipPlane,
              camera.cullingMask,
              cameraController->camData,
              cameraController->posBounds};
    // A 30° scope looks down off its axis; the pivot sits where the lens looks, pivotAhead in
    // front of it, so orbiting turns the view about the point it looks at.
    const Transform& lens = lensMount->transform();
    // The tilt is applied on the right, so it turns about the lens's own x axis however the scope
    // is held.
    const Quaternion look = lens.rotation() * Quaternion::Euler(lensAngle, 0, 0);
    if (!axis_) axis_ = CreateObject("EndoscopeAxis");
    axis_->transform().SetPositionAndRotation(
        lens.position() + look * Vector3::forward() * pivotAhead, look);
    // The world pose is not kept; the local position and rotation are cleared next, which puts the
    // pivot exactly on the axis object.
    pivot.SetParent(&axis_->transform(), false);
    pivot.SetLocalPosition({});
    pivot.SetLocalRotation(Quaternion::identity());
    // The pivot is pivotAhead in front of the lens, so the same distance back along z puts the
    // camera at the lens itself.
    camera.transform().SetLocalPosition({0, 0, -pivotAhead});
    camera.transform().SetLocalRotation(Quaternion::identity());
    camera.SetFieldOfView(fieldOfView);
    camera.nearClipPlane = nearClipPlane;
    if (endoscopeLayer >= 0) camera.cullingMask &= ~Camera::LayerBit(endoscopeLayer);
    if (lensLayer >= 0) camera.cullingMask |= Camera::LayerBit(lensLayer);
    // Worked on as a copy, so the scene's profile keeps its own distances. With the defaults the
    // range is 0.005 to 0.035; the floor of 0.001 keeps the distance positive if travel reaches
    // pivotAhead.
    CameraData data = endoscopeData;
    data.minCameraDist = std::max(pivotAhead - travel, 0.001f);
    data.maxCameraDist = pivotAhead + travel;
    cameraController->camData = data;
    // The controller's targets must match the pose just set, or it would steer from the old ones.
    // The distance is negative because it is the camera's local z.
    cameraController->NextRot = {0, 0};
    cameraController->NextDist = -pivotAhead;
    // The scope turns about its tip; it is not carried sideways.
    cameraController->posBounds = Bounds(axis_->transform().position(), {});
    if (vignette) vignette->SetActive(true);
    if (lamp) lamp->SetActive(true);
}

void EndoscopeView::Leave() {
    // Also guards the unchecked pointers below, since Enter sets the flag only after testing them.
    if (!saved_.has) return;
    Transform& pivot = cameraController->CameraDummy->transform();
    Camera& camera = *cameraController->MainCamera;
    // The parent comes first: the saved position and rotation are local to it.
    pivot.SetParent(saved_.parent, false);
    pivot.SetLocalPosition(saved_.pivotPosition);
    pivot.SetLocalRotation(saved_.pivotRotation);
    camera.transform().SetLocalPosition(saved_.cameraPosition);
    camera.SetFieldOfView(saved_.fieldOfView);
    camera.nearClipPlane = saved_.nearClipPlane;
    camera.cullingMask = saved_.cullingMask;
    cameraController->camData = saved_.camData;
    cameraController->NextRot = {0, 0};
    cameraController->NextDist = saved_.cameraPosition.z;
    cameraController->posBounds = saved_.posBounds;
    if (vignette) vignette->SetActive(false);
    if (lamp) lamp->SetActive(false);
    // Clears the flag, so active() turns false and the next Enter saves afresh.
    saved_ = {};
}

// ---- PictureViewport -------------------------------------------------------------------------

void PictureViewport::LateUpdate() {
    const float w = static_cast<float>(Application::screenWidth());
    const float h = static_cast<float>(Application::screenHeight());
    // A screen without width or height would mean a division by zero below.
    if (!cam || !picture || w <= 0 || h <= 0) return;
    const Rect r = picture->screenRect();
    // Pixels become fractions of the screen: on 1000 by 2000, a picture at (250, 500) sized 500 by
    // 500 gives 0.25, 0.25, 0.5, 0.25.
    const Rect viewport{r.x / w, r.y / h, r.width / w, r.height / h};
    if (cam->rect != viewport) cam->rect = viewport;
}

}  // namespace trephine
