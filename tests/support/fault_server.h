// A misbehaving HTTP server on loopback for client tests: it answers every request with one
// canned reply (any status, any body), or accepts and never answers, or sends a body larger than
// the client accepts. It records what each request carried. Every wait is bounded, so a test
// ends even when the client under test does not.
#pragma once
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace trephine::testing {

class FaultServer {
  public:
    enum class Behaviour {
        Reply,              // the canned status and body
        Silent,             // accepts, reads the request, never answers
        OversizedDeclared,  // a body over 16 MiB with its Content-Length
        OversizedStreamed,  // a body over 16 MiB without a length, ended by closing
    };
    struct CapturedRequest {
        std::string method, target, body;
        std::map<std::string, std::string> headers;  // names in lower case
    };

    explicit FaultServer(Behaviour behaviour, int status = 200, std::string body = "",
                         std::string contentType = "application/json");
    static FaultServer Replying(int status, std::string body,
                                std::string contentType = "application/json") {
        return FaultServer(Behaviour::Reply, status, std::move(body), std::move(contentType));
    }
    ~FaultServer();
    FaultServer(FaultServer&&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;  // http://127.0.0.1:PORT/wp-json/plugin-tarvessa-api/v1/
    std::vector<CapturedRequest> requests() const;

    // A loopback port with nothing listening on it (connections are refused).
    static int UnusedPort();

  private:
    void Serve();
    void Handle(int fd);
    bool ReadRequest(int fd, CapturedRequest& out);

    Behaviour behaviour_;
    int status_;
    std::string body_, contentType_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;
    mutable std::mutex mutex_;
    std::vector<CapturedRequest> requests_;
};

}  // namespace trephine::testing
