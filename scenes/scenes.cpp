#include "scenes/scenes.h"

#include "scenes/start_scenes.h"

namespace trephine {

void RegisterAllScenes() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterServiceTemplates();
    RegisterStartScene();
    RegisterDashboardScene();
}

}  // namespace trephine
