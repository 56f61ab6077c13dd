#include "desktop/headless.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "app/scene_names.h"
#include "desktop/camera_ar.h"
#include "desktop/frame_pacer.h"
#include "desktop/gl.h"
#include "desktop/runtime.h"
#include "desktop/script_runner.h"
#include "desktop/sdl_audio_output.h"
#include "desktop/secret_service_keyring.h"
#include "desktop/ui_renderer.h"
#include "desktop/url_opener.h"
#include "scenes/models/head_model.h"
#include "engine/ar/ar_service.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/network_reachability.h"
#include "scenes/scenes.h"

namespace trephine {

namespace {

constexpr int kDefaultWindowFps = 60;
constexpr unsigned kRenderThreads = 8;

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

double Percentile(std::vector<double> v, double q);

// At the end of a window run: how the frames were paced, for checking the frame cap.
void LogWindowPace(std::vector<double> intervals, std::size_t frames, int drawn) {
    if (frames < 2) return;
    intervals.resize(std::min(frames, intervals.size()));
    char line[160];
    std::snprintf(line, sizeof line,
                  "window: %zu frames, median frame interval %.2f ms over the last %zu, %d drawn",
                  frames, Percentile(intervals, 0.5) * 1e3, intervals.size(), drawn);
    Log::Info(line);
}

volatile std::sig_atomic_t terminateSignal = 0;

int RunWindow(Engine& engine, desktop::Runtime& rt) {
    // Ctrl+C in the terminal and the session's SIGTERM end the app at once (no confirmation),
    // through the same exit path as a quit.
    for (int sig : {SIGINT, SIGTERM}) std::signal(sig, [](int s) { terminateSignal = s; });
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    desktop::FramePacer pacer(engine.application().targetFrameRate);
    std::vector<double> intervals(600);
    std::size_t frames = 0;
    rt.SetSkipUnchangedFrames(true);
    while (!engine.application().quitRequested && !terminateSignal) {
        rt.PumpEvents();
        if (rt.quitRequested()) {
            rt.ClearQuitRequest();
            AskToQuit();
        }
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        intervals[frames++ % intervals.size()] = dt;
        // A long stall (a dragged window, a debugger) must not turn into one huge simulation step.
        engine.Step(pacer.SimulationStep(std::min(dt, 0.1)));
        rt.Render();
        // Scenes set the rate they want when they load; without one the display's rate (vsync)
        // or, where the swap does not wait, kDefaultWindowFps keeps the window from spinning.
        const int target = engine.application().targetFrameRate;
        pacer.SetTargetFps(target > 0 ? target : kDefaultWindowFps);
        pacer.EndFrame();
    }
    LogWindowPace(intervals, frames, rt.framesDrawn());
    return 0;
}

double Percentile(std::vector<double> v, double q) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * (v.size() - 1) + 0.5))];
}

// Steps and renders frames at a fixed 60 Hz simulation step, waiting for the GL driver after
// each, and prints frame-time percentiles with the CPU share of each part.
int RunBenchmark(Engine& engine, desktop::Runtime& rt, const desktop::UiRenderer& ui, int frames) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };
    // Uploads, shader compiles and first layouts out of the way.
    for (int i = 0; i < 10; ++i) {
        engine.Step(1.0 / 60.0);
        rt.Render();
    }
    desktop::gl::Finish();
    std::vector<double> frame, step, outside;
    for (int i = 0; i < frames; ++i) {
        auto t0 = Clock::now();
        engine.Step(1.0 / 60.0);
        auto t1 = Clock::now();
        rt.Render();
        desktop::gl::Finish();
        auto t2 = Clock::now();
        frame.push_back(seconds(t0, t2));
        step.push_back(seconds(t0, t1));
        outside.push_back(rt.sceneRenderer().stats().collectSeconds + ui.stats().cpuSeconds);
    }
    auto line = [](const char* what, const std::vector<double>& v) {
        std::printf("  %-34s median %7.3f  p90 %7.3f  p99 %7.3f\n", what, Percentile(v, 0.5) * 1e3,
                    Percentile(v, 0.9) * 1e3, Percentile(v, 0.99) * 1e3);
    };
    std::printf("benchmark: %s at %dx%d, %d frames (ms)\n", SceneManager::ActiveSceneName().c_str(),
                rt.width(), rt.height(), frames);
    line("frame (step + render + GL finish)", frame);
    line("engine step", step);
    line("render CPU outside the GL driver", outside);
    std::printf("  median %.1f fps; %d draw calls, %lld triangles, %d UI graphics\n",
                1.0 / Percentile(frame, 0.5), rt.sceneRenderer().stats().drawCalls,
                static_cast<long long>(rt.sceneRenderer().stats().triangles), ui.stats().graphics);
    std::fflush(stdout);
    return 0;
}

}  // namespace

