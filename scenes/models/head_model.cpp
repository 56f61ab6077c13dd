// Builds the head model from the scanned head (the asset build's Models/Anatomy/Head): the skull
// cut into the named bones along the sutures, each craniotomy's flap and skin area cut from the
// real surfaces along its site, the brain's lobes with their vertex-colour regions, and the
// deformable copies the exploration step pushes. The cuts run once per loaded model and are
// kept; every build shares them but for the deformable meshes, which the exploration step
// rewrites in place and so are copied per build.
#include "scenes/models/head_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/render/mesh_cut.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/resources/model.h"
#include "engine/routine/worker.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

Quaternion RigRotation() {
    return Quaternion::Euler({0, 180, 0});
}

const Color kBoneColor{0.90f, 0.86f, 0.76f, 1};
const Color kSutureColor{0.42f, 0.35f, 0.27f, 1};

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

// ---- bones ----------------------------------------------------------------------------------

bool Hidden(const CraniotomySite& site, const std::string& bone) {
    return std::find(site.bonesToHide.begin(), site.bonesToHide.end(), bone) !=
           site.bonesToHide.end();
}

// Ivory bone with the sutures drawn darker: the vertices on a piece's cut border (the edges
// only one of its triangles uses) are where it meets its neighbours; their neighbours take a
// half shade, so the line reads at the distance of the whole head.
std::shared_ptr<Mesh> PaintBone(std::shared_ptr<Mesh> mesh) {
    // Every edge once per triangle using it, as (low, high) vertex pairs; sorted, an edge that
    // appears once is on the border.
    std::vector<std::pair<int, int>> edges;
    const auto& t = mesh->triangles();
    edges.reserve(t.size());
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            int a = t[i + k], b = t[i + (k + 1) % 3];
            edges.emplace_back(std::min(a, b), std::max(a, b));
        }
    std::sort(edges.begin(), edges.end());
    std::vector<char> border(mesh->vertexCount(), 0);
    for (std::size_t i = 0; i < edges.size();) {
        std::size_t j = i;
        while (j < edges.size() && edges[j] == edges[i]) ++j;
        if (j - i == 1) border[edges[i].first] = border[edges[i].second] = 1;
        i = j;
    }
    std::vector<Color> colours(mesh->vertexCount(), kBoneColor);
    const Color half = Color::Lerp(kBoneColor, kSutureColor, 0.5f);
    for (const auto& [a, b] : edges) {
        if (border[a] && !border[b]) colours[b] = half;
        if (border[b] && !border[a]) colours[a] = half;
    }
    for (int i = 0; i < mesh->vertexCount(); ++i)
        if (border[i]) colours[i] = kSutureColor;
    mesh->SetColors(std::move(colours));
    return mesh;
}

std::vector<std::string> SiteBones(const CraniotomySite& site) {
    std::vector<std::string> out;
    for (const auto& b : site.bonesToHide)
        if (b != "Atlas" && b != "Mandible") out.push_back(b);
    return out;
}

// ---- brain --------------------------------------------------------------------------------

enum class Lobe { Frontal, MedialFrontal, Parietal, Temporal, Occipital, Insula };

Color LobeColor(Lobe l) {
    switch (l) {
        case Lobe::Frontal:
            return {0.93f, 0.74f, 0.70f, 1};
        case Lobe::MedialFrontal:
            return {0.90f, 0.70f, 0.70f, 1};
        case Lobe::Parietal:
            return {0.92f, 0.78f, 0.73f, 1};
        case Lobe::Temporal:
            return {0.87f, 0.68f, 0.62f, 1};
        case Lobe::Occipital:
            return {0.89f, 0.74f, 0.78f, 1};
        case Lobe::Insula:
            return {0.84f, 0.62f, 0.60f, 1};
    }
    return Color::white();
}

