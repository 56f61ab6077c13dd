// Builds the procedural head: bones cut from one skull surface by region, so that the pieces
// tile the vault and the base without gaps; the brain as lobes with vertex-colour regions.
#include "scenes/models/head_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/math/mathf.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

Quaternion RigRotation() {
    return Quaternion::Euler({0, 180, 0});
}

constexpr int kSkullColumns = 128, kSkullRows = 68;

float Sq(float v) {
    return v * v;
}

// Grid parameters to a direction: u runs round the head from the back, v from the bottom.
Vector3 GridDirection(float u, float v) {
    return Direction(-180.0f + 360.0f * u, -90.0f + 180.0f * v);
}

SurfaceGrid SkullGrid() {
    SurfaceGrid g;
    g.columns = kSkullColumns;
    g.rows = kSkullRows;
    g.wrapU = true;
    g.position = [](float u, float v) { return SkullPoint(GridDirection(u, v)); };
    return g;
}

const Color kBoneColor{0.90f, 0.86f, 0.76f, 1};
const Color kSutureColor{0.52f, 0.46f, 0.38f, 1};

// The cells of the skull surface that keep() selects, with the sutures (vertices where two
// bones meet) drawn darker so that each bone reads as its own piece.
std::shared_ptr<Mesh> SkullCells(const std::string& name,
                                 std::function<bool(Vector3 dir, const std::string& bone)> keep) {
    SurfaceGrid g = SkullGrid();
    g.keep = [keep](float u, float v) {
        Vector3 d = GridDirection(u, v);
        return keep(d, BoneAt(SkullPoint(d)));
    };
    g.color = [](float u, float v) {
        const float du = 0.5f / kSkullColumns, dv = 0.5f / kSkullRows;
        std::string first = BoneAt(SkullPoint(GridDirection(u - du, v - dv)));
        for (auto [a, b] : {std::pair{du, -dv}, std::pair{-du, dv}, std::pair{du, dv}})
            if (BoneAt(SkullPoint(GridDirection(u + a, v + b))) != first) return kSutureColor;
        return kBoneColor;
    };
    return BuildSurface(g, {0, 0, 0}, name);
}

std::shared_ptr<Mesh> BoneCells(const std::string& bone) {
    return SkullCells(bone, [bone](Vector3, const std::string& b) { return b == bone; });
}

const Color kSocketColor{0.28f, 0.22f, 0.18f, 1};
const Color kToothColor{0.96f, 0.95f, 0.90f, 1};

std::shared_ptr<Mesh> Ellipsoid(Vector3 centre, Vector3 radii, Color c, int seg = 24,
                                int rings = 14) {
    return Painted(Transformed(*Primitives::CreateEllipsoid(radii, seg, rings), centre), c);
}

// A row of teeth along an arch (x half-width, y level, z of the front, depth of the arch).
std::shared_ptr<Mesh> Teeth(float halfWidth, float y, float front, float depth, float height) {
    std::vector<std::shared_ptr<Mesh>> parts;
    for (int i = 0; i < 14; ++i) {
        float a = Mathf::PI * (i + 0.5f) / 14.0f;  // 0..pi from right to left
        Vector3 p{halfWidth * std::cos(a), y, front - depth + depth * std::sin(a)};
        parts.push_back(Ellipsoid(p, {0.0034f, height, 0.0036f}, kToothColor, 8, 6));
    }
    return Merge(parts, "Teeth");
}

// The maxillae: the face under the orbits, with the dark orbital and nasal cavities behind
// their openings and the upper teeth.
std::shared_ptr<Mesh> MaxillaMesh() {
    // The mid-face mass under the skull surface's own maxillary cells: cheeks, the alveolar
    // arch and the piriform aperture.
    SurfaceGrid g;
    g.columns = 40;
    g.rows = 20;
    const Vector3 c{0, -0.058f, 0.046f}, r{0.040f, 0.028f, 0.042f};
    auto at = [=](float u, float v) {
        return c + Vector3::Scale(Direction(-100 + 200 * u, -80 + 160 * v), r);
    };
    g.position = at;
    g.keep = [=](float u, float v) {
        Vector3 p = at(u, v);
        if (p.y > -0.034f) return false;
        return !(p.z > 0.07f && p.y > -0.072f && p.y < -0.044f && std::fabs(p.x) < 0.011f);
    };
    g.color = [](float, float) { return kBoneColor; };
    return Merge({BoneCells("Maxilla"), BuildSurface(g, c, "Face"),
                  Ellipsoid({0.031f, -0.029f, 0.046f}, {0.0185f, 0.018f, 0.020f}, kSocketColor),
                  Ellipsoid({-0.031f, -0.029f, 0.046f}, {0.0185f, 0.018f, 0.020f}, kSocketColor),
                  Ellipsoid({0, -0.058f, 0.056f}, {0.011f, 0.015f, 0.016f}, kSocketColor, 12, 8),
                  Teeth(0.024f, -0.082f, 0.082f, 0.032f, 0.0055f)},
                 "Maxilla");
}

