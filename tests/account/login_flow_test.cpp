// The login, registration and profile flows end to end on the dashboard, through the automation
// driver on the simulated clock, against the local service (or without it, or offline).
#include <gtest/gtest.h>

#include <algorithm>

#include "account/login.h"
#include "account/server_manager.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "tests/account/account_fixture.h"
#include "webclient/errors.h"

using namespace trephine;
using trephine::testing::AccountTest;

namespace {

// The texts are spelled out here instead of taken from ErrorController, so a change of wording
// there makes these tests fail.
constexpr const char* kInvalid = "Username or Password Invalid";
constexpr const char* kServerMessage =
    "Unable to connect with Tarvessa Server, \n please check your e mail and password and try "
    "again";
constexpr const char* kConnectionMessage =
    "Unable to connect with Tarvessa Server, \n please check your internet connection";

// Shared ground for the sign-in, registration and profile tests: it loads the dashboard, finds its
// Login and counts the events that Login raises.
class LoginFlow : public AccountTest {
  protected:
    // The Login found here belongs to the scene just loaded. A test that makes the scene load
    // again has to look it up and subscribe anew, or it would go on using the old one.
    void SetUp() override {
        LoadDashboard();
        login = FindObjectOfType<Login>();
        ASSERT_NE(login, nullptr);
        finished = login->OnLoginFinished.Subscribe([this] { ++loginsFinished; });
        names = login->OnNameChanged.Subscribe([this] { ++nameChanges; });
    }
    // ASSERT in a helper returns from the helper only. After a failed script the test is marked as
    // failed but its next lines still run.
    void Run(const std::string& script) { ASSERT_EQ(RunScript(script), 0) << scriptErrors; }
    // The error look on a field (the error display's tint).
    bool Marked(const std::string& name) {
        // An object that is not found counts as unmarked.
        SceneObject* o = FindObject(name);
        return o && o->GetComponent<Image>()->color() == Color{1.0f, 0.80f, 0.80f, 1};
    }
    // An input field is read before a plain text. A missing object gives "(none)", so a wait or
    // comparison on it fails with a readable value instead of a null dereference.
    std::string TextOf(const std::string& name) {
        SceneObject* o = FindObject(name);
        if (!o) return "(none)";
        if (auto* f = o->GetComponent<InputField>()) return f->text();
        return o->GetComponent<Text>()->text();
    }
    bool Interactable(const std::string& name) {
        return FindObject(name)->GetComponent<Selectable>()->IsInteractable();
    }
    // The password is quoted so that spaces inside it reach the field; the e-mail is not, so it
    // must not contain any.
    void SignIn(const std::string& email, const std::string& password) {
        Run("type Login_Username " + email + "\ntype Login_Password \"" + password +
            "\"\nclick Button_Login\n");
    }