// The regions a finger pushes one at a time: the lobes, and within them the surfaces each
// approach retracts (the cingulate gyrus under the superior frontal gyrus, the uncus and
// parahippocampal gyrus under the inferior temporal surface). The left hemisphere is a shade
// darker, so the two frontal lobes of a bifrontal exposure are two regions.
// `medial` is how far towards the midline the point lies within its lobe (0 at its lateral
// edge, 1 at its medial edge).
Color RegionColor(Lobe lobe, Vector3 p, float medial) {
    Color c = LobeColor(lobe);
    if (lobe == Lobe::MedialFrontal && p.y < 0.012f) c = {0.80f, 0.58f, 0.64f, 1};
    if (lobe == Lobe::Temporal && medial > 0.6f) c = {0.82f, 0.62f, 0.58f, 1};
    if (p.x < 0) c = {c.r * 0.96f, c.g * 0.96f, c.b * 0.96f, 1};
    return c;
}

std::shared_ptr<Mesh> PaintLobe(const Mesh& source, Lobe lobe, const std::string& name) {
    auto mesh = std::make_shared<Mesh>(source);
    mesh->name = name;
    std::vector<Color> colours;
    colours.reserve(mesh->vertexCount());
    const Bounds& b = source.bounds();
    const float lateral = std::max(std::fabs(b.min().x), std::fabs(b.max().x));
    const float inner = std::min(std::fabs(b.min().x), std::fabs(b.max().x));
    const float width = std::max(1e-4f, lateral - (b.min().x * b.max().x < 0 ? 0.0f : inner));
    for (const Vector3& p : mesh->vertices())
        colours.push_back(RegionColor(lobe, p, Mathf::Clamp01((lateral - std::fabs(p.x)) / width)));
    mesh->SetColors(std::move(colours));
    return mesh;
}

// The medial surface of a frontal lobe: the part facing the falx, within a centimetre of the
// midline.
constexpr float kMedialHalfWidth = 0.010f;

// Cerebellum: the petrosal surface and the tonsil below it, two regions per side.
std::shared_ptr<Mesh> PaintCerebellum(const Mesh& source, const std::string& name) {
    auto mesh = std::make_shared<Mesh>(source);
    mesh->name = name;
    const Bounds& b = source.bounds();
    std::vector<Color> colours;
    for (const Vector3& p : mesh->vertices()) {
        const bool right = p.x >= 0;
        Color base = right ? Color{0.86f, 0.66f, 0.60f, 1} : Color{0.84f, 0.64f, 0.60f, 1};
        const float low = b.min().y + 0.3f * (b.max().y - b.min().y);
        const bool tonsil = p.y < low && std::fabs(p.x) < 0.018f;
        colours.push_back(tonsil ? Color{base.r * 0.93f, base.g * 0.90f, base.b * 0.92f, 1} : base);
    }
    mesh->SetColors(std::move(colours));
    return mesh;
}

// The gland below, the tumour capsule bulging above it: two regions.
std::shared_ptr<Mesh> PaintPituitary(const Mesh& source) {
    auto mesh = std::make_shared<Mesh>(source);
    mesh->name = "PituitaryGland";
    const Bounds& b = source.bounds();
    const float top = b.min().y + 0.55f * (b.max().y - b.min().y);
    std::vector<Color> colours;
    for (const Vector3& p : mesh->vertices())
        colours.push_back(p.y > top ? Color{0.82f, 0.74f, 0.58f, 1}
                                    : Color{0.90f, 0.62f, 0.50f, 1});
    mesh->SetColors(std::move(colours));
    return mesh;
}

// ---- skin ---------------------------------------------------------------------------------

const Color kSkinColor{0.93f, 0.76f, 0.65f, 1};

// The hairline by direction: high on the forehead, down over the temples, above the ears and
// the nape.
bool UnderHair(Vector3 p) {
    Vector3 d = p.normalized();
    float az = std::fabs(std::atan2(d.x, d.z) * Mathf::Rad2Deg);
    float el = std::asin(std::clamp(d.y, -1.0f, 1.0f)) * Mathf::Rad2Deg;
    float line = az < 40 ? 30.0f - az * 0.35f
                         : (az < 115 ? 14.0f - (az - 40) * 0.25f : -10.0f - (az - 115) * 0.3f);
    return el > line;
}

