// The local web service against hostile clients: slow and flooding connections, too many
// connections, password guessing, oversized fields, requests from other sites, and what it
// leaves readable on disk.
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/service/service_fixture.h"

using trephine::service::LoginThrottle;
using trephine::service::TarvessaService;

namespace {

using namespace trephine::service::testing;
using namespace std::chrono_literals;

std::string Get(const std::string& host, const std::string& path) {
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

TEST_F(Service, SlowClientsAreCutOffAtTheRequestDeadlineAndHoldNoOne) {
    TarvessaService::Options options;
    options.limits.requestDeadline = 600ms;
    options.limits.idleTimeoutSeconds = 60;  // every slow client below keeps sending
    Restart(options);

    // More slow clients than a server with a thread per connection has threads, each sending a
    // header line (or a byte of its body) ten times a second, never finishing its request.
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < 40; ++i) {
        slow.push_back(std::make_unique<RawConnection>(service->port()));
        bool withBody = i % 2 == 1;
        slow.back()->Send(withBody ? "PUT " + Api("me/edit") + " HTTP/1.1\r\nHost: " + Host() +
                                         "\r\nContent-Type: application/json\r\n"
                                         "Content-Length: 1000\r\n\r\n{"
                                   : "GET " + Api("data/news") + " HTTP/1.1\r\nHost: " + Host() +
                                         "\r\n");
    }
    auto trickle = [&] {
        for (std::size_t i = 0; i < slow.size(); ++i)
            slow[i]->Send(i % 2 == 1 ? std::string(" ") : std::string("X-Slow: 1\r\n"));
    };
    trickle();

    client->set_read_timeout(3, 0);
    auto news = client->Get(Api("data/news").c_str());
    ASSERT_TRUE(news) << "a normal client was not served while slow clients trickled";
    EXPECT_EQ(news->status, 200);

    std::vector<bool> closed(slow.size(), false);
    for (int round = 0; round < 30; ++round) {  // 3 s at most, five times the deadline
        std::this_thread::sleep_for(100ms);
        trickle();
        for (std::size_t i = 0; i < slow.size(); ++i)
            if (!closed[i]) closed[i] = slow[i]->Closed();
        if (std::all_of(closed.begin(), closed.end(), [](bool c) { return c; })) break;
    }
    for (std::size_t i = 0; i < slow.size(); ++i)
        EXPECT_TRUE(closed[i]) << "slow connection " << i << " is still open";
}

TEST_F(Service, HeaderFloodsAreRefusedAndTheServiceStaysUp) {
    std::string many = "GET " + Api("data/news") + " HTTP/1.1\r\nHost: " + Host() + "\r\n";
    for (int i = 0; i < 150; ++i) many += "X-Line-" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(RawStatus(service->port(), many + "\r\n"), 431);

    std::string large = "GET " + Api("data/news") + " HTTP/1.1\r\nHost: " + Host() +
                        "\r\nX-Large: " + std::string(64 * 1024, 'a') + "\r\n\r\n";
    EXPECT_NE(RawStatus(service->port(), large), 200);

    // A million header lines: the service stops reading long before they are all sent.
    {
        RawConnection flood(service->port());
        flood.Send("GET " + Api("data/news") + " HTTP/1.1\r\nHost: " + Host() + "\r\n");
        std::string chunk;
        for (int i = 0; i < 10000; ++i) chunk += "X-Flood: 1\r\n";
        bool refused = false;
        for (int sent = 0; sent < 100 && !refused; ++sent)  // 100 x 10000 lines
            refused = !flood.Send(chunk) || flood.Closed();
        EXPECT_TRUE(refused);
    }
    EXPECT_EQ(Call("GET", "data/news").first, 200);
}

TEST_F(Service, ConnectionsAreCappedPerClientAddressAndInTotal) {
    TarvessaService::Options options;
    options.limits.maxConnectionsPerAddress = 3;
    options.limits.maxConnections = 5;
    Restart(options);
    const std::string request = Get(Host(), Api("data/preferences"));
    auto open = [&](const char* source) {
        auto c = std::make_unique<RawConnection>(service->port(), source);
        c->Send(request);
        return c;
    };
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(open("127.0.0.1"));
        ASSERT_EQ(held.back()->ReadStatus(), 200);  // answered and kept alive
    }
    // One address over its share is closed at once; over the total, a connection waits
    // unanswered until a slot is free.
    EXPECT_TRUE(open("127.0.0.1")->Closed(5s)) << "a fourth connection from one address";
    for (int i = 0; i < 2; ++i) {
        held.push_back(open("127.0.0.2"));
        ASSERT_EQ(held.back()->ReadStatus(), 200);
    }
    auto waiting = open("127.0.0.3");
    EXPECT_EQ(waiting->ReadStatus(300ms), 0) << "a sixth connection in all";