std::shared_ptr<Mesh> ZygomaMesh(float s) {
    // The malar body is part of the skull surface; the arch runs back to the temporal root.
    auto arch = Painted(BuildTube({{s * 0.058f, -0.050f, 0.048f},
                                   {s * 0.067f, -0.050f, 0.030f},
                                   {s * 0.071f, -0.049f, 0.010f},
                                   {s * 0.069f, -0.046f, -0.008f}},
                                  0.0040f, 10, "Arch"),
                        kBoneColor);
    return Merge({BoneCells(s > 0 ? "Zygoma_R" : "Zygoma_L"), arch},
                 s > 0 ? "Zygoma_R" : "Zygoma_L");
}

std::shared_ptr<Mesh> NasalMesh() {
    auto bridge = Transformed(*Primitives::CreateEllipsoid({0.0060f, 0.011f, 0.0035f}, 16, 10),
                              {0, -0.040f, 0.084f}, Quaternion::Euler(-25, 0, 0));
    return Merge({BoneCells("Nasal"), Painted(bridge, kBoneColor)}, "Nasal");
}

std::shared_ptr<Mesh> MandibleMesh() {
    std::vector<Vector3> path = {{0.052f, -0.046f, -0.002f}, {0.051f, -0.060f, -0.004f},
                                 {0.047f, -0.078f, 0.000f},  {0.044f, -0.090f, 0.012f},
                                 {0.038f, -0.095f, 0.036f},  {0.026f, -0.099f, 0.058f},
                                 {0.011f, -0.102f, 0.072f},  {0.0f, -0.103f, 0.075f}};
    std::vector<Vector3> full = path;
    for (int i = static_cast<int>(path.size()) - 2; i >= 0; --i)
        full.push_back({-path[i].x, path[i].y, path[i].z});
    auto body = Painted(BuildTube(full, 0.0085f, 14, "Mandible"), kBoneColor);
    auto chin = Ellipsoid({0, -0.106f, 0.072f}, {0.016f, 0.009f, 0.008f}, kBoneColor, 16, 10);
    auto coronoidR = Painted(
        BuildTube({{0.047f, -0.066f, 0.004f}, {0.049f, -0.050f, 0.016f}}, 0.004f, 8, "Coronoid"),
        kBoneColor);
    auto coronoidL = Painted(
        BuildTube({{-0.047f, -0.066f, 0.004f}, {-0.049f, -0.050f, 0.016f}}, 0.004f, 8, "Coronoid"),
        kBoneColor);
    return Merge({body, chin, coronoidR, coronoidL, Teeth(0.023f, -0.090f, 0.079f, 0.030f, 0.005f)},
                 "Mandible");
}

// C1: the ring of the atlas under the foramen magnum; keepRightArch false leaves out the right
// posterior arch (the far lateral hemilaminectomy).
std::shared_ptr<Mesh> AtlasMesh(bool keepRightArch) {
    // Round from the front (angle 0) over the right side to the back (pi) and on; without the
    // right posterior arch the ring starts at the back and stops at the right lateral mass.
    const float from = keepRightArch ? 0.0f : Mathf::PI,
                span = keepRightArch ? 2 * Mathf::PI : 1.5f * Mathf::PI;
    std::vector<Vector3> ring;
    for (int i = 0; i <= 40; ++i) {
        float a = from + span * i / 40.0f;
        ring.push_back({0.022f * std::sin(a), -0.078f, -0.030f + 0.018f * std::cos(a)});
    }
    std::vector<std::shared_ptr<Mesh>> parts = {
        Painted(BuildTube(ring, 0.0042f, 10, "Ring"), kBoneColor)};
    for (float s : {-1.0f, 1.0f})
        parts.push_back(
            Ellipsoid({s * 0.020f, -0.078f, -0.028f}, {0.007f, 0.006f, 0.008f}, kBoneColor, 12, 8));
    return Merge(parts, "Atlas");
}

std::shared_ptr<Mesh> FaceBone(const std::string& name) {
    if (name == "Maxilla") return MaxillaMesh();
    if (name == "Zygoma_R") return ZygomaMesh(1);
    if (name == "Zygoma_L") return ZygomaMesh(-1);
    if (name == "Nasal") return NasalMesh();
    if (name == "Mandible") return MandibleMesh();
    if (name == "Atlas") return AtlasMesh(true);
    return nullptr;
}

// ---- skin ---------------------------------------------------------------------------------

