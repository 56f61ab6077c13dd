#include "app/fps_display.h"

#include <cmath>
#include <cstdio>

#include "engine/core/engine.h"
#include "engine/core/immediate_gui.h"
#include "engine/platform/application.h"

namespace trephine {

void FPSDisplay::Update() { deltaTime += (Time::unscaledDeltaTime() - deltaTime) * 0.1f; }

std::string FPSDisplay::LabelText() const {
    char buf[64];
    float ms = deltaTime * 1000.0f;
    float fps = deltaTime > 0 ? 1.0f / deltaTime : 0.0f;
    std::snprintf(buf, sizeof buf, "%.1f ms (%.0f fps)", ms, fps);
    return buf;
}

void FPSDisplay::OnImmediateGui() {
    int w = Application::screenWidth(), h = Application::screenHeight();
    int size = h * 2 / 100;
    GUI::Label({Rect{0, 0, static_cast<float>(w), static_cast<float>(size)}, LabelText(), size, Color::white(),
                GuiLabel::Alignment::UpperLeft});
}

}  // namespace trephine
