// Graphic, Image, RawImage and Text: fields, rects from their RectTransform, markup stripping.
#include "engine/ui/graphic.h"

#include <cctype>

#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"

namespace trephine {

void Graphic::SetRaycastTarget(bool v) {
    if (raycastTarget_ == v) return;
    raycastTarget_ = v;
    UiSystem::MarkDirty();
}

RectTransform* Graphic::rectTransform() const {
    return GetComponent<RectTransform>();
}

Rect Graphic::screenRect() const {
    auto* rt = rectTransform();
    return rt ? rt->screenRect() : Rect{};
}

Rect Graphic::screenClipRect() const {
    auto* rt = rectTransform();
    return rt ? rt->screenClipRect() : UiRect::Infinite();
}

float Graphic::inheritedAlpha() const {
    auto* rt = rectTransform();
    return color_.a * (rt ? rt->inheritedAlpha() : 1.0f);
}

Color Graphic::drawColor() const {
    Color c = color_;
    for (const auto& comp : object().components())
        if (auto* s = dynamic_cast<Selectable*>(comp.get()); s && s->targetGraphic == this) {
            Color t = s->stateColor();
            c = {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a};
            break;
        }
    auto* rt = rectTransform();
    c.a *= rt ? rt->inheritedAlpha() : 1.0f;
    return c;
}

void Graphic::OnEnable() {
    UiSystem::MarkDirty();
}
void Graphic::OnDisable() {
    UiSystem::MarkDirty();
}

// Only a size fitter or a layout group at or above the text can size something after it; a label
// that changes every frame elsewhere (a counter, a rotation readout) costs no layout.
bool Text::SizesSomething() const {
    for (const SceneObject* o = &object(); o; o = o->parent())
        if (o->GetComponent<ContentSizeFitter>() ||
            o->GetComponent<HorizontalOrVerticalLayoutGroup>())
            return true;
    return false;
}

void Text::SetText(std::string value) {
    if (value == text_) return;
    text_ = std::move(value);
    if (SizesSomething()) UiSystem::MarkDirty();
}

void Text::SetFontSize(int size) {
    if (size == fontSize_) return;
    fontSize_ = size;
    if (SizesSomething()) UiSystem::MarkDirty();
}

namespace {
// What a '<' opens, given the body between it and the next '>'. The tags are those the renderer
// understands: b, i, color=..., size=... and their closings, and <lt>, a literal '<'.
enum class TagKind { None, Markup, Less };
TagKind KindOfTag(std::string_view body) {
    const bool closing = !body.empty() && body.front() == '/';
    if (closing) body.remove_prefix(1);
    // Only a name's first characters can match: no tag name is longer than five.
    constexpr std::size_t kLongestName = 5;
    std::string name;
    std::size_t n = 0;
    for (; n < body.size() && body[n] != '=' && name.size() <= kLongestName; ++n)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(body[n])));
    if (n < body.size() && body[n] != '=') return TagKind::None;  // a longer name
    const bool hasValue = n < body.size();
    if (name == "lt") return !hasValue && !closing ? TagKind::Less : TagKind::None;
    if (name == "b" || name == "i") return hasValue ? TagKind::None : TagKind::Markup;
    return name == "color" || name == "size" ? TagKind::Markup : TagKind::None;
}
}  // namespace

std::string Text::StripMarkup(std::string_view s) {
    std::string out;
    StripMarkup(s, out);
    return out;
}

void Text::StripMarkup(std::string_view s, std::string& out) {
    // Any '<' that opens no tag is text and stays. The '>' found for one '<' serves every '<'
    // before it, so a text of any length and any number of '<' is read in linear time.
    out.clear();
    out.reserve(s.size());
    std::size_t close = 0;  // the first '>' after the last '<' looked at (npos: none is left)
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '<') {
            if (close != std::string_view::npos && close <= i) close = s.find('>', i + 1);
            TagKind kind = close == std::string_view::npos
                               ? TagKind::None
                               : KindOfTag(s.substr(i + 1, close - i - 1));
            if (kind != TagKind::None) {
                if (kind == TagKind::Less) out += '<';
                i = close;
                continue;
            }
        }
        out += s[i];
    }
}

std::string Text::EscapeMarkup(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '<')
            out += "<lt>";
        else
            out += c;
    }
    return out;
}

Vector2 Text::PreferredSize(float maxWidth) const {
    if (auto* e = Engine::CurrentOrNull()) {
        auto& ui = UiSystem::Of(*e);
        if (ui.textMeasurer) return ui.textMeasurer(*this, maxWidth);
    }
    return {};
}

}  // namespace trephine
