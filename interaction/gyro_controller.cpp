// Gyroscope look and the ghost camera.
#include "interaction/gyro_controller.h"

#include "app/scene_ui.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/selectable.h"
#include "interaction/state_controller.h"

namespace trephine {

// Steers the orbit pivot from device attitude in two stages. InitializeGyro stores a reference
// rotation, at start and on each press of the reset button, and Update applies it to the live
// attitude and eases the pivot towards the result. The events subscribed here only set flags,
// which Update reads each frame, while AnnounceSetup reports readiness later and hides the
// controls when no gyroscope is present.
void GyroController::Start() {
    if (!uicontroller) uicontroller = FindObjectOfType<SceneUI>(true);
    if (uicontroller)
        subs_ += uicontroller->OnFullScreenToggled.Subscribe(
            [this](bool fullScreen) { isLocked = fullScreen ? true : userChoice; });
    if (auto* states = FindObjectOfType<StateController>(true))
        subs_ += states->CanGyro.Subscribe([this](bool allowed) { gyroEnabled = allowed; });
    if (locker)
        subs_ += locker->onValueChanged.Subscribe([this](bool on) { isLocked = userChoice = on; });
    if (Button_ResetGyroScope)
        subs_ += Button_ResetGyroScope->onClick.Subscribe([this] { InitializeGyro(); });
    Gyroscope& gyro = Input::gyro();
    if (gyro.present) {
        gyro.SetEnabled(true);
        InitializeGyro();
    }
    InitializeGyro();
    StartRoutine(AnnounceSetup());
}

Routine GyroController::AnnounceSetup() {
    co_await Wait::Seconds(kSetupDelay);
    if (!Input::gyro().present) {
        if (locker) locker->object().SetActive(false);
        if (Button_ResetGyroScope) Button_ResetGyroScope->object().SetActive(false);
    }
    OnGyroSetup.Raise();
}

void GyroController::InitializeGyro() {
    Vector3 v = Input::gyro().attitude * Vector3{0, 0, -1};
    // The device's -z axis is flattened onto the xy plane, and its heading there is measured from
    // up. An identity attitude gives (0, 0, -1), which flattens to nothing, so there is no heading
    // to correct and identity is used.
    calibration = (v.x == 0 && v.y == 0)
                      ? Quaternion::identity()
                      : Quaternion::FromToRotation(Vector3::up(), Vector3{v.x, v.y, 0});
    baseOrientation = Quaternion::AngleAxis(90, Vector3::right());
    referenceRotation = Quaternion::Inverse(baseOrientation) * Quaternion::Inverse(calibration);
}

void GyroController::Update() {
    // A state that forbids the gyroscope stops the look too, as the user would expect of it.
    if (isLocked || !gyroEnabled || !cameraDummy) return;
    const Gyroscope& gyro = Input::gyro();
    if (!gyro.present) return;
    Quaternion q = referenceRotation * gyro.attitude;
    // Negating z and w is the same rotation as negating x and y, which mirrors the attitude across
    // the xy plane.
    Quaternion scene{q.x, q.y, -q.z, -q.w};
    Transform& pivot = cameraDummy->transform();
    // Each frame closes a share of the remaining gap, 4% at 0.02 s, which smooths sensor jitter
    // but makes the view trail the device.
    pivot.SetRotation(Quaternion::Lerp(pivot.rotation(), scene, 2 * Time::deltaTime()));
}

void GhostCameraController::LateUpdate() {
    if (cameraDummy) transform().SetRotation(cameraDummy->transform().rotation());
}

}  // namespace trephine