    Login* login = nullptr;
    int loginsFinished = 0, nameChanges = 0;
    Subscription finished, names;
};

// The typed password differs from the real one only by its spaces. Signing in succeeds only if
// they are taken out before sending, and the checks below show that the stored copies lack them
// too.
TEST_F(LoginFlow, SignInSendsAndStoresThePasswordWithoutSpaces) {
    CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena");
    Frames(40);  // past the error display's start, so it listens
    SignIn("elena@clinic.example", "Aneur ysm-cl ip ");
    // Checked right after the click, before any wait: the button locks at once and is given back
    // when the sign-in finishes.
    EXPECT_FALSE(Interactable("Button_Login"));
    ASSERT_TRUE(WaitFor([&] { return loginsFinished == 1; }));
    EXPECT_TRUE(Interactable("Button_Login"));

    SavingsController& savings = SavingsController::Instance();
    EXPECT_TRUE(savings.GetLogin());
    EXPECT_EQ(savings.GetLoginEmail(), "elena@clinic.example");
    EXPECT_EQ(savings.GetLoginPW(), "Aneurysm-clip");
    EXPECT_EQ(savings.GetLoginName(), "Elena");
    // The password is kept in two places, the savings and the account manager's current user; both
    // must hold the form without spaces.
    EXPECT_EQ(ServerManager::Instance().currentUser.password, "Aneurysm-clip");
    EXPECT_EQ(TextOf("Text_Debug"), "Getting User...\n");
    // The timer was stopped: nothing is reported 13 seconds later.
    Run("seconds 14\n");
    EXPECT_EQ(TextOf("TexT_Login"), "");
    // Neither the password as sent nor the beginning of it as typed may appear in the log.
    EXPECT_FALSE(log.Contains("Aneurysm-clip")) << log.All();
    EXPECT_FALSE(log.Contains("Aneur ysm")) << log.All();
}

// A wrong password, an unknown address and a text that is no address all end in the same message,
// so the form does not tell which part was wrong.
TEST_F(LoginFlow, ServiceErrorsShowAtOnceAndStopTheTimer) {
    CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena");
    Frames(40);
    struct Case {
        const char* email;
        const char* password;
    };
    for (Case c :
         {Case{"elena@clinic.example", "wrong-password"},
          Case{"nobody@clinic.example", "Aneurysm-clip"}, Case{"elena", "Aneurysm-clip"}}) {
        SignIn(c.email, c.password);
        // The last edit of the previous round cleared the text, so this wait cannot be satisfied
        // by an old message.
        ASSERT_TRUE(WaitFor([&] { return TextOf("TexT_Login") == kInvalid; })) << c.email;
        EXPECT_TRUE(Marked("Login_Username"));
        EXPECT_TRUE(Marked("Login_Password"));
        // The button comes back with the answer and does not wait for the thirteen seconds to
        // pass.
        EXPECT_TRUE(Interactable("Button_Login"));
        Run("seconds 14");
        EXPECT_EQ(TextOf("TexT_Login"), kInvalid) << "a stopped timer reports nothing";
        // Editing a login field clears the feedback.
        Run("type Login_Password x\n");
        EXPECT_EQ(TextOf("TexT_Login"), "");
        EXPECT_FALSE(Marked("Login_Username"));
    }
    // Checked after all three rounds: a refused sign-in neither raises the finished event nor sets
    // the login flag.
    EXPECT_EQ(loginsFinished, 0);
    EXPECT_FALSE(SavingsController::Instance().GetLogin());
}

// A request that fails without an answer is only logged. The message, the marks and the unlocked
// button all come from the timer.
TEST_F(LoginFlow, WithoutAnAnswerTheTimerReportsAfterThirteenSeconds) {
    Frames(40);
    StopService();
    SignIn("elena@clinic.example", "Aneurysm-clip");
    // The log line tells that the request has already failed, so the empty message and locked
    // button below are not just the state of a request under way.
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Login non riuscito"); }));
    EXPECT_EQ(TextOf("TexT_Login"), "");
    EXPECT_FALSE(Interactable("Button_Login"));
    // The two steps bracket the limit: 12.8 seconds is still under thirteen, and 0.4 more makes
    // 13.2, which is past it.
    Run("seconds 12.8\nexpect-interactable Button_Login false\n");
    EXPECT_EQ(TextOf("TexT_Login"), "");
    Run("seconds 0.4\n");
    EXPECT_EQ(TextOf("TexT_Login"), kServerMessage);
    EXPECT_TRUE(Marked("Login_Username"));
    EXPECT_TRUE(Interactable("Button_Login"));
    EXPECT_FALSE(SavingsController::Instance().GetLogin());
}

// The connection error marks no field itself, so the marks seen at the end are those left by the
// wrong password.
TEST_F(LoginFlow, WrongPasswordThenConnectionFailureKeepsTheMarksAndShowsTheConnectionMessage) {
    CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena");
    Frames(40);
    SignIn("elena@clinic.example", "wrong-password");
    ASSERT_TRUE(WaitFor([&] { return TextOf("TexT_Login") == kInvalid; }));
    engine->application().reachability = NetworkReachability::NotReachable;
    login->Button_Login->onClick.Raise();  // the connection lock would stop a finger
    // Read without running a frame: the offline check answers within the click itself and starts
    // no wait.
    EXPECT_EQ(TextOf("TexT_Login"), kConnectionMessage);
    EXPECT_TRUE(Marked("Login_Username"));
    EXPECT_TRUE(Marked("Login_Password"));
}

// The menu and the login panel recover differently. The menu unlocks as soon as the connection is
// back, while the login button stays locked in the same scene.
TEST_F(LoginFlow, OfflineTheAccountButtonsLockAndTheNoticeFollowsReachability) {
    Frames(40);
    // Each change of reachability is followed by a frame, which the dashboard needs to notice it.
    Run(R"(
online false
frames 1
expect-active CheckForConnection/root true
expect-text Text_Connection "Missing internet connection"
expect-interactable Button_Login false
expect-interactable Button_OpenRegistration false
expect-interactable Button_ForgotPassword false
expect-interactable topMenu false
online true
frames 1
expect-active CheckForConnection/root false
expect-interactable topMenu true
# the login panel stays locked until the scene loads again
expect-interactable Button_Login false
)");
    EXPECT_EQ(FindObject("Text_Connection")->GetComponent<Text>()->color(), Color::red());
    // Offline, the registration panel does not open and the login panel says why.
    engine->application().reachability = NetworkReachability::NotReachable;
    // Raising onClick directly goes past the locked state of the buttons and reaches the handlers,
    // which have to refuse by themselves.
    login->Button_OpenRegistration->onClick.Raise();
    login->Button_Register->onClick.Raise();
    Frames(1);
    EXPECT_FALSE(FindObject("RegistrationParent")->activeSelf());
    EXPECT_EQ(TextOf("TexT_Login"), kConnectionMessage);
    // Gone offline with the registration panel open, it says so where the user looks.
    FindObject("RegistrationParent")->SetActive(true);
    // The same click as above, but with the registration panel open the message goes to that
    // panel's own text.
    login->Button_Register->onClick.Raise();
    Frames(1);
    EXPECT_EQ(TextOf("Text_RegisterError"), kConnectionMessage);
}

class RegistrationFlow : public LoginFlow {
  protected:
    // Waits for 16 toggles, eight preferences in each of the two forms, because the tests switch
    // toggles that do not exist before the list has arrived.
    void SetUp() override {
        LoginFlow::SetUp();
        Frames(40);
        // The preference list arrives once the manager has started; both forms get toggles.
        ASSERT_TRUE(WaitFor([&] { return login->createdToggles.size() == 16; }));
    }
    // An empty value is set directly on the field, which also removes what an earlier table row
    // typed there.
    void Type(const std::string& field, const std::string& text) {
        if (text.empty())
            FindObject(field)->GetComponent<InputField>()->SetText("");
        else
            Run("type " + field + " \"" + text + "\"\n");
    }
    // Opens the registration panel and fills it; the fields as named in the scene.
    void Fill(const std::string& email, const std::string& password, const std::string& confirm) {
        // The country is typed as "ital" and its editing ended, which completes it from the
        // country list: the service later reports "Italy". The e-mail and password fields get no
        // end-edit, so their handling has to work without one.
        Run("click Button_OpenRegistration\nexpect-active RegistrationParent true\n"
            "type Register_Username Elena\ntype InputField_RegLastname Conti\ntype "
            "InputField_Position Resident\n"
            "type Register_Country ital\nend-edit Register_Country\n");
        Type("Register_Mail", email);
        Type("Register_Password", password);
        Type("Register_ConfirmPassword", confirm);
    }
    // In these tests 200 means that the account exists with this password, and 403 that the
    // service does not accept the pair.
    int AccountStatus(const std::string& email, const std::string& password) {
        return Me(email, password).first;
    }
};

// The form collects all its complaints before it answers. The last row breaks three rules and
// expects three lines, in the order differing passwords, e-mail, length.
TEST_F(RegistrationFlow, FormChecksMarkTheFieldsSayWhyAndSendNothing) {
    Frames(40);
    using E = ErrorController;
    const std::string differ = E::kPasswordsDifferMessage, length = E::kPasswordLengthMessage;
    struct Case {
        const char* email;
        const char* password;
        const char* confirm;
        std::vector<std::string> marked;
        std::string message;
    };
    const std::vector<std::string> mail{"Register_Mail"},
        passwords{"Register_Password", "Register_ConfirmPassword"},
        both{"Register_Mail", "Register_Password", "Register_ConfirmPassword"};
    // The length rule is tested from below here, with seven characters; the upper limit follows
    // after the loop.
    const Case cases[] = {
        {"marta@clinic.example", "Seven77", "Seven77", passwords, length},  // 7
        {"marta@clinic.example", "Password-one", "", passwords, differ},
        {"marta@clinic.example", "Password-one", "Password-two", passwords, differ},
        {"", "Long-enough", "Long-enough", mail, E::kMailMissingMessage},
        {"marta@@clinic.example", "Long-enough", "Long-enough", mail, E::kMailInvalidMessage},
        // Basic credentials end the user name at the first ':', so such an account could never
        // sign in; the quoted form is a valid mailbox and is refused all the same.
        {"marta:x@clinic.example", "Long-enough", "Long-enough", mail, E::kMailColonMessage},
        {"\"marta:x\"@clinic.example", "Long-enough", "Long-enough", mail, E::kMailColonMessage},
        // Sent empty: every field that needs the user is marked at once, each reason a line.
        {"", "", "", both, std::string(E::kMailMissingMessage) + "\n" + length},
        {"marta", "short", "shorter", both, differ + "\n" + E::kMailInvalidMessage + "\n" + length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.email) + " / " + c.password + " / " + c.confirm);
        Fill(c.email, c.password, c.confirm);
        Run("click Button_Register\nframes 1\n");
        // All three fields are checked in both directions, so a mark left over from the previous
        // row fails as well as a missing one.
        for (const char* field : {"Register_Mail", "Register_Password", "Register_ConfirmPassword"})
            EXPECT_EQ(Marked(field),
                      std::find(c.marked.begin(), c.marked.end(), field) != c.marked.end())
                << field;
        EXPECT_EQ(TextOf("Text_RegisterError"), c.message);
        EXPECT_TRUE(Interactable("Button_Register"));
        // Fourteen seconds is past the thirteen of the timer. Had the check started one, its
        // message would now be in the login panel.
        Run("seconds 14\n");
        EXPECT_EQ(TextOf("TexT_Login"), "") << "no timer ran";
        EXPECT_EQ(TextOf("Text_RegisterError"), c.message);
    }
    // One character over the limit of 36, which a later test shows to be accepted.
    std::string thirtySeven(37, 'p');
    Fill("marta@clinic.example", thirtySeven, thirtySeven);
    Run("click Button_Register\nframes 1\n");
    EXPECT_TRUE(Marked("Register_Password"));
    // Asks the service directly, since an unchanged form alone would not prove that no account was
    // created.
    EXPECT_EQ(AccountStatus("marta@clinic.example", thirtySeven), 403) << "nothing was registered";
    EXPECT_EQ(AccountStatus("marta@clinic.example", "Seven77"), 403);
    EXPECT_EQ(AccountStatus("marta:x@clinic.example", "Long-enough"), 403);
}

