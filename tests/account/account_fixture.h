// Account tests: the app with the local web service started in-process on a free port and the
// client pointed at it. Web answers arrive on the main-thread queue, so WaitFor steps zero-length
// frames (simulated time stands still) until a condition holds, within a real-time bound.
#pragma once
#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "service/server.h"
#include "tests/support/app_fixture.h"

namespace trephine::testing {

class AccountTest : public AppTest {
  protected:
    AccountTest() {
        service = std::make_unique<service::TarvessaService>(service::TarvessaService::Options{});
        service->Start();
        Config::Get().Set("webServiceBaseUrl", service->baseUrl());
    }
    ~AccountTest() override {
        engine.reset();  // its workers finish before the service goes
        service.reset();
    }

    // Steps frames of no length until done() holds; false after `bound` of real time.
    bool WaitFor(const std::function<bool()>& done,
                 std::chrono::milliseconds bound = std::chrono::seconds(10)) {
        auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            engine->Step(0);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // The dashboard with its disclaimer already accepted, started.
    void LoadDashboard() {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Frames(2);
    }

    // Stops the service, so that the client meets a refused connection on the same address.
    void StopService() { service->Stop(); }

    // An account made directly on the service.
    void CreateAccount(const std::string& email, const std::string& password,
                       const std::string& firstname,
                       nlohmann::json interests = nlohmann::json::array()) {
        nlohmann::json body{{"email", email},         {"password", password},
                            {"firstname", firstname}, {"lastname", "Conti"},
                            {"country", "italy"},     {"position", "Resident"},
                            {"interests", interests}};
        auto r = Http().Post(Api("register"), body.dump(), "application/json");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 201) << r->body;
    }
    // The service's view of an account: status and body of GET me.
    std::pair<int, nlohmann::json> Me(const std::string& email, const std::string& password) {
        auto r =
            Http().Get(Api("me"), {httplib::make_basic_authentication_header(email, password)});
        if (!r) return {0, nullptr};
        return {r->status, nlohmann::json::parse(r->body, nullptr, false)};
    }

    std::unique_ptr<service::TarvessaService> service;

  private:
    httplib::Client Http() { return httplib::Client("127.0.0.1", service->port()); }
    static std::string Api(const std::string& path) {
        return std::string(service::TarvessaService::kApiPath) + path;
    }
};

}  // namespace trephine::testing
