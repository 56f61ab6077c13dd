// The local web service under load, on loopback, each part bounded in time and ending by itself:
// - load: a mix of 70 % list requests, 20 % signed-in `me` and 10 % registrations from 1, 8, 64
//   and 256 concurrent clients; per kind the median and p99, the errors, and the service's peak
//   memory. Targets: list p99 at 64 clients <= 5 x list p99 at 1 client; peak memory <= 400 MB;
//   no errors;
// - slow clients: the median of a normal client's list request (a new connection each time)
//   alone, then while 200 clients trickle their headers (reconnecting when cut off); target:
//   <= 2 x the median alone, no errors;
// - sign-in work: the median answer time for an address without an account against a wrong
//   password for an account, interleaved; target: the ratio between 0.8 and 1.25.
// The service runs in a child process, made before any other thread of this process exists, so
// that its peak memory is its own; --exec runs a service binary instead (the same command line
// as trephine-service), e.g. an earlier build for figures before a change.
//
//   service_bench [--seconds N] [--clients 1,8,64,256] [--slow 200] [--exec PATH]
//                 [--parts load,slow,timing]
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "service/server.h"

using trephine::service::LoginThrottle;
using trephine::service::TarvessaService;
using Clock = std::chrono::steady_clock;

namespace {

// Request paths are joined straight onto this prefix ("register", "me", "data/news"), with no
// separator added in between.
const std::string kApi = TarvessaService::kApiPath;
// Every account the bench registers gets this password. ReportSignInWork depends on it differing
// from the wrong one it sends.
const std::string kPassword = "Bench-Craniotomy-1";
constexpr int kAccounts = 16;  // the signed-in clients share these

// The defaults for a run without options. An empty exec means the service runs from this program's
// own code; main checks or clamps the numbers before they get here.
struct Settings {
    double seconds = 10;
    std::vector<int> clients = {1, 8, 64, 256};
    int slow = 200;
    std::string exec;
    std::string parts = "load,slow,timing";
};

// A service in a child process: this program's own code, or a binary given by --exec.
class ServiceProcess {
  public:
    // Returns only once the child has reported its port, so callers can connect at once; if the
    // child ends without reporting one, the constructor throws.
    explicit ServiceProcess(const Settings& settings) {
        // The name holds the bench's own process id, so every service of one run uses the same
        // path. Removing the file here and again in the destructor gives each service an empty
        // database.
        dataFile_ = std::filesystem::temp_directory_path() /
                    ("trephine-service-bench-" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(dataFile_);
        int portPipe[2];
        if (::pipe(portPipe) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::close(portPipe[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // never outlives the bench
            sigset_t signals;
            sigemptyset(&signals);
            sigaddset(&signals, SIGTERM);
            // The binary's standard output becomes the pipe, and port 0 lets the system choose a
            // free port, which the parent then reads from that output. If the exec fails, the
            // child exits, the pipe closes and the parent's read loop ends without a port.
            if (!settings.exec.empty()) {
                ::dup2(portPipe[1], STDOUT_FILENO);
                ::execl(settings.exec.c_str(), settings.exec.c_str(), "--port", "0", "--db",
                        dataFile_.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
            // SIGTERM is blocked before the service exists because new threads inherit the signal
            // mask. The signal then stays pending for sigwait below instead of killing the
            // process, and Stop gets to run.
            TarvessaService::Options options;
            options.dataFile = dataFile_.string();
            TarvessaService service(options);
            service.Start();
            // The same "port N" line the parent looks for in the output of an --exec binary, so
            // one read loop serves both kinds of child.
            std::string line = "port " + std::to_string(service.port()) + "\n";
            if (::write(portPipe[1], line.data(), line.size()) < 0) ::_exit(1);
            ::close(portPipe[1]);
            int received = 0;
            sigwait(&signals, &received);
            service.Stop();
            ::_exit(0);
        }
        ::close(portPipe[1]);
        std::string out;
        char c;
        // Reads byte by byte until a full line with "port " has arrived: "port 40123\n" gives
        // 40123, as atoi stops at the newline. Earlier output without that word is passed over.
        // The parent has closed its own write end, so a child that dies ends the loop instead of
        // blocking it.
        while (port_ <= 0 && ::read(portPipe[0], &c, 1) == 1) {
            out += c;
            auto at = out.find("port ");
            if (c == '\n' && at != std::string::npos) port_ = std::atoi(out.c_str() + at + 5);
        }
        ::close(portPipe[0]);
        if (port_ <= 0) throw std::runtime_error("the service did not start");
    }
    // The order matters: ask the service to stop, wait until it has gone, and only then delete the
    // database it was using. The wait has no time limit.
    ~ServiceProcess() {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        std::filesystem::remove(dataFile_);
    }
    int port() const { return port_; }
    // The peak resident memory of the service and of its password hashing processes, summed
    // (pages they share are counted in each, so the sum is an upper bound).
    double PeakMegabytes() const {
        // Call this while the service is still running, since its /proc entries vanish with it.
        double total = PeakOf(pid_);
        // The kernel lists child processes under the thread that created them, so each thread of
        // the service has to be visited to find them all.
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task")) {
            std::ifstream children(task.path() / "children");
            long child;
            while (children >> child) total += PeakOf(static_cast<pid_t>(child));
        }
        return total;
    }

  private:
    // Linux gives VmHWM in kB, so "VmHWM: 204800 kB" becomes 200 MB; stod skips the leading blanks
    // and stops before the unit. A process that has already gone has no status file and counts as
    // 0.
    static double PeakOf(pid_t pid) {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024;
        return 0;
    }

    std::filesystem::path dataFile_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Takes the nearest rank in the sorted samples, without interpolation. With 200 samples and p =
// 0.99 the index is 0.99 * 199 + 0.5 = 197.51, cut to 197; with only 10 samples it is 9, the
// slowest one. No samples give 0. The vector is passed by value, so sorting leaves the caller's
// order alone.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = std::min(v.size() - 1, static_cast<std::size_t>(p * (v.size() - 1) + 0.5));
    return v[i];
}

std::string Registration(const std::string& email) {
    return nlohmann::json{{"email", email},     {"password", kPassword}, {"firstname", "Bench"},
                          {"lastname", "User"}, {"country", "Italy"},    {"position", "Resident"}}
        .dump();
}

std::string AccountEmail(int i) {
    return "bench" + std::to_string(i) + "@clinic.example";
}

// The timeouts bound each request, so a service that stops answering yields a failed result rather
// than a hanging bench. With keepAlive false a client opens a new connection for each request.
httplib::Client MakeClient(int port, bool keepAlive = true) {
    httplib::Client c("127.0.0.1", port);
    c.set_keep_alive(keepAlive);
    c.set_connection_timeout(10, 0);
    c.set_read_timeout(30, 0);
    c.set_write_timeout(10, 0);
    return c;
}

// Must run before anything signs in with AccountEmail. A 400 is let through like a 201, so a
// registration the service turns down does not end the bench; any other status, or no answer,
// throws.
void RegisterAccounts(int port) {
    auto c = MakeClient(port);
    for (int i = 0; i < kAccounts; ++i) {
        auto r =
            c.Post((kApi + "register").c_str(), Registration(AccountEmail(i)), "application/json");
        if (!r || (r->status != 201 && r->status != 400))
            throw std::runtime_error("cannot register the bench accounts");
    }
}

// Only requests answered with the expected status leave a latency here. Failed ones just raise
// errors, so a quick refusal cannot make the percentiles look better.
struct Samples {
    std::vector<double> list, me, registration;  // milliseconds
    long errors = 0;
    void Add(const Samples& o) {
        list.insert(list.end(), o.list.begin(), o.list.end());
        me.insert(me.end(), o.me.begin(), o.me.end());
        registration.insert(registration.end(), o.registration.begin(), o.registration.end());
        errors += o.errors;
    }
};

struct LoadResult {
    int clients;
    Samples samples;
    double seconds, peakMb;
};

// Each client count gets a fresh service and database, so the peak memory belongs to that count
// alone. The accounts are registered before the clock starts.
LoadResult RunLoad(const Settings& settings, int clients) {
    ServiceProcess service(settings);
    RegisterAccounts(service.port());
    const char* lists[] = {"data/news", "data/banners", "data/preferences", "data/modules"};
    std::atomic<long> registrations{0};
    // One slot per thread, sized before the threads start so that it never moves. Each thread
    // writes only its own slot, which needs no lock; the slots are merged after the join.
    std::vector<Samples> perClient(static_cast<std::size_t>(clients));
    // The deadline is checked only between requests, so a request begun just before it still
    // finishes. That is why the rate is later worked out from the measured time and not from
    // settings.seconds.
    auto end = Clock::now() + std::chrono::duration<double>(settings.seconds);
    auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            // The seed depends only on the client's number, so a client draws the same random
            // sequence in every run.
            std::mt19937 random(static_cast<unsigned>(t) * 7919u + 1);
            std::uniform_real_distribution<double> pick(0, 1);
            auto c = MakeClient(service.port());
            // Clients beyond the sixteenth share accounts: client 17 signs in as bench1, as client
            // 1 does. With 64 clients, four use each account.
            httplib::Headers me = {
                httplib::make_basic_authentication_header(AccountEmail(t % kAccounts), kPassword)};
            Samples& s = perClient[static_cast<std::size_t>(t)];
            while (Clock::now() < end) {
                double p = pick(random);
                // For example, 0.65 is a list request, 0.85 fails the first test but passes the
                // second and is a `me`, and 0.95 is a registration.
                int kind = p < 0.7 ? 0 : p < 0.9 ? 1 : 2;  // list, me, registration
                std::string body;
                // The body and the path are built before the clock is read, so their cost stays
                // out of the latency.
                if (kind == 2)
                    body = Registration("new" + std::to_string(registrations++) + "-" +
                                        std::to_string(t) + "@clinic.example");
                const std::string path = kApi + (kind == 0   ? lists[random() % 4]
                                                 : kind == 1 ? "me"
                                                             : "register");
                auto begin = Clock::now();
                httplib::Result r = kind == 0   ? c.Get(path.c_str())
                                    : kind == 1 ? c.Get(path.c_str(), me)
                                                : c.Post(path.c_str(), body, "application/json");
                std::vector<double>* into = kind == 0   ? &s.list
                                            : kind == 1 ? &s.me
                                                        : &s.registration;
                // A registration must answer 201 and the other two kinds 200; anything else, or no
                // answer at all, counts as an error.
                int expected = kind == 2 ? 201 : 200;
                double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
                if (!r || r->status != expected)
                    ++s.errors;
                else
                    into->push_back(ms);
            }
        });
    // All threads must have ended before their samples are read, as they hold references to this
    // function's locals, the service among them.
    for (auto& t : threads) t.join();
    // The braces are evaluated from left to right, so the time is taken before the slower walk
    // through /proc. The service is still alive here; it stops when this function returns.
    LoadResult result{clients,
                      {},
                      std::chrono::duration<double>(Clock::now() - start).count(),
                      service.PeakMegabytes()};
    for (const auto& s : perClient) result.samples.Add(s);
    return result;
}

void ReportLoad(const Settings& settings) {
    std::vector<LoadResult> results;
    for (int clients : settings.clients) {
        results.push_back(RunLoad(settings, clients));
        // This reference holds only until the next push_back, which may move the results.
        const LoadResult& r = results.back();
        const Samples& s = r.samples;
        std::printf(
            "load %3d clients: list p50 %7.2f ms p99 %8.2f ms (%ld) | me p50 %7.1f p99 %7.1f ms "
            "(%ld) | register p50 %7.1f p99 %7.1f ms (%ld) | %6.0f req/s | errors %ld | peak "
            "%.0f MB\n",
            r.clients, Percentile(s.list, 0.5), Percentile(s.list, 0.99),
            static_cast<long>(s.list.size()), Percentile(s.me, 0.5), Percentile(s.me, 0.99),
            static_cast<long>(s.me.size()), Percentile(s.registration, 0.5),
            Percentile(s.registration, 0.99), static_cast<long>(s.registration.size()),
            static_cast<double>(s.list.size() + s.me.size() + s.registration.size()) / r.seconds,
            s.errors, r.peakMb);
        std::fflush(stdout);
    }
    // Pointers into results are taken only now that the vector has stopped growing. If a client
    // count was given twice, the later run is the one compared.
    const LoadResult* one = nullptr;
    const LoadResult* many = nullptr;
    double peak = 0;
    long errors = 0;
    for (const auto& r : results) {
        if (r.clients == 1) one = &r;
        if (r.clients == 64) many = &r;
        peak = std::max(peak, r.peakMb);
        errors += r.samples.errors;
    }
    // The ratio needs runs with exactly 1 and 64 clients; with --clients 8 only the memory and
    // error targets are printed. A p99 of 3.2 ms against 0.8 ms gives 4.00, which is met.
    if (one && many) {
        double ratio = Percentile(many->samples.list, 0.99) / Percentile(one->samples.list, 0.99);
        std::printf("target list p99 at 64 clients / at 1 client: %.2f (<= 5) %s\n", ratio,
                    ratio <= 5 ? "met" : "MISSED");
    }
    std::printf("target peak memory: %.0f MB (<= 400) %s\n", peak, peak <= 400 ? "met" : "MISSED");
    std::printf("target errors: %ld (0) %s\n", errors, errors == 0 ? "met" : "MISSED");
}

// A client that sends a request's head one header line a second and never ends it.
class SlowClients {
  public:
    // Every slot starts at -1, so the first pass of Run opens all the connections. The thread
    // starts in the body, once the members it uses are initialised.
    SlowClients(int port, int count) : port_(port), fds_(static_cast<std::size_t>(count), -1) {
        thread_ = std::thread([this] { Run(); });
    }
    // The thread must be joined before the sockets are closed, because until then it alone uses
    // and replaces the descriptors in fds_.
    ~SlowClients() {
        stop_ = true;
        thread_.join();
        for (int fd : fds_)
            if (fd >= 0) ::close(fd);
    }
    long reconnects() const { return reconnects_; }

  private:
    // Sends the request line and Host but not the blank line that ends a head, so the service
    // keeps waiting for more. A failed connection returns -1, and Run tries that slot again on its
    // next pass.
    int Open() {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port_));
        ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd);
            return -1;
        }
        std::string head = "GET " + kApi +
                           "data/news HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                           "\r\n";
        ::send(fd, head.data(), head.size(), MSG_NOSIGNAL);
        return fd;
    }
    // Each pass sends one more header line on every open connection and then rests for about a
    // second. The rest is split into steps of 100 ms so that the destructor does not wait long for
    // the join.
    void Run() {
        while (!stop_) {
            for (int& fd : fds_) {
                if (stop_) return;
                if (fd >= 0) {
                    pollfd p{fd, POLLIN, 0};
                    // The zero timeout makes poll return at once. No answer is due to an
                    // unfinished head, so anything reported here, data or a hang-up, means the
                    // service is done with this connection. If poll shows nothing, a failing send
                    // reveals the cut instead.
                    bool closed = ::poll(&p, 1, 0) > 0;  // answered or cut off
                    if (closed || ::send(fd, "X-Slow: 1\r\n", 11, MSG_NOSIGNAL) <= 0) {
                        ::close(fd);
                        fd = -1;
                        // Counts connections lost, whether or not opening the replacement
                        // succeeds.
                        ++reconnects_;
                    }
                }
                // Covers the first pass, a connection just cut off and an earlier attempt that
                // failed.
                if (fd < 0) fd = Open();
            }
            for (int i = 0; i < 10 && !stop_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    int port_;
    std::vector<int> fds_;
    // Atomic, like reconnects_, because the owner's thread and the sending thread both use it
    // while Run is going.
    std::atomic<bool> stop_{false};
    std::atomic<long> reconnects_{0};
    std::thread thread_;
};

// A normal client's list requests, each on a new connection, for `seconds`: their latencies.
Samples NormalClient(int port, double seconds) {
    Samples s;
    auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        // A new client each time, made before the clock starts. The connection itself is opened
        // inside Get, so the time to be accepted by a busy service is part of the latency.
        auto c = MakeClient(port, false);
        // Shorter than MakeClient's 30 seconds, so that a starved request soon counts as an error
        // and cannot use up the whole measuring time.
        c.set_read_timeout(5, 0);
        auto begin = Clock::now();
        auto r = c.Get((kApi + "data/news").c_str());
        double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        if (!r || r->status != 200)
            ++s.errors;
        else
            s.list.push_back(ms);
    }
    return s;
}

void ReportSlowClients(const Settings& settings) {
    ServiceProcess service(settings);
    // Each of the two measurements is held to 10 seconds, even when --seconds asks for more.
    double seconds = std::min(settings.seconds, 10.0);
    Samples alone = NormalClient(service.port(), seconds);
    Samples besideSlow;
    long reconnects = 0;
    {
        // Both measurements use the same service. The inner scope ends the slow clients before the
        // report and before the service stops, so their count has to be copied out inside it.
        SlowClients slow(service.port(), settings.slow);
        std::this_thread::sleep_for(std::chrono::seconds(2));  // every slow client connected
        besideSlow = NormalClient(service.port(), seconds);
        reconnects = slow.reconnects();
    }
    double a = Percentile(alone.list, 0.5), b = Percentile(besideSlow.list, 0.5);
    std::printf(
        "slow clients: normal list median alone %.2f ms (%zu, errors %ld); beside %d slow "
        "clients %.2f ms (%zu, errors %ld, %ld slow connections cut off)\n",
        a, alone.list.size(), alone.errors, settings.slow, b, besideSlow.list.size(),
        besideSlow.errors, reconnects);
    // Without any successful request the median b is 0 and would pass the comparison, hence the
    // check for an empty list. Medians of 1.5 ms alone and 2.7 ms beside the slow clients give
    // 1.80, which is met.
    bool met = !besideSlow.list.empty() && besideSlow.errors == 0 && b <= 2 * a;
    std::printf("target median beside slow clients / alone: %.2f (<= 2, no errors) %s\n",
                besideSlow.list.empty() ? 0.0 : b / a, met ? "met" : "MISSED");
}

// Answer times of `me` for addresses without an account and for wrong passwords, interleaved.
// The service runs in this process with throttling that never starts, so that every attempt
// reaches the password check; with --exec the binary's own throttling may answer some early.
void ReportSignInWork(const Settings& settings) {
    // Both pointers are declared out here so that whichever service is started lives until the end
    // of the function.
    std::unique_ptr<ServiceProcess> child;
    std::unique_ptr<TarvessaService> local;
    int port;
    if (!settings.exec.empty()) {
        child = std::make_unique<ServiceProcess>(settings);
        port = child->port();
    } else {
        TarvessaService::Options options;
        // The counts of 1 << 30, about a thousand million, lie far above the 120 wrong sign-ins
        // made below.
        LoginThrottle::Policy never{
            1 << 30, LoginThrottle::Duration{1}, LoginThrottle::Duration{1},
            1 << 30, LoginThrottle::Duration{1}, LoginThrottle::Duration{1}};
        options.accountThrottle = options.addressThrottle = never;
        local = std::make_unique<TarvessaService>(options);
        local->Start();
        port = local->port();
    }
    RegisterAccounts(port);
    auto c = MakeClient(port);
    std::vector<double> unknown, wrong;
    // Only a 403 leaves a sample. Other answers and failed requests are dropped, so the printed
    // counts can be below 60.
    auto time = [&](const std::string& email, std::vector<double>& into) {
        httplib::Headers h = {httplib::make_basic_authentication_header(email, "Wrong-password-1")};
        auto begin = Clock::now();
        auto r = c.Get((kApi + "me").c_str(), h);
        if (r && r->status == 403)
            into.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
    };
    // The two cases alternate over one client, so a slow stretch of the machine falls on both.
    // Each unknown address is new, while the 60 wrong passwords go round the 16 accounts, three or
    // four to each.
    for (int i = 0; i < 60; ++i) {
        time("nobody" + std::to_string(i) + "@clinic.example", unknown);
        time(AccountEmail(i % kAccounts), wrong);
    }
    double u = Percentile(unknown, 0.5), w = Percentile(wrong, 0.5);
    std::printf(
        "sign-in work: median unknown address %.2f ms (%zu), wrong password %.2f ms (%zu)\n", u,
        unknown.size(), w, wrong.size());
    // With no wrong-password samples the ratio becomes 0, which reports MISSED instead of dividing
    // by zero. Medians of 95 ms and 100 ms give 0.95, which is met.
    double ratio = w > 0 ? u / w : 0;
    std::printf("target unknown / wrong password: %.2f (0.8 .. 1.25) %s\n", ratio,
                ratio >= 0.8 && ratio <= 1.25 ? "met" : "MISSED");
}

// Returns the exit status, so main can print the help and stop in one statement.
int Usage() {
    std::fprintf(stderr,
                 "usage: service_bench [--seconds N] [--clients 1,8,64,256] [--slow 200] "
                 "[--exec PATH] [--parts load,slow,timing]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Every option takes a value, so a last argument standing alone is refused, whatever it
        // is.
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        if (arg == "--seconds") {
            // atof gives 0 for text that is not a number, and the range check then refuses it.
            settings.seconds = std::atof(value.c_str());
            if (settings.seconds <= 0 || settings.seconds > 600) return Usage();
        } else if (arg == "--clients") {
            // The given list replaces the defaults. Each item is clamped to 1..512, so 0 or a word
            // becomes 1 and 1000 becomes 512.
            settings.clients.clear();
            std::stringstream list(value);
            std::string item;
            while (std::getline(list, item, ','))
                settings.clients.push_back(std::clamp(std::atoi(item.c_str()), 1, 512));
        } else if (arg == "--slow") {
            // Unlike --seconds, a value out of range is clamped and not refused; 0 runs the part
            // without slow clients.
            settings.slow = std::clamp(std::atoi(value.c_str()), 0, 500);
        } else if (arg == "--exec") {
            settings.exec = value;
        } else if (arg == "--parts") {
            settings.parts = value;
        } else {
            return Usage();
        }
    }
    ::signal(SIGPIPE, SIG_IGN);
    // The parts run in this fixed order, whatever their order in --parts. The sign-in part must
    // stay last: it may start a service inside this process, while the other two fork and need a
    // process without other threads.
    if (settings.parts.find("load") != std::string::npos) ReportLoad(settings);
    if (settings.parts.find("slow") != std::string::npos) ReportSlowClients(settings);
    if (settings.parts.find("timing") != std::string::npos) ReportSignInWork(settings);
    // A missed target shows only in the printed lines; the exit status stays 0.
    return 0;
}