    held.erase(held.begin());  // frees a slot in all and one of 127.0.0.1's
    EXPECT_EQ(waiting->ReadStatus(), 200);
    held.erase(held.begin());
    int status = 0;
    for (int attempt = 0; attempt < 50 && status != 200; ++attempt) {
        status = open("127.0.0.1")->ReadStatus();
        if (status != 200) std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(status, 200);
}

TEST_F(Service, ClientsThatReadFilesSlowlyLeaveDescriptorsForEveryoneElse) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    constexpr unsigned kCap = 200;
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < 2 * kCap + 64)
        GTEST_SKIP() << "the hard limit on open files is below what the test needs";
    struct Restore {
        rlimit limit;
        ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    // A soft limit below what the connection cap needs, as many desktops set it (1024 against
    // 800 connections): each connection sent a file holds two descriptors.
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);

    auto media = dataFile.parent_path() / (dataFile.filename().string() + "-media");
    std::filesystem::create_directories(media);
    std::ofstream(media / "scan.bin").close();
    std::filesystem::resize_file(media / "scan.bin", 32u << 20);  // more than socket buffers hold
    TarvessaService::Options options;
    options.mediaDir = media.string();
    options.limits.maxConnections = kCap;
    options.limits.maxConnectionsPerAddress = kCap;
    Restart(options);

    // Readers that ask for the file and read nothing, so that each answer stays in flight. They
    // live in a child process, whose descriptors do not count against this one's limit.
    const std::string request = Get(Host(), "/media/scan.bin");
    const int port = service->port();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        char opened = 1;
        for (unsigned i = 0; i + 10 < kCap; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            int small = 4096;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) ||
                ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(request.size()))
                opened = 0;
        }
        ::write(ready[1], &opened, 1);
        // Holds the connections until the test is done with them, at most half a minute.
        pollfd done{ready[1], POLLERR, 0};
        ::poll(&done, 1, 30000);
        ::_exit(0);
    }
    ::close(ready[1]);
    // However the test ends, the child sees its pipe's reader gone, ends and is reaped.
    struct Readers {
        int pipe;
        pid_t pid;
        void End() {
            if (pipe >= 0) ::close(pipe);
            if (pid > 0) ::waitpid(pid, nullptr, 0);
            pipe = pid = -1;
        }
        ~Readers() { End(); }
    } readers{ready[0], child};
    char opened = 0;
    pollfd childReady{ready[0], POLLIN, 0};
    ASSERT_EQ(::poll(&childReady, 1, 10000), 1);
    ASSERT_EQ(::read(ready[0], &opened, 1), 1);
    EXPECT_EQ(opened, 1);
    std::this_thread::sleep_for(300ms);  // every file opened and its sending begun
    EXPECT_EQ(RawStatus(service->port(), Get(Host(), Api("data/news")), "127.0.0.2"), 200);
    EXPECT_EQ(RawStatus(service->port(), Get(Host(), Api("data/news")), "127.0.0.3"), 200);
    readers.End();
    service.reset();
    std::filesystem::remove_all(media);
}

long PeakMemoryKiB(const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// The processes this one has started and not yet reaped.
std::vector<std::string> ChildProcesses() {
    std::vector<std::string> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        std::string pid;
        while (children >> pid) out.push_back(pid);
    }
    return out;
}

TEST_F(Service, PasswordChecksRunABoundedNumberAtOnceAndListsDoNotWaitForThem) {
    TarvessaService::Options options;
    options.limits.workers = 2;
    Restart(options);
    ASSERT_EQ(Call("POST", "register", kRegistration).first, 201);
    long before = PeakMemoryKiB();
    const std::vector<std::string> hashers = ChildProcesses();
    EXPECT_EQ(hashers.size(), 2u) << "one hashing process per worker";

    // More sign-ins at once than a thread-per-connection server has threads.
    constexpr int kSignIns = 20;
    std::atomic<int> done{0}, failed{0};
    std::vector<std::thread> signIns;
    for (int i = 0; i < kSignIns; ++i)
        signIns.emplace_back([&] {
            httplib::Client c("127.0.0.1", service->port());
            c.set_read_timeout(30, 0);
            auto r = c.Get(Api("me").c_str(), Basic("elena.conti@clinic.example", "Aneurysm-clip"));
            if (!r || r->status != 200) ++failed;
            ++done;
        });
    std::this_thread::sleep_for(200ms);  // lets every sign-in reach the service
    auto list = client->Get(Api("data/modules").c_str());
    int doneWhenListed = done.load();
    for (auto& t : signIns) t.join();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->status, 200);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_LT(doneWhenListed, kSignIns / 2) << "the list waited for the password checks";
    // Each check takes 64 MiB, in the hashing processes only, and no more of them were made.
    EXPECT_LT(PeakMemoryKiB() - before, 32 * 1024);
    EXPECT_EQ(ChildProcesses(), hashers);
    for (const auto& pid : hashers) EXPECT_GT(PeakMemoryKiB(pid), 64 * 1024) << pid;
}

