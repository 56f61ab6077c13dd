/*
 * Keeps a running average of the frame time and draws it each GUI pass as milliseconds and a rate.
 * Update feeds deltaTime; LabelText and OnImmediateGui both format it, so their format strings
 * have to stay alike.
 */
#include "app/fps_display.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/immediate_gui.h"
#include "engine/platform/application.h"

namespace trephine {

// Closes a tenth of the gap each frame: from 0 at a steady 20 ms it reads 2 ms, then 3.8 ms.
void FPSDisplay::Update() { deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f; }

std::string FPSDisplay::LabelText() const {
    char buf[64];
    float ms = deltaTime * 1000.0f;
    // Before the first Update the average is 0, and the rate reads 0 instead of dividing by it.
    float fps = deltaTime > 0 ? 1.0f / deltaTime : 0.0f;
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", ms, fps);
    return buf;
}

void FPSDisplay::OnImmediateGui() {
    int w = Application::screenWidth(), h = Application::screenHeight();
    // Two percent of the height in whole pixels: 1080 gives 21.
    int size = h * 2 / 100;
    // One label kept across frames: its text buffer is reused, so a steady frame allocates nothing.
    label_.rect = Rect{0, 0, static_cast<float>(w), static_cast<float>(size)};
    label_.fontSize = size;
    label_.color = Color::white();
    label_.alignment = GuiLabel::Alignment::UpperLeft;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", deltaTime * 1000.0f, deltaTime > 0 ? 1.0f / deltaTime : 0.0f);
    label_.text.assign(buf);
    GUI::Label(label_);
}

}  // namespace trephine
