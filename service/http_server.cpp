// libmicrohttpd behind the local web service: limits, the request deadline and the workers.
#include "service/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace trephine::service {

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string PeerAddress(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    if (!info || !info->client_addr) return {};
    char text[INET6_ADDRSTRLEN] = {};
    const sockaddr* address = info->client_addr;
    if (address->sa_family == AF_INET)
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text,
                    sizeof text);
    else if (address->sa_family == AF_INET6)
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
                    sizeof text);
    return text;
}

// A header sent more than once reads as its values joined by commas, as HTTP combines repeated
// fields: a second Host or Content-Type then fails the checks of the first instead of overriding
// it unseen.
MHD_Result AddHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
    auto& headers = *static_cast<std::map<std::string, std::string>*>(cls);
    auto [it, added] = headers.try_emplace(Lower(key), value ? value : "");
    if (!added) it->second.append(", ").append(value ? value : "");
    return MHD_YES;
}

// The body length a Content-Length value announces; 0 for one that is not a number, which the
// library itself refuses.
unsigned long long DeclaredLength(const std::string& value) {
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return 0;
    if (value.size() > 18) return ~0ull;
    return std::stoull(value);
}

// The connections the server may hold at once without running out of file descriptors: each
// holds its socket and, while it is sent a file, the file too. The soft limit on open files is
// raised as far as the hard limit allows to what `wanted` connections need; where it cannot be,
// fewer are accepted, so that a full house of slow readers never makes accepting (and with it
// every other client) fail for want of descriptors.
unsigned ConnectionsWithinFileLimit(unsigned wanted) {
    constexpr rlim_t kReserve = 64;  // listening socket, event loops, hashing helpers, data file
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
    const rlim_t needed = 2 * static_cast<rlim_t>(wanted) + kReserve;
    if (limit.rlim_cur < needed) {
        rlimit raised = limit;
        raised.rlim_cur =
            limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    if (limit.rlim_cur >= needed) return wanted;
    return limit.rlim_cur > kReserve + 2 ? static_cast<unsigned>((limit.rlim_cur - kReserve) / 2)
                                         : 1u;
}

}  // namespace

const std::string& HttpRequest::Header(const std::string& lowerCaseName) const {
    static const std::string kNone;
    auto it = headers.find(lowerCaseName);
    return it == headers.end() ? kNone : it->second;
}

struct HttpServer::RequestState {
    HttpRequest request;
    enum class Phase { Reading, Waiting, Ready, Answered } phase = Phase::Reading;
    bool tooLarge = false;
    HttpResponse answer;  // set by a worker while Waiting
};

struct HttpCallbacks {
    static MHD_Result Request(void* self, MHD_Connection* connection, const char* url,
                              const char* method, const char*, const char* uploadData,
                              std::size_t* uploadDataSize, void** context) {
        auto*& state = reinterpret_cast<HttpServer::RequestState*&>(*context);
        return static_cast<HttpServer*>(self)->Handle(connection, url, method, uploadData,
                                                      uploadDataSize, state)
                   ? MHD_YES
                   : MHD_NO;
    }
    static void Completed(void* self, MHD_Connection* connection, void** context,
                          MHD_RequestTerminationCode) {
        auto* server = static_cast<HttpServer*>(self);
        server->Completed(static_cast<HttpServer::RequestState*>(*context));
        *context = nullptr;
        server->ReadingStarts(connection);  // the next request on this connection, if any
    }
    static void Connection(void* self, MHD_Connection* connection, void**,
                           MHD_ConnectionNotificationCode what) {
        auto* server = static_cast<HttpServer*>(self);
        if (what == MHD_CONNECTION_NOTIFY_STARTED)
            server->ConnectionOpened(connection);
        else
            server->ConnectionClosed(connection);
    }
};

HttpServer::HttpServer(HttpLimits limits, QuickHandler quick, SlowHandler slow, ErrorAnswer error)
    : limits_(limits), quick_(std::move(quick)), slow_(std::move(slow)), error_(std::move(error)) {}

