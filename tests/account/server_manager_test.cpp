// The account manager against the local service: error codes to form feedback, what it writes
// to the settings store on success and failure, and the offline user.
#include <gtest/gtest.h>

#include <optional>

#include "account/server_manager.h"
#include "tests/account/account_fixture.h"

using namespace trephine;
using trephine::testing::AccountTest;
using Area = ErrorController::ErrorArea;
using Field = ErrorController::ErrorField;

namespace {

// Fixture for the account tests. Each test starts in an empty scene and reaches the manager and
// the settings store through their Instance() calls at every use, so no reference taken before a
// Restart() is carried past it.
class AccountManager : public AccountTest {
  protected:
    AccountManager() {
        // The scene has to be registered before LoadSceneNow() asks for it by name. Its builder
        // adds nothing, so what appears in the scene comes from the test itself.
        Registry::Get().RegisterScene("Test_Empty", [](Scene&) {});
        engine->LoadSceneNow("Test_Empty");
    }
    ServerManager& manager() { return ServerManager::Instance(); }
    SavingsController& savings() { return SavingsController::Instance(); }

    // Runs the task to its end; its error code when it ended with a service error.
    std::optional<std::string> Finish(const Task<void>& task) {
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. A
        // timeout is recorded as a failure and the code goes on to look at the task.
        EXPECT_TRUE(WaitFor([&] { return task.IsCompleted(); }));
        if (!task.IsFaulted()) return std::nullopt;
        // Result() rethrows what ended the task, which is how the exception's type becomes visible
        // here and service errors can be told from all others.
        try {
            task.Result();
        } catch (const TarvessaException& e) {
            return e.Code();
        } catch (...) {
            // A fixed text instead of nullopt, so a failure of another kind can't be taken for
            // success when a test compares the return value.
            return "(not a service error)";
        }
        return std::nullopt;
    }
};

// Feeds each code straight to SplitSpecificError(), with no request involved. For example
// "invalid_email" must raise exactly one pair, Login with UsernameMatch, while "rest_forbidden"
// must raise nothing.
TEST_F(AccountManager, ServiceCodesBecomeFormFeedback) {
    struct Case {
        const char* code;
        // Empty means that the event must not be raised at all for this code.
        std::optional<std::pair<Area, Field>> feedback;
    };
    const Case cases[] = {
        {"invalid_username", std::pair{Area::Login, Field::UsernameMatch}},
        {"invalid_email", std::pair{Area::Login, Field::UsernameMatch}},
        {"incorrect_password", std::pair{Area::Login, Field::PasswordNotValid}},
        {"email_exists", std::pair{Area::Register, Field::MailAlreadyExists}},
        {"rest_forbidden", std::nullopt},
        {"rest_invalid_param", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // A new vector for each case, declared before the subscription whose lambda writes to it,
        // so the subscription is destroyed first.
        std::vector<std::pair<Area, Field>> raised;
        Subscription s =
            manager().OnErrorSend.Subscribe([&](Area a, Field f) { raised.emplace_back(a, f); });
        manager().SplitSpecificError(c.code);
        if (c.feedback) {
            // ASSERT guards the access to raised[0] below; an empty vector there would be
            // undefined behaviour.
            ASSERT_EQ(raised.size(), 1u) << c.code;
            EXPECT_EQ(raised[0], *c.feedback) << c.code;
        } else {
            EXPECT_TRUE(raised.empty()) << c.code;
        }
    }
}

// The refused sign-in comes first, on a store holding older credentials, so one run shows that
// failure leaves them alone and success replaces them.
TEST_F(AccountManager, LoginStoresTheCredentialsJustUsedAndAWrongPasswordStoresNothing) {
    CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena");
    // These values differ from both sign-in attempts below. Finding them unchanged after the
    // refusal shows that nothing was written.
    savings().SetSaving("Email", "old@clinic.example");
    savings().SetSaving("Password", "old-password");

    std::vector<std::pair<Area, Field>> feedback;
    int serverErrors = 0;
    Subscription s1 =
        manager().OnErrorSend.Subscribe([&](Area a, Field f) { feedback.emplace_back(a, f); });
    Subscription s2 = manager().OnServerErrorFound.Subscribe([&] { ++serverErrors; });

    EXPECT_EQ(Finish(manager().Login("elena@clinic.example", "wrong-password")),
              "incorrect_password");
    EXPECT_EQ(feedback,
              (std::vector<std::pair<Area, Field>>{{Area::Login, Field::PasswordNotValid}}));
    // The general error event comes once, in addition to the specific feedback checked above.
    EXPECT_EQ(serverErrors, 1);
    EXPECT_FALSE(manager().user);
    EXPECT_FALSE(savings().GetLogin());
    EXPECT_EQ(savings().GetLoginEmail(), "old@clinic.example");
    EXPECT_EQ(savings().GetLoginPW(), "old-password");

    // currentUser still holds other values: the login flag rewrites them, the ones used win.
    manager().currentUser.email = "stale@clinic.example";
    manager().currentUser.password = "stale";
    EXPECT_EQ(Finish(manager().Login("elena@clinic.example", "Aneurysm-clip")), std::nullopt);
    // Stops the test here if no user was set, since the next line dereferences it.
    ASSERT_TRUE(manager().user);
    EXPECT_EQ(manager().user->Firstname(), "Elena");
    EXPECT_TRUE(savings().GetLogin());
    EXPECT_EQ(savings().GetLoginEmail(), "elena@clinic.example");
    EXPECT_EQ(savings().GetLoginPW(), "Aneurysm-clip");
    // Neither the accepted nor the refused password may appear in the log.
    EXPECT_FALSE(log.Contains("Aneurysm-clip")) << log.All();
    EXPECT_FALSE(log.Contains("wrong-password")) << log.All();
}

// With the service stopped there is no error code to translate, so the form gets no feedback and
// the server error event stays silent too. The task still ends as faulted, which is how the caller
// learns of it.
TEST_F(AccountManager, TransportFailuresGiveNoFeedback) {
    StopService();
    int feedback = 0, serverErrors = 0;
    Subscription s1 = manager().OnErrorSend.Subscribe([&](Area, Field) { ++feedback; });
    Subscription s2 = manager().OnServerErrorFound.Subscribe([&] { ++serverErrors; });
    Task<void> task = manager().Login("elena@clinic.example", "Aneurysm-clip");
    // Finish() gives this text because the exception is not a TarvessaException.
    EXPECT_EQ(Finish(task), "(not a service error)");
    EXPECT_EQ(feedback, 0);
    EXPECT_EQ(serverErrors, 0);
    EXPECT_FALSE(savings().GetLogin());
}

TEST_F(AccountManager, OfflineUserComesFromTheStoreAndClearingKeepsTheName) {
    // With nothing stored yet, the texts are empty and the module list is null, which differs from
    // the empty list a fetched user has.
    CurrentUser& empty = manager().GerUserOffline();
    EXPECT_EQ(empty.email, "");
    EXPECT_EQ(empty.name, "");
    EXPECT_EQ(empty.password, "");
    EXPECT_EQ(empty.modules, nullptr);

    savings().SetSaving("Email", "elena@clinic.example");
    savings().SetSaving("Password", "Aneurysm-clip");
    savings().SetRegistration("Elena");
    // Asked for again after the store was written: the call has to pick up the stored values.
    CurrentUser& stored = manager().GerUserOffline();
    EXPECT_EQ(stored.email, "elena@clinic.example");
    EXPECT_EQ(stored.name, "Elena");
    EXPECT_EQ(stored.password, "Aneurysm-clip");

    // Clears the address, the password and the login flag in the store, and the address and name
    // in currentUser.
    manager().ClearPrefs();
    EXPECT_EQ(manager().currentUser.email, "");
    EXPECT_EQ(manager().currentUser.name, "");
    EXPECT_EQ(savings().GetLoginEmail(), "");
    EXPECT_EQ(savings().GetLoginPW(), "");
    EXPECT_FALSE(savings().GetLogin());
    // The stored name outlives the clearing, so the offline user gets it back below although
    // currentUser.name was just emptied.
    EXPECT_EQ(savings().GetLoginName(), "Elena");
    EXPECT_EQ(manager().GerUserOffline().name, "Elena");
}

TEST_F(AccountManager, AtStartTheOfflineUserIsRebuiltFromTheStore) {
    savings().SetSaving("Email", "elena@clinic.example");
    savings().SetSaving("Password", "Aneurysm-clip");
    savings().SetRegistration("Elena");
    // The restart comes after the writes, so the values expected below can only be met if the
    // store keeps them across it.
    Restart();
    StopService();  // an offline start: the preference request fails silently
    engine->LoadSceneNow("Test_Empty");
    int feedback = 0;
    // Asking for the manager before Frames(1) means that it exists when that frame runs its start.
    Subscription s = manager().OnErrorSend.Subscribe([&](Area, Field) { ++feedback; });
    Frames(1);
    EXPECT_EQ(manager().currentUser.email, "elena@clinic.example");
    EXPECT_EQ(manager().currentUser.password, "Aneurysm-clip");
    EXPECT_EQ(manager().currentUser.name, "Elena");
    EXPECT_EQ(manager().currentUser.modules, nullptr);
    // The request ends some time after the first frame, so the test waits for its trace in the log
    // before checking that no preference and no feedback arrived.
    EXPECT_TRUE(WaitFor([&] { return log.Contains("GetPreferences"); }));
    EXPECT_TRUE(manager().allPreferences.empty());
    EXPECT_EQ(feedback, 0);
}

TEST_F(AccountManager, FetchedUserFillsAnEmptyNameOnlyAndTheOfflineUserTakesItsModules) {
    CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena");
    manager();
    Frames(1);  // it starts by rebuilding currentUser from the (empty) store
    // Set after the first frame, because the rebuild in that frame would overwrite it. The name is
    // left empty so that the fetch has something to fill.
    manager().currentUser = {"elena@clinic.example", "", nullptr, "Aneurysm-clip"};
    EXPECT_EQ(Finish(manager().GetUserFromServer()), std::nullopt);
    EXPECT_EQ(manager().currentUser.name, "Elena");
    EXPECT_EQ(savings().GetLoginName(), "Elena");

    // Changed in both places, as the fetch above filled both. The second fetch brings the
    // account's own name again and must replace neither.
    manager().currentUser.name = "Earlier";
    savings().SetRegistration("Earlier");
    EXPECT_EQ(Finish(manager().GetUserFromServer()), std::nullopt);
    EXPECT_EQ(manager().currentUser.name, "Earlier");
    EXPECT_EQ(savings().GetLoginName(), "Earlier");

    CurrentUser& offline = manager().GerUserOffline();
    ASSERT_NE(offline.modules, nullptr);  // fetched: an empty list, not none
    EXPECT_TRUE(offline.modules->empty());
}

TEST_F(AccountManager, RegistrationStoresTheNameAndAnAddressInUseIsReported) {
    std::vector<std::string> debugLines;
    int completed = 0;
    Subscription s1 = manager().OnDebugUpdate.Subscribe(
        [&](const std::string& line, DebugController::Mode) { debugLines.push_back(line); });
    Subscription s2 = manager().OnRegistrationComplete.Subscribe([&] { ++completed; });
    Registration registration("Aneurysm-clip", "Elena", "Conti", "italy", "elena@clinic.example",
                              "Resident", std::vector<std::string>{"vascular"});
    // A successful registration raises its event once and puts the name in both the store and
    // currentUser.
    EXPECT_EQ(Finish(manager().Register(registration)), std::nullopt);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(savings().GetLoginName(), "Elena");
    EXPECT_EQ(manager().currentUser.name, "Elena");
    EXPECT_EQ(debugLines,
              std::vector<std::string>{"User: elena@clinic.example,\nRegistration Completed!"});
    EXPECT_FALSE(savings().GetLogin()) << "registering does not sign in";

    std::vector<std::pair<Area, Field>> feedback;
    Subscription s3 =
        manager().OnErrorSend.Subscribe([&](Area a, Field f) { feedback.emplace_back(a, f); });
    // Another person with the address just registered; the last argument is optional and left out
    // here.
    Registration again("Other-password", "Marta", "Rossi", "italy", "elena@clinic.example", "",
                       std::nullopt);
    EXPECT_EQ(Finish(manager().Register(again)), "email_exists");
    EXPECT_EQ(feedback,
              (std::vector<std::pair<Area, Field>>{{Area::Register, Field::MailAlreadyExists}}));
    // Still one: a refused registration raises no completion event and, as the next line shows,
    // leaves the stored name as it was.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(savings().GetLoginName(), "Elena");

    // An address the form accepts and the service refuses is marked on the registration form,
    // not on the sign-in panel behind it.
    feedback.clear();
    Registration noDomainDot("Other-password", "Marta", "Rossi", "italy", "marta@clinic", "",
                             std::nullopt);
    // The same code passed to SplitSpecificError() directly gives the Login area, as the table in
    // the first test shows. Register() has to report it under Register and Mail instead.
    EXPECT_EQ(Finish(manager().Register(noDomainDot)), "invalid_email");
    EXPECT_EQ(feedback, (std::vector<std::pair<Area, Field>>{{Area::Register, Field::Mail}}));
    EXPECT_EQ(completed, 1);
}

TEST_F(AccountManager, PreferencesArriveOnceInServiceOrder) {
    int completed = 0;
    // Subscribed before the first frame, since the request starts there and the event comes only
    // once.
    Subscription s = manager().OnPreferenceCompleted.Subscribe([&] { ++completed; });
    Frames(1);  // the manager starts and asks for them
    ASSERT_TRUE(WaitFor([&] { return completed == 1; }));
    // ASSERT, because front() and back() need a list that isn't empty.
    ASSERT_EQ(manager().allPreferences.size(), 8u);
    EXPECT_EQ(manager().allPreferences.front().first, "vascular");
    EXPECT_EQ(manager().allPreferences.back().first, "trauma");
    // A second request meets codes already present and fails without a second event.
    Task<void> again = manager().GetPreferences();
    ASSERT_TRUE(WaitFor([&] { return again.IsCompleted(); }));
    EXPECT_TRUE(again.IsFaulted());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(manager().allPreferences.size(), 8u);
}

}  // namespace

// Whether the stored name is kept depends on comparing the stored address with the one signing in,
// without regard to case.
TEST_F(AccountManager, SigningInKeepsTheStoredNameOfTheSameAccountOnly) {
    CreateAccount("elena@clinic.example", "Aneurysm-clip", "Elena");
    CreateAccount("marco@clinic.example", "Burr-hole-1", "Marco");
    manager();
    Frames(1);
    // The stored address tells whose name is stored, so it has to be written together with the
    // name for the first sign-in to count as the same account.
    savings().SetSaving("Email", "elena@clinic.example");
    savings().SetRegistration("Nella");  // the name this user goes by here

    // The same account in another case keeps its name; another account brings its own.
    EXPECT_EQ(Finish(manager().Login("ELENA@Clinic.Example", "Aneurysm-clip")), std::nullopt);
    EXPECT_EQ(savings().GetLoginName(), "Nella");
    EXPECT_EQ(Finish(manager().Login("marco@clinic.example", "Burr-hole-1")), std::nullopt);
    EXPECT_EQ(savings().GetLoginName(), "Marco");
}