// The account manager's registration, as a form that skipped its own checks would call it; the
// service's error code goes to `code`.
Task<void> RegisterDirectly(Registration registration, std::string* code) {
    // Both outcomes write to code, so the caller can wait until it is no longer empty. The string
    // is reached through a pointer and has to outlive the coroutine, while the registration is
    // taken by value and stays with it across the suspension.
    try {
        co_await ServerManager::Instance().Register(std::move(registration));
        *code = "registered";
    } catch (const TarvessaException& e) {
        *code = e.Code();
    }
}

// Bypasses the form's own check to reach the service's refusal, and so gets the general
// invalid-address message instead of the one about the colon that the form would show.
TEST_F(RegistrationFlow, TheServiceRefusingAColonAddressIsShownOnTheForm) {
    // The form never sends such an address; another client could, and the answer is one the
    // account manager already maps onto the registration's e-mail field.
    Frames(40);
    Run("click Button_OpenRegistration\n");
    Registration registration("Long-enough", "Marta", "Neri", "Italy", "marta:x@clinic.example",
                              "Resident", {});
    std::string code;
    // The call runs alongside the test, and the wait below keeps the local code alive until the
    // answer has been written.
    trephine::Launch(RegisterDirectly(registration, &code));
    ASSERT_TRUE(WaitFor([&] { return !code.empty(); }));
    EXPECT_EQ(code, "invalid_email");
    Frames(1);
    EXPECT_TRUE(Marked("Register_Mail"));
    EXPECT_EQ(TextOf("Text_RegisterError"), ErrorController::kMailInvalidMessage);
    EXPECT_EQ(AccountStatus("marta:x@clinic.example", "Long-enough"), 403);
}

