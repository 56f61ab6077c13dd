// What the client puts on the wire and how it reads answers, seen by a recording server: paths,
// methods, headers, Basic credentials, request bodies byte for byte.
#include <gtest/gtest.h>

#include "tests/support/fault_server.h"
#include "tests/webclient/web_test.h"
#include "webclient/tarvessa_api.h"

using namespace trephine;
using trephine::testing::FaultServer;
using trephine::testing::WebTest;

namespace {

// A user answer with its keys out of order and keys the client does not know.
const char* kUserAnswer =
    R"({"modules":[{"id":"aneurysm","added":"2026-01-02"}],"position":"Consultant","email":"ana@x.example",)"
    R"("interests":["vascular"],"avatar":{"size":3},"lastname":"Ruiz","firstname":"Ana","country":"Spain"})";

using ClientWire = WebTest;

TEST_F(ClientWire, MeSendsBasicCredentialsOfUtf8Bytes) {
    FaultServer server = FaultServer::Replying(200, kUserAnswer);
    TarvessaApi api(server.baseUrl());
    User user = Value(api.MeAsync("ana@x.example", "pässwörd"));

    ASSERT_EQ(server.requests().size(), 1u);
    auto r = server.requests()[0];
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/wp-json/plugin-tarvessa-api/v1/me");
    EXPECT_EQ(r.headers["authorization"], "Basic YW5hQHguZXhhbXBsZTpww6Rzc3fDtnJk");
    EXPECT_EQ(r.headers["accept"], "application/json");

    EXPECT_EQ(user.Firstname(), "Ana");
    EXPECT_EQ(user.Country(), "Spain");
    EXPECT_EQ(user.Interests(), std::vector<std::string>{"vascular"});
    ASSERT_EQ(user.Modules().size(), 1u);
    EXPECT_EQ(user.Modules()[0].Id(), "aneurysm");
}

TEST_F(ClientWire, RequestBodiesHaveEveryKeyInOrderAndNullAsNull) {
    FaultServer server = FaultServer::Replying(200, kUserAnswer);
    TarvessaApi api(server.baseUrl());
    Value(api.RegisterAsync(Registration("S3cret-pw", "Ana", "Ruiz", "España", "ana@x.example",
                                         "Resident", std::nullopt)));
    Value(api.EditAsync(
        Edit("Ana", "Ruiz", "Spain", "Fellow", std::vector<std::string>{"spine", "trauma"}),
        "ana@x.example", "S3cret-pw"));

    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/wp-json/plugin-tarvessa-api/v1/register");
    EXPECT_EQ(requests[0].headers["content-type"], "application/json");
    EXPECT_EQ(requests[0].headers.count("authorization"), 0u);
    EXPECT_EQ(requests[0].body,
              R"({"country":"España","email":"ana@x.example","firstname":"Ana","interests":null,)"
              R"("lastname":"Ruiz","password":"S3cret-pw","position":"Resident"})");

    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].target, "/wp-json/plugin-tarvessa-api/v1/me/edit");
    EXPECT_EQ(requests[1].headers["content-type"], "application/json");
    EXPECT_EQ(requests[1].headers.count("authorization"), 1u);
    EXPECT_EQ(
        requests[1].body,
        R"({"country":"Spain","firstname":"Ana","interests":["spine","trauma"],"lastname":"Ruiz",)"
        R"("position":"Fellow"})");
}

TEST_F(ClientWire, AddModuleSendsAndReadsTheId) {
    FaultServer server = FaultServer::Replying(201, R"({"id":"sutures","extra":1})");
    TarvessaApi api(server.baseUrl());
    EXPECT_EQ(Value(api.AddModuleAsync(UserModule("sutures"), "ana@x.example", "pw")).Id(),
              "sutures");
    auto r = server.requests().at(0);
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/wp-json/plugin-tarvessa-api/v1/me/modules");
    EXPECT_EQ(r.body, R"({"id":"sutures"})");
}

TEST_F(ClientWire, EmptyAddressOrPasswordSendsNoAuthorization) {
    FaultServer server = FaultServer::Replying(200, kUserAnswer);
    TarvessaApi api(server.baseUrl());
    Value(api.MeAsync("", "pw"));
    Value(api.MeAsync("ana@x.example", ""));
    Value(api.EditAsync(Edit("A", "R", "Spain", "Fellow", std::nullopt), "", ""));
    FaultServer modules = FaultServer::Replying(200, R"({"id":"quiz"})");
    Value(TarvessaApi(modules.baseUrl()).AddModuleAsync(UserModule("quiz"), "ana@x.example", ""));

    auto requests = server.requests();
    requests.push_back(modules.requests().at(0));
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& r : requests) EXPECT_EQ(r.headers.count("authorization"), 0u) << r.target;
}

TEST_F(ClientWire, ListsReadInAnswerOrderAndMayBeEmpty) {
    FaultServer some = FaultServer::Replying(
        200,
        R"([{"name":"Spine surgery","code":"spine"},{"code":"trauma","name":"Neurotrauma","rank":2},{}])");
    auto preferences = Value(TarvessaApi(some.baseUrl()).GetPreferencesAsync());
    ASSERT_EQ(preferences.size(), 3u);
    EXPECT_EQ(preferences[0].Code(), "spine");
    EXPECT_EQ(preferences[1].Name(), "Neurotrauma");
    EXPECT_EQ(preferences[2].Code(), "");  // absent keys read as empty

    FaultServer none = FaultServer::Replying(200, "[]");
    TarvessaApi api(none.baseUrl());
    EXPECT_TRUE(Value(api.GetNewsAsync()).empty());
    EXPECT_TRUE(Value(api.GetBannersAsync()).empty());
    EXPECT_TRUE(Value(api.GetModulesAsync()).empty());
    auto targets = none.requests();
    ASSERT_EQ(targets.size(), 3u);
    EXPECT_EQ(targets[0].target, "/wp-json/plugin-tarvessa-api/v1/data/news");
    EXPECT_EQ(targets[1].target, "/wp-json/plugin-tarvessa-api/v1/data/banners");
    EXPECT_EQ(targets[2].target, "/wp-json/plugin-tarvessa-api/v1/data/modules");
}

TEST_F(ClientWire, UserWithEmptyModulesAndNullInterests) {
    FaultServer server =
        FaultServer::Replying(200, R"({"email":"a@b.example","interests":null,"modules":[]})");
    User user = Value(TarvessaApi(server.baseUrl()).MeAsync("a@b.example", "pw"));
    EXPECT_TRUE(user.Modules().empty());
    EXPECT_TRUE(user.Interests().empty());
    EXPECT_EQ(user.Firstname(), "");
}

TEST(ClientAddress, OperationsResolveAgainstTheBaseUrl) {
    TarvessaApi api("https://service.example/shop/wp-json/plugin-tarvessa-api/v1/");
    EXPECT_EQ(api.CreateRequest("GET", "me", "", "", nullptr).url,
              "https://service.example/shop/wp-json/plugin-tarvessa-api/v1/me");
    EXPECT_EQ(api.CreateRequest("GET", "data/news", "", "", nullptr).url,
              "https://service.example/shop/wp-json/plugin-tarvessa-api/v1/data/news");
    for (const char* bad :
         {"", "not an address", "/wp-json/v1/", "ftp://service.example/v1/", "file:///etc/passwd",
          "http://ana:secret@127.0.0.1:8765/v1/", "https://token@service.example/v1/"})
        EXPECT_THROW(TarvessaApi{bad}, std::invalid_argument) << bad;
}

}  // namespace
