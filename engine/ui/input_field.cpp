// InputField: UTF-8 editing at the end of the text, content-type validation, focus and end of edit.
#include "engine/ui/input_field.h"

#include <cstring>

#include "engine/input/input.h"
#include "engine/ui/ui_system.h"

namespace trephine {

namespace {

// Decodes one code point at s[i], advancing i; false (and one byte skipped) on malformed input.
bool DecodeUtf8(std::string_view s, std::size_t& i, char32_t& out) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so two bytes. A stray
    // continuation byte, or 0xF8 and above, gives 0.
    int len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the string counts as malformed, so the loop below never
    // reads past it.
    if (len == 0 || i + len > s.size()) {
        ++i;
        return false;
    }
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        // Only the lead byte is skipped, so a valid character that follows a broken sequence is
        // still decoded from its own lead byte.
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return false;
        }
        // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past the last plane are not characters.
    static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    // C0 AF decodes to 0x2F in two bytes, below minimum[2] = 0x80, and is refused.
    if (cp < minimum[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
        ++i;
        return false;
    }
    i += len;
    out = cp;
    return true;
}

// Expects a code point that DecodeUtf8 accepted, since it checks no range itself. 0x20AC takes the
// three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& s, char32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Counts the bytes that are not continuation bytes, which equals the number of characters only for
// well-formed UTF-8; text_ meets this because its content is built through AppendUtf8.
std::size_t CodePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Drops continuation bytes from the back until a lead or ASCII byte has gone too, so a whole
// character leaves at once; empty text is left alone.
void PopCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// After a multi-byte character this is a continuation byte, which never equals the ASCII
// characters it is compared with.
char LastChar(const std::string& s) {
    return s.empty() ? '\0' : s.back();
}
bool IsAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// Judges ch against the text accepted so far, so callers must feed characters in order and append
// ch as it stands after the call.
bool InputField::Validate(ContentType type, const std::string& text, char32_t& ch) {
    if (ch < 0x20 || ch == 0x7F) return false;  // control characters never go into a single line
    switch (type) {
        case ContentType::Standard:
        case ContentType::Autocorrected:
        case ContentType::Password:
            return true;
        case ContentType::IntegerNumber:
        case ContentType::Pin:
            return IsDigit(ch) || (ch == '-' && text.empty());
        case ContentType::DecimalNumber:
            if (IsDigit(ch)) return true;
            if (ch == '-' && text.empty()) return true;
            // One separator in all, whichever it is: after "1.5" a comma is refused too.
            if ((ch == '.' || ch == ',') && text.find_first_of(".,") == std::string::npos)
                return true;
            return false;
        case ContentType::Alphanumeric:
            return IsAsciiLetter(ch) || IsDigit(ch);
        case ContentType::Name: {
            char last = LastChar(text);
            // Only a space starts a new word, so "anna-maria" becomes "Anna-maria".
            bool wordStart = text.empty() || last == ' ';
            if (IsAsciiLetter(ch)) {
                // First letter of each word upper case, the others lower case (after an apostrophe
                // kept).
                if (wordStart && ch >= 'a' && ch <= 'z')
                    ch = ch - 'a' + 'A';
                else if (!wordStart && last != '\'' && ch >= 'A' && ch <= 'Z')
                    ch = ch - 'A' + 'a';
                return true;
            }
            if (ch >= 0x80) return true;  // letters of other scripts are kept as typed
            if (ch == '\'')
                return !text.empty() && last != ' ' && last != '\'' &&
                       text.find('\'') == std::string::npos;
            if (ch == ' ') return !text.empty() && last != ' ' && last != '\'';
            if (ch == '-') return !text.empty() && last != ' ' && last != '-';
            return false;
        }
        case ContentType::EmailAddress: {
            if (IsAsciiLetter(ch) || IsDigit(ch)) return true;
            if (ch == '@') return text.find('@') == std::string::npos;
            if (ch == '.') return LastChar(text) != '.';
            static const char* special = "!#$%&'*+-/=?^_`{|}~";
            // The range test must come before the cast: 0x121 cut to a char would be 0x21 and pass
            // as '!'.
            return ch < 0x80 && std::strchr(special, static_cast<char>(ch)) != nullptr;
        }
    }
    return false;
}

// Replays the value as if typed into an empty field. For IntegerNumber with limit 3, "12a-45"
// gives "124": the letter and the late minus are refused without using up the limit.
std::string InputField::Filter(std::string_view value) const {
    std::string out;
    out.reserve(value.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size();) {
        char32_t cp;
        if (!DecodeUtf8(value, i, cp)) continue;
        if (characterLimit_ > 0 && count >= static_cast<std::size_t>(characterLimit_)) break;
        if (!Validate(contentType_, out, cp)) continue;
        AppendUtf8(out, cp);
        ++count;
    }
    return out;
}

void InputField::SetText(std::string_view value) {
    Assign(Filter(value), true);
}
void InputField::SetTextWithoutNotify(std::string_view value) {
    Assign(Filter(value), false);
}

// Setting an equal value does nothing, not even an event. Otherwise the label is refreshed before
// listeners hear of the change.
void InputField::Assign(std::string value, bool notify) {
    if (value == text_) return;
    text_ = std::move(value);
    UpdateLabel();
    if (notify) onValueChanged.Raise(text_);
}

// The current text is not filtered again; the new type applies to later input. The label is
// refreshed because masking may differ.
void InputField::SetContentType(ContentType type) {
    contentType_ = type;
    UpdateLabel();
}

void InputField::SetCharacterLimit(int limit) {
    characterLimit_ = std::max(0, limit);
    // Filter applies the current content type as well as the limit, so characters that type
    // refuses go too.
    if (characterLimit_ > 0 && CodePoints(text_) > static_cast<std::size_t>(characterLimit_))
        Assign(Filter(text_), true);
}

std::string InputField::displayText() const {
    if (contentType_ != ContentType::Password && contentType_ != ContentType::Pin) return text_;
    return std::string(CodePoints(text_), asteriskChar);
}

void InputField::UpdateLabel() {
    if (textComponent) textComponent->SetText(displayText());
    if (placeholder) placeholder->SetEnabled(text_.empty());
}

// Works on a copy and assigns once, so a batch raises at most one onValueChanged: "ab\bc" typed
// into an empty field reports just "ac".
void InputField::ProcessTyping(std::string_view typed) {
    if (!focused_) return;
    std::string next = text_;
    std::size_t count = CodePoints(next);
    bool submit = false;
    for (std::size_t i = 0; i < typed.size() && !submit;) {
        char32_t cp;
        if (!DecodeUtf8(typed, i, cp)) continue;
        // Backspace and Enter are handled before Validate, which refuses control characters.
        if (cp == '\b') {
            if (!next.empty()) {
                PopCodePoint(next);
                --count;
            }
            continue;
        }
        if (cp == '\n' || cp == '\r') {
            submit = true;
            break;
        }
        // Skips rather than stops as Filter does, because a later Backspace or Enter in the same
        // batch must still work.
        if (characterLimit_ > 0 && count >= static_cast<std::size_t>(characterLimit_)) continue;
        if (!Validate(contentType_, next, cp)) continue;
        AppendUtf8(next, cp);
        ++count;
    }
    Assign(std::move(next), true);
    if (!submit) return;
    // Set before editing ends, so an onEndEdit listener can already call ConsumeSubmit.
    submitted_ = true;
    DeactivateInputField();
}

void InputField::ActivateInputField() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    if (focused_) return;
    // Set before selecting the object: an OnSelect that results calls back into this method and
    // must find it focused.
    focused_ = true;
    canceled_ = false;
    submitted_ = false;
    textAtFocus_ = text_;
    if (auto* e = Engine::CurrentOrNull()) {
        auto& es = UiSystem::Of(*e).eventSystem();
        if (es.currentSelectedGameObject() != &object()) es.SetSelectedGameObject(&object());
    }
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Editing ends before the selection is cleared, so an OnDeselect that follows finds focused_
    // false and onEndEdit is raised once.
    EndEdit();
    if (auto* e = Engine::CurrentOrNull()) {
        auto& es = UiSystem::Of(*e).eventSystem();
        if (es.currentSelectedGameObject() == &object()) es.SetSelectedGameObject(nullptr);
    }
}

void InputField::EndEdit() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Raise(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
    ActivateInputField();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    EndEdit();
}

void InputField::OnUpdateSelected() {
    if (!focused_) return;
    if (Input::GetKeyDown(KeyCode::Escape)) {
        // Escape gives up this edit: the text goes back to what it was when editing began.
        canceled_ = true;
        // Listeners get onValueChanged if the text differs, then onEndEdit with the restored text;
        // wasCanceled() is already true for both. Anything typed in the same frame is dropped.
        Assign(textAtFocus_, true);
        DeactivateInputField();
        return;
    }
    const std::string& typed = Input::inputString();
    if (!typed.empty()) ProcessTyping(typed);
}

void InputField::OnDisable() {
    // Disabling the field in mid-edit still reports onEndEdit, with the text as it stands.
    EndEdit();
    Selectable::OnDisable();
}

}  // namespace trephine
