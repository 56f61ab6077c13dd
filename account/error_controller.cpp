// The error display: which pairs mark which fields and show which message.
#include "account/error_controller.h"

#include <algorithm>

#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"

namespace trephine {

namespace {
// Swaps both picture and tint, for marking and for clearing alike. A field that is null or has no
// Image is left alone.
void ApplyLook(InputField* field, const ErrorController::FieldLook& look) {
    if (!field) return;
    Image* background = field->GetComponent<Image>();
    if (!background) return;
    background->sprite = look.sprite;
    background->SetColor(look.color);
}
}  // namespace

void ErrorController::Start() {
    StartRoutine(ListenToReporters());
}

// The search runs once, after the delay: pairs raised earlier are not heard, and a reporter
// created later is not subscribed.
Routine ErrorController::ListenToReporters() {
    co_await Wait::Seconds(kListenDelay);
    for (IError* reporter : FindObjectsOfType<IError>()) {
        reporters_ += reporter->OnErrorSend.Subscribe(
            [this](ErrorArea area, ErrorField field) { CreateFeedback(area, field); });
        reporters_ += reporter->OnErrorFinish.Subscribe([this] { ResetFeedback(); });
        reporters_ += reporter->OnErrorExplain.Subscribe(
            [this](ErrorArea area, const std::string& message) { ExplainFeedback(area, message); });
    }
}

void ErrorController::Mark(InputField* field) {
    if (!field) return;
    ApplyLook(field, errorImage);
    // The look is applied on every call but the field is listed once, so repeated errors on one
    // field do not grow the list.
    bool known = std::any_of(activeErrors.begin(), activeErrors.end(),
                             [field](const Ref<InputField>& f) { return f == field; });
    if (!known) activeErrors.emplace_back(field);
}

void ErrorController::SetMessage(Text* text, const std::string& message) {
    if (text) text->SetText(message);
}

// The dashboard has no message text; its null result makes SetMessage do nothing.
Text* ErrorController::MessageOf(ErrorArea area) const {
    switch (area) {
        case ErrorArea::Login:
            return TexT_Login;
        case ErrorArea::Register:
            return Text_RegisterError;
        case ErrorArea::Edit:
            return Text_EditError;
        case ErrorArea::DashBoard:
            return nullptr;
    }
    return nullptr;
}

// Replaces the whole text, so it has to come after the pairs. With differing passwords of valid
// length and an empty e-mail, the registration pairs leave the invalid-address message, then this
// call puts both real reasons there on two lines.
void ErrorController::ExplainFeedback(ErrorArea area, const std::string& message) {
    SetMessage(MessageOf(area), message);
}

// Marks add up across calls until ResetFeedback, while each message overwrites the one before it
// in its panel. A pair without a case changes nothing.
void ErrorController::CreateFeedback(ErrorArea area, ErrorField field) {
    switch (area) {
        case ErrorArea::Login:
            switch (field) {
                // The login screen's timers raise this pair when a service call runs out of time,
                // also for registration and profile edits, so the sign-in fields are marked in
                // those cases too.
                case ErrorField::Password:
                    SetMessage(TexT_Login, kServerMessage);
                    Mark(Login_Password);
                    Mark(Login_Username);
                    break;
                // Both refusals mark the two fields together and share one message, which does not
                // tell the user which of them was wrong.
                case ErrorField::UsernameMatch:
                case ErrorField::PasswordNotValid:
                    Mark(Login_Password);
                    Mark(Login_Username);
                    SetMessage(TexT_Login, kInvalidMessage);
                    break;
                // No input is at fault here, so nothing is marked; marks from an earlier error
                // stay until the reset.
                case ErrorField::Connection:
                    SetMessage(TexT_Login, kConnectionMessage);
                    break;
                default:
                    break;
            }
            break;
        case ErrorArea::Register:
            switch (field) {
                // A marked field always says why; a reporter that knows more explains after.
                case ErrorField::Mail:
                    Mark(Register_Mail);
                    SetMessage(Text_RegisterError, kMailInvalidMessage);
                    break;
                // The length message is only the default for this pair. The form also sends it
                // when the two passwords differ, and then corrects the words through
                // OnErrorExplain.
                case ErrorField::Password:
                    Mark(Register_Password);
                    Mark(Register_ConfirmPassword);
                    SetMessage(Text_RegisterError, kPasswordLengthMessage);
                    break;
                case ErrorField::Country:
                    Mark(Register_Country);
                    SetMessage(Text_RegisterError, kCountryMessage);
                    break;
                case ErrorField::MailAlreadyExists:
                    Mark(Register_Mail);
                    SetMessage(Text_RegisterError, kMailExistsMessage);
                    break;
                default:
                    break;
            }
            break;
        case ErrorArea::Edit:
            switch (field) {
                case ErrorField::Mail:
                    Mark(Edit_Mail);
                    SetMessage(Text_EditError, kMailInvalidMessage);
                    break;
                // Marks the field without a message, so the profile panel keeps whatever text it
                // already shows.
                case ErrorField::Password:
                    Mark(Edit_Password);
                    break;
                case ErrorField::Country:
                    Mark(Edit_Country);
                    SetMessage(Text_EditError, kCountryMessage);
                    break;
                default:
                    break;
            }
            break;
        case ErrorArea::DashBoard:
            break;
    }
}

// Clears all three panels, whichever form asked: typing in a password field or matching a country
// raises OnErrorFinish and wipes every mark. All fields return to the one shared startingImage,
// not to a look remembered for each.
void ErrorController::ResetFeedback() {
    for (const Ref<InputField>& field : activeErrors) ApplyLook(field.get(), startingImage);
    // Emptied only after the loop, which needs the list to know which fields to restore.
    activeErrors.clear();
    SetMessage(TexT_Login, "");
    SetMessage(Text_RegisterError, "");
    SetMessage(Text_EditError, "");
}

}  // namespace trephine
