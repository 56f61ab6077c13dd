// The immediate-mode label list: components draw labels from OnImmediateGui each frame; the
// desktop renderer draws this frame's list over everything else. Rects are in screen pixels with
// the origin at the top-left, as immediate-mode layouts are written.
#pragma once
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix.h"

namespace trephine {

struct GuiLabel {
    Rect rect;
    std::string text;
    int fontSize = 14;
    Color color = Color::white();
    enum class Alignment { UpperLeft, UpperCenter, MiddleCenter } alignment = Alignment::UpperLeft;
};

namespace GUI {
void Label(const GuiLabel& label);
// This frame's labels (the renderer reads them after the frame).
const std::vector<GuiLabel>& Labels();
// Called by the frame loop before the immediate-GUI pass.
void BeginFrame();
}  // namespace GUI

}  // namespace trephine
