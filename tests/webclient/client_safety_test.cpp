// The client's safety rules: credentials never in the clear to another machine, never in the
// log; only loopback counts as this machine.
#include <gtest/gtest.h>

#include "tests/support/fault_server.h"
#include "tests/webclient/web_test.h"
#include "webclient/tarvessa_api.h"

using namespace trephine;
using trephine::testing::FaultServer;
using trephine::testing::WebTest;

namespace {

TEST(LoopbackHost, OnlyThisMachine) {
    for (const char* host :
         {"127.0.0.1", "127.255.10.2", "localhost", "LocalHost", "localhost.", "[::1]", "::1"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"128.0.0.1", "10.0.0.1", "192.168.1.20", "127.0.0.1.attacker.example",
                             "localhost.attacker.example", "1270.0.0.1", "127.0.0", "[::2]",
                             "[::ffff:127.0.0.1]", "service.example", ""})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(Base64, StandardAlphabetWithPadding) {
    EXPECT_EQ(Base64Encode(""), "");
    EXPECT_EQ(Base64Encode("f"), "Zg==");
    EXPECT_EQ(Base64Encode("fo"), "Zm8=");
    EXPECT_EQ(Base64Encode("foo"), "Zm9v");
    EXPECT_EQ(Base64Encode("\xff\xfe\xfd"), "//79");
    EXPECT_EQ(Base64Encode("jürgen@klinik.example:Schädel7!"),
              "asO8cmdlbkBrbGluaWsuZXhhbXBsZTpTY2jDpGRlbDch");
}

using ClientSafety = WebTest;

TEST_F(ClientSafety, CredentialsOverPlainHttpToAnotherHostAreRefusedBeforeSending) {
    FaultServer server = FaultServer::Replying(200, R"({"modules":[]})");
    // The IPv4-mapped form reaches the local test server, but it is not a loopback name the
    // client trusts: had the rule failed, the request would show up at the server.
    TarvessaApi api("http://[::ffff:127.0.0.1]:" + std::to_string(server.port()) +
                    "/wp-json/plugin-tarvessa-api/v1/");
    auto e = Failure<UnsafeRequestError>(api.MeAsync("ana@x.example", "pässwörd"));
    EXPECT_NE(std::string(e.what()).find("plain HTTP"), std::string::npos) << e.what();
    Failure<UnsafeRequestError>(
        api.EditAsync(Edit("A", "R", "S", "F", std::nullopt), "ana@x.example", "pw"));
    Failure<UnsafeRequestError>(api.AddModuleAsync(UserModule("quiz"), "ana@x.example", "pw"));
    EXPECT_TRUE(server.requests().empty());

    // Without credentials there is nothing to protect, and the same address is used.
    Value(api.MeAsync("", ""));
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(ClientSafety, NoCredentialInTheLog) {
    const std::string password = "Pässwort-Geheim-91";
    const std::string token = Base64Encode("ana@x.example:" + password);
    FaultServer wrong =
        FaultServer::Replying(403, R"({"code":"incorrect_password","message":"Wrong password."})");
    FaultServer html(FaultServer::Behaviour::Reply, 500, "<html>error</html>", "text/html");
    std::vector<Task<User>> tasks = {
        TarvessaApi(wrong.baseUrl()).MeAsync("ana@x.example", password),
        TarvessaApi(html.baseUrl()).MeAsync("ana@x.example", password),
        TarvessaApi("http://127.0.0.1:" + std::to_string(FaultServer::UnusedPort()) + "/v1/")
            .MeAsync("ana@x.example", password),
        TarvessaApi("http://[::ffff:127.0.0.1]:9/v1/").MeAsync("ana@x.example", password),
    };
    for (auto& t : tasks) Launch(t, "sign-in");  // failures go to the log
    for (auto& t : tasks) ASSERT_TRUE(Finish(t));
    Frames(2);
    EXPECT_EQ(log.Count(Log::Level::Error), 4) << log.All();
    EXPECT_EQ(log.All().find(password), std::string::npos) << log.All();
    EXPECT_EQ(log.All().find(token), std::string::npos);
    EXPECT_EQ(log.All().find("Authorization"), std::string::npos);
}

}  // namespace