// A clock the test moves by hand.
struct ManualClock {
    std::shared_ptr<std::atomic<long long>> ms = std::make_shared<std::atomic<long long>>(0);
    LoginThrottle::Clock::time_point operator()() const {
        return LoginThrottle::Clock::time_point(std::chrono::milliseconds(ms->load()));
    }
    void Advance(std::chrono::milliseconds by) const { *ms += by.count(); }
};

TEST_F(Service, SignInsAreThrottledPerAccountAndPerClientAddress) {
    ManualClock clock;
    TarvessaService::Options options;
    options.clock = clock;
    options.accountThrottle = {2, 1000ms, 4000ms, 6, 60000ms, 3600000ms};
    options.addressThrottle = {100, 1000ms, 4000ms, 200, 60000ms, 3600000ms};
    Restart(options);
    ASSERT_EQ(Call("POST", "register", kRegistration).first, 201);
    const auto good = Basic("elena.conti@clinic.example", "Aneurysm-clip");
    const auto wrong = Basic("elena.conti@clinic.example", "aneurysm-clip");

    auto expectThrottled = [&](const httplib::Headers& credentials, const char* seconds) {
        auto r = client->Get(Api("me").c_str(), credentials);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 429);
        EXPECT_EQ(json::parse(r->body)["code"], "incorrect_password");
        EXPECT_EQ(r->get_header_value("Retry-After"), seconds);
    };

    // Two free failures, then a wait that doubles with each further one.
    EXPECT_EQ(Call("GET", "me", "", wrong).first, 403);
    EXPECT_EQ(Call("GET", "me", "", wrong).first, 403);
    EXPECT_EQ(Call("GET", "me", "", wrong).first, 403);
    expectThrottled(good, "1");  // the right password waits too
    clock.Advance(1000ms);
    EXPECT_EQ(Call("GET", "me", "", wrong).first, 403);
    expectThrottled(good, "2");
    clock.Advance(2000ms);
    EXPECT_EQ(Call("GET", "me", "", good).first, 200);  // a success starts the account over

    // Six failures lock the account out; waiting out the lockout opens it again.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Call("GET", "me", "", wrong).first, 403) << "failure " << i;
        clock.Advance(4000ms);
    }
    expectThrottled(good, "56");
    clock.Advance(57000ms);
    EXPECT_EQ(Call("GET", "me", "", good).first, 200);

    // An address without an account fails and waits as one with an account does.
    const auto nobody = Basic("nobody@clinic.example", "Aneurysm-clip");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Call("GET", "me", "", nobody).first, 403);
    expectThrottled(nobody, "1");

    // Guesses from one client address over many accounts lock that client address out, not
    // the others.
    options.addressThrottle = {8, 1000ms, 4000ms, 12, 60000ms, 3600000ms};
    Restart(options);
    for (int i = 0; i < 12; ++i) {
        auto guess = Basic("guess" + std::to_string(i) + "@clinic.example", "Aneurysm-clip");
        EXPECT_EQ(Call("GET", "me", "", guess).first, 403) << "guess " << i;
        clock.Advance(4000ms);
    }
    expectThrottled(good, "56");
    std::string me = "GET " + Api("me") + " HTTP/1.1\r\nHost: " + Host() +
                     "\r\nAuthorization: " + good.begin()->second + "\r\nConnection: close\r\n\r\n";
    EXPECT_EQ(RawStatus(service->port(), me, "127.0.0.2"), 200);
}

