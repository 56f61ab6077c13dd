// A single-line text input: typed text goes in at the end while it has focus; the content type
// decides which characters are accepted and whether the label masks them; editing ends when focus
// is lost (a press elsewhere, DeactivateInputField) or on Enter, and Escape ends it restoring the
// text it had when editing began.
//
// Text is UTF-8; the character limit and Backspace count code points, and malformed bytes in typed
// text are dropped, so no input can split a character or break the field.
#pragma once
#include <string>
#include <string_view>
#include <utility>

#include "engine/event/event.h"
#include "engine/ui/selectable.h"

namespace trephine {

class InputField : public Selectable, public IPointerClickHandler, public IUpdateSelectedHandler {
  public:
    enum class ContentType {
        Standard,
        Autocorrected,
        IntegerNumber,
        DecimalNumber,
        Alphanumeric,
        Name,
        EmailAddress,
        Password,
        Pin
    };

    // Fields
    const std::string& text() const { return text_; }
    // Sets the text (filtered by the content type and cut to the limit), notifying or not.
    void SetText(std::string_view value);
    void SetTextWithoutNotify(std::string_view value);
    ContentType contentType() const { return contentType_; }
    void SetContentType(ContentType type);
    int characterLimit() const { return characterLimit_; }  // 0: no limit
    void SetCharacterLimit(int limit);
    Text* textComponent = nullptr;   // the label showing the (masked) text
    Graphic* placeholder = nullptr;  // shown while the text is empty
    char asteriskChar = '*';
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;

    bool isFocused() const { return focused_; }
    bool wasCanceled() const { return canceled_; }
    // True once after Enter ended the edit (a form then presses its default button).
    bool ConsumeSubmit() { return std::exchange(submitted_, false); }
    void ActivateInputField();    // gives it focus (and selects it)
    void DeactivateInputField();  // ends editing: onEndEdit with the text
    // Shows the current text in the label again (after a content-type change, for instance).
    void ForceLabelUpdate() { UpdateLabel(); }
    // The label's string for the current text: the text, or one mask character per character.
    std::string displayText() const;

    // Applies typed UTF-8 as keys would ("\b" deletes the last character, "\n" or "\r" submits).
    void ProcessTyping(std::string_view typed);

    void Awake() override { UpdateLabel(); }
    void Start() override { UpdateLabel(); }  // the builder may set the label after Awake
    void OnPointerClick(PointerEventData&) override;
    void OnSelect() override;
    void OnDeselect() override;
    void OnUpdateSelected() override;
    void OnDisable() override;

    // Whether ch (a code point) may be appended to text for the content type; may change its case.
    static bool Validate(ContentType type, const std::string& text, char32_t& ch);

  private:
    void Assign(std::string value, bool notify);
    std::string Filter(std::string_view value) const;
    void UpdateLabel();
    void EndEdit();

    std::string text_;
    ContentType contentType_ = ContentType::Standard;
    int characterLimit_ = 0;
    bool focused_ = false, canceled_ = false, submitted_ = false;
    std::string textAtFocus_;
};

}  // namespace trephine
