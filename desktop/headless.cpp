#include "desktop/headless.h"

#include <iostream>

#include "app/scene_names.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "scenes/scenes.h"

namespace trephine {

int RunApp(const Options& o) {
    std::string error;
    if (!ApplyEnvironment(o, &error)) {
        std::cerr << error << "\n";
        return 2;
    }
    RegisterAllScenes();
    Engine engine;
    engine.application().screenWidth = o.width;
    engine.application().screenHeight = o.height;
    if (!o.headless) {
        std::cerr << "the window runtime is not built yet; run with --headless\n";
        return 2;
    }
    std::string first = o.scene.empty() ? SceneNames::Start : o.scene;
    if (!engine.LoadSceneNow(first)) return 1;
    int frames = o.frames < 0 ? kDefaultHeadlessFrames : o.frames;
    engine.RunFrames(frames, 1.0 / 60.0);
    return 0;
}

}  // namespace trephine
