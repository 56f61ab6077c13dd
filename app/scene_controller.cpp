/*
 * Holds the static helpers shared by the scene controllers: angle conversion is forwarded to
 * TextFormat, and skinned meshes get fixed local bounds.
 */
#include "app/scene_controller.h"

#include "catalog/text_format.h"
#include "engine/render/renderer.h"

namespace trephine {

float SceneController::ConvertAngle(float InputAngle) { return TextFormat::ConvertAngle(InputAngle); }

void SceneController::FixSkinnedMeshBounds(SceneObject* RootObject) {
    if (!RootObject) return;
    // The false argument leaves out inactive children, so a mesh activated later needs another
    // call.
    for (auto* skinned : RootObject->GetComponentsInChildren<SkinnedMeshRenderer>(false))
        skinned->SetLocalBounds(Bounds(Vector3::zero(), Vector3::one() * 2.0f));  // extents 1
}

}  // namespace trephine