// Two spellings of one address, composed and decomposed, are used in turn for registering, asking
// the service, signing in and registering again; all four must meet the same account.
TEST_F(RegistrationFlow, AnAccountIsOneWhateverTheCaseAndUnicodeFormOfItsAddress) {
    Frames(40);
    const std::string capitals = "ÜNÏ@EXÄMPLE.COM";
    const std::string decomposed = "U\u0308NI\u0308@EXA\u0308MPLE.COM";  // combining diaeresis
    Fill(capitals, "Long-enough", "Long-enough");
    Run("click Button_Register\n");
    ASSERT_TRUE(WaitFor([&] { return loginsFinished == 1; }));
    // Sent and stored in lower case, composed.
    EXPECT_EQ(SavingsController::Instance().GetLoginEmail(), "ünï@exämple.com");
    // Asks the service directly with the decomposed spellings, so this match does not depend on
    // what the form does to an address before sending it.
    EXPECT_EQ(Me(decomposed, "Long-enough").first, 200);
    EXPECT_EQ(Me("u\u0308ni\u0308@exa\u0308mple.com", "Long-enough").second["email"],
              "ünï@exämple.com");

    // Signing in with the decomposed capitals reaches the same account.
    Run("select topMenu 1\nframes 2\n");
    login = FindObjectOfType<Login>();
    finished = login->OnLoginFinished.Subscribe([this] { ++loginsFinished; });
    Frames(40);
    SignIn(decomposed, "Long-enough");
    ASSERT_TRUE(WaitFor([&] { return loginsFinished == 2; }));
    EXPECT_EQ(TextOf("currentUser_name"), "Welcome, <b>Elena</b>");

    // And registering it again in the other form is an address in use.
    Run("select topMenu 1\nframes 2\n");
    login = FindObjectOfType<Login>();
    Frames(40);
    // A password different from the first is used, so the 403 at the end proves that the refused
    // registration did not overwrite the existing account's password.
    Fill(decomposed, "Other-password", "Other-password");
    Run("click Button_Register\n");
    ASSERT_TRUE(
        WaitFor([&] { return TextOf("Text_RegisterError") == "This email already exists"; }));
    EXPECT_EQ(Me(capitals, "Other-password").first, 403);
}