std::vector<Vector3> IncisionPath(const CraniotomySite& site, float lift) {
    std::vector<Vector3> out;
    for (std::size_t i = 0; i + 1 < site.incision.size(); ++i)
        for (int k = 0; k < 6; ++k) {
            Vector2 a = site.incision[i], b = site.incision[i + 1];
            Vector2 q = a + (b - a) * (k / 6.0f);
            Vector3 d = Direction(q.x, q.y);
            out.push_back(HeadScalpPoint(d) + d * lift);
        }
    if (!site.incision.empty()) {
        Vector3 d = Direction(site.incision.back().x, site.incision.back().y);
        out.push_back(HeadScalpPoint(d) + d * lift);
    }
    return out;
}

// ---- the cut head, kept per loaded model ---------------------------------------------------

struct CutCraniotomy {
    std::shared_ptr<Mesh> bone, outline, flap, hole;
};

struct CutHead {
    std::shared_ptr<const HeadAnatomy> anatomy;
    std::map<std::string, std::shared_ptr<Mesh>> bones;       // by bone name
    std::map<std::string, CutCraniotomy> craniotomies;        // by site key
    std::map<std::string, std::shared_ptr<Mesh>> brain;       // static structures by object name
    std::map<std::string, std::shared_ptr<Mesh>> deformable;  // rest shapes by structure name
    std::shared_ptr<Mesh> skin, hair, arteries, sinuses, skullGhost, mandibleGhost;
    std::map<std::string, Vector3> regions;  // region of interest markers by catalog name
};

// Where a region's marker goes on the scanned structures: on the structure that carries it,
// nearest to the region's standard place (the Sylvian fissure on its middle cerebral artery, the
// mesial temporal region on the temporal lobe ...), or at a structure's centre.
struct RegionAnchor {
    const char* region;
    std::vector<const char*> structures;  // the first the model has
    bool centre;                          // its centre rather than its nearest point
};
const std::vector<RegionAnchor>& RegionAnchors() {
    static const std::vector<RegionAnchor> anchors = {
        {"Frontal Lobe", {"FrontalLobe_R"}, false},
        {"Olfactory Groove", {"FrontalLobe_R"}, false},
        {"Sellar Region", {"PituitaryGland", "Sella"}, true},
        {"Cavernous Sinus", {"InternalCarotid_R"}, false},
        {"ACoA Complex", {"AnteriorCommunicating"}, true},
        {"Sylvian Fissure", {"MiddleCerebral_R", "Insula_R"}, false},
        {"Third Ventricle", {"ThirdVentricle"}, true},
        {"Mesial Temporal", {"TemporalLobe_R"}, false},
        {"Basilar Apex", {"Basilar"}, false},
        {"CPA", {"CerebellarLobe_R"}, false},
        {"Foramen Magnum", {"Brainstem"}, false},
    };
    return anchors;
}

Vector3 PlaceRegion(const HeadAnatomy& a, const std::string& region) {
    const Vector3 nominal = RegionPosition(region);
    for (const auto& anchor : RegionAnchors()) {
        if (region != anchor.region) continue;
        for (const char* name : anchor.structures) {
            auto mesh = a.Find(name);
            if (!mesh || mesh->vertexCount() == 0) continue;
            if (anchor.centre) return mesh->bounds().center;
            Vector3 best = mesh->vertices().front();
            for (const Vector3& v : mesh->vertices())
                if ((v - nominal).sqrMagnitude() < (best - nominal).sqrMagnitude()) best = v;
            return best;
        }
    }
    return nominal;
}

int BoneLabel(Vector3 p) {
    return BoneIndexAlong(p);
}

