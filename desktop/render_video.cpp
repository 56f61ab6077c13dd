// `trephine render-video`: one of the app's own scenes, walked through by an automation script,
// rendered offscreen and written as an H.264 MP4. The script runs at its usual 60 steps a
// second; a picture is taken whenever the simulated time reaches the next frame of the video,
// so the clip plays at the speed the scene ran. The scene's own texts are the captions.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include "desktop/cli.h"
#include "desktop/runtime.h"
#include "desktop/script_runner.h"
#include "desktop/ui_renderer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/video/video_encoder.h"
#include "scenes/scenes.h"

namespace trephine {

int RunRenderVideo(const Options& o) {
    const auto started = std::chrono::steady_clock::now();
    std::string error;
    if (!ApplyEnvironment(o, &error)) {
        std::cerr << error << "\n";
        return 2;
    }
    std::ifstream in(o.script, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read script " << o.script << "\n";
        return 2;
    }
    std::stringstream source;
    source << in.rdbuf();
    ParsedScript script = ParseScript(source.str());
    if (!script.ok()) {
        std::cerr << o.script << ": " << script.error << "\n";
        return 2;
    }

    // Mesa's software renderer: a few threads, as several clips may render beside a build.
    setenv("LP_NUM_THREADS", "4", 0);
    RegisterAllScenes();
    Engine engine;
    engine.application().screenWidth = o.width;
    engine.application().screenHeight = o.height;
    desktop::Runtime rt;
    if (o.msaa > 0) rt.SetMultisampling(o.msaa);
    if (!rt.OpenOffscreen(o.width, o.height, &error)) {
        std::cerr << "render-video: no renderer: " << error << "\n";
        return 1;
    }
    ConnectDesktopInput(rt);
    auto ui = desktop::InstallUiRenderer(rt, engine);
    if (!engine.LoadSceneNow(o.scene)) {
        std::cerr << "render-video: no scene " << o.scene << "\n";
        return 1;
    }

    VideoEncoderSettings settings;
    settings.width = o.width;
    settings.height = o.height;
    settings.frameRate = o.fps;
    settings.keyframeInterval = o.fps;
    auto encoder = VideoEncoder::Create(o.out, settings, &error);
    if (!encoder) {
        std::cerr << "render-video: " << error << "\n";
        return 1;
    }
    std::vector<std::uint8_t> pixels;
    double simulated = 0, nextFrame = 0;
    bool failed = false;
    // A script with `record` lines records only what they enclose (the set-up before the
    // moment the clip shows is skipped); one without records everything.
    bool recording = true;
    for (const auto& c : script.commands)
        if (c.verb == "record") {
            recording = false;
            break;
        }
    auto capture = [&] {
        if (!recording) return;
        simulated += ScriptRunner::kFrame;
        // The step's own time decides: a frame is due once the clock has reached it.
        while (!failed && simulated + 1e-9 >= nextFrame) {
            rt.Render();
            if (!rt.ReadPixels(&pixels, &error) || !encoder->AddFrame(pixels.data(), &error)) {
                failed = true;
                break;
            }
            nextFrame += 1.0 / o.fps;
            if (encoder->framesWritten() % (o.fps * 5) == 0)
                std::fprintf(stderr, "render-video: %s, %.0f s recorded\n", o.out.c_str(),
                             nextFrame);
        }
    };
    engine.Step(ScriptRunner::kFrame);
    capture();
    ScriptRunner runner(engine, &rt);
    runner.afterFrame = capture;
    runner.onRecord = [&](bool on) { recording = on; };
    int result = runner.Run(script, std::cout, std::cerr);
    if (result != 0) return result;
    if (failed || !encoder->Finish(&error)) {
        std::cerr << "render-video: " << error << "\n";
        return 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("render-video: %s: %lld frames (%.1f s of video at %d x %d, %d fps) in %.1f s\n",
                o.out.c_str(), static_cast<long long>(encoder->framesWritten()),
                double(encoder->framesWritten()) / o.fps, o.width, o.height, o.fps, seconds);
    return 0;
}

}  // namespace trephine