HttpServer::~HttpServer() {
    Stop();
}

int HttpServer::Start(const std::string& address, int port) {
    if (daemon_) throw std::logic_error("the HTTP server is already running");
    sockaddr_in bind{};
    bind.sin_family = AF_INET;
    bind.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &bind.sin_addr) != 1)
        throw std::runtime_error("not an IPv4 address: " + address);

    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = false;
    }
    sweepStop_ = false;
    for (unsigned i = 0; i < std::max(1u, limits_.workers); ++i)
        workers_.emplace_back([this] { WorkerLoop(); });
    sweeper_ = std::thread([this] { SweepLoop(); });

    // Each connection thread serves many connections from one event loop, so a client that is
    // slow to send or to read holds a connection slot and its memory, never a thread.
    const unsigned maxConnections = ConnectionsWithinFileLimit(limits_.maxConnections);
    unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
    daemon_ = MHD_start_daemon(
        flags, static_cast<uint16_t>(port), nullptr, nullptr,
        reinterpret_cast<MHD_AccessHandlerCallback>(&HttpCallbacks::Request), this,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&bind), MHD_OPTION_THREAD_POOL_SIZE,
        std::max(1u, limits_.connectionThreads), MHD_OPTION_CONNECTION_LIMIT, maxConnections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.maxConnectionsPerAddress,
        MHD_OPTION_CONNECTION_TIMEOUT, limits_.idleTimeoutSeconds,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<std::size_t>(limits_.maxHeadBytes),
        MHD_OPTION_NOTIFY_COMPLETED, &HttpCallbacks::Completed, this, MHD_OPTION_NOTIFY_CONNECTION,
        &HttpCallbacks::Connection, this, MHD_OPTION_END);
    if (!daemon_) {
        Stop();
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(port));
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : port;
}

void HttpServer::Stop() {
    // New connections are refused first; then every queued answer is given as 503 and the
    // workers end, so that no connection is left suspended when the daemon closes them all.
    MHD_socket listener = daemon_ ? MHD_quiesce_daemon(daemon_) : MHD_INVALID_SOCKET;
    {
        std::lock_guard lock(jobsMutex_);
        stopping_ = true;
    }
    jobsReady_.notify_all();
    for (auto& worker : workers_) worker.join();
    workers_.clear();
    if (daemon_) MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
    if (listener != MHD_INVALID_SOCKET) ::close(listener);
    {
        std::lock_guard lock(readingMutex_);
        sweepStop_ = true;
    }
    sweepWake_.notify_all();
    if (sweeper_.joinable()) sweeper_.join();
    reading_.clear();
}

