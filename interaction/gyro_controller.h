// The gyroscope look: GyroController turns the orbit pivot with the device's attitude (unless the
// user locked it or the screen is in full screen), and GhostCameraController makes a second object
// copy the pivot's world rotation every frame.
#pragma once
#include "engine/event/event.h"
#include "engine/math/quaternion.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class Button;
class SceneUI;
class Toggle;

class GyroController : public Component {
  public:
    // Fields
    Toggle* locker = nullptr;            // the user's lock
    bool gyroEnabled = true;             // the state machine's gyroscope permission
    SceneObject* cameraDummy = nullptr;  // the orbit pivot
    bool isLocked = false;               // no gyroscope look while set
    bool userChoice = false;             // the locker's last value, restored when full screen ends
    Button* Button_ResetGyroScope = nullptr;
    Quaternion baseOrientation, calibration, referenceRotation;
    SceneUI* uicontroller = nullptr;  // found in the scene when not set
    Event<> OnGyroSetup;              // 0.1 s after start, once the device's gyroscope is known

    static constexpr double kSetupDelay = 0.1;

    // Calibrates against the current attitude: later attitudes are read relative to this one.
    void InitializeGyro();

    void Start() override;
    void Update() override;

  private:
    Routine AnnounceSetup();
    SubscriptionSet subs_;
};

class GhostCameraController : public Component {
  public:
    SceneObject* cameraDummy = nullptr;
    void LateUpdate() override;
};

}  // namespace trephine