std::shared_ptr<Mesh> SkinMesh() {
    const Color skin{0.93f, 0.76f, 0.65f, 1};
    SurfaceGrid scalp;
    scalp.columns = 100;
    scalp.rows = 50;
    scalp.wrapU = true;
    scalp.position = [](float u, float v) { return ScalpPoint(GridDirection(u, v)); };
    // The face and the neck take over below the brows and the nuchal line.
    scalp.keep = [](float u, float v) {
        Vector3 d = GridDirection(u, v);
        Vector3 p = ScalpPoint(d);
        if (p.z > 0.035f && p.y < -0.018f) return false;
        return p.y > -0.050f;
    };
    scalp.color = [=](float, float) { return skin; };
    SurfaceGrid face;
    face.columns = 56;
    face.rows = 32;
    const Vector3 fc{0, -0.056f, 0.028f}, fr{0.066f, 0.064f, 0.064f};
    face.position = [=](float u, float v) {
        Vector3 d = Direction(-115 + 230 * u, -85 + 150 * v);
        Vector3 p = fc + Vector3::Scale(d, fr);
        // Cheeks narrower towards the chin, a rounder chin.
        p.x *= 1.0f - 0.12f * std::max(0.0f, -d.y);
        return p;
    };
    face.keep = [=](float u, float v) {
        Vector3 d = Direction(-115 + 230 * u, -85 + 150 * v);
        Vector3 p = fc + Vector3::Scale(d, fr);
        return p.y < -0.012f;
    };
    face.color = scalp.color;
    std::vector<std::shared_ptr<Mesh>> parts = {BuildSurface(scalp, {0, 0, 0}, "Scalp"),
                                                BuildSurface(face, fc, "Face")};
    // Nose, ears, lips and the neck.
    parts.push_back(
        Painted(Transformed(*Primitives::CreateEllipsoid({0.012f, 0.026f, 0.016f}, 20, 12),
                            {0, -0.046f, 0.094f}, Quaternion::Euler(-18, 0, 0)),
                skin));
    parts.push_back(Ellipsoid({0, -0.064f, 0.100f}, {0.015f, 0.009f, 0.010f}, skin, 16, 10));
    for (float s : {-1.0f, 1.0f}) {
        parts.push_back(
            Painted(Transformed(*Primitives::CreateEllipsoid({0.006f, 0.030f, 0.017f}, 18, 12),
                                {s * 0.079f, -0.030f, -0.006f}, Quaternion::Euler(0, s * 12, 0)),
                    Color{0.90f, 0.70f, 0.60f, 1}));
    }
    parts.push_back(Ellipsoid({0, -0.087f, 0.088f}, {0.020f, 0.006f, 0.008f},
                              Color{0.80f, 0.50f, 0.48f, 1}, 16, 8));
    parts.push_back(Ellipsoid({0, -0.118f, -0.020f}, {0.052f, 0.070f, 0.050f}, skin, 28, 16));
    return Merge(parts, "Skin");
}

std::shared_ptr<Mesh> HairMesh() {
    SurfaceGrid g;
    g.columns = 84;
    g.rows = 42;
    g.wrapU = true;
    g.position = [](float u, float v) {
        Vector3 d = GridDirection(u, v);
        return ScalpPoint(d) + d * 0.0025f;
    };
    // The hairline: high on the forehead, down over the temples, above the ears and the nape.
    g.keep = [](float u, float v) {
        float az = std::fabs(-180.0f + 360.0f * u), el = -90.0f + 180.0f * v;
        float line = az < 40 ? 30.0f - az * 0.35f
                             : (az < 115 ? 14.0f - (az - 40) * 0.25f : -10.0f - (az - 115) * 0.3f);
        return el > line;
    };
    g.color = [](float, float) { return Color{0.24f, 0.16f, 0.11f, 1}; };
    return BuildSurface(g, {0, 0, 0}, "Hair");
}

// ---- brain --------------------------------------------------------------------------------

enum class Lobe { Frontal, MedialFrontal, Parietal, Temporal, Occipital };

Color LobeColor(Lobe l) {
    switch (l) {
        case Lobe::Frontal:
            return {0.93f, 0.72f, 0.70f, 1};
        case Lobe::MedialFrontal:
            return {0.86f, 0.62f, 0.66f, 1};
        case Lobe::Parietal:
            return {0.92f, 0.78f, 0.73f, 1};
        case Lobe::Temporal:
            return {0.87f, 0.68f, 0.62f, 1};
        case Lobe::Occipital:
            return {0.89f, 0.74f, 0.78f, 1};
    }
    return Color::white();
}

struct HemisphereSample {
    Vector3 position;
    Lobe lobe;
};

