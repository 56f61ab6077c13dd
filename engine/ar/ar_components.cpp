// The AR scene components over the engine's AR service.
#include "engine/ar/ar_components.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"

namespace trephine {

void ArSession::OnEnable() {
    ArService& service = ArSystem::Service();
    if (service.state() == ArSessionState::None) service.CheckAvailability();
}

void ArSession::Update() {
    ArService& service = ArSystem::Service();
    if (service.state() == ArSessionState::Ready) service.StartSession();
}

void ArPlaneManager::OnEnable() {
    ArSystem::Service().SetPlaneDetection(true);
}

void ArPlaneManager::OnDisable() {
    ArSystem::Service().SetPlaneDetection(false);
}

void ArPlaneManager::LateUpdate() {
    SyncVisuals();
}

void ArPlaneManager::SetPlanesVisible(bool visible) {
    SyncVisuals();  // planes found since the last frame count too
    for (SceneObject* visual : visuals_) visual->SetActive(visible);
}

void ArPlaneManager::SyncVisuals() {
    const auto& planes = ArSystem::Service().planes();
    // A reset forgets the planes: their objects go with them.
    for (std::size_t i = 0; i < ids_.size();) {
        bool kept = std::any_of(planes.begin(), planes.end(),
                                [&](const ArPlane& p) { return p.id == ids_[i]; });
        if (kept) {
            ++i;
            continue;
        }
        Destroy(visuals_[i]);
        visuals_.erase(visuals_.begin() + static_cast<long>(i));
        ids_.erase(ids_.begin() + static_cast<long>(i));
    }
    if (!material_) {
        material_ = std::make_shared<Material>("ARPlane", Color{0.25f, 0.75f, 1.0f, 0.35f},
                                               Material::RenderMode::Transparent);
        material_->unlit = true;
        material_->doubleSided = true;
    }
    for (const ArPlane& plane : planes) {
        if (std::find(ids_.begin(), ids_.end(), plane.id) != ids_.end()) continue;
        SceneObject* o = CreateObject("ARPlane " + std::to_string(plane.id), &object());
        // A hair above the surface, so the plane shows over what stands for it.
        o->transform().SetPositionAndRotation(plane.pose.position + Vector3{0, 0.002f, 0},
                                              plane.pose.rotation);
        o->AddComponent<MeshFilter>()->sharedMesh =
            Primitives::CreatePlane(2 * plane.extents.x, 2 * plane.extents.y, 1);
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(material_);
        visuals_.push_back(o);
        ids_.push_back(plane.id);
    }
}

bool ArRaycastManager::Raycast(Vector2 screenPoint, std::vector<ArRaycastHit>& hits) const {
    hits.clear();
    if (!isActiveAndEnabled()) return false;
    Camera* through = camera ? camera : Camera::main();
    if (!through) return false;
    hits = RaycastPlanes(ArSystem::Service().planes(),
                         through->ScreenPointToRay({screenPoint.x, screenPoint.y, 0}));
    return !hits.empty();
}

void ArTrackedImageManager::Start() {
    started_ = true;
    if (referenceLibrary.empty()) return;
    std::string error;
    if (!ArSystem::Service().SetReferenceLibrary(referenceLibrary, &error))
        Log::Warning("AR: reference image library: " + error);
}

void ArTrackedImageManager::OnEnable() {
    sub_ = ArSystem::Service().OnTrackedImagesChanged.Subscribe(
        [this](const TrackedImagesChanged& changes) { trackedImagesChanged.Raise(changes); });
}

void ArTrackedImageManager::OnDisable() {
    sub_.Reset();
}

void ArCameraBackground::Start() {
    Follow();
}

void ArCameraBackground::Update() {
    Follow();
}

void ArCameraBackground::LateUpdate() {
    // Over a camera picture the view must be the picture's own: a lens shift that the screen's
    // layout gives the camera in use would slide the scene off what the camera sees.
    auto* camera = GetComponent<Camera>();
    if (camera && camera->backgroundPicture) camera->lensShift = {0, 0};
}

void ArCameraBackground::Follow() {
    ArService& service = ArSystem::Service();
    transform().SetPositionAndRotation(service.cameraPose().position,
                                       service.cameraPose().rotation);
    auto* camera = GetComponent<Camera>();
    if (!camera) return;
    camera->backgroundPicture = service.cameraPicture();
    // The picture fills the view, cropped: a view wider than the picture shows less of its
    // height, and the field of view narrows with it so the scene stays registered on it.
    float fov = service.verticalFieldOfView();
    const Texture2D* picture = camera->backgroundPicture.get();
    if (picture && picture->height > 0 && camera->aspect() > 0) {
        float pictureAspect = static_cast<float>(picture->width) / picture->height;
        if (pictureAspect < camera->aspect()) {
            float half = std::tan(fov * 0.5f * Mathf::Deg2Rad) * pictureAspect / camera->aspect();
            fov = 2 * std::atan(half) * Mathf::Rad2Deg;
        }
    }
    camera->SetFieldOfView(fov);
    if (!camera->backgroundPicture && !backdropBuilt_) {
        backdropBuilt_ = true;
        SceneObject* parent = backdropParent;
        if (!parent && transform().parent()) parent = &transform().parent()->object();
        service.BuildBackdrop(parent);
    }
}

}  // namespace trephine