// Covers both ends of the accepted length, 8 and 36, and follows each new account from the form to
// the service. A finished registration signs the user in by itself, with no click on the login
// button.
TEST_F(RegistrationFlow, LengthLimitsSpacesAndCapitalsThenTheNewUserIsSignedIn) {
    Frames(40);
    struct Case {
        std::string typedEmail, sentEmail, password, confirm, stored;
    };
    const Case cases[] = {
        // 8 units; the e-mail's editing never ended, so the field still shows the capitals
        {"Elena.Conti@Clinic.Example", "elena.conti@clinic.example", "Eight888", "Eight888",
         "Eight888"},
        // 36 units, and a confirmation that differs only in spaces
        {"marco@clinic.example", "marco@clinic.example", std::string(36, 'q'),
         std::string(18, 'q') + " " + std::string(18, 'q'), std::string(36, 'q')},
    };
    // loginsFinished counts over the whole test, so each case waits for one more than the cases
    // before it.
    int expectedLogins = 0;
    for (const Case& c : cases) {
        // A finished registration signs the user in and the dashboard hides the login panel;
        // the next case starts from it again, as after logging out.
        FindObject("LoginParent")->SetActive(true);
        Fill(c.typedEmail, c.password, c.confirm);
        // A toggle left on by an earlier registration no longer counts (the chosen codes were
        // emptied), so it is switched off and on again.
        Run("toggle RegistrationParent/TogglePreference_Neurotrauma off\n"
            "toggle RegistrationParent/TogglePreference_Neurotrauma on\nclick Button_Register\n");
        ASSERT_TRUE(WaitFor([&] { return loginsFinished == expectedLogins + 1; })) << c.sentEmail;
        ++expectedLogins;
        EXPECT_FALSE(FindObject("RegistrationParent")->activeSelf());
        // The address typed with capitals comes back in lower case in the login field, the savings
        // and the service alike.
        EXPECT_EQ(TextOf("Login_Username"), c.sentEmail);
        EXPECT_EQ(SavingsController::Instance().GetLoginEmail(), c.sentEmail);
        EXPECT_EQ(SavingsController::Instance().GetLoginPW(), c.stored);
        EXPECT_EQ(SavingsController::Instance().GetLoginName(), "Elena");
        auto [status, me] = Me(c.sentEmail, c.stored);
        ASSERT_EQ(status, 200) << me.dump();
        EXPECT_EQ(me["email"], c.sentEmail);
        EXPECT_EQ(me["country"], "Italy") << "as the country list writes it";
        // The toggle is labelled Neurotrauma but the service receives its code, trauma. A single
        // entry also shows that codes chosen in the first case are not carried into the second.
        EXPECT_EQ(me["interests"], nlohmann::json::array({"trauma"}));
        EXPECT_TRUE(Interactable("Button_Register"));
    }
    // One name change for each of the two registrations.
    EXPECT_EQ(nameChanges, 2);
    EXPECT_FALSE(log.Contains("Eight888")) << log.All();
}

