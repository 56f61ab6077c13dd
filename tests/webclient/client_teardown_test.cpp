// Shutting down with a request outstanding against a server that never answers: the transfer is
// aborted, not waited for, and what awaited it is freed (the sanitizer job checks that nothing of
// it leaks). The bounds are far below the server's own hold and the client's timeout, so a
// client that waits instead of aborting fails them.
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <stop_token>
#include <thread>
#include <utility>

#include "account/server_manager.h"
#include "app/scene_names.h"
#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "tests/support/app_fixture.h"
#include "tests/support/fault_server.h"
#include "tests/support/frame_witness.h"
#include "webclient/http_client.h"
#include "webclient/tarvessa_api.h"

using namespace trephine;
using trephine::testing::AppTest;
using trephine::testing::FaultServer;
using trephine::testing::FrameWitness;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPromptly = std::chrono::seconds(5);  // the server holds for 10 s, curl for 60 s

HttpOptions Patient() {
    HttpOptions options;
    options.connectTimeout = std::chrono::seconds(60);
    options.timeout = std::chrono::seconds(60);
    return options;
}

bool WaitForRequests(const FaultServer& server, std::size_t n) {
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (server.requests().size() < n && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server.requests().size() >= n;
}

TEST(RequestStop, AbortsTheTransferAtOnceWhateverItWaitsFor) {
    FaultServer server(FaultServer::Behaviour::Silent);
    const HttpRequest request{
        "GET", server.baseUrl() + "me", {"Accept: application/json"}, "", false};
    for (bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stopped before it starts"
                               : "stopped while it waits for the answer");
        std::stop_source stop;
        if (stopFirst) stop.request_stop();
        std::exception_ptr error;
        std::thread worker([&] {
            try {
                PerformRequest(request, Patient(), stop.get_token());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (!stopFirst) ASSERT_TRUE(WaitForRequests(server, 1));
        const auto stoppedAt = Clock::now();
        stop.request_stop();
        worker.join();
        EXPECT_LT(Clock::now() - stoppedAt, kPromptly);
        ASSERT_TRUE(error);
        EXPECT_THROW(std::rethrow_exception(error), TaskCancelled);
    }
    EXPECT_EQ(server.requests().size(), 1u) << "a request stopped before it started was sent";
}

struct AccountScreen : Component {
    bool answered = false;
    Task<void> SignIn(const TarvessaApi& api, FrameWitness) {
        co_await api.MeAsync("ana@example.org", "secret");
        answered = true;
    }
};

TEST(ClientTeardown, AnEngineGoingAwayStopsItsRequestsAndFreesTheirAwaiters) {
    FaultServer server(FaultServer::Behaviour::Silent);
    TarvessaApi api(server.baseUrl(), Patient());
    bool freed = false;
    auto engine = std::make_unique<Engine>();
    auto* screen = CreateObject("Login")->AddComponent<AccountScreen>();
    engine->RunFrames(1);
    Launch(screen->SignIn(api, FrameWitness(&freed)), "SignIn");
    ASSERT_TRUE(WaitForRequests(server, 1));
    engine->RunFrames(3);
    const auto tornDownAt = Clock::now();
    engine.reset();
    EXPECT_LT(Clock::now() - tornDownAt, kPromptly);
    EXPECT_TRUE(freed) << "the awaiting coroutine frame was never destroyed";
}

// The whole app on its start scene with a signed-in account kept from an earlier run: the
// account manager asks for the preferences and the login screen for the user; the service never
// answers either.
using AppTeardown = AppTest;

TEST_F(AppTeardown, QuitsAtOnceWithTheAccountRequestsOutstanding) {
    FaultServer server(FaultServer::Behaviour::Silent);
    Config::Get().Set("webServiceBaseUrl", server.baseUrl());
    ASSERT_TRUE(engine->LoadSceneNow(SceneNames::Start));
    CurrentUser& user = ServerManager::Instance().currentUser;
    user.email = "ana@example.org";
    user.password = "Burr-hole-1";
    SavingsController::Instance().SetSaving(SavingsController::SavingType::Login, true);
    Restart();
    ASSERT_TRUE(engine->LoadSceneNow(SceneNames::Start));
    auto deadline = Clock::now() + std::chrono::seconds(10);
    while (server.requests().size() < 2 && Clock::now() < deadline) {
        engine->Step(1.0 / 60.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(server.requests().size(), 2u) << "the app sent no account requests";
    EXPECT_EQ(engine->activeScene()->name(), "NS_Dashboard");
    const auto tornDownAt = Clock::now();
    engine.reset();
    EXPECT_LT(Clock::now() - tornDownAt, kPromptly);
}

}  // namespace
