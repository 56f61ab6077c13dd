// Web-service client against the local service on loopback, each figure beside a reference
// measured in the same run:
// - round trip of an operation (MeAsync; GetPreferencesAsync, whose server work is tiny, shows the
//   client's own overhead best) against a plain libcurl request to the same address, medians of
//   200 interleaved pairs; target, for MeAsync: client <= 1.3 x plain;
// - 100 overlapping requests while frames keep running; target: no frame over 2 x the median
//   frame of that time (the median frame without requests is the reference).
// Also reported: the worker hop alone, one request sent on the main thread, and the plain request
// sent from an engine worker, which tell the client's own cost from the cost of blocking on a
// worker thread.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/engine.h"
#include "engine/routine/worker.h"
#include "engine/scene/scene.h"
#include "service/server.h"
#include "webclient/tarvessa_api.h"

using namespace trephine;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kEmail = "bench.user@clinic.example";
const std::string kPassword = "Bench-Craniotomy-1";

// The service runs in a child process made before any thread exists: its password hashing
// (64 MiB of memory per sign-in) would otherwise share this process's address space and
// allocator with the frames being measured, which a real client never does.
std::string g_baseUrl;
std::string BaseUrl() {
    return g_baseUrl;
}

int StartServiceProcess(int& lifeline) {
    int portPipe[2], lifePipe[2];
    if (::pipe(portPipe) != 0 || ::pipe(lifePipe) != 0) return -1;
    pid_t pid = ::fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        ::close(portPipe[0]);
        ::close(lifePipe[1]);
        // The service stands in for the maker's server, which runs on another machine: at the
        // lowest priority its password hashing does not take the cores the app's frames run on.
        ::setpriority(PRIO_PROCESS, 0, 19);
        service::TarvessaService svc(service::TarvessaService::Options{});
        svc.Start();
        int port = svc.port();
        if (::write(portPipe[1], &port, sizeof port) != sizeof port) ::_exit(1);
        char byte;
        while (::read(lifePipe[0], &byte, 1) > 0) {
        }  // until the benchmark ends (or dies)
        svc.Stop();
        ::_exit(0);
    }
    ::close(portPipe[1]);
    ::close(lifePipe[0]);
    lifeline = lifePipe[1];
    int port = -1;
    if (::read(portPipe[0], &port, sizeof port) != sizeof port) port = -1;
    ::close(portPipe[0]);
    return port;
}

void EnsureAccount(Engine& engine, const TarvessaApi& api) {
    static bool done = false;
    if (done) return;
    auto t = api.RegisterAsync(
        Registration(kPassword, "Bench", "User", "Italy", kEmail, "Resident", std::nullopt));
    while (!t.IsCompleted()) engine.RunFrames(1);
    done = true;
}

