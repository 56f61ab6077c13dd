// The HTTP side of the local web service, on libmicrohttpd: event-driven connection threads that
// no slow or silent client can hold, limits on what one client can open and send, and a small
// pool of workers for the answers that cost real work (password hashing), so that the quick
// answers never wait behind them.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct MHD_Daemon;
struct MHD_Connection;

namespace trephine::service {

struct HttpRequest {
    std::string method;
    std::string path;                            // percent-decoded, without the query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::string clientAddress;  // numeric IP address of the peer

    // The header's value, or an empty text when the request has none.
    const std::string& Header(const std::string& lowerCaseName) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    int fileFd =
        -1;  // when set, the answer is this open file (fileSize bytes from fileOffset), then closed
    unsigned long long fileSize = 0;
    unsigned long long fileOffset = 0;
};

struct HttpLimits {
    // The head and body of a request must have arrived this long after the connection was
    // accepted or its previous answer sent, however steadily a client trickles its bytes.
    std::chrono::milliseconds requestDeadline{10000};
    unsigned idleTimeoutSeconds = 10;  // a connection that sends nothing for this long is closed
    unsigned maxConnections = 800;     // fewer where the process may not open two files for each
    unsigned maxConnectionsPerAddress = 600;
    std::size_t maxHeadBytes = 32 * 1024;  // request line and headers together
    std::size_t maxHeaders = 100;
    std::size_t maxBodyBytes = 64 * 1024;
    unsigned connectionThreads = 4;
    unsigned workers = 4;  // the slow answers computed at once
};

class HttpServer {
  public:
    using QuickHandler = std::function<std::optional<HttpResponse>(const HttpRequest&)>;
    using SlowHandler = std::function<HttpResponse(const HttpRequest&)>;
    // Answers the server gives on its own: a refused head or body, or an answer not computed
    // because the server is stopping.
    using ErrorAnswer = std::function<HttpResponse(int status)>;

    // `quick` answers a request on a connection thread, or returns nothing to have `slow` answer
    // it on one of the workers.
    HttpServer(HttpLimits limits, QuickHandler quick, SlowHandler slow, ErrorAnswer error);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Listens on the IPv4 address and port (0: any free one); returns the port, or throws
    // std::runtime_error.
    int Start(const std::string& address, int port);
    void Stop();  // answers what is queued with 503, waits for the threads; safe to call twice

  private:
    struct RequestState;
    struct Job {
        MHD_Connection* connection;
        RequestState* state;
    };

    friend struct HttpCallbacks;  // libmicrohttpd's callbacks, which lead here

    bool Handle(MHD_Connection* connection, const char* url, const char* method,
                const char* uploadData, std::size_t* uploadDataSize, RequestState*& state);
    void WorkerLoop();
    void SweepLoop();
    void Queue(MHD_Connection* connection, const HttpResponse& answer);
    void ConnectionOpened(MHD_Connection* connection);
    void ConnectionClosed(MHD_Connection* connection);
    void ReadingStarts(MHD_Connection* connection);
    void ReadingDone(MHD_Connection* connection);
    void Completed(RequestState* state);

    HttpLimits limits_;
    QuickHandler quick_;
    SlowHandler slow_;
    ErrorAnswer error_;
    MHD_Daemon* daemon_ = nullptr;

    std::mutex jobsMutex_;
    std::condition_variable jobsReady_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> workers_;

    // Connections still reading a request: their socket and the time by which it must be read.
    struct Reading {
        int fd = -1;
        std::chrono::steady_clock::time_point deadline;
        bool active = false;
    };
    std::mutex readingMutex_;
    std::condition_variable sweepWake_;
    std::map<MHD_Connection*, Reading> reading_;
    bool sweepStop_ = false;
    std::thread sweeper_;
};

}  // namespace trephine::service
