// The local web service on loopback for its tests: a fresh data file per test, an HTTP client
// and raw sockets for what no well-behaved client sends.
#pragma once
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "service/server.h"

namespace trephine::service::testing {

using nlohmann::json;

std::string Api(const std::string& path);
httplib::Headers Basic(const std::string& user, const std::string& password);

extern const char* kRegistration;

TarvessaService::Options ServiceOptions(
    int port, std::string dataFile,
    std::string mediaDir = "");  // Elena Conti, password "Aneurysm-clip"

class Service : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // A new service on the same data file; `options` without port and data file.
    void Restart(TarvessaService::Options options = {});
    // Status and body of a request; the body must be JSON.
    std::pair<int, json> Call(const std::string& method, const std::string& path,
                              const std::string& body = "", const httplib::Headers& headers = {});
    std::string Host() const;  // the Host header this service answers: "127.0.0.1:PORT"

    std::filesystem::path dataFile;
    std::unique_ptr<TarvessaService> service;
    std::unique_ptr<httplib::Client> client;
};

// One TCP connection to the service from a loopback address of choice, for requests written by
// hand. Every wait is bounded.
class RawConnection {
  public:
    RawConnection(int port, const char* source = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(const std::string& bytes);  // false once the service has closed the connection
    // The status of the next answer (its body read past), or 0 when the connection closes
    // first or nothing arrives within `limit`.
    int ReadStatus(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // True when the service has closed the connection, waiting at most `limit` for it.
    bool Closed(std::chrono::milliseconds limit = std::chrono::milliseconds(0));

  private:
    int fd_ = -1;
    std::string pending_;
};

// The status of one request written by hand, sent on a new connection.
int RawStatus(int port, const std::string& request, const char* source = "127.0.0.1");

}  // namespace trephine::service::testing
