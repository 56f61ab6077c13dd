/*
 * Creates the basic UI widgets, each as a small tree of objects with its components already
 * linked, and returns the component a caller will want to configure. The larger helpers are made
 * from the smaller ones: fixed or stretched rects carry images and labels, and these make up
 * buttons, toggles, fields, sliders and scrolling views. Sizes inside a widget are mostly derived
 * from the height it is given, so one helper serves many sizes. Scrolling views place their
 * scrollbar beside the view, in the panel that holds both.
 */
#include "scenes/ui_builder.h"

#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/scroll_rect.h"

namespace trephine::ui_build {

// Positions and sizes given to the other helpers are in units of the 1920 x 1080 reference set
// here, not in screen pixels.
SceneObject* MakeCanvas(const std::string& name, int sortingOrder, SceneObject* parent) {
    SceneObject* o = CreateObject(name, parent);
    o->AddComponent<RectTransform>();
    auto* canvas = o->AddComponent<Canvas>();
    canvas->SetScaleMode(Canvas::ScaleMode::ScaleWithScreenSize);
    canvas->SetReferenceResolution({1920, 1080});
    canvas->SetScreenMatchMode(Canvas::ScreenMatchMode::Expand);
    canvas->SetSortingOrder(sortingOrder);
    return o;
}

// The rect fills its parent at first; callers that want margins call Stretch again with insets in
// the order left, bottom, right, top.
RectTransform* MakeRect(SceneObject* parent, const std::string& name) {
    SceneObject* o = CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->Stretch();
    return rt;
}

// Anchored to a single point of the parent, so the size stays the same when the parent is resized.
// The anchor runs from {0, 0} at the bottom left to {1, 1} at the top right, which is why offsets
// from the top are negative.
RectTransform* MakeFixedRect(SceneObject* parent, const std::string& name, Vector2 anchor,
                             Vector2 position, Vector2 size) {
    SceneObject* o = CreateObject(name, parent);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetFixed(anchor, position, size);
    return rt;
}

Image* AddImage(SceneObject* object, Color color, const std::string& sprite) {
    auto* image = object->AddComponent<Image>();
    image->SetColor(color);
    image->sprite = sprite;
    return image;
}

Image* MakePanel(SceneObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                 Vector2 size, Color color) {
    return AddImage(&MakeFixedRect(parent, name, anchor, position, size)->object(), color);
}

Text* MakeText(SceneObject* parent, const std::string& name, const std::string& text,
               Vector2 anchor, Vector2 position, Vector2 size, int fontSize, TextAnchor alignment,
               Color color) {
    SceneObject* o = &MakeFixedRect(parent, name, anchor, position, size)->object();
    auto* t = o->AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->alignment = alignment;
    t->SetColor(color);
    t->SetRaycastTarget(false);  // labels never catch a finger meant for what is behind them
    return t;
}

namespace {
// Unlike MakeText, the label takes its size from the widget around it, less 12 at the sides and 4
// above and below. It ignores touches so that the widget receives them.
Text* FillLabel(SceneObject* parent, const std::string& name, const std::string& text, int fontSize,
                TextAnchor alignment, Color color) {
    RectTransform* rt = MakeRect(parent, name);
    rt->Stretch(12, 4, 12, 4);
    auto* t = rt->object().AddComponent<Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->alignment = alignment;
    t->SetColor(color);
    t->SetRaycastTarget(false);
    return t;
}
}  // namespace

Button* MakeButton(SceneObject* parent, const std::string& name, const std::string& label,
                   Vector2 anchor, Vector2 position, Vector2 size, Color face) {
    SceneObject* o = &MakeFixedRect(parent, name, anchor, position, size)->object();
    Image* bg = AddImage(o, face);
    auto* b = o->AddComponent<Button>();
    b->targetGraphic = bg;
    // The font follows the button's height and is cut to a whole number: a height of 68 gives 27.
    FillLabel(o, "Text", label, static_cast<int>(size.y * 0.4f), TextAnchor::MiddleCenter,
              palette::TextLight);
    return b;
}

Toggle* MakeToggle(SceneObject* parent, const std::string& name, const std::string& label,
                   Vector2 anchor, Vector2 position, Vector2 size, bool isOn) {
    SceneObject* o = &MakeFixedRect(parent, name, anchor, position, size)->object();
    AddImage(o, Color::clear());  // the whole row catches the finger
    auto* toggle = o->AddComponent<Toggle>();
    // A row 70 high gets a box of 56, placed at 56 / 2 + 4 = 32 so that 4 units remain to its
    // left. The label then starts at 56 + 20 = 76.
    float box = size.y * 0.8f;
    Image* boxImage =
        MakePanel(o, "Background", {0, 0.5f}, {box / 2 + 4, 0}, {box, box}, palette::FieldFace);
    toggle->targetGraphic = boxImage;
    Image* check = MakePanel(&boxImage->object(), "Checkmark", {0.5f, 0.5f}, {0, 0},
                             {box * 0.6f, box * 0.6f}, palette::Accent);
    // The check mark covers the middle of the box, so it must let touches through.
    check->SetRaycastTarget(false);
    toggle->graphic = check;
    Text* t = FillLabel(o, "Label", label, static_cast<int>(size.y * 0.45f), TextAnchor::MiddleLeft,
                        palette::TextLight);
    // Replaces the insets from FillLabel, which would put the text underneath the box.
    t->rectTransform()->Stretch(box + 20, 0, 0, 0);
    // Sets the starting state without telling listeners, as nobody has pressed the toggle.
    toggle->SetIsOnWithoutNotify(isOn);
    return toggle;
}

InputField* MakeInputField(SceneObject* parent, const std::string& name,
                           const std::string& placeholder, Vector2 anchor, Vector2 position,
                           Vector2 size, InputField::ContentType type) {
    SceneObject* o = &MakeFixedRect(parent, name, anchor, position, size)->object();
    Image* bg = AddImage(o, palette::FieldFace);
    auto* field = o->AddComponent<InputField>();
    field->targetGraphic = bg;
    int fontSize = static_cast<int>(size.y * 0.45f);
    // The typed text and the placeholder use the same size, alignment and insets, so the text does
    // not shift when one takes the place of the other.
    field->textComponent =
        FillLabel(o, "Text", "", fontSize, TextAnchor::MiddleLeft, palette::TextDark);
    Text* ph = FillLabel(o, "Placeholder", placeholder, fontSize, TextAnchor::MiddleLeft,
                         Color{0.5f, 0.55f, 0.6f, 1});
    ph->fontStyle = Text::FontStyle::Italic;
    field->placeholder = ph;
    field->SetContentType(type);
    return field;
}

Slider* MakeSlider(SceneObject* parent, const std::string& name, Vector2 anchor, Vector2 position,
                   Vector2 size, float minValue, float maxValue) {
    SceneObject* o = &MakeFixedRect(parent, name, anchor, position, size)->object();
    auto* slider = o->AddComponent<Slider>();
    Image* bg = AddImage(&MakeRect(o, "Background")->object(), palette::ButtonFace);
    // Cutting 35 percent off above and below leaves a track of 30 percent of the height. At a
    // height of 24 that is 8.4 on each side and 7.2 for the track. The fill area uses the same
    // insets to cover it exactly.
    bg->rectTransform()->Stretch(0, size.y * 0.35f, 0, size.y * 0.35f);
    RectTransform* fillArea = MakeRect(o, "Fill Area");
    fillArea->Stretch(0, size.y * 0.35f, 0, size.y * 0.35f);
    Image* fill = AddImage(&MakeRect(&fillArea->object(), "Fill")->object(), palette::Accent);
    fill->SetRaycastTarget(false);
    RectTransform* handleArea = MakeRect(o, "Handle Slide Area");
    // The handle is as wide as the slider is high, so the area is shortened by half a handle at
    // each end. This keeps the handle within the slider at the minimum and maximum.
    handleArea->Stretch(size.y / 2, 0, size.y / 2, 0);
    Image* handle = MakePanel(&handleArea->object(), "Handle", {0, 0.5f}, {0, 0}, {size.y, size.y},
                              palette::FieldFace);
    slider->fillRect = fill->rectTransform();
    slider->handleRect = handle->rectTransform();
    slider->targetGraphic = handle;
    slider->SetMinValue(minValue);
    slider->SetMaxValue(maxValue);
    return slider;
}

Scrollbar* MakeEdgeScrollbar(SceneObject* panel, const std::string& name, ScrollRect* scroll,
                             float width, float right, float bottom, float top) {
    // The height of 0 is provisional; the anchors and size delta below replace this placement.
    Image* track = MakePanel(panel, name, {1, 0.5f}, {0, 0}, {width, 0}, palette::ScrollTrack);
    auto* bar = track->object().AddComponent<Scrollbar>();
    Image* thumb = AddImage(&MakeRect(&track->object(), "Handle")->object(), palette::ScrollThumb);
    bar->handleRect = thumb->rectTransform();
    bar->targetGraphic = thumb;
    RectTransform* rt = track->rectTransform();
    rt->SetAnchors({1, 0}, {1, 1});
    rt->SetPivot({1, 0.5f});
    // With anchors along the whole right edge, the size delta is added to the panel's height. For
    // bottom 210 and top 130 in an 860 high panel the bar is 860 - 340 = 520 high.
    rt->SetSizeDelta({width, -(top + bottom)});
    // Unequal insets move the centre: (210 - 130) / 2 = 40 up, so the bar runs from 210 to 730 and
    // leaves 130 at the top. The pivot on the right edge makes -right the exact margin.
    rt->SetAnchoredPosition({-right, (bottom - top) / 2});
    bar->object().SetActive(false);  // until the content outgrows the view
    scroll->verticalScrollbar = bar;
    return bar;
}

Text* MakeScrollingText(SceneObject* panel, const std::string& name, const std::string& text,
                        int fontSize, float left, float bottom, float right, float top) {
    constexpr float kBarWidth = 12, kBarGap = 10;
    constexpr float kWheelLines = 3,
                    kLineHeight = 1.17f;  // the UI face's line height per pixel of size
    RectTransform* view = MakeRect(panel, "ScrollView");
    // The view gives up 22 units on the right for the bar and the gap, so text does not run under
    // the bar.
    view->Stretch(left, bottom, right + kBarWidth + kBarGap, top);
    AddImage(&view->object(), Color::clear());  // catches the wheel and drags over the whole view
    view->object().AddComponent<RectMask2D>();
    auto* scroll = view->object().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    // Scales one wheel notch with the font so that it moves about three lines: at size 30 that is
    // 3 * 1.17 * 30 = 105.3 units, divided by the units a notch stands for.
    scroll->scrollSensitivity =
        kWheelLines * kLineHeight * static_cast<float>(fontSize) / ScrollRect::kNotch;

    Text* t = MakeText(&view->object(), name, text, {0.5f, 1}, {0, 0}, {0, 0}, fontSize,
                       TextAnchor::UpperLeft);
    RectTransform* rt = t->rectTransform();
    // Anchors along the top edge give the text the view's width, and the pivot at the top makes it
    // grow downwards. The fitter takes care of the height, so text set later resizes the content
    // too.
    rt->SetAnchors({0, 1}, {1, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    t->object().AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    scroll->content = rt;

    MakeEdgeScrollbar(panel, "Scrollbar", scroll, kBarWidth, right, bottom, top);
    return t;
}

// Items belong under the returned content object, not under the view, otherwise they are neither
// laid out nor scrolled.
ScrollingColumn MakeScrollingColumn(SceneObject* panel, const std::string& name, float spacing,
                                    float left, float bottom, float right, float top) {
    constexpr float kBarWidth = 12, kBarGap = 10;
    RectTransform* view = MakeRect(panel, name);
    view->Stretch(left, bottom, right + kBarWidth + kBarGap, top);
    AddImage(&view->object(), Color::clear());  // catches the wheel and drags between items
    view->object().AddComponent<RectMask2D>();
    auto* scroll = view->object().AddComponent<ScrollRect>();
    scroll->horizontal = false;
    scroll->scrollSensitivity = 3;
    RectTransform* rt = MakeRect(&view->object(), "Content");
    rt->SetAnchors({0, 1}, {1, 1});
    rt->SetPivot({0.5f, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    auto* layout = rt->object().AddComponent<VerticalLayoutGroup>();
    layout->SetSpacing(spacing);
    layout->SetChildAlignment(TextAnchor::UpperCenter);
    // Children keep the sizes they were built with, so each item needs a height of its own; the
    // fitter then makes the content as high as the stack.
    layout->SetChildControl(false, false);
    layout->SetChildForceExpand(false, false);
    rt->object().AddComponent<ContentSizeFitter>()->SetVerticalFit(
        ContentSizeFitter::FitMode::PreferredSize);
    scroll->content = rt;
    // The bar is a child of the panel because the view's mask would clip it in the margin.
    MakeEdgeScrollbar(panel, name + "Scrollbar", scroll, kBarWidth, right, bottom, top);
    return {scroll, &rt->object()};
}

// Sets only the colours of the opened list. The closed menu keeps the face and caption given by
// its builder, and a null menu is ignored.
void UseDarkList(Dropdown* menu) {
    if (!menu) return;
    menu->listColor = palette::Panel;
    menu->chosenItemColor = palette::ButtonFace;
    menu->itemTextColor = palette::TextLight;
}

Text* LabelOf(SceneObject* widget) {
    if (!widget) return nullptr;
    // Buttons name their label "Text" and toggles name it "Label". A child with the right name but
    // no Text component is passed over.
    for (const char* child : {"Text", "Label"})
        if (SceneObject* c = widget->FindChild(child))
            if (auto* t = c->GetComponent<Text>()) return t;
    // For widgets built with other names, falls back to a Text found further down; the result can
    // still be null, so callers should check it.
    return widget->GetComponentInChildren<Text>(true);
}

}  // namespace trephine::ui_build
