// The error display on the dashboard: which (area, field) pairs mark which inputs and show which
// message, how feedback accumulates and clears, and whom it listens to.
#include <gtest/gtest.h>

#include "account/error_controller.h"
#include "account/login.h"
#include "catalog/savings_controller.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;
using Area = ErrorController::ErrorArea;
using Field = ErrorController::ErrorField;

namespace {

// MarkedInputs walks this list in order, so an expected vector has to name its inputs in the same
// order: Login_Password after Login_Username, the Edit fields last. Every name must exist in the
// scene with an Image, because the lookup is dereferenced unchecked.
const char* const kInputs[] = {"Login_Username",
                               "Login_Password",
                               "Register_Mail",
                               "Register_Password",
                               "Register_ConfirmPassword",
                               "Register_Country",
                               "Register_Username",
                               "Edit_Email",
                               "Edit_Country"};

class ErrorDisplay : public AppTest {
  protected:
    // The disclaimer flag is set before the first frames run. A fatal failure in SetUp keeps the
    // test body from running, so the tests can use errors without checking it again.
    void SetUp() override {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Frames(2);
        errors = FindObjectOfType<ErrorController>();
        ASSERT_NE(errors, nullptr);
    }
    // Compares with the controller's own error colour instead of a literal, so the tests hold
    // whatever tint the scene gives it.
    std::vector<std::string> MarkedInputs() {
        std::vector<std::string> out;
        for (const char* name : kInputs)
            if (FindObject(name)->GetComponent<Image>()->color() == errors->errorImage.color)
                out.push_back(name);
        return out;
    }
    std::string Message(const char* name) { return FindObject(name)->GetComponent<Text>()->text(); }