int RunApp(const Options& o) {
    std::string error;
    if (!ApplyEnvironment(o, &error)) {
        std::cerr << error << "\n";
        return 2;
    }
    ParsedScript script;
    if (!o.script.empty()) {
        std::string source;
        if (!ReadFile(o.script, source)) {
            std::cerr << "cannot read script " << o.script << "\n";
            return 2;
        }
        script = ParseScript(source);
        if (!script.ok()) {
            std::cerr << o.script << ": " << script.error << "\n";
            return 2;
        }
    }

    RegisterAllScenes();
    Engine engine;
    engine.application().screenWidth = o.width;
    engine.application().screenHeight = o.height;
    engine.application().urlOpener = desktop::OpenInDesktop;
    desktop::WatchUrlOpens(engine);
    engine.application().reachabilityProvider = CheckNetworkInterfaces;
    engine.application().secretKeyring = desktop::MakeSecretServiceKeyring();
    if (!o.arCamera.empty() || !o.arVideo.empty()) {
        desktop::CameraArOptions ar;
        ar.device = o.arCamera;
        ar.file = o.arVideo;
        ar.calibration = o.arCalibration;
        ar.fieldOfView = Config::Get().GetInt("arCameraFieldOfView", 60);
        ar.planeHalfExtent = Config::Get().GetInt("arMarkerPlaneHalfExtentCm", 50) / 100.0f;
        ArSystem::Of(engine).Install(std::make_unique<desktop::CameraArService>(ar));
    }

    // Mesa's software renderer starts a rendering thread per core; past about eight, more threads
    // add CPU time per frame (hand-offs) faster than they take wall time off it (step 5 with 4x
    // anti-aliasing: 110 ms a frame on 4 threads, 71 ms on 8, 65 ms on 15). A value the user set
    // is kept.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    setenv("LP_NUM_THREADS", std::to_string(std::min(cores, kRenderThreads)).c_str(), 0);
    desktop::Runtime rt;
    if (o.msaa > 0) rt.SetMultisampling(o.msaa);
    bool wantRenderer = !o.headless || !o.screenshot.empty() || o.benchmarkFrames > 0 ||
                        ScriptTakesScreenshots(script);
    if (!o.headless) {
        if (!rt.OpenWindow(o.width, o.height, "Trephine", &error)) {
            std::cerr << "cannot open a window: " << error << "\n(run with --headless where no display is available)\n";
            return 2;
        }
        desktop::InstallSdlAudio();
    } else if (wantRenderer && !rt.OpenOffscreen(o.width, o.height, &error)) {
        Log::Warning("no renderer: " + error);
    }
    ConnectDesktopInput(rt);
    std::shared_ptr<desktop::UiRenderer> ui;
    if (rt.isOpen()) ui = desktop::InstallUiRenderer(rt, engine);

    // The craniotomy steps' head takes a few tenths of a second to read and cut: it is prepared
    // while the start screen and the dashboard show.
    models::PrepareHeadModelInBackground(engine);
    std::string first = o.scene.empty() ? SceneNames::Start : o.scene;
    if (!engine.LoadSceneNow(first)) return 1;

    int result = 0;
    const bool benchmark = o.benchmarkFrames > 0;
    if (!o.script.empty()) {
        // One frame first: the start scene's own load (the dashboard) happens before the script's
        // first command, so a script's `load` is never overtaken by it.
        engine.Step(ScriptRunner::kFrame);
        ScriptRunner runner(engine, rt.isOpen() ? &rt : nullptr);
        result = runner.Run(script, std::cout, std::cerr);
        if (result != 0) return result;
    } else if (o.headless || benchmark) {
        int frames = o.frames >= 0 ? o.frames : benchmark ? 0 : kDefaultHeadlessFrames;
        engine.RunFrames(frames, 1.0 / 60.0);
    }
    if (benchmark) {
        if (!ui) {
            std::cerr << "benchmark: no renderer\n";
            return 1;
        }
        RunBenchmark(engine, rt, *ui, o.benchmarkFrames);
    }
    if (!o.screenshot.empty()) {
        if (!rt.isOpen()) {
            std::cerr << "screenshot " << o.screenshot << ": no renderer\n";
            return 1;
        }
        rt.Render();
        if (!rt.SaveScreenshot(o.screenshot, &error)) {
            std::cerr << "screenshot " << o.screenshot << ": " << error << "\n";
            return 1;
        }
    }
    if (o.headless || benchmark) return result;
    return RunWindow(engine, rt);
}

}  // namespace trephine
