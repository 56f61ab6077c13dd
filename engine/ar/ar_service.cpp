// The AR service's shared parts: state names, plane raycasts and the engine's service holder.
#include "engine/ar/ar_service.h"

#include <algorithm>
#include <cmath>

#include "engine/ar/simulated_ar.h"
#include "engine/render/bounds.h"

namespace trephine {

// Names the AR states, casts rays against the detected planes and ties an AR service to an engine.
// RaycastPlanes meets each plane's endless surface first, then lets ArPlane::Contains reject
// points outside its rectangle. ArSystem starts with a simulated service, which Install can swap,
// and updates the one it holds from an input-phase hook until it is destroyed.
const char* ToString(ArSessionState state) {
    switch (state) {
        case ArSessionState::None:
            return "None";
        case ArSessionState::Unsupported:
            return "Unsupported";
        case ArSessionState::CheckingAvailability:
            return "CheckingAvailability";
        case ArSessionState::Ready:
            return "Ready";
        case ArSessionState::SessionInitializing:
            return "SessionInitializing";
        case ArSessionState::SessionTracking:
            return "SessionTracking";
    }
    return "?";
}

const char* ToString(TrackingState state) {
    switch (state) {
        case TrackingState::None:
            return "None";
        case TrackingState::Limited:
            return "Limited";
        case TrackingState::Tracking:
            return "Tracking";
    }
    return "?";
}

bool ArPlane::Contains(Vector3 world) const {
    // Undoes the position, then the rotation, to get plane coordinates. Extents are half sizes:
    // (0.5, 1) covers x from -0.5 to 0.5 and z from -1 to 1. Height off the plane is not tested.
    Vector3 local = Quaternion::Inverse(pose.rotation) * (world - pose.position);
    return std::abs(local.x) <= extents.x && std::abs(local.z) <= extents.y;
}

std::vector<ArRaycastHit> RaycastPlanes(const std::vector<ArPlane>& planes, const Ray& ray) {
    std::vector<ArRaycastHit> hits;
    for (const ArPlane& plane : planes) {
        Vector3 normal = plane.pose.rotation * Vector3::up();
        float along = Vector3::Dot(ray.direction, normal);
        if (std::abs(along) < 1e-6f) continue;  // the ray runs along the plane
        // From 2 above a level plane looking straight down, along is -1 and the dot product -2,
        // giving 2. A negative result lies behind the origin.
        float distance = Vector3::Dot(plane.pose.position - ray.origin, normal) / along;
        if (distance < 0) continue;
        Vector3 point = ray.GetPoint(distance);
        if (!plane.Contains(point)) continue;
        hits.push_back({{point, plane.pose.rotation}, distance, plane.id});
    }
    std::sort(hits.begin(), hits.end(),
              [](const ArRaycastHit& a, const ArRaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

ArSystem::ArSystem(Engine& engine)
    : engine_(engine), service_(std::make_unique<SimulatedArService>()) {
    // The lambda reads service_ at each call, so a service installed later is updated without a
    // new hook.
    hook_ = engine_.AddHook(Engine::Phase::Input, [this] { service_->Update(Time::time()); });
}

ArSystem::~ArSystem() {
    engine_.RemoveHook(hook_);
}

void ArSystem::Install(std::unique_ptr<ArService> service) {
    // Null is ignored and the current service stays, because the hook dereferences service_
    // unchecked.
    if (service) service_ = std::move(service);
}

}  // namespace trephine
