// Builds the operating table, the patient's body and the position animator.
#include "scenes/models/patient_model.h"

#include <cmath>
#include <string>

#include "engine/math/mathf.h"
#include "engine/render/primitives.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

// Merges capsules and ellipsoids into a single body mesh, puts it beside a table made of boxes,
// and gives it an Animator with one held pose per position ID. PositionRoll and PositionLift turn
// an ID into an angle and a height, and BuildPatientAndBed bakes both into the clips, so later
// pose changes need only the PositionID integer. The dimensions below are shared by the mesh, the
// lift and the resting height, and have to change together.
constexpr float kHalfWidth = 0.21f;    // shoulder half-width
constexpr float kHalfDepth = 0.115f;   // chest half-depth, front to back
constexpr float kMattressTop = 0.08f;  // above the table top
constexpr float kNeckOnBed = -0.30f;   // the neck, just short of the head end

// The two points are the centres of the round ends, hence the extra 2 * radius: the neck spans
// 0.10 between its points but is 0.21 long overall. They must differ, since their difference gives
// the direction.
std::shared_ptr<Mesh> Capsule(Vector3 from, Vector3 to, float radius) {
    Vector3 axis = to - from;
    float length = axis.magnitude();
    auto m = Primitives::CreateCapsule(radius, length + 2 * radius, 16, 6);
    return Transformed(*m, (from + to) * 0.5f,
                       Quaternion::FromToRotation({0, 1, 0}, axis.normalized()));
}

std::shared_ptr<Mesh> Blob(Vector3 centre, Vector3 radii) {
    return Transformed(*Primitives::CreateEllipsoid(radii, 28, 16), centre);
}

// The body lying supine along +z from the neck (z = 0) to the heels, around its long axis.
std::shared_ptr<Mesh> BodyMesh() {
    std::vector<std::shared_ptr<Mesh>> parts;
    parts.push_back(Capsule({0, 0, -0.02f}, {0, 0, 0.08f}, 0.055f));                // neck
    // With kHalfDepth as its radius the chest is the body's lowest part when supine, so it touches
    // the pad while the abdomen stops at -0.105.
    parts.push_back(Blob({0, 0, 0.26f}, {kHalfWidth * 0.82f, kHalfDepth, 0.22f}));  // chest
    parts.push_back(Blob({0, -0.01f, 0.50f}, {0.155f, 0.095f, 0.16f}));             // abdomen
    parts.push_back(Blob({0, -0.01f, 0.68f}, {0.175f, 0.10f, 0.13f}));              // pelvis
    // s mirrors each limb part across the body's midline.
    for (float s : {-1.0f, 1.0f}) {
        parts.push_back(Blob({s * 0.165f, 0.0f, 0.12f}, {0.065f, 0.06f, 0.07f}));  // shoulder
        parts.push_back(
            Capsule({s * 0.205f, -0.01f, 0.16f}, {s * 0.215f, -0.02f, 0.44f}, 0.042f));  // arm
        parts.push_back(
            Capsule({s * 0.215f, -0.02f, 0.46f}, {s * 0.205f, -0.03f, 0.70f}, 0.035f));  // forearm
        parts.push_back(Blob({s * 0.205f, -0.035f, 0.78f}, {0.025f, 0.018f, 0.05f}));    // hand
        parts.push_back(
            Capsule({s * 0.09f, -0.02f, 0.78f}, {s * 0.09f, -0.02f, 1.18f}, 0.070f));  // thigh
        parts.push_back(
            Capsule({s * 0.09f, -0.03f, 1.22f}, {s * 0.085f, -0.04f, 1.60f}, 0.050f));  // leg
        parts.push_back(Blob({s * 0.085f, 0.01f, 1.67f}, {0.04f, 0.07f, 0.035f}));      // foot
    }
    // One mesh means one material covers the whole body, so a single swap changes all of it.
    return Merge(parts, "PatientModel");
}

std::shared_ptr<Mesh> Box(Vector3 centre, Vector3 size) {
    return Transformed(*Primitives::CreateBox(size), centre);
}

}  // namespace

