// Small UI behaviours used across the screens: toggles that change their look with their state,
// a pulsing highlight, and plain records (the drawing package's sliding element, a button's
// description). The login screen's PreferenceHotspot record lives with the login screen.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"

namespace trephine {

class Camera;
class Image;
class RectTransform;
class Text;
class Toggle;

// A toggle whose label changes colour, text and (when given) picture with its state.
class ToggleSwapColor : public Component {
  public:
    Text* text = nullptr;
    Image* component = nullptr;
    Color activeColor{1, 1, 1, 1};
    Color disabledColor{0.5f, 0.5f, 0.5f, 1};
    Toggle* toCheck = nullptr;
    std::string activeName, disabledName;
    std::string activeImage, disableImage;  // pictures; empty: the image keeps its own

    void Start() override;
    void SwapColor(bool newValue);  // the text colour only
    // A key frame of the endoscopic animation shows the disabled look, whatever the state.
    void KeyframeReached(bool reached);

  private:
    void Swap(bool value);
    Subscription toggle_;
};

// A toggle that names its state in a text.
class ToggleSwapTextName : public Component {
  public:
    Toggle* toCheck = nullptr;
    Text* toChange = nullptr;
    std::string trueValue, falseValue;
    void Start() override;

  private:
    Subscription toggle_;
};

// Pulses its object's scale to draw the eye.
class PulsingFX : public Component {
  public:
    float transitionTime = 1;
    float scaleAmount = 0.5f;
    Camera* currentCamera = nullptr;

    void Start() override;
    void Update() override;

  private:
    TweenHandle pulse_;
};

// A sliding UI element of the drawing package. Its Direction has one value more at the front than
// the scene UI's own, which shifts the others by one.
struct UIToMove {
    enum class Direction {
        PanelMainFlowDown = 0,
        Left = 1,
        Right = 2,
        Up = 3,
        Down = 4,
        DownOpposite = 5,
        ToggleOn = 6,
        ToggleOff = 7
    };
    RectTransform* target = nullptr;
    float time = 1;
    float delay = 0;
    Direction directionChosen = Direction::Down;
};

// A button's description, looked up by the button's name.
struct ButtonDescription {
    std::string name;
    std::string description;
};

}  // namespace trephine
