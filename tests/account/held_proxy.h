// A loopback proxy in front of the local service that can hold the answers to user requests
// (GET me) until the test lets them go: a service exactly as slow as a test needs, without
// timing. Every other request, and user requests while nothing is held, pass straight through.
#pragma once
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace trephine::testing {

class HeldProxy {
  public:
    // Forwards to the service listening on 127.0.0.1:servicePort; serves under the same paths.
    explicit HeldProxy(int servicePort) : servicePort_(servicePort) {
        auto forward = [this](const httplib::Request& req, httplib::Response& res) {
            if (IsUserRequest(req)) WaitUntilLetGo();
            Forward(req, res);
        };
        server_.Get(".*", forward);
        server_.Post(".*", forward);
        server_.Put(".*", forward);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        auto deadline = std::chrono::steady_clock::now() + kBound;
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HeldProxy() {
        LetGo();
        server_.stop();
        thread_.join();
    }
    HeldProxy(const HeldProxy&) = delete;
    HeldProxy& operator=(const HeldProxy&) = delete;

    int port() const { return port_; }

    // From now on user requests wait, until LetGo (or a bound, so that no test can hang).
    void Hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void LetGo() {
        {
            std::lock_guard lock(mutex_);
            holding_ = false;
        }
        changed_.notify_all();
    }
    int waiting() const {
        std::lock_guard lock(mutex_);
        return waiting_;
    }

    static constexpr std::chrono::seconds kBound{10};

  private:
    static bool IsUserRequest(const httplib::Request& req) {
        const std::string& p = req.path;
        return req.method == "GET" && p.size() >= 3 && p.compare(p.size() - 3, 3, "/me") == 0;
    }
    void WaitUntilLetGo() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.wait_for(lock, kBound, [this] { return !holding_; });
        --waiting_;
    }
    void Forward(const httplib::Request& req, httplib::Response& res) {
        httplib::Client client("127.0.0.1", servicePort_);
        httplib::Headers headers;
        if (req.has_header("Authorization"))
            headers.emplace("Authorization", req.get_header_value("Authorization"));
        std::string type = req.get_header_value("Content-Type");
        if (type.empty()) type = "application/json";
        httplib::Result r = req.method == "GET"    ? client.Get(req.path, headers)
                            : req.method == "POST" ? client.Post(req.path, headers, req.body, type)
                                                   : client.Put(req.path, headers, req.body, type);
        if (!r) {
            res.status = 502;
            return;
        }
        res.status = r->status;
        res.set_content(r->body, r->get_header_value("Content-Type"));
    }

    int servicePort_;
    int port_ = 0;
    httplib::Server server_;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool holding_ = false;
    int waiting_ = 0;
};

}  // namespace trephine::testing