CutCraniotomy CutSite(const CutHead& head, const CraniotomySite& site) {
    CutCraniotomy out;
    const std::string hole = "Hole_" + site.key;
    if (site.endonasal) {
        // The right nostril, the corridor's entry.
        const Color cut{0.55f, 0.05f, 0.08f, 1};
        out.hole =
            Merge({Painted(Transformed(*BuildTorus(0.0055f, 0.0012f, 24, 8, "Nostril"),
                                       {0.007f, -0.066f, 0.104f}, Quaternion::Euler(70, 0, 0)),
                           cut)},
                  hole);
    }
    // The bones the flap is cut from, as one piece; the flap and the bone round it are its two
    // sides of the flap outline, the saw line a ring just inside it on the outer table.
    std::vector<std::shared_ptr<Mesh>> bones, outer;
    for (const auto& b : SiteBones(site)) {
        auto it = head.bones.find(b);
        if (it != head.bones.end()) bones.push_back(it->second);
    }
    auto cutFrom = Merge(bones, "Bones");
    auto inFlap = [&site](Vector3 p) { return InFlap(site, p.normalized()); };
    auto pieces = MeshCut::SplitByLabel(*cutFrom, [&](Vector3 p) { return inFlap(p) ? 1 : 0; }, 2,
                                        {"Bone", "Flap"});
    std::vector<std::shared_ptr<Mesh>> boneParts = {PaintBone(pieces[0])};
    // A zygoma cut with the flap loses its arch too (the orbitozygomatic bar); the far lateral
    // takes the right arch of C1.
    if (Hidden(site, "Atlas")) boneParts.push_back(AtlasMesh(!site.includesAtlas));
    out.bone = Merge(boneParts, "Bone");
    out.flap = pieces[1];
    out.flap->SetColor({1.0f, 0.92f, 0.80f, 1});
    auto ring = MeshCut::Clip(
        *head.anatomy->outerTable(),
        [&](Vector3 p) {
            Vector3 d = p.normalized();
            return Hidden(site, BoneNames()[BoneLabel(p)]) && InFlap(site, d, 1.0f) &&
                   !InFlap(site, d, 0.90f);
        },
        "Outline");
    out.outline = OffsetCopy(*ring, 0.0005f, "Outline");
    if (!site.endonasal) {
        const Color prepared{0.80f, 0.52f, 0.30f, 1};  // iodine-prepared skin
        const Color cut{0.55f, 0.05f, 0.08f, 1};
        const float grow = 1.0f + site.skinMargin / std::max(8.0f, site.flap.front().halfHeight);
        // Only the skin facing out (the scalp's outer profile, not the folds behind the ear),
        // so that no part of the area lies where the head itself hides it.
        auto area = MeshCut::Clip(
            *head.skin,
            [&](Vector3 p) {
                Vector3 d = p.normalized();
                return InFlap(site, d, grow) &&
                       p.magnitude() > head.anatomy->ScalpPoint(d).magnitude() - 0.004f;
            },
            "Area");
        // 4.5 mm out, 2 mm over the hair, so the prepared area and its incision show on the
        // patient with the opaque skin too.
        std::vector<std::shared_ptr<Mesh>> parts = {
            Painted(OffsetCopy(*area, 0.0045f, "Area"), prepared)};
        if (site.incision.size() >= 2)
            parts.push_back(
                Painted(BuildTube(IncisionPath(site, 0.0050f), 0.0011f, 6, "Incision"), cut));
        out.hole = Merge(parts, hole);
    }
    return out;
}

std::shared_ptr<Mesh> MergeFound(const HeadAnatomy& a, const std::vector<std::string>& names,
                                 const std::string& name) {
    std::vector<std::shared_ptr<Mesh>> parts;
    for (const auto& n : names)
        if (auto m = a.Find(n)) parts.push_back(std::make_shared<Mesh>(*m));
    return Merge(parts, name);
}