// One cerebral hemisphere (s = +1 right, -1 left) as a gyrated, flattened ellipsoid with a flat
// medial wall and the sylvian fissure between the frontal and temporal lobes.
HemisphereSample Hemisphere(float s, float u, float v) {
    float az = -180.0f + 360.0f * u, el = -88.0f + 176.0f * v;
    Vector3 d = Direction(az, el);
    const Vector3 centre{s * 0.0305f, 0.002f, -0.003f};
    Vector3 p = Vector3::Scale(d, {0.033f, 0.056f, 0.083f});
    bool medial = s * d.x < 0;
    if (medial) p.x *= 0.10f;
    if (p.y < -0.026f) p.y = -0.026f + (p.y + 0.026f) * 0.55f;
    Vector3 world = centre + p;
    // Sulci: a meandering pattern of grooves over the convexity.
    float a = az * Mathf::Deg2Rad, e = el * Mathf::Deg2Rad;
    float g = std::sin(a * 13.0f + 2.2f * std::sin(e * 6.0f)) *
              std::sin(e * 11.0f + 1.7f * std::sin(a * 7.0f));
    float sulcus = 0.0032f * (1.0f - std::fabs(g));
    // The sylvian fissure runs from the temporal pole up and back over the lateral surface.
    float fissureY = -0.016f + 0.26f * (0.035f - world.z);
    float lateral = Mathf::Clamp01((s * world.x - 0.035f) / 0.02f);
    float fissure =
        std::exp(-Sq((world.y - fissureY) / 0.0028f)) * lateral * (world.z > -0.03f ? 1.0f : 0.0f);
    Vector3 n = d;
    if (medial) n = Vector3{-s, 0, 0};
    world -= n * (sulcus * (medial ? 0.4f : 1.0f) + 0.0045f * fissure);
    // Keep the brain a few millimetres inside the inner table wherever the ellipsoid would leave
    // it.
    const float limit = SkullPoint(world.normalized()).magnitude() * 0.915f;
    if (world.magnitude() > limit) world = world * (limit / world.magnitude());

    Lobe lobe;
    if (world.z < -0.060f)
        lobe = Lobe::Occipital;
    else if (!medial && s * world.x > 0.012f && world.y < fissureY && world.z > -0.058f &&
             world.z < 0.050f)
        lobe = Lobe::Temporal;
    else if (world.z > 0.012f - 0.30f * world.y)
        lobe = medial && s * d.x < -0.2f ? Lobe::MedialFrontal : Lobe::Frontal;
    else
        lobe = Lobe::Parietal;
    return {world, lobe};
}

// The regions a finger pushes one at a time: the lobes, and within them the surfaces each
// approach retracts (cingulate gyrus under the superior frontal gyrus, the uncus under the
// inferior temporal surface). The left hemisphere is a shade darker, so the two frontal lobes
// of a bifrontal exposure are two regions.
Color RegionColor(float s, const HemisphereSample& h) {
    Color c = LobeColor(h.lobe);
    if (h.lobe == Lobe::MedialFrontal && h.position.y < 0.012f) c = {0.80f, 0.58f, 0.64f, 1};
    if (h.lobe == Lobe::Temporal && s * h.position.x < 0.030f) c = {0.82f, 0.62f, 0.58f, 1};
    if (s < 0) c = {c.r * 0.96f, c.g * 0.96f, c.b * 0.96f, 1};
    return c;
}

std::shared_ptr<Mesh> HemisphereMesh(float s, std::vector<Lobe> lobes, const std::string& name) {
    SurfaceGrid g;
    g.columns = 72;
    g.rows = 42;
    g.wrapU = true;
    g.position = [s](float u, float v) { return Hemisphere(s, u, v).position; };
    g.color = [s](float u, float v) { return RegionColor(s, Hemisphere(s, u, v)); };
    g.keep = [s, lobes](float u, float v) {
        Lobe l = Hemisphere(s, u, v).lobe;
        return std::find(lobes.begin(), lobes.end(), l) != lobes.end();
    };
    return BuildSurface(g, {s * 0.0305f, 0.002f, -0.003f}, name);
}

const std::vector<Lobe> kAllLobes = {Lobe::Frontal, Lobe::MedialFrontal, Lobe::Parietal,
                                     Lobe::Temporal, Lobe::Occipital};

std::shared_ptr<Mesh> CerebellumMesh(float s, const std::string& name) {
    SurfaceGrid g;
    g.columns = 48;
    g.rows = 28;
    g.wrapU = true;
    const Vector3 c{s * 0.022f, -0.043f, -0.050f};
    g.position = [=](float u, float v) {
        Vector3 d = Direction(-180 + 360 * u, -85 + 170 * v);
        Vector3 p = Vector3::Scale(d, {0.026f, 0.018f, 0.026f});
        if (s * d.x < 0) p.x *= 0.25f;
        // Folia: fine parallel grooves.
        float folia = 0.0011f * std::fabs(std::sin((d.y * 0.9f - d.z * 0.4f) * 26.0f));
        Vector3 q = c + p - d * folia;
        // Inside the posterior fossa, whatever the ellipsoid would do.
        const float limit = SkullPoint(q.normalized()).magnitude() * 0.93f;
        return q.magnitude() > limit ? q * (limit / q.magnitude()) : q;
    };
    // Two regions per hemisphere: the petrosal surface and the tonsil below it.
    g.color = [=](float u, float v) {
        Vector3 d = Direction(-180 + 360 * u, -85 + 170 * v);
        bool tonsil = d.y < -0.55f && s * d.x < 0.45f;
        Color base = s > 0 ? Color{0.86f, 0.66f, 0.60f, 1} : Color{0.84f, 0.64f, 0.60f, 1};
        return tonsil ? Color{base.r * 0.93f, base.g * 0.90f, base.b * 0.92f, 1} : base;
    };
    return BuildSurface(g, c, name);
}