// The second half closes and reopens the panel: the toggles must be reused, so the count stays at
// 16 instead of growing by another eight.
TEST_F(RegistrationFlow, AnAddressInUseIsShownAndTogglesAreBuiltOncePerScene) {
    CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena");
    Fill("elena@clinic.example", "Another-password", "Another-password");
    Run("click Button_Register\n");
    ASSERT_TRUE(
        WaitFor([&] { return TextOf("Text_RegisterError") == "This email already exists"; }));
    EXPECT_TRUE(Marked("Register_Mail"));
    EXPECT_TRUE(Interactable("Button_Register"));
    Run("click Button_CloseRegistration\nclick Button_OpenRegistration\nexpect-active "
        "RegistrationParent true\n");
    EXPECT_EQ(login->createdToggles.size(), 16u);
    // The first group holds the toggles of one form, half of the 16.
    EXPECT_EQ(login->preferenceHotspots[0].references.size(), 8u);
}

class ProfileFlow : public LoginFlow {
  protected:
    // Waits for a total of one login, so it can be used once in a test and only before any other
    // sign-in has finished.
    void SignedIn() {
        CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena", {"vascular", "spine"});
        Frames(40);
        SignIn("elena@clinic.example", "Aneurysm-clip");
        ASSERT_TRUE(WaitFor([&] { return loginsFinished == 1; }));
    }
    // Looked up on every call, because loading the scene again replaces the menu.
    Dropdown* menu() { return FindObject("topMenu")->GetComponent<Dropdown>(); }
    // Searches below EditParent because the registration form has toggles with the same names.
    Toggle* EditToggle(const std::string& name) {
        return FindObject("EditParent")
            ->FindDescendant("TogglePreference_" + name)
            ->GetComponent<Toggle>();
    }
};