const std::vector<std::string>& VesselNames() {
    static const std::vector<std::string> names = {"InternalCarotid_L",
                                                   "InternalCarotid_R",
                                                   "MiddleCerebral_L",
                                                   "MiddleCerebral_R",
                                                   "AnteriorCerebral_L",
                                                   "AnteriorCerebral_R",
                                                   "PosteriorCerebral_L",
                                                   "PosteriorCerebral_R",
                                                   "PosteriorCommunicating_L",
                                                   "PosteriorCommunicating_R",
                                                   "AnteriorCommunicating",
                                                   "Basilar",
                                                   "Vertebral_L",
                                                   "Vertebral_R"};
    return names;
}

std::shared_ptr<Mesh> SinusesMesh() {
    const Color blue{0.22f, 0.30f, 0.62f, 1};
    std::vector<Vector3> sagittal;
    for (int el = 20; el <= 178; el += 6) {
        Vector3 d = Direction(0, static_cast<float>(el));
        sagittal.push_back(HeadSkullPoint(d) * 0.94f);
    }
    std::vector<std::shared_ptr<Mesh>> parts = {
        BuildTube(sagittal, 0.0032f, 10, "SuperiorSagittal")};
    for (float s : {-1.0f, 1.0f}) {
        std::vector<Vector3> transverse;
        for (int az = 180; az >= 120; az -= 6)
            transverse.push_back(HeadSkullPoint(Direction(s * az, -18)) * 0.94f);
        transverse.push_back(HeadSkullPoint(Direction(s * 112, -30)) * 0.93f);
        transverse.push_back(HeadSkullPoint(Direction(s * 112, -45)) * 0.90f);
        transverse.push_back({s * 0.030f, -0.056f, -0.030f});
        parts.push_back(BuildTube(transverse, 0.0028f, 10, "TransverseSigmoid"));
    }
    for (auto& p : parts) Painted(p, blue);
    return Merge(parts, "Sinuses");
}

