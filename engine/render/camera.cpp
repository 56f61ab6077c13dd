// Camera projection and the point conversions, all derived from the one projection matrix the
// renderer also uses, so what behaviours compute lands on the pixels that are drawn.
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"

namespace trephine {

float Camera::fieldOfView() const {
    if (!usePhysicalProperties) return fieldOfView_;
    float f = std::max(focalLength_, 1e-3f);
    if (gateFit == GateFit::Vertical)
        return 2.0f * std::atan(sensorSize.y / (2.0f * f)) * Mathf::Rad2Deg;
    // Fit the sensor width to the screen width; the vertical angle follows from the aspect.
    float halfWidth = sensorSize.x / (2.0f * f);
    return 2.0f * std::atan(halfWidth / aspect()) * Mathf::Rad2Deg;
}

void Camera::SetFieldOfView(float degrees) {
    fieldOfView_ = Mathf::Clamp(degrees, 1e-3f, 179.0f);
    usePhysicalProperties = false;
}

void Camera::SetFocalLength(float millimetres) {
    focalLength_ = std::max(millimetres, 1e-3f);
    usePhysicalProperties = true;
}

Camera* Camera::main() {
    // Asked every frame by followers of the main camera, so it walks without collecting.
    Camera* found = nullptr;
    Engine::Current().ForEachObject([&found](SceneObject& o) {
        if (found || o.tag != "MainCamera") return;
        for (const auto& component : o.components())
            if (auto* c = dynamic_cast<Camera*>(component.get()); c && c->isActiveAndEnabled()) {
                found = c;
                return;
            }
    });
    return found;
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    GetAllCameras(out);
    return out;
}

void Camera::GetAllCameras(std::vector<Camera*>& out) {
    out.clear();
    Engine::Current().ForEachObject([&out](SceneObject& o) {
        for (const auto& component : o.components())
            if (auto* c = dynamic_cast<Camera*>(component.get()); c && c->isActiveAndEnabled())
                out.push_back(c);
    });
    // Insertion sort: stable, and unlike std::stable_sort it needs no buffer (this runs every
    // frame, over a handful of cameras).
    for (std::size_t i = 1; i < out.size(); ++i)
        for (std::size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j)
            std::swap(out[j], out[j - 1]);
}

Rect Camera::pixelRect() const {
    float w = static_cast<float>(Application::screenWidth());
    float h = static_cast<float>(Application::screenHeight());
    return {rect.x * w, rect.y * h, rect.width * w, rect.height * h};
}

float Camera::aspect() const {
    Rect r = pixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Scale of the camera's object does not distort the view.
    return Matrix4x4::TRS(transform().position(), transform().rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    Matrix4x4 p = Matrix4x4::Perspective(fieldOfView(), aspect(), nearClipPlane, farClipPlane);
    // A shifted lens moves the window, not the eye: a point on the axis lands lensShift
    // viewports below (or left of) the centre. The viewport spans 2 in clip units.
    p.at(0, 2) = -2.0f * lensShift.x;
    p.at(1, 2) = -2.0f * lensShift.y;
    return p;
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1.0f};
    float w = std::fabs(clip.w) < 1e-12f ? 1e-12f : clip.w;
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f,
            r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::ViewDirection(Vector2 viewport) const {
    Matrix4x4 p = projectionMatrix();
    float nx = viewport.x * 2.0f - 1.0f, ny = viewport.y * 2.0f - 1.0f;
    // Inverse of ndc = (p00 x + p02 z) / z at z = 1.
    return {(nx - p.at(0, 2)) / p.at(0, 0), (ny - p.at(1, 2)) / p.at(1, 1), 1.0f};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    Vector3 view = ViewDirection({v.x, v.y}) * v.z;
    return transform().position() + transform().rotation() * view;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
    Vector3 dir = ViewDirection({v.x, v.y});
    Vector3 origin = transform().position() + transform().rotation() * (dir * nearClipPlane);
    return Ray(origin, transform().rotation() * dir);
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

}  // namespace trephine
