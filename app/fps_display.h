// The frame-time label in the top-left corner: smoothed frame time and frame rate.
#pragma once
#include <string>

#include "engine/core/immediate_gui.h"
#include "engine/scene/object.h"

namespace trephine {

class FPSDisplay : public Component {
public:
    float deltaTime = 0;  // smoothed frame time in seconds

    void Update() override;
    void OnImmediateGui() override;
    // "16.7 ms (60 fps)": one decimal for the milliseconds, none for the rate.
    std::string LabelText() const;

private:
    GuiLabel label_;
};

}  // namespace trephine