std::shared_ptr<const CutHead> BuildCutHead(std::shared_ptr<const HeadAnatomy> anatomy) {
    auto head = std::make_shared<CutHead>();
    head->anatomy = anatomy;
    const HeadAnatomy& a = *anatomy;

    // The skull into its bones; the jaw and C1 lie below the scan and stay modelled.
    const auto& names = BoneNames();
    auto pieces =
        MeshCut::SplitByLabel(*a.Get("Skull"), BoneLabel, static_cast<int>(names.size()), names);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == "Mandible")
            head->bones[names[i]] = MandibleMesh();
        else if (names[i] == "Atlas")
            head->bones[names[i]] = AtlasMesh(true);
        else
            head->bones[names[i]] = PaintBone(pieces[i]);
    }

    // The brain and the skin are drawn at the detail the close-ups need: the cortex keeps its
    // gyri and sulci at a third of the scan's triangles, the skin (see-through, or under
    // the drapes) at two fifths.
    auto lod = [&a](const std::string& name, float ratio) {
        return Simplified(std::make_shared<Mesh>(*a.Get(name)), ratio);
    };
    constexpr float kCortex = 0.33f;
    head->skin = Painted(lod("Skin", 0.4f), kSkinColor);
    head->hair =
        Painted(OffsetCopy(*MeshCut::Clip(*head->skin, UnderHair, "Hair"), 0.0025f, "Hair"),
                Color{0.24f, 0.16f, 0.11f, 1});
    for (const auto& site : CraniotomySites()) head->craniotomies[site.key] = CutSite(*head, site);

    for (const char* side : {"_L", "_R"}) {
        const std::string s = side;
        auto frontal = MeshCut::SplitByLabel(
            *lod("FrontalLobe" + s, kCortex),
            [](Vector3 p) { return std::fabs(p.x) < kMedialHalfWidth ? 0 : 1; }, 2);
        head->brain["MedialFrontal" + s] =
            PaintLobe(*frontal[0], Lobe::MedialFrontal, "MedialFrontal" + s);
        head->brain["LateralFrontal" + s] =
            PaintLobe(*frontal[1], Lobe::Frontal, "LateralFrontal" + s);
        head->brain["TemporalLobe" + s] =
            PaintLobe(*lod("TemporalLobe" + s, kCortex), Lobe::Temporal, "TemporalLobe" + s);
        head->brain["Insula" + s] = PaintLobe(*a.Get("Insula" + s), Lobe::Insula, "Insula" + s);
        head->brain["ParietoOccipital" + s] =
            Merge({PaintLobe(*lod("ParietalLobe" + s, kCortex), Lobe::Parietal, "Parietal"),
                   PaintLobe(*lod("OccipitalLobe" + s, kCortex), Lobe::Occipital, "Occipital")},
                  "ParietoOccipital" + s);
        head->brain["CerebellarLobe" + s] =
            PaintCerebellum(*lod("CerebellarLobe" + s, 0.5f), "CerebellarLobe" + s);
    }
    head->brain["Brainstem"] =
        Painted(std::make_shared<Mesh>(*a.Get("Brainstem")), {0.90f, 0.80f, 0.70f, 1});
    head->brain["PituitaryGland"] = PaintPituitary(*a.Get("PituitaryGland"));
    head->brain["Ventricles"] = Painted(
        MergeFound(a, {"LateralVentricle_L", "LateralVentricle_R", "ThirdVentricle"}, "Ventricles"),
        {0.62f, 0.74f, 0.86f, 1});
    head->arteries = Painted(MergeFound(a, VesselNames(), "Arteries"), {0.78f, 0.14f, 0.12f, 1});

    // The deformable structures' rest shapes, with the static structures' regions.
    auto& b = head->brain;
    auto& d = head->deformable;
    d["FrontalLobe_R"] = Merge({b["MedialFrontal_R"], b["LateralFrontal_R"]}, "FrontalLobe_R");
    d["MedialFrontal_R"] = b["MedialFrontal_R"];
    d["TemporalLobe_R"] = b["TemporalLobe_R"];
    d["Hemisphere_R"] =
        Merge({d["FrontalLobe_R"], b["TemporalLobe_R"], b["Insula_R"], b["ParietoOccipital_R"]},
              "Hemisphere_R");
    d["CerebellarLobe_R"] = b["CerebellarLobe_R"];
    d["Cerebellum"] = Merge({b["CerebellarLobe_L"], b["CerebellarLobe_R"]}, "Cerebellum");
    d["PituitaryGland"] = b["PituitaryGland"];

    for (const auto& region : RegionNames()) head->regions[region] = PlaceRegion(a, region);
    head->sinuses = SinusesMesh();
    head->skullGhost = std::make_shared<Mesh>(*a.Get("Skull"));
    head->skullGhost->name = "SkullGhost";
    head->mandibleGhost = MandibleMesh();
    return head;
}

// The cut head of the loaded model, cut on first use and kept while the model is. Throws
// ModelError as HeadAnatomy::Load does.
std::shared_ptr<const CutHead> LoadCutHead() {
    static std::shared_ptr<const CutHead> cached;
    // Held for the whole cut: a step opened while the start-up preparation (below) is still
    // cutting waits for that cut rather than making its own.
    static std::recursive_mutex mutex;
    std::lock_guard lock(mutex);
    auto anatomy = HeadAnatomy::Load();
    if (!cached || cached->anatomy != anatomy) cached = BuildCutHead(anatomy);
    return cached;
}

