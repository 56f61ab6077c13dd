// What the UI draws: coloured images, raw textures and rich text. Each sits on an object with a
// RectTransform; the renderer reads their fields, their screen rect and their inherited alpha.
//
// Index
//   Graphic    colour and raycastTarget (whether pointers stop on it), the base of the others
//   Image      a sprite (picture name) tinted by the colour, with a fill amount
//   RawImage   a texture by name and the part of it shown
//   Text       the raw rich-text string, font size, alignment; StripMarkup for the plain text,
//              EscapeMarkup for outside text put into rich text
#pragma once
#include <string>
#include <string_view>

#include "engine/math/color.h"
#include "engine/ui/rect_transform.h"

namespace trephine {

class Graphic : public UiElement {
  public:
    Kind uiKind() const override { return Kind::Graphic; }
    Color color() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v);

    RectTransform* rectTransform() const;
    Rect screenRect() const;      // where it is drawn, in pixels
    Rect screenClipRect() const;  // the visible part allowed by masks above it
    // The colour's alpha times every CanvasGroup alpha above it: what the renderer multiplies by.
    float inheritedAlpha() const;
    // What the renderer draws with: the colour, tinted by the state of a Selectable on the same
    // object that targets it (pressed, disabled ...), alpha times the inherited alpha.
    Color drawColor() const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    Color color_ = Color::white();
    bool raycastTarget_ = true;
};

class Image : public Graphic {
  public:
    std::string sprite;    // picture name as Resources resolves it; empty: a plain rectangle
    float fillAmount = 1;  // 0..1, the part drawn for filled images
    bool preserveAspect = false;
};

class RawImage : public Graphic {
  public:
    std::string texture;  // picture name; empty: nothing drawn
    Rect uvRect{0, 0, 1, 1};
};

class Text : public Graphic {
  public:
    enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };

    // The string as set, rich-text tags (<b>, </b>, <color=#RRGGBB>, </color>, <i>, <size=n>,
    // <lt>) kept.
    const std::string& text() const { return text_; }
    void SetText(std::string value);
    int fontSize() const { return fontSize_; }
    void SetFontSize(int size);
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    bool supportRichText = true;
    float lineSpacing = 1;

    // The text without its markup (tags removed, <lt> read as '<', everything else as it stands).
    std::string plainText() const { return StripMarkup(text_); }
    static std::string StripMarkup(std::string_view richText);
    // The same into out (its contents replaced, its storage reused), for the layout's measures.
    static void StripMarkup(std::string_view richText, std::string& out);
    // Text from outside (typed by a user, sent by the service or the network) made fit to stand
    // inside rich text: every '<' becomes the tag <lt>, which shows as '<'. The text then shows
    // exactly as it came, and nothing in it can open, close or change the markup around it.
    static std::string EscapeMarkup(std::string_view outsideText);

    // Size the text asks for when laid out no wider than maxWidth (canvas units), through the UI
    // system's measurer (the renderer installs one with real font metrics).
    Vector2 PreferredSize(float maxWidth) const;

  private:
    bool SizesSomething() const;
    std::string text_;
    int fontSize_ = 14;
};

}  // namespace trephine