std::shared_ptr<Mesh> PituitaryMesh(const std::string& name) {
    // The gland below, the tumour capsule bulging above it: two regions.
    auto m = Ellipsoid({0, -0.038f, 0.020f}, {0.0065f, 0.0045f, 0.0055f},
                       Color{0.90f, 0.62f, 0.50f, 1}, 16, 10);
    std::vector<Color> colours = m->colors();
    for (int i = 0; i < m->vertexCount(); ++i)
        if (m->vertices()[i].y > -0.037f) colours[i] = {0.82f, 0.74f, 0.58f, 1};
    m->SetColors(std::move(colours));
    auto stalk =
        Painted(BuildTube({{0, -0.034f, 0.020f}, {0, -0.024f, 0.014f}}, 0.0013f, 8, "Stalk"),
                Color{0.90f, 0.62f, 0.50f, 1});
    return Merge({m, stalk}, name);
}

std::shared_ptr<Mesh> BrainstemMesh() {
    return Painted(BuildTube({{0, -0.016f, 0.004f},
                              {0, -0.030f, -0.010f},
                              {0, -0.046f, -0.024f},
                              {0, -0.064f, -0.034f},
                              {0, -0.090f, -0.036f}},
                             0.010f, 16, "Brainstem"),
                   Color{0.90f, 0.80f, 0.70f, 1});
}

std::shared_ptr<Mesh> StructureMesh(const std::string& name) {
    if (name == "Hemisphere_R") return HemisphereMesh(1, kAllLobes, name);
    if (name == "FrontalLobe_R")
        return HemisphereMesh(1, {Lobe::Frontal, Lobe::MedialFrontal}, name);
    if (name == "MedialFrontal_R") return HemisphereMesh(1, {Lobe::MedialFrontal}, name);
    if (name == "TemporalLobe_R") return HemisphereMesh(1, {Lobe::Temporal}, name);
    if (name == "CerebellarLobe_R") return CerebellumMesh(1, name);
    if (name == "Cerebellum")
        return Merge({CerebellumMesh(1, name), CerebellumMesh(-1, name)}, name);
    if (name == "PituitaryGland") return PituitaryMesh(name);
    return nullptr;
}

std::shared_ptr<Mesh> ArteriesMesh() {
    const Color red{0.78f, 0.14f, 0.12f, 1};
    std::vector<std::shared_ptr<Mesh>> parts;
    for (float s : {-1.0f, 1.0f}) {
        // Internal carotid up through the cavernous sinus, then the middle cerebral artery
        // out along the sylvian fissure and the anterior cerebral artery to the midline.
        parts.push_back(BuildTube({{s * 0.016f, -0.060f, 0.004f},
                                   {s * 0.016f, -0.040f, 0.012f},
                                   {s * 0.015f, -0.030f, 0.022f},
                                   {s * 0.014f, -0.022f, 0.026f}},
                                  0.0022f, 8, "ICA"));
        parts.push_back(BuildTube({{s * 0.014f, -0.022f, 0.026f},
                                   {s * 0.030f, -0.020f, 0.028f},
                                   {s * 0.045f, -0.014f, 0.026f},
                                   {s * 0.058f, -0.006f, 0.018f}},
                                  0.0016f, 8, "MCA"));
        parts.push_back(BuildTube({{s * 0.014f, -0.022f, 0.026f},
                                   {s * 0.004f, -0.019f, 0.036f},
                                   {s * 0.002f, -0.008f, 0.050f},
                                   {s * 0.002f, 0.020f, 0.060f}},
                                  0.0013f, 8, "ACA"));
        parts.push_back(BuildTube({{s * 0.012f, -0.070f, -0.040f},
                                   {s * 0.008f, -0.060f, -0.028f},
                                   {0.0f, -0.050f, -0.016f}},
                                  0.0017f, 8, "Vertebral"));
        parts.push_back(BuildTube(
            {{0, -0.026f, 0.004f}, {s * 0.010f, -0.024f, 0.000f}, {s * 0.024f, -0.020f, -0.012f}},
            0.0013f, 8, "PCA"));
    }
    parts.push_back(BuildTube({{0, -0.050f, -0.016f}, {0, -0.038f, -0.006f}, {0, -0.026f, 0.004f}},
                              0.0019f, 8, "Basilar"));
    parts.push_back(
        BuildTube({{-0.004f, -0.019f, 0.036f}, {0.004f, -0.019f, 0.036f}}, 0.0010f, 6, "ACoA"));
    for (auto& p : parts) Painted(p, red);
    return Merge(parts, "Arteries");
}

