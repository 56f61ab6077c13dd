/*
 * Builds a scene with the head model and one camera, posed by a row of a fixed view table. The row
 * is chosen once, during the build, from the setting "stillView". The camera hangs on a pivot, so
 * a view needs only the pivot's angles and a distance.
 */
#include "scenes/stills.h"

#include <iterator>

#include "engine/core/config.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "scenes/models/head_model.h"

namespace trephine {

namespace {
struct View {
    Vector3 euler;   // camera pivot rotation, degrees
    float distance;  // metres from the skull's centre
    Color background;
    bool skinShown;
};
// Left pterional, vertex, frontal, right lateral, occipital, skull base from below.
const View kViews[] = {
    {{10, 60, 0}, 0.55f, {0.05f, 0.10f, 0.18f, 1}, false},
    {{70, 0, 0}, 0.6f, {0.10f, 0.07f, 0.14f, 1}, false},
    {{5, 180, 0}, 0.55f, {0.04f, 0.13f, 0.16f, 1}, true},
    {{15, -90, 0}, 0.5f, {0.12f, 0.09f, 0.06f, 1}, false},
    {{20, 0, 0}, 0.6f, {0.06f, 0.06f, 0.10f, 1}, true},
    {{-40, 150, 0}, 0.5f, {0.03f, 0.09f, 0.12f, 1}, false},
};
}  // namespace

void RegisterStillsScene() {
    Registry::Get().RegisterScene(kStillsScene, [](Scene&) {
        const int count = static_cast<int>(std::size(kViews));
        int index = Config::Get().GetInt("stillView", 0);
        // Wraps an index outside the table in both directions, as % keeps a negative sign in C++:
        // with six views, 7 gives 1, while -1 stays -1, becomes 5 after adding 6 and remains 5.
        const View& view = kViews[((index % count) + count) % count];
        SceneObject* root = CreateObject("Stills");
        models::HeadModelParts head = models::BuildHeadModel(root);
        if (head.skin) head.skin->SetActive(view.skinShown);
        SceneObject* pivot = CreateObject("CameraDummy");
        pivot->transform().SetPosition({0, 0.11f, 0});  // the skull's centre over the origin
        pivot->transform().SetEulerAngles(view.euler);
        SceneObject* cam = CreateObject("MainCamera", pivot);
        cam->tag = "MainCamera";
        // Set back along the pivot's own z axis, so turning the pivot carries the camera round the
        // skull while it keeps facing the centre.
        cam->transform().SetLocalPosition({0, 0, -view.distance});
        Camera* camera = cam->AddComponent<Camera>();
        camera->SetFieldOfView(35);
        camera->clearFlags = Camera::ClearFlags::SolidColor;
        camera->backgroundColor = view.background;
        camera->nearClipPlane = 0.05f;
    });
}

}  // namespace trephine
