// Building blocks for scene builders: canvases, panels, labels and the common widgets laid out
// the same way everywhere. Positions and sizes are in canvas units (reference 1920 x 1080); a
// widget's children carry the names automation scripts address ("Text", "Placeholder", ...).
#pragma once
#include <string>

#include "engine/math/color.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"

namespace trephine {
class Dropdown;
class Scrollbar;
class ScrollRect;
}  // namespace trephine

namespace trephine::ui_build {

namespace palette {
inline constexpr Color Panel{0.09f, 0.13f, 0.20f, 1.0f};
inline constexpr Color Accent{0.0f, 0.55f, 0.75f, 1};
inline constexpr Color ButtonFace{0.16f, 0.24f, 0.36f, 1};
inline constexpr Color TextLight{0.95f, 0.97f, 1.0f, 1};
inline constexpr Color TextDim{0.65f, 0.72f, 0.80f, 1};
inline constexpr Color FieldFace{0.96f, 0.97f, 0.98f, 1};
inline constexpr Color TextDark{0.10f, 0.12f, 0.16f, 1};
inline constexpr Color Shade{0.0f, 0.0f, 0.0f, 0.55f};
inline constexpr Color Breadcrumb{0.12f, 0.17f, 0.25f, 1};  // the strip of earlier choices
inline constexpr Color ScrollTrack{0.14f, 0.19f, 0.27f, 1};
inline constexpr Color ScrollThumb{0.45f, 0.55f, 0.68f, 1};
}  // namespace palette

// A root canvas scaled from the 1920 x 1080 reference.
SceneObject* MakeCanvas(const std::string& name, int sortingOrder = 0,
                        SceneObject* parent = nullptr);
// An object with a RectTransform filling its parent (less insets), or fixed at an anchor.
RectTransform* MakeRect(SceneObject* parent, const std::string& name);
RectTransform* MakeFixedRect(SceneObject* parent, const std::string& name, Vector2 anchor,
                             Vector2 position, Vector2 size);
Image* AddImage(SceneObject* object, Color color, const std::string& sprite = "");
Image* MakePanel(SceneObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                 Vector2 size, Color color = palette::Panel);
Text* MakeText(SceneObject* parent, const std::string& name, const std::string& text,
               Vector2 anchor, Vector2 position, Vector2 size, int fontSize = 36,
               TextAnchor alignment = TextAnchor::MiddleCenter, Color color = palette::TextLight);
// A button: a tinted Image, the Button, and a child "Text" with the label.
Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& label,
                   Vector2 anchor, Vector2 position, Vector2 size,
                   Color face = palette::ButtonFace);
// A toggle: a box Image, a child "Checkmark" shown while on, and a child "Label".
Toggle* MakeToggle(SceneObject* parent, const std::string& name, const std::string& label,
                   Vector2 anchor, Vector2 position, Vector2 size, bool isOn = false);
// An input field: a field Image, a child "Text" for the text and a child "Placeholder".
InputField* MakeInputField(SceneObject* parent, const std::string& name,
                           const std::string& placeholder, Vector2 anchor, Vector2 position,
                           Vector2 size,
                           InputField::ContentType type = InputField::ContentType::Standard);
// A horizontal slider: "Background", "Fill Area/Fill" and "Handle Slide Area/Handle".
Slider* MakeSlider(SceneObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                   Vector2 size, float minValue = 0, float maxValue = 1);

// A vertical scroll bar (a track with a "Handle" child) `width` wide along `panel`'s right edge,
// `right` in from it and `bottom` and `top` short of its ends, made scroll's verticalScrollbar;
// hidden until the scroll view's content outgrows it.
Scrollbar* MakeEdgeScrollbar(SceneObject* panel, const std::string& name, ScrollRect* scroll,
                             float width, float right, float bottom, float top);
// A text that scrolls inside `panel` (less the insets: left, bottom, right, top), with a vertical
// scroll bar along the panel's right edge shown while the text is taller than the view; a wheel
// notch moves it three lines. The text is the scroll view's content and grows with what it holds.
Text* MakeScrollingText(SceneObject* panel, const std::string& name, const std::string& text,
                        int fontSize, float left, float bottom, float right, float top);
// A column that scrolls inside `panel` (less the insets: left, bottom, right, top), with a
// vertical scroll bar along the panel's right edge: the returned content lays its children out
// top-down, `spacing` apart, each at its own size, and grows with them.
struct ScrollingColumn {
    ScrollRect* scroll = nullptr;
    SceneObject* content = nullptr;
};
ScrollingColumn MakeScrollingColumn(SceneObject* panel, const std::string& name, float spacing,
                                    float left, float bottom, float right, float top);
// Colours a drop-down's open list like the dark screens it opens over.
void UseDarkList(Dropdown* menu);

// The label text of a button or toggle made above.
Text* LabelOf(SceneObject* widget);

}  // namespace trephine::ui_build
