#include "desktop/headless.h"

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/scene_names.h"
#include "desktop/runtime.h"
#include "desktop/script_runner.h"
#include "desktop/url_opener.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/network_reachability.h"
#include "scenes/scenes.h"

namespace trephine {

namespace {

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

int RunWindow(Engine& engine, desktop::Runtime& rt) {
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    while (!rt.quitRequested()) {
        rt.PumpEvents();
        auto now = Clock::now();
        double dt = std::chrono::duration<double>(now - last).count();
        last = now;
        // A long stall (a dragged window, a debugger) must not turn into one huge simulation step.
        engine.Step(std::min(dt, 0.1));
        rt.Render();
    }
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
    engine.application().reachabilityProvider = CheckNetworkInterfaces;

    desktop::Runtime rt;
    bool wantRenderer = !o.headless || !o.screenshot.empty() || ScriptTakesScreenshots(script);
    if (!o.headless) {
        if (!rt.OpenWindow(o.width, o.height, "Trephine", &error)) {
            std::cerr << "cannot open a window: " << error << "\n(run with --headless where no display is available)\n";
            return 2;
        }
    } else if (wantRenderer && !rt.OpenOffscreen(o.width, o.height, &error)) {
        Log::Warning("no renderer: " + error);
    }
    ConnectDesktopInput(rt);

    std::string first = o.scene.empty() ? SceneNames::Start : o.scene;
    if (!engine.LoadSceneNow(first)) return 1;

    int result = 0;
    if (!o.script.empty()) {
        ScriptRunner runner(engine, rt.isOpen() ? &rt : nullptr);
        result = runner.Run(script, std::cout, std::cerr);
        if (result != 0 || o.headless) return result;
    } else if (o.headless) {
        int frames = o.frames < 0 ? kDefaultHeadlessFrames : o.frames;
        engine.RunFrames(frames, 1.0 / 60.0);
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
    if (o.headless) return result;
    return RunWindow(engine, rt);
}

}  // namespace trephine