std::shared_ptr<Mesh> SinusesMesh() {
    const Color blue{0.22f, 0.30f, 0.62f, 1};
    std::vector<Vector3> sagittal;
    for (int el = 20; el <= 178; el += 6) {
        float e = static_cast<float>(el);
        Vector3 d = Direction(0, e);
        sagittal.push_back(SkullPoint(d) * 0.94f);
    }
    std::vector<std::shared_ptr<Mesh>> parts = {
        BuildTube(sagittal, 0.0032f, 10, "SuperiorSagittal")};
    for (float s : {-1.0f, 1.0f}) {
        std::vector<Vector3> transverse;
        for (int az = 180; az >= 120; az -= 6)
            transverse.push_back(SkullPoint(Direction(s * az, -18)) * 0.94f);
        transverse.push_back(SkullPoint(Direction(s * 112, -30)) * 0.93f);
        transverse.push_back(SkullPoint(Direction(s * 112, -45)) * 0.90f);
        transverse.push_back({s * 0.030f, -0.056f, -0.030f});
        parts.push_back(BuildTube(transverse, 0.0028f, 10, "TransverseSigmoid"));
    }
    for (auto& p : parts) Painted(p, blue);
    return Merge(parts, "Sinuses");
}

// ---- craniotomies -------------------------------------------------------------------------

bool Hidden(const CraniotomySite& site, const std::string& bone) {
    return std::find(site.bonesToHide.begin(), site.bonesToHide.end(), bone) !=
           site.bonesToHide.end();
}

std::shared_ptr<Mesh> CutBones(const CraniotomySite& site) {
    std::vector<std::shared_ptr<Mesh>> parts = {
        SkullCells("Bone", [&](Vector3 d, const std::string& bone) {
            return Hidden(site, bone) && !InFlap(site, d);
        })};
    // A zygoma cut with the flap loses its arch too (the orbitozygomatic bar); the far lateral
    // takes the right arch of C1.
    if (Hidden(site, "Atlas")) parts.push_back(AtlasMesh(!site.includesAtlas));
    return Merge(parts, "Bone");
}

// The saw cut round the flap, a hair over the bone so it reads over the flap piece.
std::shared_ptr<Mesh> FlapOutline(const CraniotomySite& site) {
    auto ring = SkullCells("Outline", [&](Vector3 d, const std::string& bone) {
        return Hidden(site, bone) && InFlap(site, d, 1.0f) && !InFlap(site, d, 0.86f);
    });
    return OffsetCopy(*ring, 0.0005f, "Outline");
}

// The bone flap itself: the cut bones inside the outline, outer and inner table.
std::shared_ptr<Mesh> FlapPiece(const CraniotomySite& site) {
    auto inside = [&](Vector3 d, const std::string& bone) {
        return Hidden(site, bone) && InFlap(site, d, 0.995f);
    };
    auto outer = SkullCells("Flap", inside);
    return Merge({outer, OffsetCopy(*outer, -0.005f, "Inner")}, "Flap");
}

std::vector<Vector3> IncisionPath(const CraniotomySite& site, float lift) {
    std::vector<Vector3> out;
    for (std::size_t i = 0; i + 1 < site.incision.size(); ++i)
        for (int k = 0; k < 6; ++k) {
            Vector2 a = site.incision[i], b = site.incision[i + 1];
            Vector2 q = a + (b - a) * (k / 6.0f);
            Vector3 d = Direction(q.x, q.y);
            out.push_back(ScalpPoint(d) + d * lift);
        }
    if (!site.incision.empty()) {
        Vector3 d = Direction(site.incision.back().x, site.incision.back().y);
        out.push_back(ScalpPoint(d) + d * lift);
    }
    return out;
}

std::shared_ptr<Mesh> SkinArea(const CraniotomySite& site) {
    const Color prepared{0.80f, 0.52f, 0.30f, 1};  // iodine-prepared skin
    const Color cut{0.55f, 0.05f, 0.08f, 1};
    if (site.endonasal) {
        // The right nostril, the corridor's entry.
        return Merge({Painted(Transformed(*BuildTorus(0.0055f, 0.0012f, 24, 8, "Nostril"),
                                          {0.007f, -0.066f, 0.104f}, Quaternion::Euler(70, 0, 0)),
                              cut)},
                     "Hole_" + site.key);
    }
    SurfaceGrid g;
    g.columns = 112;
    g.rows = 56;
    g.wrapU = true;
    // Above the hair (2.5 mm out), so the prepared area and its incision show on the patient
    // with the opaque skin too.
    g.position = [](float u, float v) {
        Vector3 d = GridDirection(u, v);
        return ScalpPoint(d) + d * 0.0032f;
    };
    const float grow = 1.0f + site.skinMargin / std::max(8.0f, site.flap.front().halfHeight);
    g.keep = [&site, grow](float u, float v) { return InFlap(site, GridDirection(u, v), grow); };
    g.color = [=](float, float) { return prepared; };
    std::vector<std::shared_ptr<Mesh>> parts = {BuildSurface(g, {0, 0, 0}, "Area")};
    if (site.incision.size() >= 2)
        parts.push_back(
            Painted(BuildTube(IncisionPath(site, 0.0038f), 0.0011f, 6, "Incision"), cut));
    return Merge(parts, "Hole_" + site.key);
}

// ---- labels and regions -------------------------------------------------------------------

