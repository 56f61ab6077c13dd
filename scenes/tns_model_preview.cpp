/*
 * Builds a scene that holds the transsphenoidal model at one moment, seen from outside or through
 * the endoscope. The settings "tnsTime" and "tnsView" are read once during the build. The model is
 * moved to the chosen time, then one camera is made whose place, lens and visible layers depend on
 * the view.
 */
#include "scenes/tns_model_preview.h"

#include "engine/core/config.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/scene/scene.h"
#include "scenes/models/tns_model.h"

namespace trephine {

void RegisterTnsModelPreview() {
    Registry::Get().RegisterScene(kTnsModelPreviewScene, [](Scene&) {
        // The setting is an integer in tenths: 300 gives 30.0 and 125 gives 12.5. Dividing by a
        // float keeps the fraction.
        const float time = Config::Get().GetInt("tnsTime", 300) / 10.0f;
        const int view = Config::Get().GetInt("tnsView", 0);
        SceneObject* root = CreateObject("Preview");
        models::TnsModel model = models::BuildTransSphenoidalModel(root);
        model.ShowTime(time);
        SceneObject* cam = nullptr;
        if (view == 0) {
            // From the patient's right, a little from the front and above.
            SceneObject* pivot = CreateObject("CameraDummy");
            pivot->transform().SetPosition((model.landmarks.sellarFloor + model.landmarks.nostril) *
                                           0.5f);
            pivot->transform().SetEulerAngles({15, -105, 0});
            cam = CreateObject("MainCamera", pivot);
            cam->transform().SetLocalPosition({0, 0, -0.24f});
        } else {
            // A view of 2 takes lensMount30; other non-zero values, such as 1 or -1, fall to
            // lensMount.
            cam = CreateObject("MainCamera", view == 2 ? model.lensMount30 : model.lensMount);
        }
        cam->tag = "MainCamera";
        Camera* camera = cam->AddComponent<Camera>();
        camera->clearFlags = Camera::ClearFlags::SolidColor;
        if (view == 0) {
            camera->SetFieldOfView(35);
            camera->backgroundColor = {0.06f, 0.07f, 0.10f, 1};
            camera->nearClipPlane = 0.02f;
            // Clears one layer's bit and keeps the rest. The endoscope branch does the same with
            // the main-view layer, so each camera leaves out the layer kept for the other.
            camera->cullingMask = ~(1 << models::kTnsEndoscopeViewLayer);
        } else {
            camera->SetFieldOfView(models::kEndoscopeFieldOfView);
            camera->backgroundColor = {0, 0, 0, 1};
            camera->nearClipPlane = models::kEndoscopeNearClip;
            camera->farClipPlane = models::kEndoscopeFarClip;
            camera->cullingMask = ~(1 << models::kTnsMainViewLayer);
            // The endoscope carries its own light along its axis.
            cam->AddComponent<Light>()->intensity = 1.2f;
        }
    });
}

}  // namespace trephine