size_t Keep(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// The reference: one libcurl request on a fresh handle, as the client makes it, without the
// worker hop, the JSON reading or the frame loop.
double PlainCurlSeconds(const std::string& url, bool withCredentials) {
    auto start = Clock::now();
    CURL* c = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Accept: application/json");
    if (withCredentials)
        headers = curl_slist_append(
            headers, ("Authorization: Basic " + Base64Encode(kEmail + ":" + kPassword)).c_str());
    std::string sink;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK || status != 200) throw std::runtime_error("reference request failed");
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename T>
double ClientSeconds(Engine& engine, const std::function<Task<T>()>& call) {
    auto start = Clock::now();
    Task<T> t = call();
    while (!t.IsCompleted()) engine.RunFrames(1);
    t.Result();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The engine's worker hop alone: a job that does nothing, completed in the frame loop.
double WorkerHopSeconds(Engine& engine) {
    auto start = Clock::now();
    Task<int> t = RunInBackground(engine.workers(), [] { return 1; });
    while (!t.IsCompleted()) engine.RunFrames(1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename T>
void RoundTrip(benchmark::State& state, const std::string& path, bool withCredentials,
               std::function<Task<T>(const TarvessaApi&)> call) {
    Engine engine;
    TarvessaApi api(BaseUrl());
    EnsureAccount(engine, api);
    const std::string url = BaseUrl() + path;
    std::function<Task<T>()> bound = [&] { return call(api); };
    for (int i = 0; i < 5; ++i) {  // warm both paths
        PlainCurlSeconds(url, withCredentials);
        ClientSeconds(engine, bound);
    }
    for (auto _ : state) {
        std::vector<double> plain, client, hop, direct, plainOnWorker;
        for (int i = 0; i < 200; ++i) {  // interleaved, so drift hits both alike
            plain.push_back(PlainCurlSeconds(url, withCredentials));
            client.push_back(ClientSeconds(engine, bound));
            hop.push_back(WorkerHopSeconds(engine));
            auto req =
                api.CreateRequest("GET", path, withCredentials ? kEmail : "", kPassword, nullptr);
            auto t0 = Clock::now();
            PerformRequest(req, api.options());
            direct.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
            auto t1 = Clock::now();
            Task<double> w = RunInBackground(
                engine.workers(), [&] { return PlainCurlSeconds(url, withCredentials); });
            while (!w.IsCompleted()) engine.RunFrames(1);
            plainOnWorker.push_back(std::chrono::duration<double>(Clock::now() - t1).count());
        }
        state.counters["perform_on_main_us"] = Median(direct) * 1e6;
        state.counters["plain_on_worker_us"] = Median(plainOnWorker) * 1e6;
        double p = Median(plain), c = Median(client);
        state.counters["worker_hop_median_us"] = Median(hop) * 1e6;
        state.counters["plain_median_us"] = p * 1e6;
        state.counters["client_median_us"] = c * 1e6;
        state.counters["ratio"] = c / p;
        // The 1.3 x target is set for the signed-in round trip (MeAsync) only; the others show
        // the client's overhead beside the same reference.
        if (withCredentials) state.counters["target_met"] = c <= 1.3 * p ? 1 : 0;
        state.SetIterationTime(c);
    }
}

void BM_MeAsyncRoundTrip(benchmark::State& state) {
    RoundTrip<User>(state, "me", true,
                    [](const TarvessaApi& a) { return a.MeAsync(kEmail, kPassword); });
}
BENCHMARK(BM_MeAsyncRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_GetPreferencesRoundTrip(benchmark::State& state) {
    RoundTrip<std::vector<Preference>>(state, "data/preferences", false, [](const TarvessaApi& a) {
        return a.GetPreferencesAsync();
    });
}
BENCHMARK(BM_GetPreferencesRoundTrip)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Stands for a scene's per-frame work, so that a frame has a length worth comparing.
struct FrameLoad : Component {
    double sink = 0;
    void Update() override {
        for (int i = 0; i < 40000; ++i) sink += std::sin(i * 0.001 + sink * 1e-9);
    }
};

double ThreadCpuSeconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

struct FrameTimes {
    std::vector<double> wall, cpu;  // cpu: the main thread's own running time in the frame
};

FrameTimes TimedFrames(Engine& engine, const std::function<bool()>& more, int minFrames) {
    FrameTimes frames;
    while (more() || static_cast<int>(frames.wall.size()) < minFrames) {
        auto start = Clock::now();
        double cpuStart = ThreadCpuSeconds();
        engine.RunFrames(1);
        frames.cpu.push_back(ThreadCpuSeconds() - cpuStart);
        frames.wall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::microseconds(500));  // the wait for the display
    }
    return frames;
}

double Longest(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

void BM_OverlappingRequestsWhileFramesRun(benchmark::State& state) {
    Engine engine;
    TarvessaApi api(BaseUrl());
    EnsureAccount(engine, api);
    engine.CreateObject("Load", nullptr)->AddComponent<FrameLoad>();
    auto never = [] { return false; };
    TimedFrames(engine, never, 30);  // warm up
    for (auto _ : state) {
        FrameTimes idle = TimedFrames(engine, never, 600);

        std::vector<Task<void>> tasks;
        auto drop = [](auto task) -> Task<void> { co_await task; };
        for (int i = 0; i < 100; ++i) {
            switch (i % 5) {
                case 0:
                    tasks.push_back(drop(api.MeAsync(kEmail, kPassword)));
                    break;
                case 1:
                    tasks.push_back(drop(api.GetNewsAsync()));
                    break;
                case 2:
                    tasks.push_back(drop(api.GetBannersAsync()));
                    break;
                case 3:
                    tasks.push_back(drop(api.GetPreferencesAsync()));
                    break;
                default:
                    tasks.push_back(drop(api.GetModulesAsync()));
                    break;
            }
        }
        auto pending = [&] {
            return std::any_of(tasks.begin(), tasks.end(),
                               [](auto& t) { return !t.IsCompleted(); });
        };
        auto start = Clock::now();
        FrameTimes busy = TimedFrames(engine, pending, 0);
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        int failed = static_cast<int>(
            std::count_if(tasks.begin(), tasks.end(), [](auto& t) { return t.IsFaulted(); }));

        double median = Median(busy.wall), longest = Longest(busy.wall);
        std::vector<double> sorted = busy.wall;
        std::sort(sorted.begin(), sorted.end());
        state.counters["requests_failed"] = failed;
        state.counters["frames"] = static_cast<double>(busy.wall.size());
        state.counters["all_done_ms"] = elapsed * 1e3;
        state.counters["median_frame_us"] = median * 1e6;
        state.counters["longest_frame_us"] = longest * 1e6;
        state.counters["longest_over_median"] = longest / median;
        state.counters["p99_over_median"] = sorted[sorted.size() * 99 / 100] / median;
        // The main thread's own running time: a long frame whose running time is ordinary lost
        // its core to another thread or program rather than doing more work.
        state.counters["longest_cpu_over_median_cpu"] = Longest(busy.cpu) / Median(busy.cpu);
        // The same frames without requests: what the machine alone does to them.
        state.counters["idle_median_frame_us"] = Median(idle.wall) * 1e6;
        state.counters["idle_longest_over_median"] = Longest(idle.wall) / Median(idle.wall);
        state.counters["target_met"] = failed == 0 && longest <= 2 * median ? 1 : 0;
        state.SetIterationTime(elapsed);
    }
}
// Repeated: on a shared machine a single frame can lose its core to another program.
BENCHMARK(BM_OverlappingRequestsWhileFramesRun)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    int lifeline = -1;
    int port = StartServiceProcess(lifeline);
    if (port <= 0) {
        std::fprintf(stderr, "the local service did not start\n");
        return 1;
    }
    g_baseUrl = "http://127.0.0.1:" + std::to_string(port) + service::TarvessaService::kApiPath;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::close(lifeline);
    ::wait(nullptr);
    return 0;
}
