// The loopback fault server of the client tests.
#include "tests/support/fault_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace trephine::testing {
namespace {

// Bounds reading a request and holding a silent connection, each with its own deadline, so a
// silent connection can last about twice this.
constexpr auto kLongestWait = std::chrono::seconds(10);
// 17 MiB is 17,825,792 bytes, one MiB over the 16 MiB the oversized behaviours have to pass.
constexpr std::size_t kOversize = 17u * 1024u * 1024u;

// Returns a listening socket that the caller must close and puts its port in `port`; throws when
// any step of the set-up fails.
int ListenOnLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so servers in parallel tests don't collide;
    // getsockname below reads back which one it was.
    addr.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        throw std::runtime_error("bind or listen on loopback failed");
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

bool SendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return, where a SIGPIPE would end the whole test
        // process.
        ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

std::string Lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for the negative values a plain
    // char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

}  // namespace

FaultServer::FaultServer(Behaviour behaviour, int status, std::string body, std::string contentType)
    : behaviour_(behaviour),
      status_(status),
      body_(std::move(body)),
      contentType_(std::move(contentType)) {
    // Listening starts before the thread does, so the port is known and clients can already queue
    // when the constructor returns.
    listenFd_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] { Serve(); });
}

FaultServer::~FaultServer() {
    // The order matters: only the accept thread adds to connections_, so it must be joined before
    // the vector is walked, and the listening socket is closed once nothing polls it.
    stop_ = true;
    thread_.join();
    for (auto& t : connections_) t.join();
    ::close(listenFd_);
}

std::string FaultServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/wp-json/plugin-tarvessa-api/v1/";
}

std::vector<FaultServer::CapturedRequest> FaultServer::requests() const {
    // Connection threads append while a test reads, so the caller gets a copy made under the lock.
    std::lock_guard lock(mutex_);
    return requests_;
}

int FaultServer::UnusedPort() {
    int port = 0;
    int fd = ListenOnLoopback(port);
    ::close(fd);  // nothing listens there any more
    return port;
}

void FaultServer::Serve() {
    while (!stop_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The short poll lets the loop see stop_ within about 20 ms even when no client comes.
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // A thread per connection keeps one silent client from holding up the next. The socket is
        // closed here, whichever way Handle returns.
        connections_.emplace_back([this, fd] {
            Handle(fd);
            ::close(fd);
        });
    }
}

bool FaultServer::ReadRequest(int fd, CapturedRequest& out) {
    std::string data;
    auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    std::size_t headerEnd = std::string::npos;
    std::size_t contentLength = 0;
    char buffer[65536];
    while (!stop_ && std::chrono::steady_clock::now() < deadline) {
        // The 4 is the blank line's "\r\n\r\n": headers ending at offset 100 with a Content-Length
        // of 20 need 124 bytes.
        if (headerEnd != std::string::npos && data.size() >= headerEnd + 4 + contentLength) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        data.append(buffer, static_cast<std::size_t>(n));
        // The search covers all the data so far, so an end mark split over two reads is still
        // found; the headers are parsed once, when it first appears.
        if (headerEnd == std::string::npos &&
            (headerEnd = data.find("\r\n\r\n")) != std::string::npos) {
            std::size_t lineEnd = data.find("\r\n");
            std::string line = data.substr(0, lineEnd);
            // For "GET /a HTTP/1.1" the spaces are at 3 and 6, which gives the method "GET" and
            // the two-character target "/a".
            auto sp1 = line.find(' '), sp2 = line.rfind(' ');
            out.method = line.substr(0, sp1);
            out.target = line.substr(sp1 + 1, sp2 - sp1 - 1);
            std::size_t pos = lineEnd + 2;
            // The last header's line break sits at headerEnd, so after it pos is headerEnd + 2 and
            // the loop ends.
            while (pos < headerEnd) {
                std::size_t end = data.find("\r\n", pos);
                std::string h = data.substr(pos, end - pos);
                auto colon = h.find(':');
                std::string value = h.substr(colon + 1);
                value.erase(0, value.find_first_not_of(' '));
                // A header sent twice keeps its last value.
                out.headers[Lower(h.substr(0, colon))] = value;
                pos = end + 2;
            }
            auto it = out.headers.find("content-length");
            if (it != out.headers.end()) contentLength = std::stoul(it->second);
        }
    }
    // When the wait ends after the headers but before the whole body, the request is still
    // recorded, with what arrived of the body.
    if (headerEnd == std::string::npos) return false;
    out.body = data.substr(headerEnd + 4, contentLength);
    // Recording comes before any reply, so a client that has its answer can count on finding its
    // request in requests().
    std::lock_guard lock(mutex_);
    requests_.push_back(out);
    return true;
}

void FaultServer::Handle(int fd) {
    CapturedRequest request;
    if (!ReadRequest(fd, request)) return;
    switch (behaviour_) {
        case Behaviour::Reply: {
            std::string head =
                "HTTP/1.1 " + std::to_string(status_) + " " + Reason(status_) + "\r\n";
            if (!contentType_.empty() && status_ != 204)
                head += "Content-Type: " + contentType_ + "\r\n";
            // A 204 reply carries no body by the HTTP rules, so its type, length and body are all
            // left out.
            if (status_ != 204) head += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            SendAll(fd, head + (status_ == 204 ? std::string() : body_));
            return;
        }
        case Behaviour::Silent: {
            // Hold the connection until the client gives up, the server stops, or the bound.
            auto deadline = std::chrono::steady_clock::now() + kLongestWait;
            char byte;
            while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                pollfd p{fd, POLLIN, 0};
                // Bytes the client still sends are read and dropped; a result of 0 or less means
                // it has gone.
                if (::poll(&p, 1, 20) > 0 && ::recv(fd, &byte, 1, 0) <= 0) return;
            }
            return;
        }
        case Behaviour::OversizedDeclared:
        case Behaviour::OversizedStreamed: {
            std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            // With the length declared a client can refuse from the headers alone; without it, it
            // has to count what arrives.
            if (behaviour_ == Behaviour::OversizedDeclared)
                head += "Content-Length: " + std::to_string(kOversize) + "\r\n";
            head += "Connection: close\r\n\r\n[";
            if (!SendAll(fd, head)) return;
            std::string chunk(64 * 1024, ' ');
            // Starts at 1 for the "[" already sent; 272 chunks of 64 KiB make up the 17 MiB.
            for (std::size_t sent = 1; sent < kOversize && !stop_; sent += chunk.size())
                if (!SendAll(fd, chunk)) return;  // the client hung up, as it should
            return;
        }
    }
}

}  // namespace trephine::testing
