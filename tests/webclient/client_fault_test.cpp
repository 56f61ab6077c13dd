// Every way an answer can go wrong, and the error each operation then fails with.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/fault_server.h"
#include "tests/webclient/web_test.h"
#include "webclient/tarvessa_api.h"

using namespace trephine;
using trephine::testing::FaultServer;
using trephine::testing::WebTest;
using Behaviour = FaultServer::Behaviour;

namespace {

using ClientFaults = WebTest;

// Each operation, so every fault is seen by list, user and module answers alike.
std::vector<std::pair<const char*, std::function<Task<void>(const TarvessaApi&)>>> Operations() {
    auto drop = [](auto task) -> Task<void> { co_await task; };
    return {
        {"news", [drop](const TarvessaApi& a) { return drop(a.GetNewsAsync()); }},
        {"me", [drop](const TarvessaApi& a) { return drop(a.MeAsync("a@b.example", "pw")); }},
        {"register",
         [drop](const TarvessaApi& a) {
             return drop(a.RegisterAsync(
                 Registration("pw", "A", "B", "C", "a@b.example", "D", std::nullopt)));
         }},
        {"add module",
         [drop](const TarvessaApi& a) {
             return drop(a.AddModuleAsync(UserModule("x"), "a@b.example", "pw"));
         }},
    };
}

TEST_F(ClientFaults, UnreadableAnswersAreReadingErrors) {
    struct Case {
        const char* name;
        int status;
        const char* body;
        const char* contentType;
    };
    const Case cases[] = {
        {"HTML error page with status 500", 500,
         "<html><body><h1>Internal Server Error</h1></body></html>", "text/html"},
        {"empty error body", 502, "", "text/plain"},
        {"status 204", 204, "", ""},
        {"empty 200", 200, "", "application/json"},
        {"malformed JSON", 200, R"({"firstname": "Ana", )", "application/json"},
        {"a text where an object or array is expected", 200, R"("hello")", "application/json"},
        {"a number where a text is expected", 200, R"([{"title": 42}])", "application/json"},
        {"a number too large for any number type", 200, "22e222222222", "application/json"},
    };
    for (const auto& c : cases) {
        FaultServer server(Behaviour::Reply, c.status, c.body, c.contentType);
        TarvessaApi api(server.baseUrl());
        for (const auto& [op, call] : Operations()) {
            SCOPED_TRACE(std::string(c.name) + " / " + op);
            Failure<ResponseReadError>(call(api));
        }
    }
}

TEST_F(ClientFaults, WrongShapesAreReadingErrors) {
    struct Case {
        const char* name;
        const char* body;
        std::function<Task<void>(const TarvessaApi&)> call;
    };
    auto drop = [](auto task) -> Task<void> { co_await task; };
    const std::vector<Case> cases = {
        {"an object for a list", R"({"title":"x"})",
         [drop](const TarvessaApi& a) { return drop(a.GetBannersAsync()); }},
        {"a list of texts", R"(["a","b"])",
         [drop](const TarvessaApi& a) { return drop(a.GetModulesAsync()); }},
        {"a list for a user", "[]",
         [drop](const TarvessaApi& a) { return drop(a.MeAsync("a@b.example", "pw")); }},
        {"a user without modules", R"({"firstname":"Ana","email":"a@b.example"})",
         [drop](const TarvessaApi& a) { return drop(a.MeAsync("a@b.example", "pw")); }},
        {"a user whose modules are null", R"({"firstname":"Ana","modules":null})",
         [drop](const TarvessaApi& a) {
             return drop(a.EditAsync(Edit("A", "B", "C", "D", std::nullopt), "a@b.example", "pw"));
         }},
        {"interests that are not texts", R"({"interests":[1,2],"modules":[]})",
         [drop](const TarvessaApi& a) { return drop(a.MeAsync("a@b.example", "pw")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server = FaultServer::Replying(200, c.body);
        Failure<ResponseReadError>(c.call(TarvessaApi(server.baseUrl())));
    }
}

TEST_F(ClientFaults, ErrorBodyBecomesTarvessaException) {
    FaultServer server = FaultServer::Replying(
        403,
        R"({"data":{"status":403},"message":"The password you entered is incorrect.","code":"incorrect_password"})");
    TarvessaApi api(server.baseUrl());
    for (const auto& [op, call] : Operations()) {
        SCOPED_TRACE(op);
        auto e = Failure<TarvessaException>(call(api));
        EXPECT_EQ(e.Code(), "incorrect_password");
        EXPECT_STREQ(e.what(), "The password you entered is incorrect.");
    }
}

TEST_F(ClientFaults, RefusedConnectionIsATransportError) {
    TarvessaApi api("http://127.0.0.1:" + std::to_string(FaultServer::UnusedPort()) +
                    "/wp-json/plugin-tarvessa-api/v1/");
    for (const auto& [op, call] : Operations()) {
        SCOPED_TRACE(op);
        auto e = Failure<TransportError>(call(api));
        EXPECT_FALSE(e.timedOut());
    }
}

TEST_F(ClientFaults, NoAnswerEndsAtTheTimeout) {
    FaultServer server(Behaviour::Silent);
    HttpOptions options;
    options.timeout = std::chrono::milliseconds(300);
    TarvessaApi api(server.baseUrl(), options);
    auto e = Failure<TransportError>(api.MeAsync("a@b.example", "pw"));
    EXPECT_TRUE(e.timedOut()) << e.what();
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClientFaults, OversizedBodyIsAReadingError) {
    for (auto behaviour : {Behaviour::OversizedDeclared, Behaviour::OversizedStreamed}) {
        FaultServer server(behaviour);
        auto e = Failure<ResponseReadError>(TarvessaApi(server.baseUrl()).GetNewsAsync());
        EXPECT_NE(std::string(e.what()).find("larger than"), std::string::npos) << e.what();
    }
}

TEST_F(ClientFaults, BodyOfExactlyTheCapIsRead) {
    const std::size_t cap = HttpOptions{}.maxBodyBytes;
    FaultServer atCap = FaultServer::Replying(200, "[" + std::string(cap - 2, ' ') + "]");
    EXPECT_TRUE(Value(TarvessaApi(atCap.baseUrl()).GetNewsAsync()).empty());
    FaultServer overCap = FaultServer::Replying(200, "[" + std::string(cap - 1, ' ') + "]");
    Failure<ResponseReadError>(TarvessaApi(overCap.baseUrl()).GetNewsAsync());
}

}  // namespace
