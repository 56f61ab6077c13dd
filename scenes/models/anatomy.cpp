// The skull surface, the bones it is cut into, the scalp, and the craniotomy sites.
#include "scenes/models/anatomy.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/math/mathf.h"

namespace trephine::models {

namespace {

constexpr float kRadiusX = 0.071f, kRadiusY = 0.074f, kRadiusZ = 0.094f;
constexpr float kBaseLevel = -0.036f;  // below this the vault turns into the flat skull base

float Sq(float v) {
    return v * v;
}

}  // namespace

Vector3 Direction(float azimuthDeg, float elevationDeg) {
    float az = azimuthDeg * Mathf::Deg2Rad, el = elevationDeg * Mathf::Deg2Rad;
    return {std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
}

Vector3 SkullPoint(Vector3 d) {
    d = d.normalized();
    Vector3 p{d.x * kRadiusX, d.y * kRadiusY, d.z * kRadiusZ};
    // The temples are narrower than the parietal eminences, the occiput fuller than the brow.
    p.x *= 1.0f - 0.10f * std::max(0.0f, d.z) * (1.0f - std::max(0.0f, d.y));
    if (d.z < 0) p.z *= 1.0f + 0.05f * (-d.z) * std::max(0.0f, 1.0f - std::fabs(d.y - 0.1f) * 2);
    // Below the brows the front carries on down as the face (to the upper teeth); behind it
    // the vault flattens into the floor of the cranial fossae.
    if (p.y < kBaseLevel) {
        float face = Mathf::SmoothStep(0.0f, 1.0f, Mathf::Clamp01((d.z - 0.30f) / 0.40f));
        // The posterior fossa sinks lower than the anterior and middle fossae.
        float back = Mathf::Clamp01((-d.z - 0.1f) / 0.5f);
        float flat = kBaseLevel + (p.y - kBaseLevel) * (0.42f + 0.33f * back);
        float tall = kBaseLevel + (p.y - kBaseLevel) * 2.8f;
        p.y = flat + (tall - flat) * face;
        // The face is flatter than the vault and the cheeks stand out under the orbits.
        p.z = p.z * (1.0f - 0.10f * face) + 0.004f * face;
        p.x *= 1.0f + 0.08f * face * Mathf::Clamp01((std::fabs(d.x) - 0.3f) / 0.3f);
    }
    return p;
}

Vector3 ScalpPoint(Vector3 d) {
    Vector3 p = SkullPoint(d);
    Vector3 n = Vector3{p.x / Sq(kRadiusX), p.y / Sq(kRadiusY), p.z / Sq(kRadiusZ)}.normalized();
    // Thicker soft tissue over the temporalis and the suboccipital muscles.
    float muscle = 0.0f;
    float ax = std::fabs(d.x);
    if (ax > 0.6f && d.y < 0.35f && d.y > -0.6f) muscle += 0.005f * (ax - 0.6f) / 0.4f;
    if (d.z < -0.4f && d.y < 0.0f) muscle += 0.008f * std::min(1.0f, -d.y * 2.5f);
    return p + n * (0.0055f + muscle);
}

std::string BoneAt(Vector3 p) {
    const float ax = std::fabs(p.x), y = p.y, z = p.z;
    const std::string side = p.x >= 0 ? "_R" : "_L";
    // Openings: foramen magnum, the orbits, the piriform aperture of the nose.
    if (y < kBaseLevel - 0.006f && Sq((z + 0.036f) / 0.019f) + Sq(p.x / 0.0155f) < 1) return {};
    if (z > 0.045f && Sq((ax - 0.031f) / 0.0180f) + Sq((y + 0.030f) / 0.0160f) < 1) return {};
    if (z > 0.055f && y < -0.046f && y > -0.076f &&
        ax < 0.012f * (1.0f - std::fabs(y + 0.064f) * 25.0f))
        return {};
    // The face under the orbital rims.
    if (z > 0.030f && y < -0.038f && y < kBaseLevel) {
        if (ax > 0.038f && y > -0.068f) return "Zygoma" + side;
        if (z > 0.045f || ax < 0.03f) return "Maxilla";
    }
    if (z > 0.070f && ax < 0.010f && y < -0.022f && y > -0.048f) return "Nasal";
    // The skull base, front to back: ethmoid and orbital roofs, sphenoid, petrous temporal,
    // posterior fossa.
    if (y < kBaseLevel + 0.002f) {
        if (z > 0.034f)
            return ax < 0.013f ? "Ethmoid" : (ax > 0.040f ? "Zygoma" + side : "Frontal");
        if (z > -0.014f) {
            if (ax < 0.021f) return "Sphenoid";
            if (ax < 0.040f && z > 0.0f) return "SphenoidWing" + side;
            return "Temporal" + side;
        }
        if (ax > 0.046f && z > -0.045f) return "Temporal" + side;
        return "Occipital";
    }
    // Lambdoid suture: from lambda high at the back down and forwards to the asterion.
    const float lambdoid = -0.060f + 0.24f * (0.045f - y);
    if (z < lambdoid) return "Occipital";
    // Coronal suture: from bregma just in front of the vertex down to the pterion.
    const float coronal = 0.028f - 0.32f * y;
    // Squamous suture: the arch over the ear.
    const float squamous = 0.014f - 26.0f * Sq(z + 0.012f);
    if (ax > 0.034f && y < squamous && z < coronal - 0.003f) return "Temporal" + side;
    // Greater wing of the sphenoid at the pterion, between the frontal and the temporal squama.
    if (ax > 0.042f && y < 0.002f && z >= coronal - 0.003f && z < coronal + 0.017f)
        return "SphenoidWing" + side;
    if (z >= coronal) return "Frontal";
    return "Parietal" + side;
}

const std::vector<std::string>& BoneNames() {
    static const std::vector<std::string> names = {
        "Frontal",        "Parietal_L", "Parietal_R", "Temporal_L", "Temporal_R", "SphenoidWing_L",
        "SphenoidWing_R", "Sphenoid",   "Ethmoid",    "Occipital",  "Zygoma_L",   "Zygoma_R",
        "Maxilla",        "Nasal",      "Mandible",   "Atlas"};
    return names;
}

int BoneIndexAlong(Vector3 direction) {
    auto index = [](const std::string& bone) {
        const auto& names = BoneNames();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == bone) return static_cast<int>(i);
        return -1;
    };
    Vector3 d = direction.normalized();
    int found = index(BoneAt(SkullPoint(d)));
    if (found >= 0) return found;
    // Rings of growing angle round the direction: the first bone met.
    Vector3 a = Vector3::Cross(d, std::fabs(d.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0});
    a = a.normalized();
    Vector3 b = Vector3::Cross(d, a);
    for (float angle = 3; angle <= 45; angle += 3) {
        float t = std::tan(angle * Mathf::Deg2Rad);
        for (int k = 0; k < 8; ++k) {
            float phi = k * Mathf::PI / 4;
            Vector3 q = (d + (a * std::cos(phi) + b * std::sin(phi)) * t).normalized();
            found = index(BoneAt(SkullPoint(q)));
            if (found >= 0) return found;
        }
    }
    return index("Occipital");
}

bool SkullWindow::Contains(Vector3 d, float scale) const {
    Vector3 c = Direction(azimuth, elevation);
    Vector3 e1 = Direction(azimuth + 90, 0);
    Vector3 e2 = Vector3::Cross(c, e1).normalized();
    if (Vector3::Dot(e2, Vector3{0, 1, 0}) < 0 && std::fabs(elevation) < 89) e2 = -e2;
    float dc = Vector3::Dot(d, c);
    if (dc <= 0) return false;
    float u = std::atan2(Vector3::Dot(d, e1), dc) * Mathf::Rad2Deg;
    float v = std::atan2(Vector3::Dot(d, e2), dc) * Mathf::Rad2Deg;
    // A rounded rectangle rather than an ellipse: flaps are cut between burr holes.
    return std::pow(std::fabs(u / (halfWidth * scale)), 2.6f) +
               std::pow(std::fabs(v / (halfHeight * scale)), 2.6f) <=
           1.0f;
}

const std::vector<CraniotomySite>& CraniotomySites() {
    static const std::vector<CraniotomySite> sites = [] {
        std::vector<CraniotomySite> s;
        // Frontotemporal flap centred on the pterion, behind the hairline, over the sylvian
        // fissure.
        s.push_back({"Pterional",
                     {"Frontal", "Parietal_R", "Temporal_R", "SphenoidWing_R"},
                     {{55, 0, 28, 20}},
                     {{86, -34}, {80, -12}, {66, 14}, {48, 34}, {26, 48}, {8, 54}}});
        // A small flap over the pterion and the sylvian fissure, a short curved incision.
        s.push_back({"MiniPterional",
                     {"Frontal", "Temporal_R", "SphenoidWing_R"},
                     {{60, -4, 15, 12}},
                     {{78, -26}, {70, -6}, {58, 10}, {46, 20}}});
        // Eyebrow incision, a keyhole flap over the lateral supraorbital rim.
        s.push_back({"Supraorbital",
                     {"Frontal"},
                     {{22, 2, 16, 8}},
                     {{8, -8}, {18, -7}, {28, -7}, {38, -10}},
                     5});
        // The pterional flap plus the orbital rim and the zygoma in one piece.
        s.push_back({"Orbitozygomatic",
                     {"Frontal", "Parietal_R", "Temporal_R", "SphenoidWing_R", "Zygoma_R"},
                     {{55, 0, 28, 20}, {40, -15, 10, 9}},
                     {{90, -40}, {82, -14}, {66, 14}, {48, 34}, {26, 48}, {4, 55}}});
        // Coronal incision, a wide frontal flap down to the brows, based on the coronal suture.
        s.push_back({"Bifrontal",
                     {"Frontal"},
                     {{0, 22, 50, 20}},
                     {{-88, -30}, {-66, 22}, {-36, 48}, {0, 56}, {36, 48}, {66, 22}, {88, -30}}});
        // Parasagittal frontal flap across the midline, in front of and behind the coronal suture.
        s.push_back({"Interhemispheric",
                     {"Frontal", "Parietal_R"},
                     {{10, 62, 15, 16}},
                     {{-12, 44}, {26, 44}, {40, 62}, {24, 80}, {-12, 76}}});
        // Low temporal flap above the zygomatic root, flush with the middle fossa floor.
        s.push_back({"Subtemporal",
                     {"Temporal_R"},
                     {{94, -8, 20, 13}},
                     {{86, -40}, {85, -10}, {96, 14}, {114, 10}, {122, -8}}});
        // Behind the mastoid, below the transverse and behind the sigmoid sinus.
        s.push_back({"Retrosigmoid",
                     {"Occipital", "Temporal_R"},
                     {{128, -30, 10, 11}},
                     {{124, -6}, {128, -26}, {132, -46}}});
        // Suboccipital flap lateral to the foramen magnum, with the C1 hemilaminectomy.
        CraniotomySite farLateral{"FarLateral",
                                  {"Occipital", "Atlas"},
                                  {{154, -42, 14, 12}},
                                  {{118, -48}, {124, -18}, {150, -6}, {180, -8}, {180, -64}}};
        farLateral.includesAtlas = true;
        s.push_back(farLateral);
        // Midline suboccipital flap from below the inion to the foramen magnum.
        s.push_back({"MidlineSuboccipital",
                     {"Occipital"},
                     {{180, -40, 22, 14}},
                     {{180, -6}, {180, -30}, {180, -62}}});
        // The sellar floor, reached along the nostril: no scalp incision.
        CraniotomySite ts{"Transsphenoidal", {"Sphenoid"}, {{0, -80, 8, 7}}, {}, 4};
        ts.endonasal = true;
        s.push_back(ts);
        return s;
    }();
    return sites;
}

const CraniotomySite* FindSite(const std::string& key) {
    for (const auto& s : CraniotomySites())
        if (s.key == key) return &s;
    return nullptr;
}

Vector3 FlapCentre(const CraniotomySite& site) {
    const auto& w = site.flap.front();
    return SkullPoint(Direction(w.azimuth, w.elevation));
}

bool InFlap(const CraniotomySite& site, Vector3 direction, float scale) {
    for (const auto& w : site.flap)
        if (w.Contains(direction, scale)) return true;
    return false;
}

namespace {
const std::vector<std::pair<std::string, Vector3>>& RegionTable() {
    static const std::vector<std::pair<std::string, Vector3>> table = {
        {"Frontal Lobe", {0.030f, 0.038f, 0.052f}},
        {"Olfactory Groove", {0.0f, -0.026f, 0.060f}},
        {"Sellar Region", {0.0f, -0.030f, 0.020f}},
        {"Cavernous Sinus", {0.016f, -0.034f, 0.016f}},
        {"ACoA Complex", {0.0f, -0.016f, 0.036f}},
        {"Sylvian Fissure", {0.052f, -0.010f, 0.026f}},
        {"Interhemispheric Fissure", {0.0f, 0.048f, 0.030f}},
        {"Third Ventricle", {0.0f, -0.004f, 0.004f}},
        {"Mesial Temporal", {0.025f, -0.028f, 0.002f}},
        {"Tentorial Incisura", {0.013f, -0.020f, -0.016f}},
        {"Basilar Apex", {0.0f, -0.026f, 0.006f}},
        {"Clivus", {0.0f, -0.044f, -0.004f}},
        {"CPA", {0.026f, -0.044f, -0.026f}},
        {"Jugular Foramen", {0.030f, -0.054f, -0.034f}},
        {"Foramen Magnum", {0.0f, -0.058f, -0.038f}},
        {"Fourth Ventricle", {0.0f, -0.044f, -0.046f}},
    };
    return table;
}
}  // namespace

Vector3 RegionPosition(const std::string& regionName) {
    for (const auto& [name, p] : RegionTable())
        if (name == regionName) return p;
    return {0.0f, -0.03f, 0.0f};
}

const std::vector<std::string>& RegionNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& [name, _] : RegionTable()) n.push_back(name);
        return n;
    }();
    return names;
}

}  // namespace trephine::models
