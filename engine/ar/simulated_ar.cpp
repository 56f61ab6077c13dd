// The simulated room, its planes found after a delay, and scripted markers.
#include "engine/ar/simulated_ar.h"

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"

namespace trephine {

namespace {
// A marker at zero angles faces the camera upright: its normal (local y) points back at the
// camera and its top (local z) up the picture.
const Quaternion kFacingCamera = Quaternion::Euler(-90, 0, 0);
// Fixed ids, so the floor and the table keep theirs when they are found again after a reset.
constexpr int kFloorId = 1, kTableId = 2;
}  // namespace

// The table top's centre lies 0.7 m below the eye (1.45 - 0.75) and 1 m ahead; atan(0.7 / 1) is
// about 35 degrees, hence the pitch.
Pose SimulatedArService::StartCameraPose() {
    return {{0, 1.45f, 0}, Quaternion::Euler(35, 0, 0)};
}

SimulatedArService::SimulatedArService() {
    cameraPose_ = StartCameraPose();
}

// False takes effect at once. True only sets what the next check will find, so the state stays as
// it is until CheckAvailability and a later Update.
void SimulatedArService::SetAvailable(bool value) {
    available = value;
    if (value) return;
    state_ = ArSessionState::Unsupported;
    reason_ = "AR is not available on this device";
    Reset();
}

// A call while a check is pending returns early as well, so asking repeatedly does not restart the
// wait.
void SimulatedArService::CheckAvailability() {
    if (state_ != ArSessionState::None && state_ != ArSessionState::Unsupported &&
        state_ != ArSessionState::Ready)
        return;  // checked already and running
    state_ = ArSessionState::CheckingAvailability;
    checkPending_ = true;  // answered on the next update, as a device answers later
}

// Does nothing unless a check has ended in Ready, so callers must wait for that state first.
void SimulatedArService::StartSession() {
    if (state_ == ArSessionState::Ready) state_ = ArSessionState::SessionInitializing;
}

// Only markers already announced are queued as removed, since listeners never heard of the others.
// The library, the camera pose and the id counter survive, so a marker placed again gets a new id.
// With detection on, the plane delay starts over.
void SimulatedArService::Reset() {
    planes_.clear();
    for (auto& [name, marker] : markers_)
        if (marker.reported) removed_.push_back(marker.image);
    markers_.clear();
    if (planeDetection_) detectionSince_ = time_;
}

// Setting the same value again must not restart the delay. Switching off keeps the planes already
// found.
void SimulatedArService::SetPlaneDetection(bool on) {
    if (on == planeDetection_) return;
    planeDetection_ = on;
    detectionSince_ = on ? time_ : -1;
}

// Replaces the whole library. Faulty entries are skipped and their faults joined into one text,
// while the good ones stay usable even though the result is false.
bool SimulatedArService::SetReferenceLibrary(const std::vector<ReferenceImage>& images,
                                             std::string* error) {
    library_.clear();
    std::string faults;
    for (const ReferenceImage& image : images) {
        if (image.name.empty() || !(image.widthMeters > 0)) {
            faults += (faults.empty() ? "" : "; ") + std::string("reference image \"") +
                      image.name + "\" needs a name and a positive width";
            continue;
        }
        library_[image.name] = image.widthMeters;
    }
    if (!faults.empty() && error) *error = faults;
    return faults.empty();
}

void SimulatedArService::PlaceMarker(const std::string& name, const Pose& inCamera) {
    auto known = library_.find(name);
    // An empty library accepts any name, with a width of 0.2 m, so scripts can place markers
    // without loading one.
    if (!library_.empty() && known == library_.end()) {
        Log::Warning("AR: no reference image named \"" + name + "\"; the marker is ignored");
        return;
    }
    float width = known != library_.end() ? known->second : 0.2f;
    Marker& marker = markers_[name];
    // Ids start at 1, so 0 means the map has just created this entry. Placing a known marker again
    // moves it and restores full tracking, but keeps its id and size.
    if (marker.image.id == 0) {
        marker.image.id = nextId_++;
        marker.image.referenceName = name;
        marker.image.size = {width, width};
    }
    // The right-hand rotation applies first: the marker is turned to face the camera, then by the
    // caller's angles.
    marker.inCamera = {inCamera.position, inCamera.rotation * kFacingCamera};
    marker.image.trackingState = TrackingState::Tracking;
    marker.changed = true;
}

void SimulatedArService::HideMarker(const std::string& name) {
    auto it = markers_.find(name);
    if (it == markers_.end()) return;
    // A marker placed and hidden between two reports leaves no trace. The copy must be queued
    // before the erase below frees the entry.
    if (it->second.reported) {
        it->second.image.trackingState = TrackingState::None;
        removed_.push_back(it->second.image);
    }
    markers_.erase(it);
}

void SimulatedArService::LimitMarker(const std::string& name) {
    auto it = markers_.find(name);
    if (it == markers_.end()) {
        Log::Warning("AR: marker \"" + name + "\" is not in view; nothing to limit");
        return;
    }
    it->second.image.trackingState = TrackingState::Limited;
    it->second.changed = true;
}

// Both planes appear together, once. With detection switched on at time 2 and a delay of 1, they
// come with the first tracking update at time 3 or later.
void SimulatedArService::FindPlanes() {
    if (!planes_.empty() || detectionSince_ < 0 || time_ - detectionSince_ < planeDelaySeconds)
        return;
    planes_.push_back(
        {kFloorId, {{0, 0, 0}, Quaternion::identity()}, {kFloorHalfSize, kFloorHalfSize}});
    planes_.push_back({kTableId, {kTableCentre, Quaternion::identity()}, kTableHalfSize});
}

void SimulatedArService::Update(double time) {
    time_ = time;
    // The wait counts from the first update after the request. With checkSeconds at 0 the answer
    // comes in that same update; with 0.5 and a first update at 10, it comes from 10.5 on.
    if (checkPending_ && checkSince_ < 0) checkSince_ = time;
    if (checkPending_ && time - checkSince_ >= checkSeconds) {
        checkPending_ = false;
        checkSince_ = -1;
        state_ = available ? ArSessionState::Ready : ArSessionState::Unsupported;
        reason_ = available ? "" : "AR is not available on this device";
    }
    if (state_ == ArSessionState::SessionInitializing) state_ = ArSessionState::SessionTracking;
    // Queued removals stay in removed_ until an update gets past this point.
    if (state_ != ArSessionState::SessionTracking) return;
    if (planeDetection_) FindPlanes();

    // The report is kept between frames, so a steady frame reuses its lists' storage.
    TrackedImagesChanged& changes = changes_;
    changes.added.clear();
    changes.updated.clear();
    // The swap hands over the queued removals and takes back last frame's list, which is then
    // emptied for the next ones.
    changes.removed.swap(removed_);
    removed_.clear();
    for (auto& [name, marker] : markers_) {
        // Poses are stored in the camera's frame and composed anew each time, so a marker moves
        // along with the camera.
        Pose world{cameraPose_.position + cameraPose_.rotation * marker.inCamera.position,
                   cameraPose_.rotation * marker.inCamera.rotation};
        marker.image.pose = world;
        // A device reports a tracked image every frame; a limited one only when it changes.
        if (!marker.reported) {
            marker.reported = true;
            changes.added.push_back(marker.image);
        }
        // A new marker is therefore in both added and updated in its first report.
        if (marker.image.trackingState == TrackingState::Tracking || marker.changed)
            changes.updated.push_back(marker.image);
        marker.changed = false;
    }
    // Raised after the loop, so a handler may place or hide markers without disturbing the walk.
    // The report is reused by the next update; a listener that needs it longer must copy it.
    if (!changes.empty()) OnTrackedImagesChanged.Raise(changes);
}

// Built from the same constants as FindPlanes, so the visible surfaces match the detected planes.
void SimulatedArService::BuildBackdrop(SceneObject* parent) {
    auto solid = [](const char* name, Color color) {
        auto m = std::make_shared<Material>(name, color);
        return m;
    };
    auto place = [&](const char* name, std::shared_ptr<Mesh> mesh, Vector3 at,
                     std::shared_ptr<Material> material) {
        SceneObject* o = CreateObject(name, parent);
        o->transform().SetLocalPosition(at);
        o->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
        return o;
    };
    SceneObject* room = CreateObject("SimulatedRoom", parent);
    // The place lambda captures parent by reference, so from here on the pieces go under the room
    // object.
    parent = room;
    place("Floor", Primitives::CreatePlane(2 * kFloorHalfSize, 2 * kFloorHalfSize, 8), {0, 0, 0},
          solid("SimulatedFloor", {0.55f, 0.50f, 0.44f, 1}));
    auto wood = solid("SimulatedTable", {0.62f, 0.45f, 0.30f, 1});
    constexpr float kTop = 0.04f;
    // The box is centred on its position, so it is lowered by half its thickness: centre at 0.73
    // m, upper face at 0.75 m, level with the table plane.
    place("TableTop", Primitives::CreateBox({2 * kTableHalfSize.x, kTop, 2 * kTableHalfSize.y}),
          kTableCentre - Vector3{0, kTop / 2, 0}, wood);
    const float legHeight = kTableHeight - kTop;
    // Legs are 0.71 m high and reach the underside of the top. They stand 0.05 m in from the
    // edges, at x = ±0.55 and z = 0.65 and 1.35.
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            place("TableLeg", Primitives::CreateBox({0.05f, legHeight, 0.05f}),
                  {kTableCentre.x + sx * (kTableHalfSize.x - 0.05f), legHeight / 2,
                   kTableCentre.z + sz * (kTableHalfSize.y - 0.05f)},
                  wood);
    auto wall = solid("SimulatedWall", {0.78f, 0.80f, 0.82f, 1});
    // Half of the 2.6 m height puts the wall's foot on the floor, at its far edge.
    place("WallBack", Primitives::CreateBox({2 * kFloorHalfSize, 2.6f, 0.05f}),
          {0, 1.3f, kFloorHalfSize}, wall);
}

}  // namespace trephine
