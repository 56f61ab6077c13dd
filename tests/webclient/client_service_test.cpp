// The client against the real local web service on loopback: every operation, with and without
// credentials, UTF-8 credentials, empty module lists and registrations without interests.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "service/server.h"
#include "tests/webclient/web_test.h"
#include "webclient/tarvessa_api.h"

using namespace trephine;
using trephine::service::TarvessaService;
using trephine::testing::WebTest;

namespace {

class ClientAgainstService : public WebTest {
  protected:
    static void SetUpTestSuite() {
        service = std::make_unique<TarvessaService>(TarvessaService::Options{});
        service->Start();
    }
    static void TearDownTestSuite() { service.reset(); }

    // A fresh address per test, so tests never meet each other's accounts.
    static std::string NewEmail(const std::string& local) {
        static std::atomic<int> counter{0};
        return local + "." + std::to_string(++counter) + "@clinic.example";
    }
    User RegisterUser(const std::string& email, const std::string& password) {
        return Value(api.RegisterAsync(
            Registration(password, "Giulia", "Ferri", "Italy", email, "Resident", std::nullopt)));
    }

    static std::unique_ptr<TarvessaService> service;
    TarvessaApi api{service->baseUrl()};
};
std::unique_ptr<TarvessaService> ClientAgainstService::service;

TEST_F(ClientAgainstService, ContentListsComeInServiceOrder) {
    auto preferences = Value(api.GetPreferencesAsync());
    ASSERT_GE(preferences.size(), 5u);
    EXPECT_EQ(preferences[0].Code(), "vascular");
    EXPECT_EQ(preferences[0].Name(), "Cerebrovascular neurosurgery");

    auto modules = Value(api.GetModulesAsync());
    ASSERT_FALSE(modules.empty());
    EXPECT_EQ(modules[0].Code(), "craniotomy");
    for (const auto& m : modules) {
        EXPECT_FALSE(m.Name().empty());
        EXPECT_EQ(m.Image().rfind(service->origin() + "/media/", 0), 0u) << m.Image();
    }

    auto news = Value(api.GetNewsAsync());
    auto banners = Value(api.GetBannersAsync());
    ASSERT_FALSE(news.empty());
    ASSERT_FALSE(banners.empty());
    for (const auto& n : news) {
        EXPECT_FALSE(n.Title().empty());
        EXPECT_FALSE(n.Text().empty());
        EXPECT_EQ(n.Url().rfind("https://", 0), 0u);
    }
    EXPECT_FALSE(banners[0].Title().empty());
}

TEST_F(ClientAgainstService, AccountLifecycle) {
    const std::string email = NewEmail("giulia.ferri"), password = "Craniotomy-2026";
    User registered = RegisterUser(email, password);
    EXPECT_EQ(registered.Email(), email);
    EXPECT_EQ(registered.Firstname(), "Giulia");
    EXPECT_TRUE(registered.Interests().empty());  // sent as null: none chosen
    EXPECT_TRUE(registered.Modules().empty());

    User me = Value(api.MeAsync(email, password));
    EXPECT_EQ(me.Lastname(), "Ferri");
    EXPECT_EQ(me.Country(), "Italy");
    EXPECT_EQ(me.Position(), "Resident");

    User edited = Value(api.EditAsync(Edit("Giulia", "Ferri-Rossi", "Switzerland", "Fellow",
                                           std::vector<std::string>{"skull_base", "vascular"}),
                                      email, password));
    EXPECT_EQ(edited.Lastname(), "Ferri-Rossi");
    EXPECT_EQ(edited.Country(), "Switzerland");
    EXPECT_EQ(edited.Interests(), (std::vector<std::string>{"skull_base", "vascular"}));
    EXPECT_EQ(edited.Email(), email);  // an edit never changes the address

    EXPECT_EQ(Value(api.AddModuleAsync(UserModule("aneurysm"), email, password)).Id(), "aneurysm");
    EXPECT_EQ(Value(api.AddModuleAsync(UserModule("craniotomy"), email, password)).Id(),
              "craniotomy");
    me = Value(api.MeAsync(email, password));
    ASSERT_EQ(me.Modules().size(), 2u);
    EXPECT_EQ(me.Modules()[0].Id(), "aneurysm");
    EXPECT_EQ(me.Modules()[1].Id(), "craniotomy");
    EXPECT_EQ(me.Interests(), (std::vector<std::string>{"skull_base", "vascular"}));
}

TEST_F(ClientAgainstService, Utf8Credentials) {
    const std::string email = NewEmail("jürgen.müller"), password = "Schädel-Öffnung 7";
    RegisterUser(email, password);
    EXPECT_EQ(Value(api.MeAsync(email, password)).Email(), email);
    auto e = Failure<TarvessaException>(api.MeAsync(email, "Schadel-Offnung 7"));
    EXPECT_EQ(e.Code(), "incorrect_password");
}

TEST_F(ClientAgainstService, ServiceErrorsCarryTheirCode) {
    const std::string email = NewEmail("marco.bianchi"), password = "Pterional#1";
    RegisterUser(email, password);

    struct Case {
        const char* name;
        std::function<Task<User>()> call;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"wrong password", [&] { return api.MeAsync(email, "Pterional#2"); }, "incorrect_password"},
        {"unknown address", [&] { return api.MeAsync(NewEmail("nobody"), password); },
         "invalid_email"},
        {"user name, not an address", [&] { return api.MeAsync("marco", password); },
         "invalid_username"},
        // Either half empty: no credentials are sent at all, and the service refuses.
        {"empty password", [&] { return api.MeAsync(email, ""); }, "rest_forbidden"},
        {"empty address", [&] { return api.MeAsync("", password); }, "rest_forbidden"},
        {"edit without credentials",
         [&] {
             return api.EditAsync(Edit("M", "B", "Italy", "Consultant", std::nullopt), email, "");
         },
         "rest_forbidden"},
        {"address already registered",
         [&] {
             return api.RegisterAsync(
                 Registration(password, "M", "B", "Italy", email, "Consultant", std::nullopt));
         },
         "email_exists"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Failure<TarvessaException>(c.call());
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_STRNE(e.what(), "");
    }
    auto e = Failure<TarvessaException>(api.AddModuleAsync(UserModule("aneurysm"), "", password));
    EXPECT_EQ(e.Code(), "rest_forbidden");
}

TEST_F(ClientAgainstService, OverlappingRequestsAllComplete) {
    std::vector<Task<std::vector<Preference>>> tasks;
    for (int i = 0; i < 24; ++i) tasks.push_back(api.GetPreferencesAsync());
    for (auto& t : tasks) EXPECT_FALSE(Value(t).empty());
}

}  // namespace