TEST_F(Service, EveryFieldHasALengthLimit) {
    ASSERT_EQ(Call("POST", "register", kRegistration).first, 201);
    const auto good = Basic("elena.conti@clinic.example", "Aneurysm-clip");
    const std::string atLimit(100, 'e');
    std::string accentsAtLimit;  // 100 characters, 200 bytes
    for (int i = 0; i < 100; ++i) accentsAtLimit += "\xC3\xA9";
    json interests = json::array();
    for (int i = 0; i < 65; ++i) interests.push_back("vascular");

    struct Case {
        const char* field;
        json value;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"firstname", atLimit, true},       {"firstname", atLimit + "e", false},
        {"lastname", accentsAtLimit, true}, {"lastname", accentsAtLimit + "e", false},
        {"country", atLimit + "e", false},  {"position", std::string(5000, 'p'), false},
        {"interests", interests, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.accepted ? " at the limit" : " over the limit"));
        json registration = {{"email", "user" + std::to_string(n++) + "@clinic.example"},
                             {"password", "long-enough"},
                             {c.field, c.value}};
        auto [status, body] = Call("POST", "register", registration.dump());
        auto [editStatus, editBody] = Call("PUT", "me/edit", json{{c.field, c.value}}.dump(), good);
        if (c.accepted) {
            EXPECT_EQ(status, 201) << body.dump();
            EXPECT_EQ(editStatus, 200) << editBody.dump();
            EXPECT_EQ(editBody[c.field], c.value);
            continue;
        }
        for (const json& answer : {body, editBody}) {
            EXPECT_EQ(answer["code"], "rest_invalid_param");
            EXPECT_EQ(answer["data"]["status"], 400);
            EXPECT_TRUE(answer["data"]["params"][c.field].is_string()) << answer.dump();
        }
    }
    json longAddress = {{"email", std::string(250, 'a') + "@clinic.example"},
                        {"password", "long-enough"}};
    EXPECT_EQ(Call("POST", "register", longAddress.dump()).second["code"], "invalid_email");
    json longPassword = {{"email", "p@clinic.example"}, {"password", std::string(129, 'p')}};
    EXPECT_EQ(Call("POST", "register", longPassword.dump()).second["code"], "rest_invalid_param");
}

TEST_F(Service, AnswersOnlyRequestsAddressedToItWithJsonBodies) {
    const std::string port = std::to_string(service->port());
    const std::string registration = R"({"email":"form@clinic.example","password":"long-enough"})";
    auto post = [&](const std::string& host, const std::string& contentType,
                    const std::string& body) {
        return "POST " + Api("register") + " HTTP/1.1\r\nHost: " + host +
               "\r\nContent-Type: " + contentType +
               "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    };
    struct Case {
        const char* name;
        std::string request;
        int status;
    };
    const std::vector<Case> cases = {
        {"this address", Get("127.0.0.1:" + port, Api("data/news")), 200},
        {"localhost", Get("LocalHost:" + port, Api("data/news")), 200},
        {"a name that resolves here", Get("attacker.example:" + port, Api("data/news")), 421},
        {"another port", Get("127.0.0.1:1", Api("data/news")), 421},
        {"no port", Get("127.0.0.1", Api("data/news")), 421},
        {"no host", "GET " + Api("data/news") + " HTTP/1.0\r\n\r\n", 421},
        {"media of another host", Get("attacker.example:" + port, "/media/x.png"), 421},
        {"a form post",
         post("127.0.0.1:" + port, "application/x-www-form-urlencoded",
              "email=form%40clinic.example&password=long-enough"),
         415},
        {"JSON as plain text", post("127.0.0.1:" + port, "text/plain", registration), 415},
        {"JSON from another host",
         post("attacker.example:" + port, "application/json", registration), 421},
        {"too large a body",
         post("127.0.0.1:" + port, "application/json", std::string(100 * 1024, ' ')), 413},
        // A repeated field is read whole, never by its last copy alone.
        {"a second Host after a foreign one",
         "GET " + Api("data/news") + " HTTP/1.1\r\nHost: attacker.example:" + port +
             "\r\nHost: 127.0.0.1:" + port + "\r\n\r\n",
         421},
        {"a second Content-Type after plain text",
         "POST " + Api("register") + " HTTP/1.1\r\nHost: 127.0.0.1:" + port +
             "\r\nContent-Type: text/plain\r\nContent-Type: application/json\r\nContent-Length: " +
             std::to_string(registration.size()) + "\r\nConnection: close\r\n\r\n" + registration,
         415},
        {"JSON with a charset",
         post("127.0.0.1:" + port, "Application/JSON; charset=UTF-8", registration), 201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RawStatus(service->port(), c.request), c.status);
    }
}

TEST_F(Service, TheDataFileIsReadableByItsOwnerOnly) {
    ASSERT_EQ(Call("POST", "register", kRegistration).first, 201);
    struct stat info {};
    for (const std::string suffix : {"", "-wal", "-shm"}) {  // the file and its log
        SCOPED_TRACE("data file" + suffix);
        ASSERT_EQ(::stat((dataFile.string() + suffix).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }

    // A file made readable to others before is narrowed when the service opens it.
    service.reset();
    std::filesystem::permissions(dataFile, std::filesystem::perms(0644));
    Restart();
    ASSERT_EQ(::stat(dataFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(Call("GET", "me", "", Basic("elena.conti@clinic.example", "Aneurysm-clip")).first,
              200);
}

}  // namespace