// Follows one edit all the way: open the profile, see the stored values, change them, and ask the
// service what it now holds.
TEST_F(ProfileFlow, TheTopMenuOpensTheProfileAndAnEditReachesTheService) {
    SignedIn();
    Run("select topMenu 2\n");
    EXPECT_FALSE(menu()->IsInteractable()) << "locked while the profile opens";
    ASSERT_TRUE(WaitFor([&] { return FindObject("EditParent")->activeSelf(); }));
    // Entry 2 was picked, but once the profile is open the menu rests on 3.
    EXPECT_EQ(menu()->value(), 3);
    EXPECT_EQ(TextOf("Edit_Firstname"), "Elena");
    EXPECT_EQ(TextOf("Edit_Email"), "elena@clinic.example");
    EXPECT_EQ(TextOf("Edit_Country"), "italy");
    // The account was created with the codes vascular and spine, which the form has to turn back
    // into these two labelled toggles.
    EXPECT_TRUE(EditToggle("Cerebrovascular neurosurgery")->isOn());
    EXPECT_TRUE(EditToggle("Spine surgery")->isOn());
    EXPECT_FALSE(EditToggle("Neurotrauma")->isOn());

    Run("type Edit_Firstname Marta\ntoggle \"EditParent/TogglePreference_Spine surgery\" off\n"
        "toggle EditParent/TogglePreference_Neurotrauma on\nclick Button_edit_submit\n");
    // Waits for both signs of a finished save, the closed panel and the unlocked button, so the
    // checks below do not run between the two.
    ASSERT_TRUE(WaitFor([&] {
        return !FindObject("EditParent")->activeSelf() && Interactable("Button_edit_submit");
    }));
    EXPECT_TRUE(menu()->IsInteractable());
    // The panel closed; the dashboard says the edit was saved, for a while.
    EXPECT_EQ(TextOf("Text_ProfileSaved"), Login::kProfileSavedMessage);
    EXPECT_TRUE(FindObject("Text_ProfileSaved")->activeInHierarchy());
    // The notice still stands after 5.5 seconds and is gone after 6.5.
    Run("seconds 5.5\n");
    EXPECT_EQ(TextOf("Text_ProfileSaved"), Login::kProfileSavedMessage);
    Run("seconds 1\n");
    EXPECT_EQ(TextOf("Text_ProfileSaved"), "");
    auto [status, me] = Me("elena@clinic.example", "Aneurysm-clip");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(me["firstname"], "Marta");
    // Vascular was left alone, spine switched off and trauma switched on, so the service ends up
    // with the first and the last.
    EXPECT_EQ(me["interests"], nlohmann::json::array({"vascular", "trauma"}));
    EXPECT_EQ(nameChanges, 1);
    // The kept first name does not follow the edit.
    EXPECT_EQ(ServerManager::Instance().currentUser.name, "Elena");
}

// The first name typed along with the bad address is valid. That the service still says Elena
// shows that an edit is refused as a whole, not saved in part.
TEST_F(ProfileFlow, AnInvalidProfileAddressIsMarkedAndNothingIsSent) {
    SignedIn();
    Run("select topMenu 2\n");
    ASSERT_TRUE(WaitFor([&] { return FindObject("EditParent")->activeSelf(); }));
    Run("type Edit_Email not-an-address\ntype Edit_Firstname Marta\nclick Button_edit_submit\n");
    ASSERT_TRUE(WaitFor([&] { return Marked("Edit_Email"); }));
    EXPECT_EQ(TextOf("Text_EditError"), ErrorController::kMailInvalidMessage);
    EXPECT_EQ(TextOf("Text_ProfileSaved"), "");
    EXPECT_TRUE(FindObject("EditParent")->activeSelf());
    EXPECT_EQ(Me("elena@clinic.example", "Aneurysm-clip").second["firstname"], "Elena");
    // Closing the panel without saving must also unlock the menu, which was locked when the
    // profile opened.
    Run("click Edit_Close\nexpect-active EditParent false\nexpect-interactable topMenu true\n");
}

