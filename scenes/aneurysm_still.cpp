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
// The head's rig faces the world's -z, its right side towards -x. From above, in front and to
// the right (the surgeon's right pterional view of the circle), from the front as an
// anteroposterior angiogram, from the right side as a lateral one, from below.
const View kViews[] = {
    {{35, 25, 0}, 0.13f},
    {{8, 0, 0}, 0.15f},
    {{5, 90, 0}, 0.15f},
    {{-70, 0, 0}, 0.17f},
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
        // The case view: the head's children off, the cases and the brain's shadow on. With a
        // craniotomy named, the head stays, with that craniotomy's area and line of sight.
        const std::string craniotomy = Config::Get().GetString("aneurysmCraniotomy", "");
        const models::AneurysmCraniotomyPart* opening = nullptr;
        for (const auto& c : model.craniotomies)
            if (c.name == craniotomy) opening = &c;
        if (opening) {
            model.root_PossibleCraniotomies->SetActive(true);
            opening->target->SetActive(true);
            if (opening->mask) opening->mask->SetActive(true);
            if (model.head.patientHeadMask) model.head.patientHeadMask->SetActive(false);
        } else {
            for (const auto& child : model.head.headRig->children())
                child->SetActive(child.get() == model.root_PossibleAneurysm);
        }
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
        cam->transform().SetLocalPosition({0, 0, -view.distance * (opening ? 3.5f : 1.0f)});
        Camera* camera = cam->AddComponent<Camera>();
        camera->SetFieldOfView(35);
        camera->clearFlags = Camera::ClearFlags::SolidColor;
        camera->backgroundColor = angio ? model.colorCamAngiography : model.colorCamRisonanza;
        camera->nearClipPlane = 0.01f;
    });
}

}  // namespace trephine
