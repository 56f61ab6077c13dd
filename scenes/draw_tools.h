// The drawing tools of a scene: its DrawController and the panel the user picks a colour and a
// width on, undoes the last stroke and clears them all. Any scene builder calls BuildDrawTools:
//
//   DrawToolsOptions options;
//   options.offArCamera = scene.MainCamera;            // strokes projected from it outside AR
//   options.onArCamera = arCamera;                      // and from it while AR is on (optional)
//   DrawTools tools = BuildDrawTools(canvasOrScreen, options);
//   tools.controller->Toggle_Draw = drawToggle;         // optional: its changes clear the notes
//   ShowDrawToolsWith(tools, drawToggle);               // optional: the panel only while drawing
//
// Objects bear their field names so scripts address them: "DrawController" (a root of the scene;
// strokes are its children, "DrawStroke"), "Panel_DrawTools" with "Toggle_OpenColor" (its swatch
// "Toggle_Image"), "Toggle_OpenWidth" (its picture "Toggle_WidthImage"), "Button_Undo",
// "Button_Reset", and the choice panels "Color_Panel" ("Button_Color_Red", ...) and "Width_Panel"
// ("Button_Width_3", ...), hidden until their toggle opens them.
#pragma once
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/scene/object.h"

namespace trephine {

class Camera;
class DrawController;
class Toggle;

namespace DrawTemplates {
inline constexpr const char* Stroke = "Drawing/DrawStroke";
}

struct DrawColorChoice {
    std::string name;  // "Red": the button is "Button_Color_Red"
    Color color;
};

// The colours and width steps every scene offers unless it says otherwise; the first of each is
// the initial choice. A width step shows the picture "UI/Drawing/Width_<step>" of content/.
std::vector<DrawColorChoice> DefaultDrawColors();
std::vector<float> DefaultDrawWidths();

struct DrawToolsOptions {
    Camera* offArCamera = nullptr;
    Camera* onArCamera = nullptr;
    // Where the panel's strip goes under its parent (canvas units of the 1920 x 1080 reference):
    // by default across the top middle of the screen; the choices open under it.
    Vector2 anchor{0.5f, 1};
    Vector2 position{0, -200};
    bool shown = true;  // false: the panel starts hidden (a package shows it)
    std::vector<DrawColorChoice> colors = DefaultDrawColors();
    std::vector<float> widths = DefaultDrawWidths();
};

struct DrawTools {
    DrawController* controller = nullptr;
    SceneObject* panel = nullptr;  // "Panel_DrawTools"
};

// Registers the stroke template (idempotent).
void RegisterDrawTemplates();

// Makes the scene's DrawController and its tools panel under `parent` (a canvas or a screen).
DrawTools BuildDrawTools(SceneObject* parent, const DrawToolsOptions& options = {});

// Shows the tools panel while a toggle is on, however it was switched (a layout change turns
// drawing off without a notice); closing it closes the colour and width choices too.
class DrawToolsPanel : public Component {
  public:
    Toggle* toggle = nullptr;
    SceneObject* panel = nullptr;
    DrawController* drawController = nullptr;

    void LateUpdate() override;
};

void ShowDrawToolsWith(const DrawTools& tools, Toggle* toggle);

}  // namespace trephine