// Entry 1 has two meanings. Logged out it brings back the login panel in the same scene; logged in
// it logs the user out.
TEST_F(ProfileFlow, LoggedOutTheMenuOffersSignInInPlaceAndLogOutClearsTheFlag) {
    Frames(40);
    // A text the scene itself would not contain: loading the scene again would replace it, so
    // finding it afterwards proves that no load took place.
    FindObject("currentUser_name")->GetComponent<Text>()->SetText("marker");
    Run("click Button_SkipLogin\nselect topMenu 1\nframes 2\n");  // "Sign in"
    EXPECT_EQ(TextOf("currentUser_name"), "marker") << "the scene was not loaded again";
    EXPECT_TRUE(FindObject("LoginParent")->activeSelf());
    EXPECT_FALSE(FindObject("EditParent")->activeSelf());
    EXPECT_EQ(menu()->value(), 2);
    // Signs in through the panel the menu has just reopened, which shows that it works without a
    // fresh scene.
    SignedIn();
    Run("select topMenu 1\nframes 2\n");
    EXPECT_FALSE(SavingsController::Instance().GetLogin());
    EXPECT_EQ(SavingsController::Instance().GetLoginEmail(), "elena@clinic.example")
        << "only the flag goes";
    EXPECT_EQ(menu()->value(), 2);
    EXPECT_EQ(menu()->options().back().text, "Account");
}

}  // namespace

namespace {

// The service stops only after the sign-in, so the request made for the profile is the one that
// fails. The menu then stays locked on entry 2 with no panel open.
TEST_F(ProfileFlow, AFailedFetchLeavesTheMenuLockedUntilTheConnectionReturns) {
    SignedIn();
    StopService();
    Run("select topMenu 2\n");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Apertura del profilo non riuscita"); }));
    Frames(1);
    EXPECT_FALSE(FindObject("EditParent")->activeSelf());
    EXPECT_EQ(menu()->value(), 2) << "keeps its selection";
    EXPECT_FALSE(menu()->IsInteractable());
    // Going offline and back online is what unlocks the menu again; each change needs its own
    // frame to be noticed.
    Run("online false\nframes 1\nonline true\nframes 1\nexpect-interactable topMenu true\n");
}

// The profile is opened while the service still answers, so the failure falls on the save. Unlike
// the sign-in button, the save button comes back without waiting for a timer, and the panel stays
// open for another try.
TEST_F(ProfileFlow, AFailedFetchBeforeAnEditGivesTheSaveButtonBack) {
    SignedIn();
    Run("select topMenu 2\n");
    ASSERT_TRUE(WaitFor([&] { return FindObject("EditParent")->activeSelf(); }));
    StopService();
    Run("type Edit_Firstname Marta\nclick Button_edit_submit\n");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Modifica del profilo non riuscita"); }));
    Frames(1);
    EXPECT_TRUE(Interactable("Button_edit_submit"));
    EXPECT_TRUE(FindObject("EditParent")->activeSelf());
}

// SetUp has already waited for the preference toggles, so stopping the service here affects only
// the registration itself.
TEST_F(RegistrationFlow, WithoutAnAnswerTheRegistrationTimerGivesTheButtonBack) {
    StopService();
    Fill("marta@clinic.example", "Long-enough", "Long-enough");
    Run("click Button_Register\n");
    ASSERT_TRUE(WaitFor([&] { return log.Contains("Registrazione non riuscita"); }));
    // The failure has been logged but the button is still locked: as with signing in, only the
    // timer gives it back, here checked at 13.2 seconds.
    EXPECT_FALSE(Interactable("Button_Register"));
    Run("seconds 13.2\nexpect-interactable Button_Register true\n");
    EXPECT_EQ(TextOf("TexT_Login"), kServerMessage);
    EXPECT_TRUE(FindObject("RegistrationParent")->activeSelf());
    // The registration panel covers the sign-in panel's message, so it shows it too.
    EXPECT_EQ(TextOf("Text_RegisterError"), kServerMessage);
}

}  // namespace