struct LabelAnchor {
    const char* name;
    Vector3 position;
};
const std::vector<LabelAnchor>& LabelAnchors() {
    static const std::vector<LabelAnchor> anchors = {
        {"FrontalLobe_Label", {0.040f, 0.040f, 0.060f}},
        {"TemporalLobe_Label", {0.062f, -0.026f, 0.010f}},
        {"SylvianFissure_Label", {0.062f, -0.004f, 0.022f}},
        {"OpticNerve_Right", {0.008f, -0.026f, 0.040f}},
        {"InternalCarotidArtery_Right", {0.016f, -0.030f, 0.024f}},
        {"MiddleCerebralArtery_Right", {0.040f, -0.016f, 0.028f}},
        {"AnteriorCerebralArtery_Label", {0.004f, -0.010f, 0.048f}},
        {"BasilarArtery_Label", {0.0f, -0.040f, -0.004f}},
        {"Brainstem_Label", {0.0f, -0.060f, -0.030f}},
        {"Cerebellum_Label", {0.030f, -0.048f, -0.066f}},
        {"PituitaryGland_Label", {0.0f, -0.040f, 0.022f}},
        {"SuperiorSagittalSinus_Label", {0.0f, 0.068f, 0.010f}},
        {"TransverseSinus_Right", {0.040f, -0.018f, -0.082f}},
        {"SigmoidSinus_Right", {0.060f, -0.040f, -0.050f}},
        {"TrigeminalNerve_Right", {0.020f, -0.040f, -0.016f}},
        {"FacialNerve_Right", {0.030f, -0.048f, -0.026f}},
        {"VertebralArtery_Right", {0.014f, -0.070f, -0.040f}},
        {"Tentorium_Label", {0.030f, -0.020f, -0.050f}},
    };
    return anchors;
}

}  // namespace

std::string RegionObjectName(int index, const std::string& regionName) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "ROI_%03d_", index % 1000);
    return prefix + regionName;
}

const std::vector<std::string>& DeformableStructureNames() {
    static const std::vector<std::string> names = {
        "Hemisphere_R",           "FrontalLobe_R", "MedialFrontal_R", "TemporalLobe_R",
        "CerebellarLobe_R", "Cerebellum",    "PituitaryGland"};
    return names;
}

const std::vector<std::string>& LabelAnchorNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& a : LabelAnchors()) n.push_back(a.name);
        return n;
    }();
    return names;
}

