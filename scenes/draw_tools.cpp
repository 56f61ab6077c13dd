// The drawing tools panel, the stroke template and the width pictures.
#include "scenes/draw_tools.h"

#include <cmath>

#include "engine/render/trail_renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "scenes/ui_builder.h"
#include "ui/draw_controller.h"

namespace trephine {

using namespace ui_build;

namespace {

// Canvas units of the 1920 x 1080 reference.
constexpr Vector2 kTool{110, 80};
constexpr float kToolGap = 12;
constexpr Vector2 kColorChoice{80, 64}, kWidthChoice{130, 64};
constexpr float kChoiceGap = 10;
// A stroke adds a point once the pointer has moved this far on the drawing plane (world units,
// a fraction of the thinnest stroke).
constexpr float kStrokePointSpacing = 0.0005f;

// Sets up the object of one stroke. RegisterDrawTemplates hands this function to the registry, and
// BuildDrawTools gives the resulting template to the controller.
void BuildStroke(SceneObject& root) {
    auto* trail = root.AddComponent<TrailRenderer>();
    // Points must not age out of the trail: a drawn stroke stays until the user undoes or clears
    // it.
    trail->time = TrailRenderer::kForever;
    trail->minVertexDistance = kStrokePointSpacing;
    trail->drawOnTop = true;
}

std::string WidthName(float step) {
    // A whole step is written without decimals, so 3.0f gives "3", while 2.5f keeps the six
    // decimals of std::to_string and gives "2.500000". Both the button name and the picture path
    // use this text, so the picture file must be named the same way.
    float whole = std::round(step);
    return whole == step ? std::to_string(static_cast<int>(whole)) : std::to_string(step);
}

// The picture of a width step (content/UI/Drawing, drawn by tools/pictures/draw_widths.py).
std::string WidthPicture(float step) {
    return "UI/Drawing/Width_" + WidthName(step);
}

// A strip of `count` cells of `cell` size side by side under `parent`, at `position` from
// `anchor`, and the centre of cell `index` in it.
RectTransform* MakeStrip(SceneObject* parent, const std::string& name, Vector2 anchor,
                         Vector2 position, int count, Vector2 cell, float gap) {
    // There is a gap before, between and after the cells, hence count + 1 of them. The four tools
    // give 4 * 110 + 5 * 12 = 500 units, and the height is 80 + 2 * 12 = 104.
    const float width = count * cell.x + (count + 1) * gap;
    return MakePanel(parent, name, anchor, position, {width, cell.y + 2 * gap})->rectTransform();
}

// The result is relative to the centre of the strip, so the cell must be anchored at {0.5, 0.5}.
// Count, cell and gap have to be the ones given to MakeStrip, or the cells drift off the panel.
Vector2 CellPosition(int index, int count, Vector2 cell, float gap) {
    const float width = count * cell.x + (count + 1) * gap;
    // Starts at the left edge, steps over one gap and half a cell, then moves a cell and a gap per
    // index. For the four tools the centres are -183, -61, 61 and 183.
    return {-width / 2 + gap + cell.x / 2 + index * (cell.x + gap), 0};
}

// A toggle that is a face with a picture on it and no check box (the picture says its state).
Toggle* MakePictureToggle(SceneObject* parent, const std::string& name, Vector2 position,
                          const std::string& pictureName, Image** picture) {
    // The face fills the whole tool cell and the picture leaves 12 units of it free on each side.
    // The picture takes no raycasts, so the pointer hits the face beneath it. The picture is
    // returned through the last parameter because the caller changes its colour or sprite later.
    RectTransform* rt = MakeFixedRect(parent, name, {0.5f, 0.5f}, position, kTool);
    Image* face = AddImage(&rt->object(), palette::ButtonFace);
    auto* toggle = rt->object().AddComponent<Toggle>();
    toggle->targetGraphic = face;
    *picture = MakePanel(&rt->object(), pictureName, {0.5f, 0.5f}, {0, 0},
                         {kTool.x - 24, kTool.y - 24}, Color::white());
    (*picture)->SetRaycastTarget(false);
    return toggle;
}

}  // namespace

std::vector<DrawColorChoice> DefaultDrawColors() {
    return {{"Red", {0.93f, 0.16f, 0.16f, 1}},
            {"Yellow", {1.0f, 0.86f, 0.10f, 1}},
            {"Green", {0.18f, 0.80f, 0.33f, 1}},
            {"Blue", {0.16f, 0.52f, 1.0f, 1}},
            {"White", {1, 1, 1, 1}},
            {"Black", {0.05f, 0.05f, 0.06f, 1}}};
}

std::vector<float> DefaultDrawWidths() {
    return {3, 6, 10, 16};
}

void RegisterDrawTemplates() {
    // Later calls return here, so every BuildDrawTools call can register without adding the
    // template twice.
    static bool done = false;
    if (done) return;
    done = true;
    Registry::Get().RegisterTemplate(DrawTemplates::Stroke, BuildStroke);
}

DrawTools BuildDrawTools(SceneObject* parent, const DrawToolsOptions& options) {
    // Has to come before the FindTemplate call below, which looks up the template registered here.
    RegisterDrawTemplates();
    DrawTools tools;
    auto* draw = tools.controller = CreateObject("DrawController")->AddComponent<DrawController>();
    draw->drawTemplate = Registry::Get().FindTemplate(DrawTemplates::Stroke);
    draw->drawingCameraOffAR = options.offArCamera;
    // Without a camera for AR, the one for use outside AR serves both cases. If neither is given,
    // both stay null.
    draw->drawingCameraOnAr = options.onArCamera ? options.onArCamera : options.offArCamera;

    RectTransform* strip =
        MakeStrip(parent, "Panel_DrawTools", options.anchor, options.position, 4, kTool, kToolGap);
    SceneObject* panel = tools.panel = &strip->object();
    // The 4 here and in MakeStrip above is the number of tools placed below, in cells 0 to 3.
    // Adding a tool means changing both.
    auto cell = [](int i) { return CellPosition(i, 4, kTool, kToolGap); };
    draw->Toggle_OpenColor =
        MakePictureToggle(panel, "Toggle_OpenColor", cell(0), "Toggle_Image", &draw->Toggle_Image);
    draw->Toggle_OpenWidth = MakePictureToggle(panel, "Toggle_OpenWidth", cell(1),
                                               "Toggle_WidthImage", &draw->Toggle_WidthImage);
    draw->Button_Undo = MakeButton(panel, "Button_Undo", "Undo", {0.5f, 0.5f}, cell(2), kTool);
    draw->Button_Reset = MakeButton(panel, "Button_Reset", "Clear", {0.5f, 0.5f}, cell(3), kTool);
    // One choice panel open at a time: they open at the same place, under the tools.
    auto* group = panel->AddComponent<ToggleGroup>();
    // Lets both toggles be off together, which is the state with no choice panel open.
    group->allowSwitchOff = true;
    draw->Toggle_OpenColor->SetGroup(group);
    draw->Toggle_OpenWidth->SetGroup(group);

    auto below = [](Vector2 choice) {
        // Half the height of the tools strip, half the height of the choice strip and 10 units
        // between them. Both choice sizes are 64 high, so either panel is centred at -(40 + 12) -
        // (32 + 10) - 10 = -104.
        return Vector2{0, -(kTool.y / 2 + kToolGap) - (choice.y / 2 + kChoiceGap) - 10};
    };
    const int colours = static_cast<int>(options.colors.size());
    draw->Color_Panel = &MakeStrip(panel, "Color_Panel", {0.5f, 0.5f}, below(kColorChoice), colours,
                                   kColorChoice, kChoiceGap)
                             ->object();
    for (int i = 0; i < colours; ++i) {
        const DrawColorChoice& choice = options.colors[i];
        Button* button = MakeButton(
            draw->Color_Panel, "Button_Color_" + choice.name, "", {0.5f, 0.5f},
            CellPosition(i, colours, kColorChoice, kChoiceGap), kColorChoice, choice.color);
        // Pairs the button with its colour, in the order of the options.
        draw->colorHotspots.push_back({button, choice.color});
    }
    draw->Color_Panel->SetActive(false);

    const int widths = static_cast<int>(options.widths.size());
    draw->Width_Panel = &MakeStrip(panel, "Width_Panel", {0.5f, 0.5f}, below(kWidthChoice), widths,
                                   kWidthChoice, kChoiceGap)
                             ->object();
    for (int i = 0; i < widths; ++i) {
        const float step = options.widths[i];
        Button* button =
            MakeButton(draw->Width_Panel, "Button_Width_" + WidthName(step), "", {0.5f, 0.5f},
                       CellPosition(i, widths, kWidthChoice, kChoiceGap), kWidthChoice);
        // The same path goes to the button's picture and to the hotspot, from which the
        // Toggle_OpenWidth picture takes its first sprite below.
        const std::string picture = WidthPicture(step);
        Image* line = MakePanel(&button->object(), "Picture", {0.5f, 0.5f}, {0, 0},
                                {kWidthChoice.x - 16, kWidthChoice.y - 16}, Color::white());
        line->sprite = picture;
        line->SetRaycastTarget(false);
        draw->widthHotspots.push_back({step, button, picture});
    }
    draw->Width_Panel->SetActive(false);

    // The toggles show the initial choices.
    if (!options.colors.empty()) draw->Toggle_Image->SetColor(options.colors.front().color);
    // An empty list of widths leaves the toggle's picture without a sprite, just as an empty list
    // of colours leaves the swatch white.
    if (!draw->widthHotspots.empty())
        draw->Toggle_WidthImage->sprite = draw->widthHotspots.front().image;
    panel->SetActive(options.shown);
    return tools;
}

void DrawToolsPanel::LateUpdate() {
    if (!toggle || !panel) return;
    const bool shown = toggle->isOn();
    // Compares the toggle with the panel's real state each frame, so the steps below run only when
    // the two differ. It also means that a panel hidden by other code comes back while the toggle
    // is on.
    if (panel->activeSelf() == shown) return;
    panel->SetActive(shown);
    if (shown || !drawController) return;
    for (Toggle* open : {drawController->Toggle_OpenColor, drawController->Toggle_OpenWidth})
        if (open && open->isOn()) open->SetIsOn(false);
}

// Expects tools from BuildDrawTools, since the controller and the panel are used without a null
// check.
void ShowDrawToolsWith(const DrawTools& tools, Toggle* toggle) {
    // On the controller's object, which stays active while the panel comes and goes.
    auto* follower = tools.controller->object().AddComponent<DrawToolsPanel>();
    follower->toggle = toggle;
    follower->panel = tools.panel;
    follower->drawController = tools.controller;
    // Matches the panel to the toggle at once instead of waiting for the first LateUpdate, and
    // overrides options.shown. A null toggle hides the panel, and LateUpdate then leaves it alone.
    tools.panel->SetActive(toggle && toggle->isOn());
}

}  // namespace trephine
