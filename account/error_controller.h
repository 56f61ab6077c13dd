// The error display of the account forms. The forms and the account manager only report a
// problem as an (area, field) pair through IError; ErrorController turns each pair into the
// error look on the offending input fields and, for some pairs, a message, until told to clear.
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

    void CreateFeedback(ErrorArea area, ErrorField field);  // adds marks and may set a message
    void ResetFeedback();                                   // every mark and message cleared

    void Start() override;

  private:
    Routine ListenToReporters();
    void Mark(InputField* field);
    void SetMessage(Text* text, const std::string& message);
    SubscriptionSet reporters_;
};

// What reports form problems: the login screen, the account manager and the country field.
class IError {
  public:
    virtual ~IError() = default;
    Event<ErrorController::ErrorArea, ErrorController::ErrorField> OnErrorSend;
    Event<> OnErrorFinish;
};

}  // namespace trephine