// What a head without its model is made of: every object the steps look up, with nothing to
// draw, so that the module still runs (and the content check names what is empty).
std::shared_ptr<const CutHead> EmptyCutHead() {
    auto head = std::make_shared<CutHead>();
    auto empty = [](const std::string& name) { return std::make_shared<Mesh>(name); };
    for (const auto& b : BoneNames()) head->bones[b] = empty(b);
    for (const auto& site : CraniotomySites())
        head->craniotomies[site.key] = {empty("Bone"), empty("Outline"), empty("Flap"),
                                        empty("Hole_" + site.key)};
    for (const char* side : {"_L", "_R"})
        for (const char* lobe : {"MedialFrontal", "LateralFrontal", "TemporalLobe", "Insula",
                                 "ParietoOccipital", "CerebellarLobe"})
            head->brain[lobe + std::string(side)] = empty(lobe + std::string(side));
    for (const char* name : {"Brainstem", "PituitaryGland", "Ventricles"})
        head->brain[name] = empty(name);
    for (const auto& name : DeformableStructureNames()) head->deformable[name] = empty(name);
    head->skin = empty("Skin");
    head->hair = empty("Hair");
    head->arteries = empty("Arteries");
    head->sinuses = empty("Sinuses");
    head->skullGhost = empty("SkullGhost");
    head->mandibleGhost = empty("MandibleGhost");
    return head;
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
        "Hemisphere_R",     "FrontalLobe_R", "MedialFrontal_R", "TemporalLobe_R",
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
    // A missing or malformed model is an error in the log naming the file; the head is then
    // built with nothing to draw rather than failing the whole scene.
    std::shared_ptr<const CutHead> head;
    try {
        head = LoadCutHead();
    } catch (const ModelError& e) {
        Log::Error(std::string("the head model cannot be built: ") + e.what());
        head = EmptyCutHead();
    }
    HeadModelParts parts;
    // Ivory in the vertices; one-sided, as the scanned skull is a closed shell (outer and inner
    // table), so its back faces need no drawing.
    parts.boneMaterial = MakeMaterial("Bone", Color::white());
    parts.skinMaterial = MakeMaterial("SkinMaterial", kSkinColor);
    parts.ghostMaterial = MakeMaterial("GhostMaterial", Color{0.95f, 0.80f, 0.72f, 0.22f});
    auto vertexColoured = MakeMaterial("Tissue", Color::white());
    auto brainMaterial = MakeMaterial("Brain", Color::white());
    auto outline = MakeMaterial("FlapOutline", Color{1.0f, 0.55f, 0.10f, 1}, true);
    outline->unlit = true;
    auto flapMaterial = MakeMaterial("BoneFlap", Color{1.0f, 0.90f, 0.74f, 1}, true);

    SceneObject* rig = parts.headRig = AddEmpty(parent, "HeadRig", {0, 0.1f, 0});
    rig->transform().SetLocalRotation(RigRotation());

    parts.headModel = AddEmpty(rig, "HeadModel");
    for (const std::string& bone : BoneNames())
        AddMeshObject(parts.headModel, bone, head->bones.at(bone),
                      bone == "Mandible" || bone == "Atlas" ? vertexColoured : parts.boneMaterial);

    parts.craniotomiesModel = AddEmpty(rig, "CraniotomiesModel");
    parts.craniotomyAreas = AddEmpty(rig, "CraniotomyAreas");
    for (const auto& site : CraniotomySites()) {
        const CutCraniotomy& cut = head->craniotomies.at(site.key);
        SceneObject* cr = AddEmpty(parts.craniotomiesModel, "CR_" + site.key);
        AddMeshObject(cr, "Bone", cut.bone, vertexColoured);
        AddMeshObject(cr, "Outline", cut.outline, outline);
        AddMeshObject(cr, "Flap", cut.flap, flapMaterial)
            ->SetActive(flapPieces == FlapPieces::Shown);
        cr->SetActive(false);
        SceneObject* hole =
            AddMeshObject(parts.craniotomyAreas, "Hole_" + site.key, cut.hole, vertexColoured);
        hole->GetComponent<MeshRenderer>()->SetEnabled(false);
    }

    parts.skin = AddMeshObject(rig, "Skin", head->skin, parts.ghostMaterial);
    parts.patientHeadMask = AddMeshObject(rig, "PatientHeadMask", head->hair, vertexColoured);

    // The static brain; lobes as children so that one structure can be switched off alone.
    parts.headInternalRoot = AddEmpty(rig, "HeadInternalRoot");
    const auto& brain = head->brain;
    for (const char* side : {"_L", "_R"}) {
        const std::string s = side;
        SceneObject* hemi = AddEmpty(parts.headInternalRoot, "Hemisphere" + s);
        SceneObject* frontal = AddEmpty(hemi, "FrontalLobe" + s);
        for (const std::string& name : {"MedialFrontal" + s, "LateralFrontal" + s})
            AddMeshObject(frontal, name, brain.at(name), brainMaterial);
        for (const std::string& name : {"TemporalLobe" + s, "Insula" + s, "ParietoOccipital" + s})
            AddMeshObject(hemi, name, brain.at(name), brainMaterial);
    }
    SceneObject* cerebellum = AddEmpty(parts.headInternalRoot, "Cerebellum");
    for (const char* name : {"CerebellarLobe_L", "CerebellarLobe_R"})
        AddMeshObject(cerebellum, name, brain.at(name), brainMaterial);
    for (const char* name : {"Brainstem", "PituitaryGland"})
        AddMeshObject(parts.headInternalRoot, name, brain.at(name), brainMaterial);
    // Inside the hemispheres: shown only by what looks into the brain.
    AddMeshObject(parts.headInternalRoot, "Ventricles", brain.at("Ventricles"), brainMaterial)
        ->SetActive(false);
    AddMeshObject(parts.headInternalRoot, "Arteries", head->arteries, vertexColoured);

    // Deformable copies sit a hair outside the static ones, so whatever static part stays on
    // never shows through them; the target is the structure retracted by a spatula's depth.
    parts.deformableRoot = AddEmpty(rig, "DeformableRoot");
    for (const std::string& name : DeformableStructureNames()) {
        const Mesh& rest = *head->deformable.at(name);
        AddMeshObject(parts.deformableRoot, name, OffsetCopy(rest, 0.0006f, name), brainMaterial);
        SceneObject* target =
            AddMeshObject(parts.deformableRoot, name + "_DEF",
                          OffsetCopy(rest, -0.006f, name + "_DEF"), brainMaterial);
        target->GetComponent<MeshRenderer>()->SetEnabled(false);
    }
    parts.deformableRoot->SetActive(false);

    parts.sinuses = AddMeshObject(rig, "Sinuses", head->sinuses, vertexColoured);
    parts.sinuses->SetActive(false);

    auto regionMaterial = MakeMaterial("Region", Color{1.0f, 0.62f, 0.15f, 0.55f});
    parts.roisModel = AddEmpty(rig, "ROIsModel");
    auto regionMesh = Primitives::CreateSphere(0.0045f, 12, 8);
    const auto& regions = RegionNames();
    for (std::size_t i = 0; i < regions.size(); ++i)
        AddMeshObject(parts.roisModel, RegionObjectName(static_cast<int>(i), regions[i]),
                      regionMesh, regionMaterial,
                      head->regions.count(regions[i]) ? head->regions.at(regions[i])
                                                      : RegionPosition(regions[i]));

    parts.labelsRoot = AddEmpty(rig, "Labels");
    for (const auto& a : LabelAnchors()) AddEmpty(parts.labelsRoot, a.name, a.position);

    parts.transparentModels = AddEmpty(rig, "TransparentModels");
    auto ghostBone = MakeMaterial("GhostBone", Color{0.92f, 0.90f, 0.84f, 0.18f});
    AddMeshObject(parts.transparentModels, "SkullGhost", head->skullGhost, ghostBone);
    AddMeshObject(parts.transparentModels, "MandibleGhost", head->mandibleGhost, ghostBone);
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

void PrepareHeadModelInBackground(Engine& engine) {
    engine.workers().Enqueue([](std::stop_token) {
        try {
            LoadCutHead();
        } catch (const ModelError& e) {
            // The first step that builds the head reports the fault on the main thread.
            Log::Info(std::string("the head model is not prepared ahead: ") + e.what());
        }
    });
}

std::shared_ptr<const Mesh> CraniotomyFlapMesh(const std::string& key) {
    try {
        return LoadCutHead()->craniotomies.at(key).flap;
    } catch (const ModelError&) {
        return std::make_shared<Mesh>("Flap");  // the head's own build names the fault
    }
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
