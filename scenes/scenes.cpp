/*
 * Fills the engine's registry by calling the registration functions of the scene modules in a
 * fixed order, starting with the service, shell and model templates. Builders such as the
 * dashboard's look templates up by name when they run, so this has to finish before the first
 * scene is built.
 */
#include "scenes/scenes.h"

#include "scenes/box_ar_scene.h"
#include "scenes/aneurysm_scenes.h"
#include "scenes/aneurysm_still.h"
#include "scenes/craniotomy_steps_a.h"
#include "scenes/craniotomy_steps_b.h"
#include "scenes/lesson_scenes.h"
#include "scenes/models/operation_field.h"
#include "scenes/models/tns_model.h"
#include "scenes/module_scene.h"
#include "scenes/poster_scene.h"
#include "scenes/quiz_scene.h"
#include "scenes/shell_templates.h"
#include "scenes/start_scenes.h"
#include "scenes/stills.h"
#include "scenes/sutures_scene.h"
#include "scenes/training_scenes.h"
#include "scenes/tns_scenes.h"
#include "scenes/tns_model_preview.h"

namespace trephine {

void RegisterAllScenes() {
    static bool done = false;
    if (done) return;
    // Set before the calls below, so a call made while they run also returns at once instead of
    // registering everything twice.
    done = true;
    RegisterServiceTemplates();
    RegisterShellTemplates();
    models::RegisterOperationFieldTemplates();
    models::RegisterTnsTemplate();
    RegisterStartScene();
    RegisterDashboardScene();
    RegisterModuleScenes();
    RegisterCraniotomyStepsA();
    RegisterCraniotomyStepsB();
    RegisterStillsScene();
    RegisterAneurysmStillScene();
    RegisterAneurysmScenes();
    RegisterLessonFramePreview();
    RegisterQuizScene();
    RegisterLessonScenes();
    RegisterPosterScene();
    RegisterSuturesScenes();
    RegisterBoxArScenes();
    RegisterTnsScenes();
    RegisterTnsModelPreview();
}

}  // namespace trephine