void HttpServer::Queue(MHD_Connection* connection, const HttpResponse& answer) {
    MHD_Response* response =
        answer.fileFd >= 0
            ? MHD_create_response_from_fd_at_offset64(answer.fileSize, answer.fileFd,
                                                      answer.fileOffset)
            : MHD_create_response_from_buffer(
                  answer.body.size(), const_cast<char*>(answer.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!response) return;
    if (!answer.contentType.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
    for (const auto& [name, value] : answer.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
    MHD_destroy_response(response);
}

bool HttpServer::Handle(MHD_Connection* connection, const char* url, const char* method,
                        const char* uploadData, std::size_t* uploadDataSize, RequestState*& state) {
    using Phase = RequestState::Phase;
    if (!state) {
        state = new RequestState;
        HttpRequest& r = state->request;
        r.method = method ? method : "";
        r.path = url ? url : "";
        r.clientAddress = PeerAddress(connection);
        MHD_get_connection_values(connection, MHD_HEADER_KIND, &AddHeader, &r.headers);
        std::size_t count =
            MHD_get_connection_values(connection, MHD_HEADER_KIND, nullptr, nullptr);
        // A refusal before the body is read closes the connection after it, body unread.
        if (count > limits_.maxHeaders) {
            state->phase = Phase::Answered;
            Queue(connection, error_(431));
            return true;
        }
        if (DeclaredLength(r.Header("content-length")) > limits_.maxBodyBytes) {
            state->phase = Phase::Answered;
            Queue(connection, error_(413));
            return true;
        }
        return true;
    }
    if (state->phase == Phase::Answered) {
        *uploadDataSize = 0;  // what follows a refusal is discarded
        return true;
    }
    if (*uploadDataSize > 0) {
        if (state->request.body.size() + *uploadDataSize > limits_.maxBodyBytes)
            state->tooLarge = true;
        else
            state->request.body.append(uploadData, *uploadDataSize);
        *uploadDataSize = 0;
        return true;
    }
    if (state->phase == Phase::Ready) {
        state->phase = Phase::Answered;
        Queue(connection, state->answer);
        return true;
    }
    if (state->phase == Phase::Waiting) return true;  // resumed spuriously: still computing

    ReadingDone(connection);
    if (state->tooLarge) {
        state->phase = Phase::Answered;
        Queue(connection, error_(413));
        return true;
    }
    if (auto answer = quick_(state->request)) {
        state->phase = Phase::Answered;
        Queue(connection, *answer);
        return true;
    }
    std::unique_lock lock(jobsMutex_);
    if (stopping_) {
        lock.unlock();
        state->phase = Phase::Answered;
        Queue(connection, error_(503));
        return true;
    }
    state->phase = Phase::Waiting;
    MHD_suspend_connection(connection);
    jobs_.push_back({connection, state});
    lock.unlock();
    jobsReady_.notify_one();
    return true;
}

void HttpServer::Completed(RequestState* state) {
    delete state;
}

void HttpServer::WorkerLoop() {
    while (true) {
        std::unique_lock lock(jobsMutex_);
        jobsReady_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, nothing left
        Job job = jobs_.front();
        jobs_.pop_front();
        bool stopping = stopping_;
        lock.unlock();
        HttpResponse answer;
        try {
            answer = stopping ? error_(503) : slow_(job.state->request);
        } catch (...) {
            answer = error_(500);
        }
        job.state->answer = std::move(answer);
        job.state->phase = RequestState::Phase::Ready;
        MHD_resume_connection(job.connection);
    }
}

void HttpServer::ConnectionOpened(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info =
        MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    std::lock_guard lock(readingMutex_);
    Reading& r = reading_[connection];
    r.fd = info ? info->connect_fd : -1;
    r.deadline = std::chrono::steady_clock::now() + limits_.requestDeadline;
    r.active = true;
}

void HttpServer::ConnectionClosed(MHD_Connection* connection) {
    // Called before the socket is closed: the sweeper never shuts down a reused descriptor.
    std::lock_guard lock(readingMutex_);
    reading_.erase(connection);
}

void HttpServer::ReadingStarts(MHD_Connection* connection) {
    std::lock_guard lock(readingMutex_);
    auto it = reading_.find(connection);
    if (it == reading_.end()) return;
    it->second.deadline = std::chrono::steady_clock::now() + limits_.requestDeadline;
    it->second.active = true;
}

void HttpServer::ReadingDone(MHD_Connection* connection) {
    std::lock_guard lock(readingMutex_);
    auto it = reading_.find(connection);
    if (it != reading_.end()) it->second.active = false;
}

void HttpServer::SweepLoop() {
    auto tick = std::clamp(limits_.requestDeadline / 10, std::chrono::milliseconds(10),
                           std::chrono::milliseconds(250));
    std::unique_lock lock(readingMutex_);
    while (!sweepStop_) {
        sweepWake_.wait_for(lock, tick);
        auto now = std::chrono::steady_clock::now();
        for (auto& [connection, r] : reading_) {
            if (!r.active || r.fd < 0 || now < r.deadline) continue;
            // The connection's own thread sees the end of the stream and closes it.
            ::shutdown(r.fd, SHUT_RDWR);
            r.active = false;
        }
    }
}

}  // namespace trephine::service
