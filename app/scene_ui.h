// The base of the module screens' UI controllers: the selected-button tint, the events a module
// screen raises, and the elements that slide when the screen toggles full screen.
#pragma once
#include "app/contracts.h"
#include "engine/math/color.h"
#include "engine/scene/object.h"

namespace trephine {

class SceneUI : public Component, public IPopUp {
public:
    // One element that slides when full screen is toggled.
    struct UIToMove {
        enum class Direction { Left = 0, Right = 1, Up = 2, Down = 3, DownOpposite = 4, ToggleOn = 5, ToggleOff = 6 };
        SceneObject* target = nullptr;
        float time = 1;
        float delay = 0;
        Direction directionChosen = Direction::Down;
    };

    Color buttonColor;  // the tint of a selected button

    Event<SceneObject*, Color> OnButtonSelected;  // the pressed button's object and its colour
    Event<bool> OnFullScreenToggled;              // true when full screen was entered
};

}  // namespace trephine
