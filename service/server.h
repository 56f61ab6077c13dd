// TarvessaService: the local implementation of the web service's REST interface, for
// development, demos and tests. Serves the content and account operations under
// /wp-json/plugin-tarvessa-api/v1/ on 127.0.0.1 only, from an SQLite data file; answers errors
// as a WordPress REST API does, with a JSON body of `code`, `message` and `data.status`.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "service/http_server.h"
#include "service/login_throttle.h"

namespace trephine::service {

class AccountStore;
class PasswordHasher;

class TarvessaService {
  public:
    struct Options {
        int port = 0;  // 0: any free port
        std::string dataFile = ":memory:";
        std::string mediaDir;  // served under /media/ when set
        // Further folders under the same /media/, searched in order after mediaDir (the app's
        // generated lesson clips, which are not authored beside the pictures).
        std::vector<std::string> moreMediaDirs;
        HttpLimits limits;
        // Failed sign-ins per account address, and per client address (which every account on
        // this machine shares, hence the larger counts).
        LoginThrottle::Policy accountThrottle;
        LoginThrottle::Policy addressThrottle{
            20,  LoginThrottle::Duration{1000},           LoginThrottle::Duration{60000},
            100, LoginThrottle::Duration{15 * 60 * 1000}, LoginThrottle::Duration{60 * 60 * 1000}};
        std::function<LoginThrottle::Clock::time_point()> clock;  // the throttles' time
    };

    explicit TarvessaService(Options options);
    ~TarvessaService();  // stops
    TarvessaService(const TarvessaService&) = delete;
    TarvessaService& operator=(const TarvessaService&) = delete;

    // Opens the data file and starts serving on a background thread; returns once connections
    // are accepted. Throws std::runtime_error when the data file or the port is unusable.
    void Start();
    void Stop();  // waits for the serving thread; safe to call twice

    int port() const { return port_; }
    std::string origin() const;   // "http://127.0.0.1:PORT"
    std::string baseUrl() const;  // origin + "/wp-json/plugin-tarvessa-api/v1/"

    static constexpr const char* kApiPath = "/wp-json/plugin-tarvessa-api/v1/";

  private:
    class Routes;

    Options options_;
    int port_ = 0;
    std::unique_ptr<PasswordHasher> hasher_;
    std::unique_ptr<AccountStore> store_;
    std::unique_ptr<Routes> routes_;
    std::unique_ptr<HttpServer> http_;
};

}  // namespace trephine::service
