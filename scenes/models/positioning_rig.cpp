// Builds the head pivots, handles, protractors, the Mayfield clamp and the landmark lines.
#include "scenes/models/positioning_rig.h"

#include <cmath>

#include "engine/math/mathf.h"
#include "engine/physics/physics.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/head_model.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

// The craniovertebral junction in head space: the head turns, bends and tilts about it.
constexpr Vector3 kPivotInHead{0, -0.068f, -0.030f};

// Pivot frame in head space: x right, y the face's direction, z towards the neck.
Quaternion PivotFrame() {
    return Quaternion::LookRotation({0, -1, 0}, {0, 0, 1});
}

SceneObject* Handle(SceneObject* parent, const std::string& name, Quaternion axisTurn, float radius,
                    Color c) {
    auto ring = Transformed(*BuildTorus(radius, 0.0035f, 64, 10, name), {}, axisTurn);
    SceneObject* o = AddMeshObject(parent, name, ring, MakeMaterial(name, c));
    // A fatter tube for the collider, so a finger finds the ring.
    auto grab = Transformed(*BuildTorus(radius, 0.009f, 48, 8, name), {}, axisTurn);
    o->AddComponent<MeshCollider>()->SetGeometry(grab->vertices(), grab->triangles());
    return o;
}

SceneObject* Protractor(SceneObject* parent, const std::string& name, Quaternion planeTurn,
                        float radius, float centreDeg, float halfRange,
                        std::shared_ptr<Material> m) {
    auto arc = BuildArc(radius, radius + 0.004f, centreDeg - halfRange, centreDeg + halfRange, 5,
                        0.001f, name);
    return AddMeshObject(parent, name, Transformed(*arc, {}, planeTurn), m);
}

std::vector<Vector3> ScalpLine(const std::vector<Vector2>& azEl, float lift = 0.0012f) {
    std::vector<Vector3> out;
    for (std::size_t i = 0; i + 1 < azEl.size(); ++i)
        for (int k = 0; k < 8; ++k) {
            Vector2 q = azEl[i] + (azEl[i + 1] - azEl[i]) * (k / 8.0f);
            Vector3 d = Direction(q.x, q.y);
            out.push_back(HeadScalpPoint(d) + d * lift);
        }
    Vector3 d = Direction(azEl.back().x, azEl.back().y);
    out.push_back(HeadScalpPoint(d) + d * lift);
    return out;
}

std::shared_ptr<Mesh> LandmarkLines() {
    const float r = 0.0009f;
    std::vector<std::shared_ptr<Mesh>> parts = {
        BuildTube(ScalpLine({{0, -14}, {0, 30}, {0, 70}, {180, 70}, {180, 20}, {180, -22}}), r, 6,
                  "Midline"),
        BuildTube(ScalpLine({{32, -26}, {60, -30}, {92, -30}}), r, 6, "Orbitomeatal"),
        BuildTube(ScalpLine({{40, -18}, {70, -4}, {105, 14}, {130, 30}}), r, 6, "Sylvian"),
        BuildTube(ScalpLine({{178, 82}, {120, 60}, {95, 30}, {85, -4}}), r, 6, "Rolandic"),
        BuildTube(ScalpLine({{38, 8}, {70, 22}, {110, 24}, {140, 6}}), r, 6, "SuperiorTemporal"),
        BuildTube(ScalpLine({{180, -20}, {150, -20}, {122, -22}}), r, 6, "TransverseSinus"),
        Transformed(*Primitives::CreateSphere(0.0025f, 12, 8),
                    HeadScalpPoint(Direction(124, -26)) + Direction(124, -26) * 0.001f),
    };
    return Painted(Merge(parts, "RepereLines"), Color{0.10f, 0.35f, 0.85f, 1});
}

