// The endoscope step ("TNS_Step02") of the transsphenoidal module. TNS_Step02 runs the screen:
// the recorded approach under its slider (TNS_AnimationController) with a play/pause toggle, a
// second camera showing the endoscope's own view, the endoscope mode, AR and drawing. In
// endoscope mode the approach stops at its next marker and the user drives the endoscope: camera
// gestures turn it, and a horizontal drag in EndoscopeUI's input zone pushes it in or pulls it
// out, shown on the depth gauge. EndoscopeView puts the main camera at the endoscope's lens for
// that mode and gives it back afterwards.
//
// Index
//   SecondCamera   the endoscope camera and the picture that shows it
//   TNS_Step02     the step controller (SceneController, IChangeState, IEndoscopeTrigger)
//   EndoscopeUI    the input zone and depth gauge (IEndoscopeZoom)
//   EndoscopeView  the main camera at the lens in endoscope mode
//   PictureViewport  a camera drawing into the screen rectangle of a picture
#pragma once
#include <vector>

#include "app/contracts.h"
#include "app/scene_controller.h"
#include "engine/event/event.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/render/bounds.h"
#include "engine/routine/routine.h"
#include "interaction/camera_controller.h"

namespace trephine {

class Button;
class Camera;
class IResetDraw;
class Image;
class InputReceiver;
class RectTransform;
class Slider;
class TNS_AnimationController;
class Toggle;

struct SecondCamera {
    Camera* cam = nullptr;
    SceneObject* renderTexture = nullptr;  // the picture on the screen that shows cam's image

    void SetStatus(bool newValue) const;  // the camera's object and the picture together
};

class TNS_Step02 : public SceneController, public IChangeState, public IEndoscopeTrigger {
  public:
    // Fields (scene data)
    SecondCamera secondCamera;
    SceneObject* cameraDummy = nullptr;  // the main camera's orbit pivot
    Toggle* Toggle_Camera = nullptr;
    Toggle* Toggle_Pause = nullptr;  // on while the animation plays
    Toggle* Toggle_Endoscope = nullptr;
    Toggle* Toggle_AR = nullptr;
    RectTransform* panel_animation = nullptr;
    RectTransform* panel_Main = nullptr;
    RectTransform* rect_Slider = nullptr;
    RectTransform* panel_Draw = nullptr;
    RectTransform* rect_Pause = nullptr;
    Button* Button_ExitDraw = nullptr;
    Button* Button_EnterDraw = nullptr;
    TNS_AnimationController* animationController = nullptr;
    InputReceiver* inputReceiver = nullptr;  // enabled only while drawing or in endoscope mode
    IResetDraw* drawController = nullptr;
    bool isAnimationPlaying = true;  // not read

    Event<bool> OnAnimationTriggered;  // true once when the scene starts
    Event<bool> OnAnimationPaused;     // true: play
    Event<> OnArToggled;
    // OnEndoscopeTriggered (IEndoscopeTrigger) and OnChangeState (IChangeState) are inherited.

    void ToggleDraw(bool newValue);
    Routine SetupStart();

    void Start() override;

  private:
    void CameraLayout(bool on);
    void EndoscopeLayout(bool on);
    SubscriptionSet subs_;
};

class EndoscopeUI : public Component, public IEndoscopeZoom {
  public:
    // Fields (scene data up to maximumMovement)
    Image* bar = nullptr;  // the depth gauge, by its fill amount
    Slider* slider_animation = nullptr;
    Slider* slider_depth = nullptr;
    RectTransform* button = nullptr;  // the gauge's knob
    CameraController* cameraController = nullptr;
    TNS_Step02* controller = nullptr;
    SceneObject* Panel_Root = nullptr;  // the endoscope controls
    float sliderSpeed = 0.01f;          // one depth step
    float maximumMovement = 0.3f;       // the depth limit either way from the start
    float currentValue = 0;             // not used
    Vector3 startingPos, currentPos;
    float currentZoom = 0;  // accumulated depth
    // OnUiZoomPerformed (IEndoscopeZoom): 0 = a drag to the right, 1 = to the left.

    static constexpr const char* kInputZoneTag = "InputZone";

    void ValueChange(float zoomValue);  // the gauge and its knob from a depth in percent

    void Start() override;
    void Update() override;

  private:
    void OnZoom(float value);
    bool InInputZone() const;
    bool limitLogged_ = false;
    float lastDistance_ = 0;  // the camera's zoom coordinate at the last step
    SubscriptionSet subs_;
};

// In endoscope mode the main view is the endoscope's: the orbit pivot sits on the scope's axis in
// front of the lens, the camera behind it at the lens, so the orbit turns the scope about its tip
// and the zoom pushes it along its axis; the view takes the lens's field of view, leaves out the
// endoscope's own layer and shows the round vignette. Leaving the mode gives the rig back as it
// was.
class EndoscopeView : public Component {
  public:
    TNS_Step02* controller = nullptr;
    CameraController* cameraController = nullptr;
    SceneObject* lensMount = nullptr;  // the endoscope's lens, looking along its +z
    float fieldOfView = 75;
    float nearClipPlane = 0.0005f;    // the mucosa is millimetres from the lens
    float lensAngle = 0;              // 0 or 30: the view's tilt off the scope's axis, degrees
    float pivotAhead = 0.02f;         // the pivot in front of the lens, world units
    float travel = 0.015f;            // how far the zoom may push in or pull out, world units
    int endoscopeLayer = -1;          // left out of the view while it is the endoscope's; -1: none
    int lensLayer = -1;               // drawn only while it is the endoscope's; -1: none
    SceneObject* vignette = nullptr;  // the round mask over the main view
    SceneObject* lamp = nullptr;      // the scope's own light, on only in the mode
    CameraData endoscopeData;         // the orbit profile while in the mode

    bool active() const { return saved_.has; }

    void Start() override;

  private:
    void Enter();
    void Leave();
    struct Saved {
        bool has = false;
        Transform* parent = nullptr;
        Vector3 pivotPosition, cameraPosition;
        Quaternion pivotRotation;
        float fieldOfView = 60;
        float nearClipPlane = 0.3f;
        int cullingMask = ~0;
        CameraData camData;
        Bounds posBounds;
    } saved_;
    // The scope's axis in front of the lens: the pivot's parent in the mode, so the orbit turns
    // the view about the scope's own axes.
    SceneObject* axis_ = nullptr;
    SubscriptionSet subs_;
};

// Keeps a camera's viewport on the screen rectangle of a picture of the interface (the second
// camera's picture), so the camera's image sits where the layout puts the picture.
class PictureViewport : public Component {
  public:
    Camera* cam = nullptr;
    RectTransform* picture = nullptr;

    void LateUpdate() override;
};

}  // namespace trephine