    ErrorController* errors = nullptr;
};

// An IError made after the display has started listening.
class LateReporter : public Component, public IError {};

// Calls CreateFeedback directly rather than raising events, so there is no need to wait for the
// display to start listening.
TEST_F(ErrorDisplay, EachPairMarksItsFieldsAndShowsItsMessage) {
    using V = std::vector<std::string>;
    using E = ErrorController;
    // Each row states the text of all three panels, which also proves that a pair leaves the other
    // two panels empty.
    struct Case {
        Area area;
        Field field;
        V marked;
        const char* loginMessage;
        const char* registerMessage;
        const char* editMessage;
    };
    // Marks and messages are independent: Login/Connection shows a message and marks nothing,
    // while Register/UsernameMatch does neither.
    const Case cases[] = {
        {Area::Login, Field::Password, V{"Login_Username", "Login_Password"}, E::kServerMessage, "",
         ""},
        {Area::Login, Field::UsernameMatch, V{"Login_Username", "Login_Password"},
         "Username or Password Invalid", "", ""},
        {Area::Login, Field::PasswordNotValid, V{"Login_Username", "Login_Password"},
         "Username or Password Invalid", "", ""},
        {Area::Login, Field::Connection, V{}, E::kConnectionMessage, "", ""},
        {Area::Login, Field::Mail, V{}, "", "", ""},
        // A marked registration or profile field always comes with a reason.
        {Area::Register, Field::Mail, V{"Register_Mail"}, "", E::kMailInvalidMessage, ""},
        {Area::Register, Field::Password, V{"Register_Password", "Register_ConfirmPassword"}, "",
         E::kPasswordLengthMessage, ""},
        {Area::Register, Field::Country, V{"Register_Country"}, "", E::kCountryMessage, ""},
        {Area::Register, Field::MailAlreadyExists, V{"Register_Mail"}, "",
         "This email already exists", ""},
        {Area::Register, Field::UsernameMatch, V{}, "", "", ""},
        {Area::Register, Field::Connection, V{}, "", "", ""},
        {Area::Edit, Field::Mail, V{"Edit_Email"}, "", "", E::kMailInvalidMessage},
        {Area::Edit, Field::Password, V{}, "", "", ""},  // the profile has no password field
        {Area::Edit, Field::Country, V{"Edit_Country"}, "", "", E::kCountryMessage},
        {Area::DashBoard, Field::Mail, V{}, "", "", ""},
        {Area::DashBoard, Field::Connection, V{}, "", "", ""},
    };
    for (const Case& c : cases) {
        // Failures inside the row are reported with the numeric values of the pair, area first.
        SCOPED_TRACE(std::to_string(int(c.area)) + "/" + std::to_string(int(c.field)));
        errors->CreateFeedback(c.area, c.field);
        EXPECT_EQ(MarkedInputs(), c.marked);
        EXPECT_EQ(Message("TexT_Login"), c.loginMessage);
        EXPECT_EQ(Message("Text_RegisterError"), c.registerMessage);
        EXPECT_EQ(Message("Text_EditError"), c.editMessage);
        // Feedback accumulates, so without this reset the marks of one row would show up in the
        // next.
        errors->ResetFeedback();
        EXPECT_TRUE(MarkedInputs().empty());
        EXPECT_TRUE(errors->activeErrors.empty());
        for (const char* text : {"TexT_Login", "Text_RegisterError", "Text_EditError"})
            EXPECT_EQ(Message(text), "") << text;
    }
}

// Uses the events a real reporter raises, so it covers the subscriptions as well as the drawing.
TEST_F(ErrorDisplay, AnExplanationReplacesThePairsMessageInItsPanel) {
    auto* reporter = FindObjectOfType<Login>();
    ASSERT_NE(reporter, nullptr);
    // The display subscribes half a second after it starts; events raised before that would go
    // unheard.
    Seconds(0.6);
    reporter->OnErrorSend.Raise(Area::Register, Field::Mail);
    // The pair has already put its standard text in the panel. The explanation replaces that text
    // and leaves the mark on the field.
    reporter->OnErrorExplain.Raise(Area::Register, "why, in words");
    EXPECT_EQ(MarkedInputs(), std::vector<std::string>{"Register_Mail"});
    EXPECT_EQ(Message("Text_RegisterError"), "why, in words");
    // No pair was raised for the profile: an explanation alone is enough to fill a panel, and only
    // the panel of its own area.
    reporter->OnErrorExplain.Raise(Area::Edit, "the profile's reason");
    EXPECT_EQ(Message("Text_EditError"), "the profile's reason");
    EXPECT_EQ(Message("TexT_Login"), "");
    // One finish clears every area, including the panel that only ever received an explanation.
    reporter->OnErrorFinish.Raise();
    EXPECT_EQ(Message("Text_RegisterError"), "");
    EXPECT_EQ(Message("Text_EditError"), "");
}

// Marks add up across calls, but a panel holds one message. PasswordNotValid first writes the
// invalid-login text, then Connection overwrites it without removing the two login marks.
TEST_F(ErrorDisplay, FeedbackAccumulatesUntilCleared) {
    errors->CreateFeedback(Area::Login, Field::PasswordNotValid);
    errors->CreateFeedback(Area::Register, Field::Country);
    errors->CreateFeedback(Area::Login, Field::Connection);
    EXPECT_EQ(MarkedInputs(),
              (std::vector<std::string>{"Login_Username", "Login_Password", "Register_Country"}));
    EXPECT_EQ(Message("TexT_Login"), ErrorController::kConnectionMessage);
    errors->ResetFeedback();
    EXPECT_TRUE(MarkedInputs().empty());
    EXPECT_EQ(Message("TexT_Login"), "");
    // Not having the error colour would not prove the field is restored, so the original colour is
    // checked too.
    EXPECT_EQ(FindObject("Login_Username")->GetComponent<Image>()->color(),
              errors->startingImage.color);
}

// Both reporters are of the same type, so the moment of their creation is the only difference
// between them.
TEST_F(ErrorDisplay, ListensOnlyToReportersPresentHalfASecondAfterItStarts) {
    auto* early = CreateObject("EarlyReporter")->AddComponent<LateReporter>();
    Seconds(0.6);
    auto* late = CreateObject("LateReporter")->AddComponent<LateReporter>();
    Frames(1);
    // The late reporter goes first: once the early one has marked the field, an ignored event
    // could no longer be told from a heard one.
    late->OnErrorSend.Raise(Area::Register, Field::Mail);
    EXPECT_TRUE(MarkedInputs().empty());
    early->OnErrorSend.Raise(Area::Register, Field::Mail);
    EXPECT_EQ(MarkedInputs(), std::vector<std::string>{"Register_Mail"});
    early->OnErrorFinish.Raise();
    EXPECT_TRUE(MarkedInputs().empty());
}

}  // namespace