// The C-shaped frame in head space: round the back of the head at the level of the pins, a
// single pin on the left, the rocker arm with two pins on the right.
std::shared_ptr<Mesh> ClampRing() {
    std::vector<Vector3> frame;
    for (int i = 0; i <= 36; ++i) {
        float a = Mathf::PI * i / 36.0f;  // right (0) round the back to left (pi)
        frame.push_back({0.112f * std::cos(a), 0.012f, -0.010f - 0.118f * std::sin(a)});
    }
    std::vector<std::shared_ptr<Mesh>> parts = {BuildTube(frame, 0.0075f, 12, "Frame")};
    auto pin = [&](Vector3 from, Vector3 to) {
        parts.push_back(BuildTube({from, to}, 0.0024f, 8, "Pin"));
        parts.push_back(
            Transformed(*Primitives::CreateCylinder(0.006f, 0.014f, 16), from,
                        Quaternion::FromToRotation({0, 1, 0}, (to - from).normalized())));
    };
    // Left: the single pin above the ear, through the frame's end.
    parts.push_back(
        BuildTube({{-0.112f, 0.012f, -0.010f}, {-0.112f, 0.020f, 0.010f}}, 0.0075f, 12, "LeftArm"));
    pin({-0.106f, 0.020f, 0.010f}, {-0.070f, 0.020f, 0.006f});
    // Right: the rocker arm holding two pins, fore and aft.
    parts.push_back(
        BuildTube({{0.112f, 0.012f, -0.010f}, {0.112f, 0.014f, 0.012f}}, 0.0075f, 12, "RightArm"));
    parts.push_back(
        BuildTube({{0.104f, 0.018f, -0.030f}, {0.104f, 0.018f, 0.034f}}, 0.0055f, 10, "Rocker"));
    pin({0.100f, 0.018f, 0.030f}, {0.068f, 0.018f, 0.030f});
    pin({0.100f, 0.018f, -0.026f}, {0.070f, 0.018f, -0.026f});
    return Merge(parts, "Mayfield_Ring");
}

}  // namespace