HeadModelParts BuildHeadModel(SceneObject* parent, FlapPieces flapPieces) {
    HeadModelParts parts;
    parts.boneMaterial = MakeMaterial("Bone", Color::white(), true);  // ivory in the vertices
    parts.skinMaterial = MakeMaterial("SkinMaterial", Color{0.93f, 0.76f, 0.65f, 1});
    parts.ghostMaterial = MakeMaterial("GhostMaterial", Color{0.95f, 0.80f, 0.72f, 0.22f});
    auto vertexColoured = MakeMaterial("Tissue", Color::white());
    auto brainMaterial = MakeMaterial("Brain", Color::white());
    auto outline = MakeMaterial("FlapOutline", Color{1.0f, 0.55f, 0.10f, 1}, true);
    outline->unlit = true;
    auto flapMaterial = MakeMaterial("BoneFlap", Color{1.0f, 0.90f, 0.74f, 1}, true);

    SceneObject* rig = parts.headRig = AddEmpty(parent, "HeadRig", {0, 0.1f, 0});
    rig->transform().SetLocalRotation(RigRotation());

    // Bones: the vault and base from one surface, the face as shaped masses.
    parts.headModel = AddEmpty(rig, "HeadModel");
    for (const std::string& bone : BoneNames()) {
        if (auto face = FaceBone(bone)) {
            AddMeshObject(parts.headModel, bone, face, vertexColoured);
            continue;
        }
        AddMeshObject(parts.headModel, bone, BoneCells(bone), parts.boneMaterial);
    }

    parts.craniotomiesModel = AddEmpty(rig, "CraniotomiesModel");
    parts.craniotomyAreas = AddEmpty(rig, "CraniotomyAreas");
    for (const auto& site : CraniotomySites()) {
        SceneObject* cr = AddEmpty(parts.craniotomiesModel, "CR_" + site.key);
        AddMeshObject(cr, "Bone", CutBones(site), vertexColoured);
        AddMeshObject(cr, "Outline", FlapOutline(site), outline);
        AddMeshObject(cr, "Flap", FlapPiece(site), flapMaterial)
            ->SetActive(flapPieces == FlapPieces::Shown);
        cr->SetActive(false);
        SceneObject* hole = AddMeshObject(parts.craniotomyAreas, "Hole_" + site.key, SkinArea(site),
                                          vertexColoured);
        hole->GetComponent<MeshRenderer>()->SetEnabled(false);
    }

    parts.skin = AddMeshObject(rig, "Skin", SkinMesh(), parts.ghostMaterial);
    parts.patientHeadMask = AddMeshObject(rig, "PatientHeadMask", HairMesh(), vertexColoured);

    // The static brain; lobes as children so that one structure can be switched off alone.
    parts.headInternalRoot = AddEmpty(rig, "HeadInternalRoot");
    for (float s : {-1.0f, 1.0f}) {
        const std::string side = s > 0 ? "_R" : "_L";
        SceneObject* hemi = AddEmpty(parts.headInternalRoot, "Hemisphere" + side);
        SceneObject* frontal = AddEmpty(hemi, "FrontalLobe" + side);
        AddMeshObject(frontal, "MedialFrontal" + side,
                      HemisphereMesh(s, {Lobe::MedialFrontal}, "MedialFrontal"), brainMaterial);
        AddMeshObject(frontal, "LateralFrontal" + side,
                      HemisphereMesh(s, {Lobe::Frontal}, "LateralFrontal"), brainMaterial);
        AddMeshObject(hemi, "TemporalLobe" + side,
                      HemisphereMesh(s, {Lobe::Temporal}, "TemporalLobe"), brainMaterial);
        AddMeshObject(hemi, "ParietoOccipital" + side,
                      HemisphereMesh(s, {Lobe::Parietal, Lobe::Occipital}, "ParietoOccipital"),
                      brainMaterial);
    }
    SceneObject* cerebellum = AddEmpty(parts.headInternalRoot, "Cerebellum");
    AddMeshObject(cerebellum, "CerebellarLobe_L", CerebellumMesh(-1, "CerebellarLobe_L"),
                  brainMaterial);
    AddMeshObject(cerebellum, "CerebellarLobe_R", CerebellumMesh(1, "CerebellarLobe_R"),
                  brainMaterial);
    AddMeshObject(parts.headInternalRoot, "Brainstem", BrainstemMesh(), brainMaterial);
    AddMeshObject(parts.headInternalRoot, "PituitaryGland", PituitaryMesh("PituitaryGland"),
                  brainMaterial);
    AddMeshObject(parts.headInternalRoot, "Arteries", ArteriesMesh(), vertexColoured);

    // Deformable copies sit a hair outside the static ones, so whatever static part stays on
    // never shows through them; the target is the structure retracted by a spatula's depth.
    parts.deformableRoot = AddEmpty(rig, "DeformableRoot");
    for (const std::string& name : DeformableStructureNames()) {
        auto rest = StructureMesh(name);
        auto shown = OffsetCopy(*rest, 0.0006f, name);
        AddMeshObject(parts.deformableRoot, name, shown, brainMaterial);
        SceneObject* target =
            AddMeshObject(parts.deformableRoot, name + "_DEF",
                          OffsetCopy(*rest, -0.006f, name + "_DEF"), brainMaterial);
        target->GetComponent<MeshRenderer>()->SetEnabled(false);
    }
    parts.deformableRoot->SetActive(false);

    parts.sinuses = AddMeshObject(rig, "Sinuses", SinusesMesh(), vertexColoured);
    parts.sinuses->SetActive(false);

    auto regionMaterial = MakeMaterial("Region", Color{1.0f, 0.62f, 0.15f, 0.55f});
    parts.roisModel = AddEmpty(rig, "ROIsModel");
    auto regionMesh = Primitives::CreateSphere(0.0045f, 12, 8);
    const auto& regions = RegionNames();
    for (std::size_t i = 0; i < regions.size(); ++i)
        AddMeshObject(parts.roisModel, RegionObjectName(static_cast<int>(i), regions[i]),
                      regionMesh, regionMaterial, RegionPosition(regions[i]));

    parts.labelsRoot = AddEmpty(rig, "Labels");
    for (const auto& a : LabelAnchors()) AddEmpty(parts.labelsRoot, a.name, a.position);

    parts.transparentModels = AddEmpty(rig, "TransparentModels");
    auto ghostBone = MakeMaterial("GhostBone", Color{0.92f, 0.90f, 0.84f, 0.18f});
    AddMeshObject(
        parts.transparentModels, "SkullGhost",
        SkullCells("SkullGhost", [](Vector3, const std::string& b) { return !b.empty(); }),
        ghostBone);
    AddMeshObject(parts.transparentModels, "MandibleGhost", MandibleMesh(), ghostBone);
    parts.transparentModels->SetActive(false);

    auto marker = MakeMaterial("SelectedRegion", Color{1.0f, 0.43f, 0.0f, 1});
    marker->unlit = true;
    parts.selectedRoiIndicator = AddMeshObject(rig, "SelectedROI3DIndicator",
                                               Merge({BuildTorus(0.008f, 0.0012f, 32, 8, "Ring"),
                                                      Primitives::CreateSphere(0.0022f, 12, 8)},
                                                     "Indicator"),
                                               marker);
    parts.selectedRoiIndicator->SetActive(false);
    for (const auto& child : rig->children())
        child->transform().SetLocalPosition(child->transform().localPosition() + kContentInRig);
    return parts;
}

Quaternion SupineHeadRotation() {
    return Quaternion::AngleAxis(180, Vector3{0, 1, -1}.normalized());
}

Quaternion SupineRigRotation() {
    return SupineHeadRotation() * RigRotation();
}

Vector3 SupineContentPosition() {
    return SupineRigRotation() * kContentInRig;
}

}  // namespace trephine::models
