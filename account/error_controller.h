// The error display of the account forms. The forms and the account manager only report a
// problem as an (area, field) pair through IError; ErrorController turns each pair into the
// error look on the offending input fields and, for some pairs, a message, until told to clear.
// A reporter that knows why (a form's own checks) follows the pair with OnErrorExplain, whose
// message replaces the pair's own in that form's panel.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/math/color.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class InputField;
class Text;

class ErrorController : public Component {
  public:
    enum class ErrorArea { Login = 0, Register = 1, Edit = 2, DashBoard = 3 };
    enum class ErrorField {
        Mail = 0,
        Password = 1,
        Country = 2,
        UsernameMatch = 3,
        Connection = 4,
        PasswordNotValid = 5,
        MailAlreadyExists = 6
    };

    // An input field's background: the picture and its tint.
    struct FieldLook {
        std::string sprite;
        Color color = Color::white();
    };

    // Fields: the two looks, then the inputs and message texts of each panel (any may be absent).
    FieldLook errorImage, startingImage;
    InputField* Login_Username = nullptr;
    InputField* Login_Password = nullptr;
    Text* TexT_Login = nullptr;
    InputField* Register_Mail = nullptr;
    InputField* Register_Password = nullptr;
    InputField* Register_ConfirmPassword = nullptr;
    InputField* Register_Country = nullptr;
    InputField* Register_Username = nullptr;
    Text* Text_RegisterError = nullptr;
    InputField* Edit_Mail = nullptr;
    InputField* Edit_Password = nullptr;
    InputField* Edit_Country = nullptr;
    Text* Text_EditError = nullptr;  // the profile panel's message

    // Run-time state: the inputs given the error look since the last reset.
    std::vector<Ref<InputField>> activeErrors;

    static constexpr double kListenDelay = 0.5;  // lets the reporting components exist first
    static constexpr const char* kServerMessage =
        "Unable to connect with Tarvessa Server, \n please check your e mail and password and try "
        "again";
    static constexpr const char* kInvalidMessage = "Username or Password Invalid";
    static constexpr const char* kConnectionMessage =
        "Unable to connect with Tarvessa Server, \n please check your internet connection";
    static constexpr const char* kMailExistsMessage = "This email already exists";
    // What the registration and profile panels say for a marked field.
    static constexpr const char* kMailMissingMessage = "Please enter your e-mail address.";
    static constexpr const char* kMailInvalidMessage = "This is not a valid e-mail address.";
    static constexpr const char* kMailColonMessage =
        "An e-mail address with a colon (:) cannot sign in.";
    static constexpr const char* kPasswordsDifferMessage = "The two passwords are not the same.";
    static constexpr const char* kPasswordLengthMessage =
        "The password must be 8 to 36 characters long.";
    static constexpr const char* kCountryMessage = "Please choose a country from the list.";

    void CreateFeedback(ErrorArea area, ErrorField field);  // adds marks and may set a message
    void ResetFeedback();                                   // every mark and message cleared
    // Shows `message` in the panel of `area` (Login, Register or Edit).
    void ExplainFeedback(ErrorArea area, const std::string& message);

    void Start() override;

  private:
    Routine ListenToReporters();
    void Mark(InputField* field);
    void SetMessage(Text* text, const std::string& message);
    Text* MessageOf(ErrorArea area) const;
    SubscriptionSet reporters_;
};

// What reports form problems: the login screen, the account manager and the country field.
class IError {
  public:
    virtual ~IError() = default;
    Event<ErrorController::ErrorArea, ErrorController::ErrorField> OnErrorSend;
    Event<> OnErrorFinish;
    // Why, in words, after the pairs it explains: the message for the panel of the area.
    Event<ErrorController::ErrorArea, const std::string&> OnErrorExplain;
};

}  // namespace trephine