PositioningRigParts BuildPositioningRig(SceneObject* headRig) {
    PositioningRigParts parts;
    SceneObject* parent = headRig->parent();
    Transform& head = headRig->transform();
    const Quaternion frame = head.rotation() * PivotFrame();
    const Quaternion toPivot =
        Quaternion::Inverse(PivotFrame());  // head-space vectors into pivot space
    auto inPivot = [&](Vector3 headPoint) { return toPivot * (headPoint - kPivotInHead); };

    parts.hpRotation = AddEmpty(parent, "HP_Rotation");
    parts.hpRotation->transform().SetPositionAndRotation(
        head.TransformPoint(kPivotInHead + kContentInRig), frame);
    parts.hpFlexoExt = AddEmpty(parts.hpRotation, "HP_FlexoExt");
    parts.hpTilt = AddEmpty(parts.hpFlexoExt, "HP_Tilt");

    // Handles and protractors share the pivot's frame, so their up and forward vectors measure
    // the pivot's turn against the still protractor.
    parts.transformGizmo = AddEmpty(parent, "TransformGizmo");
    parts.transformGizmo->transform().SetPositionAndRotation(
        parts.hpRotation->transform().position(), frame);
    const Vector3 centre = inPivot({0, 0, 0});
    const Quaternion aroundX = Quaternion::Euler(0, 90, 0), aroundY = Quaternion::Euler(90, 0, 0);
    parts.axisRotation =
        Handle(parts.transformGizmo, "Axis_Rotation", {}, 0.125f, Color{1, 0.25f, 0.2f, 1});
    parts.axisFlexoExt =
        Handle(parts.transformGizmo, "Axis_FlexoExt", aroundX, 0.13f, Color{0.3f, 0.9f, 0.3f, 1});
    parts.axisTilt =
        Handle(parts.transformGizmo, "Axis_Tilt", aroundY, 0.135f, Color{0.3f, 0.5f, 1, 1});
    for (SceneObject* h : {parts.axisRotation, parts.axisFlexoExt, parts.axisTilt}) {
        h->transform().SetLocalPosition(centre);
        h->SetActive(false);
    }
    auto scale = MakeMaterial("Protractor", Color{0.95f, 0.95f, 0.90f, 1}, true);
    scale->unlit = true;
    // Rotation: about z, a half circle of body positions; flexion: about x, the sagittal arc
    // in front of the face; tilt: about y, the coronal arc over the vertex.
    parts.protractorRotation =
        Protractor(parts.transformGizmo, "Protractor_Rotation", {}, 0.145f, 90, 90, scale);
    parts.protractorFlexoExt =
        Protractor(parts.transformGizmo, "Protractor_FlexoExt", aroundX, 0.15f, 90, 40, scale);
    parts.protractorTilt =
        Protractor(parts.transformGizmo, "Protractor_Tilt", aroundY, 0.155f, 90, 30, scale);
    for (SceneObject* p :
         {parts.protractorRotation, parts.protractorFlexoExt, parts.protractorTilt}) {
        p->transform().SetLocalPosition(centre);
        p->GetComponent<MeshRenderer>()->SetEnabled(false);
    }
    parts.rotationHelper = AddEmpty(parent, "RotationHelper");
    parts.rotationHelper->transform().SetPosition(head.position());

    // The clamp, in pivot space: the swivel stays with the table, the ring follows the roll.
    parts.mayfieldDefaultMat = MakeMaterial("MayfieldDefaultMat", Color{0.70f, 0.72f, 0.76f, 1});
    parts.mayfieldGhostMat = MakeMaterial("MayfieldGhostMat", Color{0.70f, 0.80f, 0.95f, 0.30f});
    parts.mayfieldModel = AddEmpty(parent, "MayfieldModel");
    parts.mayfieldModel->transform().SetPositionAndRotation(
        parts.hpRotation->transform().position(), frame);
    const Quaternion ringTurn = toPivot;
    parts.mayfieldRing = AddMeshObject(parts.mayfieldModel, "Mayfield_Ring",
                                       Transformed(*ClampRing(), inPivot({0, 0, 0}), ringTurn),
                                       parts.mayfieldDefaultMat);
    SceneObject* swivel = AddMeshObject(
        parts.mayfieldModel, "Mayfield_Swivel",
        Merge({Transformed(*Primitives::CreateCylinder(0.016f, 0.03f, 20),
                           inPivot({0, 0.012f, -0.128f}),
                           Quaternion::FromToRotation({0, 1, 0}, toPivot * Vector3{0, 0, 1})),
               BuildTube({inPivot({0, 0.012f, -0.140f}), inPivot({0, -0.03f, -0.170f}),
                          inPivot({0, -0.10f, -0.20f})},
                         0.007f, 10, "Stem")},
              "Mayfield_Swivel"),
        parts.mayfieldDefaultMat);
    parts.mayfieldPivot = AddEmpty(swivel, "Mayfield_Pivot", inPivot({0, -0.10f, -0.20f}));
    auto clip = std::make_shared<AnimationClip>("MayfieldClamp");
    // Scrubbed at (head rotation / 30) seconds: the ring turns in the swivel with the head.
    clip->AddEulerKey("Mayfield_Ring", 0, {0, 0, 0});
    clip->AddEulerKey("Mayfield_Ring", kMayfieldClipSeconds, {0, 0, 360});
    clip->wrapMode = AnimationClip::WrapMode::ClampForever;
    parts.mayfieldAnim = parts.mayfieldModel->AddComponent<Animation>();
    parts.mayfieldAnim->clip = clip;
    parts.mayfieldAnim->playAutomatically = false;
    parts.mayfieldAnim->AddClip(clip, "MayfieldClamp");

    // Base unit on the table's head end, authored in centimetres.
    parts.mayfieldBase =
        AddMeshObject(parent, "MayfieldBase",
                      Merge({Transformed(*Primitives::CreateBox({6, 30, 4}), {0, -12, 0}),
                             Transformed(*Primitives::CreateBox({44, 4, 5}), {0, 2, 0})},
                            "MayfieldBase"),
                      parts.mayfieldDefaultMat);
    parts.mayfieldArm01 =
        AddMeshObject(parts.mayfieldBase, "Mayfield_Arm01",
                      Merge({Transformed(*Primitives::CreateBox({5, 5, 7}), {0, 2, 0}),
                             Transformed(*Primitives::CreateCylinder(1.2f, 18, 16), {0, 12, 0})},
                            "Mayfield_Arm01"),
                      parts.mayfieldDefaultMat);

    parts.repereLines = AddMeshObject(headRig, "RepereLines", LandmarkLines(),
                                      MakeMaterial("Landmarks", Color::white()), kContentInRig);
    parts.repereLines->GetComponent<MeshRenderer>()->sharedMaterial()->unlit = true;
    return parts;
}

}  // namespace trephine::models