std::string PositionStateName(int positionId) {
    return "Position" + std::to_string(positionId);
}

float PositionRoll(int positionId) {
    return 45.0f * positionId;
}

float PositionLift(int positionId) {
    return (kHalfWidth - kHalfDepth) *
           std::fabs(std::sin(PositionRoll(positionId) * Mathf::Deg2Rad));
}

PatientParts BuildPatientAndBed(SceneObject* parent) {
    PatientParts parts;
    parts.skinMaterial = MakeMaterial("SkinMaterial", Color{0.93f, 0.76f, 0.65f, 1});
    parts.ghostMaterial = MakeMaterial("GhostMaterial", Color{0.95f, 0.80f, 0.72f, 0.25f});

    parts.surgicalBed = AddEmpty(parent, "SurgicalBed");
    auto steel = MakeMaterial("BedFrame", Color{0.62f, 0.64f, 0.67f, 1});
    auto pad = MakeMaterial("Mattress", Color{0.18f, 0.36f, 0.42f, 1});
    AddMeshObject(parts.surgicalBed, "TableTop", Box({0, -0.02f, 0.70f}, {0.56f, 0.04f, 2.0f}),
                  steel);
    // Spans y 0 to 0.08, so its thickness has to match kMattressTop or the body floats or sinks.
    AddMeshObject(parts.surgicalBed, "Mattress", Box({0, 0.04f, 0.72f}, {0.52f, 0.08f, 1.94f}),
                  pad);
    AddMeshObject(parts.surgicalBed, "Rails",
                  Merge({Box({0.29f, -0.02f, 0.70f}, {0.02f, 0.03f, 1.9f}),
                         Box({-0.29f, -0.02f, 0.70f}, {0.02f, 0.03f, 1.9f})},
                        "Rails"),
                  steel);
    AddMeshObject(parts.surgicalBed, "Column", Box({0, -0.45f, 0.80f}, {0.22f, 0.82f, 0.34f}),
                  steel);
    AddMeshObject(parts.surgicalBed, "Base", Box({0, -0.88f, 0.80f}, {0.58f, 0.06f, 1.10f}), steel);

    // The roll axis runs through the middle of the chest, half a chest's depth above the pad.
    parts.patient = AddEmpty(parent, "Patient", {0, kMattressTop + kHalfDepth, kNeckOnBed});
    // The clips overwrite this node's local position and rotation; the offset from the bed stays
    // on Patient, out of their reach.
    parts.patientPose = AddEmpty(parts.patient, "PatientPose");
    parts.patientModel =
        AddMeshObject(parts.patientPose, "PatientModel", BodyMesh(), parts.skinMaterial);

    auto controller = std::make_shared<AnimatorController>();
    controller->AddInteger("PositionID", 0);
    controller->AddLayer("Base Layer");
    for (int id = 0; id < kPositionCount; ++id) {
        auto clip = std::make_shared<AnimationClip>(PositionStateName(id));
        // The key's path must equal the child's name under the Animator's object. A single key at
        // time 0 makes the clip a still pose, so the visible turn comes from the transition
        // between states.
        clip->AddRotationKey("PatientPose", 0, Quaternion::Euler(0, 0, PositionRoll(id)));
        clip->AddPositionKey("PatientPose", 0, {0, PositionLift(id), 0});
        clip->SetLength(1.0f);
        clip->wrapMode = AnimationClip::WrapMode::ClampForever;
        auto& state = controller->AddState(0, PositionStateName(id), clip);
        // Equality makes the states exclusive: each ID from 0 to 7 satisfies exactly one, and
        // other values satisfy none.
        state.conditions.push_back({"PositionID", AnimatorController::Condition::Mode::Equals, id});
        state.transitionDuration = kPositionBlendSeconds;
    }
    parts.animator = parts.patient->AddComponent<Animator>();
    parts.animator->SetController(controller);
    return parts;
}

}  // namespace trephine::models
