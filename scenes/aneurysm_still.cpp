#include "scenes/aneurysm_still.h"

#include <iterator>

#include "engine/core/config.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "scenes/models/aneurysm_model.h"

namespace trephine {

namespace {
struct View {
    Vector3 euler;   // orbit pivot rotation, degrees
    float distance;  // metres from the aneurysm
};
// From the front and above (the surgeon's pterional view of the circle), from the front as an
// anteroposterior angiogram, from the right side as a lateral one, from below.
const View kViews[] = {
    {{35, 200, 0}, 0.13f},
    {{8, 180, 0}, 0.15f},
    {{5, 270, 0}, 0.15f},
    {{-70, 180, 0}, 0.14f},
};
}  // namespace

void RegisterAneurysmStillScene() {
    Registry::Get().RegisterScene(kAneurysmStillScene, [](Scene&) {
        const int count = static_cast<int>(std::size(kViews));
        const int index = Config::Get().GetInt("aneurysmView", 0);
        const View& view = kViews[((index % count) + count) % count];
        const bool angio = Config::Get().GetString("aneurysmLook", "mr") == "angio";
        SceneObject* root = CreateObject("AneurysmStill");
        models::AneurysmModel model = models::BuildAneurysmModel(root);
        // The case view: the head's children off, the cases and the brain's shadow on.
        for (const auto& child : model.head.headRig->children())
            child->SetActive(child.get() == model.root_PossibleAneurysm);
        const std::string wanted = Config::Get().GetString("aneurysmCase", "");
        const models::AneurysmCasePart* chosen = nullptr;
        for (const auto& c : model.cases)
            if (!chosen && (wanted.empty() || c.name == wanted)) chosen = &c;
        if (!chosen) return;
        chosen->target->SetActive(true);
        if (angio) chosen->renderer->SetSharedMaterial(chosen->angiography);

        SceneObject* pivot = CreateObject("CameraDummy");
        pivot->transform().SetPosition(chosen->pivot->transform().position());
        pivot->transform().SetEulerAngles(view.euler);
        SceneObject* cam = CreateObject("MainCamera", pivot);
        cam->tag = "MainCamera";
        cam->transform().SetLocalPosition({0, 0, -view.distance});
        Camera* camera = cam->AddComponent<Camera>();
        camera->SetFieldOfView(35);
        camera->clearFlags = Camera::ClearFlags::SolidColor;
        camera->backgroundColor = angio ? model.colorCamAngiography : model.colorCamRisonanza;
        camera->nearClipPlane = 0.01f;
    });
}

}  // namespace trephine
