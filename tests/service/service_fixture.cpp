// The local web service's test fixture.
#include "tests/service/service_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace trephine::service::testing {

// Runs the service in-process on loopback for each test and gives tests two ways to reach it.
// SetUp clears the test's data file and goes through Restart, which starts the service and
// connects an HTTP client to the port it got; Call sends ordinary JSON requests through that
// client. RawConnection sends hand-written bytes instead and keeps what it has received but not
// yet consumed in a buffer shared by ReadStatus and Closed. RawStatus wraps one such connection
// for a single exchange.
std::string Api(const std::string& path) {
    return std::string(TarvessaService::kApiPath) + path;
}

httplib::Headers Basic(const std::string& user, const std::string& password) {
    return {httplib::make_basic_authentication_header(user, password)};
}

const char* kRegistration =
    R"({"country":"Italy","email":"Elena.Conti@clinic.example","firstname":"Elena","interests":["vascular"],)"
    R"("lastname":"Conti","password":"Aneurysm-clip","position":"Consultant"})";

TarvessaService::Options ServiceOptions(int port, std::string dataFile, std::string mediaDir) {
    TarvessaService::Options options;
    options.port = port;
    options.dataFile = std::move(dataFile);
    options.mediaDir = std::move(mediaDir);
    return options;
}

void Service::SetUp() {
    dataFile = std::filesystem::temp_directory_path() /
               ("trephine-service-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
    // Process ids are reused, so a file of this name may remain from an earlier run that never
    // reached TearDown.
    std::filesystem::remove(dataFile);
    Restart();
}

void Service::TearDown() {
    client.reset();
    service.reset();
    std::filesystem::remove(dataFile);
}

void Service::Restart(TarvessaService::Options options) {
    client.reset();
    // The old service is destroyed before the new one is built, so two never have the same data
    // file open.
    service.reset();
    // Port 0 lets the system pick a free port, so the real number is known only from port() after
    // Start. A port set by the caller is overwritten.
    options.port = 0;
    options.dataFile = dataFile.string();
    service = std::make_unique<TarvessaService>(std::move(options));
    service->Start();
    client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    client->set_read_timeout(10, 0);
}

std::pair<int, json> Service::Call(const std::string& method, const std::string& path,
                                   const std::string& body, const httplib::Headers& headers) {
    // Any method other than GET, PUT and POST goes out as DELETE, and `body` is dropped for GET
    // and DELETE.
    httplib::Result r =
        method == "GET"    ? client->Get(Api(path).c_str(), headers)
        : method == "PUT"  ? client->Put(Api(path).c_str(), headers, body, "application/json")
        : method == "POST" ? client->Post(Api(path).c_str(), headers, body, "application/json")
                           : client->Delete(Api(path).c_str(), headers);
    if (!r) throw std::runtime_error("no answer from the service");
    return {r->status, json::parse(r->body)};
}

std::string Service::Host() const {
    return "127.0.0.1:" + std::to_string(service->port());
}

RawConnection::RawConnection(int port, const char* source) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    // Binding to `source` before connecting makes the service see that client address; the local
    // port stays 0, so the system chooses it.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd_, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0)
        throw std::runtime_error("cannot connect to the service");
}

RawConnection::~RawConnection() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::Send(const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
        // otherwise end the test process.
        ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

int RawConnection::ReadStatus(std::chrono::milliseconds limit) {
    // One deadline covers all reads of this answer, so bytes trickling in cannot extend the wait.
    auto deadline = std::chrono::steady_clock::now() + limit;
    auto fill = [&] {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        // A negative timeout would make poll wait forever, hence the check on the time left first.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        return true;
    };
    std::size_t end;
    while ((end = pending_.find("\r\n\r\n")) == std::string::npos)
        if (!fill()) return 0;
    std::string head = pending_.substr(0, end);
    std::size_t length = 0;
    for (const char* name : {"Content-Length: ", "content-length: "}) {
        auto at = head.find(name);
        if (at != std::string::npos) length = std::stoul(head.substr(at + std::strlen(name)));
    }
    while (pending_.size() < end + 4 + length)
        if (!fill()) return 0;
    // Removes exactly one answer: with the blank line at 80 and a length of 20, 104 bytes go, and
    // later bytes stay for the next call.
    pending_.erase(0, end + 4 + length);
    // In "HTTP/1.1 200 OK" the three characters from index 9 are "200".
    return head.rfind("HTTP/1.", 0) == 0 ? std::stoi(head.substr(9, 3)) : 0;
}

bool RawConnection::Closed(std::chrono::milliseconds limit) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char buffer[4096];
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // Bytes that arrive instead of a close are kept for ReadStatus, and the connection counts as
    // open for this call.
    if (n > 0) pending_.append(buffer, static_cast<std::size_t>(n));
    return n <= 0;
}

int RawStatus(int port, const std::string& request, const char* source) {
    RawConnection connection(port, source);
    if (!connection.Send(request)) return 0;
    return connection.ReadStatus();
}

}  // namespace trephine::service::testing
