// Opening the dashboard against the local web service with 20 news items and 10 banners, each
// with its own 1024 x 576 picture, rendered offscreen at 1280 x 720 (engine step, then the
// scene and the UI drawn, GL finished): every frame while the pictures arrive (from the frame
// after the items are made until the last picture shows), against the median frame of the
// same dashboard once everything is shown (the reference, same run). Targets: no frame over 2 x the
// reference median (downloads and decoding stay on the workers), every picture shown within 2 s,
// and a steady dashboard frame that allocates nothing.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <thread>

#include "bench/support/counting_allocator.h"
#include "catalog/savings_controller.h"
#include "dashboard/news_controller.h"
#include "desktop/gl.h"
#include "desktop/runtime.h"
#include "desktop/ui_renderer.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "scenes/scenes.h"
#include "service/server.h"

using namespace trephine;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

namespace {

constexpr int kNews = 20, kBanners = 10;

// A service data file holding the lists, and a media folder with one picture per item.
struct Content {
    fs::path root;
    Content() {
        std::random_device rd;
        root = fs::temp_directory_path() / ("trephine-dashboard-bench-" + std::to_string(rd()));
        fs::create_directories(root / "media");
        std::vector<fs::path> pictures;
        for (const auto& e :
             fs::recursive_directory_iterator(fs::path(TREPHINE_SOURCE_DIR) / "service" / "media"))
            if (e.path().extension() == ".png") pictures.push_back(e.path());
        std::sort(pictures.begin(), pictures.end());
        sqlite3* db = nullptr;
        sqlite3_open((root / "service.db").c_str(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE news (position INTEGER PRIMARY KEY, title TEXT, text TEXT, "
                     "image TEXT, topic "
                     "TEXT, url TEXT); CREATE TABLE banners (position INTEGER PRIMARY KEY, title "
                     "TEXT, text TEXT, "
                     "image TEXT, topic TEXT, url TEXT);",
                     nullptr, nullptr, nullptr);
        for (int i = 0; i < kNews + kBanners; ++i) {
            const std::string file = "item-" + std::to_string(i) + ".png";
            fs::copy_file(pictures[static_cast<std::size_t>(i) % pictures.size()],
                          root / "media" / file);
            const std::string table = i < kNews ? "news" : "banners";
            const std::string sql =
                "INSERT INTO " + table + " (title, text, image, topic, url) VALUES ('Item " +
                std::to_string(i) +
                "', 'A paragraph of news text long enough to wrap over three lines of the "
                "column.', '/media/" +
                file + "', 'Bench', 'https://www.trephine-training.example/')";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_close(db);
    }
    ~Content() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_DashboardWithNews(benchmark::State& state) {
    Content content;
    service::TarvessaService::Options options;
    options.dataFile = (content.root / "service.db").string();
    options.mediaDir = (content.root / "media").string();
    service::TarvessaService service(options);
    service.Start();

    Config::Get().Clear();
    std::string error;
    Config::Get().LoadFile(std::string(TREPHINE_SOURCE_DIR) + "/config/trephine.json", &error);
    Config::Get().Set("dataDir", content.root.string());
    Config::Get().Set("webServiceBaseUrl", service.baseUrl());
    Resources::SetRoot(std::string(TREPHINE_SOURCE_DIR) + "/content");
    RegisterAllScenes();

    for (auto _ : state) {
        Engine engine;
        desktop::Runtime runtime;
        if (!runtime.OpenOffscreen(1280, 720, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        auto ui = desktop::InstallUiRenderer(runtime, engine);
        SavingsController::Instance().SetDisclaimerValueToTrue();
        engine.LoadSceneNow("NS_Dashboard");
        NewsController* news = FindObjectOfType<NewsController>();
        auto frame = [&] {
            const auto start = Clock::now();
            engine.RunFrames(1, 1.0 / 60.0);
            runtime.Render();
            desktop::gl::Finish();
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        };
        std::vector<double> arriving;
        double creation = 0, allShown = -1;
        const auto opened = Clock::now();
        // Frames at 60 Hz of wall time while the column fills, for at most 5 s.
        while (Clock::now() - opened < std::chrono::seconds(5)) {
            const auto start = Clock::now();
            const bool before = news->picturesRequested() == 0;
            const double ms = frame();
            if (before && news->picturesRequested() > 0)
                creation = ms;  // the frame that makes the 30 items and asks for their pictures
            else if (!before)
                arriving.push_back(ms);
            if (std::getenv("DASHBOARD_BENCH_TRACE"))
                std::fprintf(stderr, "frame %.1f ms, %d of %d pictures shown\n", ms,
                             news->picturesShown(), news->picturesRequested());
            if (news->picturesShown() == kNews + kBanners) {
                allShown = std::chrono::duration<double>(Clock::now() - opened).count();
                break;
            }
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
        }
        std::vector<double> steady;
        for (int i = 0; i < 120; ++i) steady.push_back(frame());
        bench::ResetAllocationCount();
        bench::ArmAllocationCounter(true);
        engine.RunFrames(60, 1.0 / 60.0);
        bench::ArmAllocationCounter(false);

        const double reference = Median(steady);
        const double worst =
            arriving.empty() ? 0 : *std::max_element(arriving.begin(), arriving.end());
        state.counters["pictures_shown"] = news->picturesShown();
        state.counters["all_shown_s"] = allShown;
        state.counters["creation_frame_ms"] = creation;
        state.counters["arriving_frames"] = static_cast<double>(arriving.size());
        state.counters["arriving_median_ms"] = Median(arriving);
        state.counters["arriving_max_ms"] = worst;
        state.counters["steady_median_ms"] = reference;
        state.counters["max_over_steady_median"] = reference > 0 ? worst / reference : 0;
        state.counters["steady_step_allocs_per_frame"] =
            static_cast<double>(bench::AllocationCount()) / 60.0;
    }
}
BENCHMARK(BM_DashboardWithNews)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
