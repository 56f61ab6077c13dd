// Builds the aneurysm model: the scanned head, the circle of Willis laid into the basal cisterns
// of the scanned brain, one aneurysm per clinical case, and the craniotomies that reach them.
#include "scenes/models/aneurysm_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/resources/model.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/model_check.h"
#include "scenes/models/operation_field.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

// ---- where the circle lies ------------------------------------------------------------------
//
// The centre lines are authored in the scan's own millimetre frame (x to the patient's right,
// y forwards, z up), relative to the centre of the pituitary gland in the sella: the circle sits
// on the diaphragma sellae, under the frontal lobes and between the temporal lobes, and the
// gland is the landmark the scan places most surely. Each point is then settled onto the scanned
// brain: out of the cortex and out of the bone, into the cistern beside them.

struct Atlas {
    float x, y, z;  // mm from the gland's centre: right, forwards, up
};

// The gland's centre in the authored frame is the origin; in head space it is measured.
Vector3 ToHead(Vector3 glandCentre, Atlas p) {
    return glandCentre + Vector3{p.x, p.z, p.y} * 0.001f;
}

// One segment as authored: control points (proximal to distal) and its calibre.
struct AuthoredSegment {
    std::string name;
    std::vector<Atlas> points;
    float diameterMm, distalDiameterMm;
    bool mirrored;  // authored on the right; the left copy takes the mirrored points
};

// Right-sided points; x is mirrored for the left copy. Calibres as measured on angiography in
// adults: supraclinoid carotid 4-5 mm, M1 about 3, A1 about 2, anterior communicating 1.5,
// posterior communicating 1-1.5, basilar 3-4, P1 about 2.
const std::vector<AuthoredSegment>& AuthoredCircle() {
    static const std::vector<AuthoredSegment> segments = {
        // Supraclinoid carotid: from the clinoid, up and back beside the chiasm to its
        // bifurcation under the anterior perforated substance.
        {"ICA", {{15, 4, -6}, {14.5, 3, -2}, {14, 0, 2}, {13.5, -2.5, 6}}, 4.6f, 4.0f, true},
        // A1 over the optic nerve to the anterior communicating artery.
        {"A1", {{13.5, -2.5, 6}, {10, 2, 8}, {6, 6, 10}, {2.2, 9, 11}}, 2.1f, 1.9f, true},
        // A2 up in front of the lamina terminalis into the interhemispheric fissure.
        {"A2",
         {{2.2, 9, 11}, {2, 14, 15}, {2, 20, 21}, {2, 26, 29}, {2, 29, 37}},
         2.0f,
         1.7f,
         true},
        // M1 along the sphenoid ridge in the depth of the Sylvian fissure to its bifurcation at
        // the limen insulae.
        {"M1",
         {{13.5, -2.5, 6}, {18, -2, 6}, {24, -1, 7}, {30, -2, 9}, {33, -2.5, 11}},
         3.0f,
         2.7f,
         true},
        // The two M2 trunks over the insula: the superior one up and back, the inferior one
        // back and down along the temporal operculum.
        {"M2Sup",
         {{33, -2.5, 11}, {36, 1, 15}, {39, 1, 21}, {41, -3, 28}, {42, -10, 33}},
         2.1f,
         1.6f,
         true},
        {"M2Inf",
         {{33, -2.5, 11}, {37, -5, 11}, {40, -11, 13}, {42, -18, 16}, {42, -26, 19}},
         2.0f,
         1.5f,
         true},
        // Posterior communicating: from the carotid's back wall to the P1-P2 junction.
        {"PCom", {{13.8, -1.5, 4.5}, {11.5, -7, 5}, {8, -13, 5.5}, {7, -16, 6}}, 1.3f, 1.2f, true},
        // P1 from the basilar tip; P2 round the cerebral peduncle in the ambient cistern.
        {"P1", {{0, -17, 4.5}, {3.5, -17, 5}, {7, -16, 6}}, 2.1f, 2.0f, true},
        {"P2",
         {{7, -16, 6}, {12, -19, 7.5}, {17, -25, 9.5}, {21, -34, 12}, {22, -44, 16}},
         2.0f,
         1.7f,
         true},
        // Anterior communicating between the two A1-A2 junctions.
        {"ACom", {{-2.2, 9, 11}, {0, 9.5, 11}, {2.2, 9, 11}}, 1.5f, 1.5f, false},
        // Basilar up the clivus in front of the pons to its tip in the interpeduncular cistern.
        {"Basilar",
         {{0, -25.5, -25}, {0, -22.5, -16}, {0, -20, -7}, {0, -18, 0}, {0, -17, 4.5}},
         3.4f,
         3.1f,
         false},
    };
    return segments;
}

// Catmull-Rom through the control points, about one sample per millimetre.
std::vector<Vector3> Resample(const std::vector<Vector3>& c) {
    std::vector<Vector3> out;
    if (c.size() < 2) return c;
    for (std::size_t i = 0; i + 1 < c.size(); ++i) {
        Vector3 p0 = c[i > 0 ? i - 1 : 0], p1 = c[i], p2 = c[i + 1],
                p3 = c[std::min(i + 2, c.size() - 1)];
        int steps = std::max(2, static_cast<int>(std::ceil((p2 - p1).magnitude() / 0.001f)));
        for (int s = 0; s < steps; ++s) {
            float t = s / static_cast<float>(steps), t2 = t * t, t3 = t2 * t;
            out.push_back((p1 * 2.0f + (p2 - p0) * t +
                           (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                           (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                          0.5f);
        }
    }
    out.push_back(c.back());
    return out;
}

// The surfaces a vessel must stay out of: the cortex and brainstem around the cisterns, and the
// skull. Each point of them with its outward normal (the skull's inner table faces the brain),
// binned in cubes of kCell for the nearest-point search.
class Surfaces {
  public:
    void Add(const Mesh& m) {
        for (std::size_t i = 0; i < m.vertices().size(); ++i) {
            const int index = static_cast<int>(points_.size());
            points_.push_back(m.vertices()[i]);
            normals_.push_back(m.normals()[i].normalized());
            cells_[Key(Cell(m.vertices()[i]))].push_back(index);
        }
    }
    // The nearest surface point and its normal; false when the surface has none.
    bool Nearest(Vector3 p, Vector3& point, Vector3& normal) const {
        const std::array<int, 3> c = Cell(p);
        float best = 1e9f;
        int found = -1;
        // Shells of cells outwards, until no nearer point can lie beyond the next one.
        for (int ring = 0; ring <= kMaxRing; ++ring) {
            for (int dx = -ring; dx <= ring; ++dx)
                for (int dy = -ring; dy <= ring; ++dy)
                    for (int dz = -ring; dz <= ring; ++dz) {
                        if (std::max({std::abs(dx), std::abs(dy), std::abs(dz)}) != ring) continue;
                        auto it = cells_.find(Key({c[0] + dx, c[1] + dy, c[2] + dz}));
                        if (it == cells_.end()) continue;
                        for (int i : it->second) {
                            float d = (points_[i] - p).sqrMagnitude();
                            if (d < best) {
                                best = d;
                                found = i;
                            }
                        }
                    }
            if (found >= 0 && std::sqrt(best) <= ring * kCell) break;
        }
        if (found < 0) return false;
        point = points_[found];
        normal = normals_[found];
        return true;
    }

  private:
    static constexpr float kCell = 0.003f;
    static constexpr int kMaxRing = 12;
    static std::array<int, 3> Cell(Vector3 p) {
        return {static_cast<int>(std::floor(p.x / kCell)),
                static_cast<int>(std::floor(p.y / kCell)),
                static_cast<int>(std::floor(p.z / kCell))};
    }
    static std::int64_t Key(std::array<int, 3> c) {
        return (static_cast<std::int64_t>(c[0] + 4096) << 26) |
               (static_cast<std::int64_t>(c[1] + 4096) << 13) | (c[2] + 4096);
    }
    std::vector<Vector3> points_, normals_;
    std::unordered_map<std::int64_t, std::vector<int>> cells_;
};

// Moves the point out of the surface until its tube (radius) clears it by a hair. The nearest
// point's normal tells inside from outside; a point deep in a lobe comes out at the nearest
// face, which a few passes settle between two faces that nearly touch (the Sylvian fissure).
Vector3 Clear(const Surfaces& s, Vector3 p, float radius, float margin = 0.0003f) {
    const float need = radius + margin;
    for (int pass = 0; pass < 8; ++pass) {
        Vector3 q, n;
        if (!s.Nearest(p, q, n)) return p;
        const float out = Vector3::Dot(p - q, n);
        if (out >= need) return p;
        p += n * (need - out);
    }
    return p;
}

struct Placement {
    Vector3 glandCentre;
    Surfaces brain, bone;
};

std::vector<std::string> BrainStructures() {
    return {"FrontalLobe_L", "FrontalLobe_R", "TemporalLobe_L", "TemporalLobe_R",
            "Insula_L",      "Insula_R",      "Brainstem"};
}

Placement MeasurePlacement(const HeadAnatomy& a) {
    Placement p;
    p.glandCentre = a.Get("PituitaryGland")->bounds().center;
    for (const auto& name : BrainStructures())
        if (auto m = a.Find(name)) p.brain.Add(*m);
    p.bone.Add(*a.Get("Skull"));
    return p;
}

// The pushes that would clear each point, spread along the line: every point takes the largest
// push near it, averaged over its neighbours, so the line rises over a gyrus in one smooth arc
// instead of following its bumps. The ends stay.
template <typename RadiusAt>
void LiftOverBumps(const Placement& where, std::vector<Vector3>& pts, RadiusAt radiusAt,
                   float margin) {
    constexpr int kReach = 3;
    const int n = static_cast<int>(pts.size());
    if (n < 3) return;
    std::vector<Vector3> push(n), widest(n);
    for (int i = 1; i + 1 < n; ++i) {
        const float r = radiusAt(static_cast<std::size_t>(i));
        push[i] = Clear(where.bone, Clear(where.brain, pts[i], r, margin), r) - pts[i];
    }
    for (int i = 1; i + 1 < n; ++i)
        for (int j = std::max(1, i - kReach); j <= std::min(n - 2, i + kReach); ++j)
            if (push[j].sqrMagnitude() > widest[i].sqrMagnitude()) widest[i] = push[j];
    for (int i = 1; i + 1 < n; ++i) {
        Vector3 sum;
        int count = 0;
        for (int j = std::max(1, i - kReach); j <= std::min(n - 2, i + kReach); ++j, ++count)
            sum += widest[j];
        pts[i] += sum / static_cast<float>(count);
    }
}

using PointKey = std::array<long, 3>;
PointKey KeyOf(Atlas a) {
    return {std::lround(a.x * 10), std::lround(a.y * 10), std::lround(a.z * 10)};
}

// How many segment ends meet at each authored end point: two or more make a junction.
std::map<PointKey, int> EndCounts() {
    std::map<PointKey, int> counts;
    for (const auto& seg : AuthoredCircle())
        for (int side = 0; side < (seg.mirrored ? 2 : 1); ++side) {
            const float sx = side ? -1.0f : 1.0f;
            for (const Atlas& e : {seg.points.front(), seg.points.back()})
                ++counts[KeyOf({e.x * sx, e.y, e.z})];
        }
    return counts;
}

struct PlacedCircle {
    std::vector<VesselSegment> segments;
    std::vector<std::pair<Vector3, float>> junctions;  // where segments meet, widest radius
};

PlacedCircle PlaceCircle(const Placement& where) {
    // Junctions are settled once, so that the segments meeting there still meet afterwards.
    const auto counts = EndCounts();
    std::map<PointKey, std::pair<Vector3, float>> junctions;
    PlacedCircle out;
    for (const auto& seg : AuthoredCircle()) {
        for (int side = 0; side < (seg.mirrored ? 2 : 1); ++side) {
            const float sx = side ? -1.0f : 1.0f;
            VesselSegment v;
            v.name = seg.mirrored ? seg.name + (side ? "_L" : "_R") : seg.name;
            v.diameterMm = seg.diameterMm;
            v.distalDiameterMm = seg.distalDiameterMm;
            std::vector<Vector3> control;
            for (std::size_t i = 0; i < seg.points.size(); ++i) {
                Atlas a{seg.points[i].x * sx, seg.points[i].y, seg.points[i].z};
                float r = 0.0005f * (i == 0 ? seg.diameterMm : seg.distalDiameterMm);
                const bool end = i == 0 || i + 1 == seg.points.size();
                const PointKey k = KeyOf(a);
                const bool junction = end && counts.at(k) > 1;
                if (junction && junctions.count(k)) {
                    auto& j = junctions[k];
                    j.second = std::max(j.second, r);
                    control.push_back(j.first);
                    continue;
                }
                Vector3 p =
                    Clear(where.bone, Clear(where.brain, ToHead(where.glandCentre, a), r), r);
                if (junction) junctions[k] = {p, r};
                control.push_back(p);
            }
            v.points = Resample(control);
            // The resampled line settled again between its ends, smoothed between the
            // rounds so that it bends like an artery rather than following every gyrus.
            auto& pts = v.points;
            const std::size_t last = pts.size() - 1;
            auto radiusAt = [&](std::size_t i) {
                float t = i / static_cast<float>(pts.size() - 1);
                return 0.0005f * (v.diameterMm + (v.distalDiameterMm - v.diameterMm) * t);
            };
            constexpr int kRounds = 5;
            for (int round = 0; round < kRounds; ++round) {
                // A millimetre of cistern while the line is still being smoothed, so that the
                // smoothing does not draw it back into the cortex at every gyrus.
                const float margin = round + 1 == kRounds ? 0.0003f : 0.0012f;
                if (round + 1 == kRounds) LiftOverBumps(where, pts, radiusAt, margin);
                for (std::size_t i = 1; i < last; ++i) {
                    const float r = radiusAt(i);
                    pts[i] = Clear(where.bone, Clear(where.brain, pts[i], r, margin), r);
                }
                if (round + 1 == kRounds) break;
                for (int pass = 0; pass < 6; ++pass) {
                    const std::vector<Vector3> before = pts;
                    for (std::size_t i = 1; i + 1 < pts.size(); ++i)
                        pts[i] = before[i] * 0.5f + (before[i - 1] + before[i + 1]) * 0.25f;
                }
            }
            out.segments.push_back(std::move(v));
        }
    }
    for (const auto& [k, j] : junctions) out.junctions.push_back(j);
    return out;
}

// ---- the aneurysms --------------------------------------------------------------------------

struct AuthoredAneurysm {
    std::string caseName;
    std::string parent;  // the segment the neck sits on
    float along;         // where on it, 0 proximal .. 1 distal
    Vector3 projection;  // authored frame: right, forwards, up
    float neckMm, domeMm, heightMm;
    float blebMm = 0;  // daughter sac
    Vector3 blebTilt;  // authored frame: where on the dome it sits, off the projection
};

const std::vector<AuthoredAneurysm>& AuthoredAneurysms() {
    // Projections as the cases are taught: the anterior communicating aneurysm forwards and up
    // between the A2s, the MCA bifurcation aneurysm laterally in the axis of M1, the posterior
    // communicating aneurysm back, out and down towards the tentorial edge and the third
    // nerve, the basilar tip aneurysm straight up into the interpeduncular fossa.
    static const std::vector<AuthoredAneurysm> list = {
        // The ruptured anterior communicating aneurysm carries its rupture point, a daughter
        // sac at the top of the dome; the MCA aneurysm's dome is irregular, with a bleb on its
        // upper side.
        {"ACoA", "ACom", 0.75f, {0.1f, 0.75f, 0.65f}, 3.0f, 6.5f, 7.0f, 2.4f, {0.3f, 0.2f, 0.3f}},
        {"MCA", "M1_R", 1.0f, {0.9f, -0.1f, 0.3f}, 4.0f, 8.0f, 8.5f, 2.8f, {0.0f, 0.2f, 0.7f}},
        {"PCoA", "ICA_R", 0.68f, {0.45f, -0.7f, -0.45f}, 3.5f, 7.0f, 7.5f, 0.0f, {}},
        {"BasilarTip", "Basilar", 1.0f, {0.0f, -0.2f, 1.0f}, 4.0f, 8.5f, 9.0f, 0.0f, {}},
    };
    return list;
}

Vector3 PointAlong(const VesselSegment& s, float t) {
    if (s.points.empty()) return {};
    float f = Mathf::Clamp01(t) * (s.points.size() - 1);
    std::size_t i = std::min(static_cast<std::size_t>(f), s.points.size() - 1);
    std::size_t j = std::min(i + 1, s.points.size() - 1);
    return Vector3::Lerp(s.points[i], s.points[j], f - i);
}

// A sac of revolution on the axis: the neck's radius where it leaves the wall, swelling to the
// dome's radius and closing round at the top.
std::shared_ptr<Mesh> AneurysmMesh(const AneurysmShape& a, Vector3 base) {
    const float rn = a.neckMm * 0.0005f, rd = a.domeMm * 0.0005f, h = a.heightMm * 0.001f;
    Vector3 axis = a.projection, u, w;
    u = Vector3::Cross(axis, std::fabs(axis.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0})
            .normalized();
    w = Vector3::Cross(axis, u);
    const float widest = std::max(h - rd, 0.0f);
    auto radius = [&](float s) {
        if (s >= widest) return std::sqrt(std::max(rd * rd - (s - widest) * (s - widest), 0.0f));
        return rn + (rd - rn) * Mathf::SmoothStep(0.0f, 1.0f, s / std::max(widest, 1e-5f));
    };
    const int around = 20, rows = 16;
    std::vector<Vector3> v;
    std::vector<int> t;
    // From inside the parent's wall (a millimetre below the neck) to the top.
    const float start = -0.001f;
    for (int r = 0; r <= rows; ++r) {
        float s = start + (h - start) * r / rows;
        float rad = r == rows ? 0.0f : radius(std::max(s, 0.0f));
        for (int k = 0; k < around; ++k) {
            float ang = 2 * Mathf::PI * k / around;
            v.push_back(base + axis * s + (u * std::cos(ang) + w * std::sin(ang)) * rad);
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < around; ++k) {
            int p = r * around + k, q = r * around + (k + 1) % around;
            t.insert(t.end(), {p, q, q + around, p, q + around, p + around});
        }
    auto mesh = std::make_shared<Mesh>("Aneurysm_" + a.caseName);
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(std::move(t));
    OrientOutward(*mesh, base + axis * (h * 0.5f));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// ---- what is built once per loaded head ----------------------------------------------------

struct Vessels {
    std::shared_ptr<const HeadAnatomy> anatomy;
    std::vector<VesselSegment> circle;
    std::vector<AneurysmShape> shapes;
    std::shared_ptr<Mesh> tree;                            // every segment, one mesh
    std::map<std::string, std::shared_ptr<Mesh>> perCase;  // the tree with the case's sac
    std::shared_ptr<Mesh> brainShadow;
};

std::shared_ptr<const Vessels> BuildVessels(std::shared_ptr<const HeadAnatomy> a) {
    auto out = std::make_shared<Vessels>();
    out->anatomy = a;
    Placement where = MeasurePlacement(*a);
    PlacedCircle placed = PlaceCircle(where);
    out->circle = placed.segments;
    std::vector<std::shared_ptr<Mesh>> tubes;
    auto ball = [](Vector3 at, float r) {
        return Transformed(*Primitives::CreateSphere(r, 14, 8), at);
    };
    for (const auto& s : out->circle) {
        tubes.push_back(BuildTaperedTube(s.points, s.diameterMm * 0.0005f,
                                         s.distalDiameterMm * 0.0005f, 12, s.name));
        // The tube's ends narrow; a round end closes it where it stops.
        tubes.push_back(ball(s.points.front(), s.diameterMm * 0.0005f));
        tubes.push_back(ball(s.points.back(), s.distalDiameterMm * 0.0005f));
    }
    // Where vessels meet, the lumen is as wide as the widest of them: no waist at a
    // bifurcation.
    for (const auto& [at, r] : placed.junctions) tubes.push_back(ball(at, r));
    out->tree = Merge(tubes, "CircleOfWillis");
    for (const auto& aa : AuthoredAneurysms()) {
        auto parent = std::find_if(out->circle.begin(), out->circle.end(),
                                   [&](const VesselSegment& s) { return s.name == aa.parent; });
        if (parent == out->circle.end()) continue;
        AneurysmShape shape;
        shape.caseName = aa.caseName;
        shape.projection = Vector3{aa.projection.x, aa.projection.z, aa.projection.y}.normalized();
        Vector3 centre = PointAlong(*parent, aa.along);
        float wall = 0.0005f * (aa.along < 0.5f ? parent->diameterMm : parent->distalDiameterMm);
        shape.neck = centre + shape.projection * wall;
        shape.neckMm = aa.neckMm;
        shape.domeMm = aa.domeMm;
        shape.heightMm = aa.heightMm;
        const Vector3 base = centre + shape.projection * (wall * 0.6f);
        std::vector<std::shared_ptr<Mesh>> parts = {out->tree, AneurysmMesh(shape, base)};
        if (aa.blebMm > 0) {
            // Sunk into the dome's surface, tilted off the top towards the authored side.
            const float rd = shape.domeMm * 0.0005f;
            const Vector3 domeCentre = base + shape.projection * (shape.heightMm * 0.001f - rd);
            const Vector3 towards =
                (shape.projection + Vector3{aa.blebTilt.x, aa.blebTilt.z, aa.blebTilt.y})
                    .normalized();
            shape.blebMm = aa.blebMm;
            shape.bleb = domeCentre + towards * (rd * 0.92f);
            parts.push_back(
                Transformed(*Primitives::CreateSphere(aa.blebMm * 0.0005f, 14, 8), shape.bleb));
        }
        out->perCase[aa.caseName] = Merge(parts, "Vessels_" + aa.caseName);
        out->shapes.push_back(shape);
    }
    std::vector<std::shared_ptr<Mesh>> brain;
    for (const auto& name : BrainStructures())
        if (auto m = a->Find(name)) brain.push_back(Simplified(std::make_shared<Mesh>(*m), 0.5f));
    out->brainShadow = Merge(brain, "BrainShadow");
    return out;
}

std::shared_ptr<const Vessels> LoadVessels() {
    static std::shared_ptr<const Vessels> cached;
    auto anatomy = HeadAnatomy::Load();
    if (!cached || cached->anatomy != anatomy) cached = BuildVessels(anatomy);
    return cached;
}

std::shared_ptr<const Vessels> VesselsOrEmpty() {
    try {
        return LoadVessels();
    } catch (const ModelError& e) {
        Log::Error(std::string("the aneurysm model's vessels cannot be placed: ") + e.what());
        auto empty = std::make_shared<Vessels>();
        empty->tree = std::make_shared<Mesh>("CircleOfWillis");
        empty->brainShadow = std::make_shared<Mesh>("BrainShadow");
        return empty;
    }
}

// ---- the craniotomies -----------------------------------------------------------------------

// The approaches the cases are taught with, in display order (the first one is chosen at setup).
const std::vector<std::string>& ModelCraniotomies() {
    static const std::vector<std::string> names = {"Pterional",        "Mini Pterional",
                                                   "Supraorbital",     "Orbitozygomatic",
                                                   "Interhemispheric", "Subtemporal"};
    return names;
}

// Where each approach's line of sight ends, in the authored frame of the circle.
Atlas CorridorEnd(const std::string& key) {
    if (key == "Interhemispheric") return {0, 9.5f, 11};
    if (key == "Subtemporal") return {0, -17, 4.5f};
    return {13.5f, -2.5f, 6};  // the right carotid bifurcation: the pterional family's target
}

std::shared_ptr<Mesh> CorridorMesh(const std::string& key, Vector3 glandCentre) {
    const CraniotomySite* site = FindSite(key);
    if (!site || site->flap.empty()) return std::make_shared<Mesh>("Corridor_" + key);
    const auto& w = site->flap.front();
    const Vector3 to = ToHead(glandCentre, CorridorEnd(key));
    const Vector3 entry = HeadScalpPoint(Direction(w.azimuth, w.elevation));
    // The line of sight runs from the microscope, 4 cm out from the scalp over the flap's
    // centre, through the flap to the target: the part outside the head is what shows.
    const Vector3 from = entry + (entry - to).normalized() * 0.04f;
    std::vector<Vector3> line;
    for (int i = 0; i <= 16; ++i) line.push_back(Vector3::Lerp(from, to, i / 16.0f));
    return BuildTaperedTube(line, 0.014f, 0.002f, 16, "Corridor_" + key);
}

AneurysmCraniotomyPart BuildCraniotomyPart(const std::string& name, const HeadModelParts& head,
                                           SceneObject* possible, Vector3 glandCentre,
                                           const std::shared_ptr<Material>& corridorMaterial) {
    AneurysmCraniotomyPart part;
    part.name = name;
    const std::string key = CraniotomyKey(name);
    SceneObject* group = AddEmpty(possible, "Craniotomy_" + key);
    part.bones = head.headModel;
    if (Transform* cr = head.craniotomiesModel->transform().Find("CR_" + key)) {
        part.root_Craniotomy = &cr->object();
        cr->SetParent(&group->transform(), false);
        part.root_Craniotomy->SetActive(false);
        if (cr->childCount() > 0)
            if (auto* r = cr->GetChild(0)->object().GetComponent<MeshRenderer>())
                part.startingMaterials = r->sharedMaterials;
        // The outline stays drawn with the others while the group is shown.
        if (auto* outline = part.root_Craniotomy->FindChild("Outline"))
            if (auto* f = outline->GetComponent<MeshFilter>())
                AddMeshObject(group, "Outline_" + key, f->sharedMesh,
                              outline->GetComponent<MeshRenderer>()->sharedMaterial());
    }
    if (Transform* hole = head.craniotomyAreas->transform().Find("Hole_" + key)) {
        part.mask = &hole->object();
        if (auto* r = part.mask->GetComponent<MeshRenderer>()) r->SetEnabled(true);
        part.mask->SetActive(false);
    }
    part.target =
        AddMeshObject(group, "Corridor_" + key, CorridorMesh(key, glandCentre), corridorMaterial);
    part.target->SetActive(false);

    part.root_Animation = AddEmpty(group, "Animation_" + key);
    const auto markers = FieldMarkers(key);
    BuildOperationField(*part.root_Animation, key, markers);
    SceneObject* hotspots = AddEmpty(part.root_Animation, "TimeStamp_Main");
    for (const auto& m : markers)
        if (!hotspots->FindChild(m.hotspot))
            AddEmpty(hotspots, m.hotspot, HotspotPosition(key, m.hotspot));
    part.root_Animation->SetActive(false);
    return part;
}

}  // namespace

// ---- public ---------------------------------------------------------------------------------

const std::vector<VesselSegment>& CircleOfWillis() {
    static std::vector<VesselSegment> empty;
    try {
        return LoadVessels()->circle;
    } catch (const ModelError&) {
        return empty;
    }
}

const std::vector<AneurysmShape>& AneurysmShapes() {
    static std::vector<AneurysmShape> empty;
    try {
        return LoadVessels()->shapes;
    } catch (const ModelError&) {
        return empty;
    }
}

std::shared_ptr<Material> MakeRisonanzaMaterial() {
    auto m = MakeMaterial("Risonanza", Color{0.97f, 0.97f, 0.94f, 1});
    m->shading = Material::Shading::Bright;
    return m;
}

std::shared_ptr<Material> MakeAngiographyMaterial(const std::string& caseName) {
    auto m = MakeMaterial("Angiography_" + caseName, Color{0.07f, 0.07f, 0.08f, 1});
    m->shading = Material::Shading::Dense;
    return m;
}

AneurysmModel BuildAneurysmModel(SceneObject* parent, const std::string& name) {
    AneurysmModel model;
    model.root = AddEmpty(parent, name);
    model.root_toMove = AddEmpty(model.root, "Model");
    model.head = BuildHeadModel(model.root_toMove, FlapPieces::Shown);
    // The head's own arteries give way to the cases' vessel trees.
    if (auto* arteries = model.head.headInternalRoot->FindChild("Arteries"))
        arteries->SetActive(false);
    SceneObject* rig = model.head.headRig;
    auto vessels = VesselsOrEmpty();
    const Vector3 gland =
        vessels->anatomy ? vessels->anatomy->Get("PituitaryGland")->bounds().center : Vector3{};

    model.root_PossibleCraniotomies = AddEmpty(rig, "PossibleCraniotomies", kContentInRig);
    auto corridor = MakeMaterial("Corridor", Color{1.0f, 0.78f, 0.25f, 0.28f}, true);
    for (const auto& c : ModelCraniotomies())
        model.craniotomies.push_back(
            BuildCraniotomyPart(c, model.head, model.root_PossibleCraniotomies, gland, corridor));
    model.root_PossibleCraniotomies->SetActive(false);

    model.root_PossibleAneurysm = AddEmpty(rig, "PossibleAneurysm", kContentInRig);
    model.brainShadow =
        AddMeshObject(model.root_PossibleAneurysm, "BrainShadow", vessels->brainShadow,
                      MakeMaterial("BrainShadow", Color{0.5f, 0.5f, 0.52f, 0.18f}));
    model.risonanza = MakeRisonanzaMaterial();

    std::vector<AneurysmCaseText> texts;
    try {
        texts = LoadAneurysmCases();
    } catch (const AneurysmCaseError& e) {
        Log::Error(std::string("the aneurysm cases' texts cannot be read: ") + e.what());
    }
    for (const auto& aa : AuthoredAneurysms()) {
        AneurysmCasePart part;
        part.name = aa.caseName;
        part.fullName = aa.caseName;
        for (const auto& t : texts)
            if (t.name == aa.caseName) {
                part.text = t;
                part.fullName = t.fullName;
                part.sprite = t.sprite;
                part.craniotomies = t.craniotomies;
            }
        if (part.text.name.empty())
            Log::Error("the aneurysm case \"" + aa.caseName + "\" has no text in " +
                       kAneurysmCasesResource);
        part.target = AddEmpty(model.root_PossibleAneurysm, aa.caseName + "_Case");
        auto shape =
            std::find_if(vessels->shapes.begin(), vessels->shapes.end(),
                         [&](const AneurysmShape& s) { return s.caseName == aa.caseName; });
        Vector3 dome = shape == vessels->shapes.end()
                           ? Vector3{}
                           : shape->neck + shape->projection * (shape->heightMm * 0.0005f);
        part.pivot = AddEmpty(part.target, aa.caseName + "_Pivot", dome);
        auto mesh =
            vessels->perCase.count(aa.caseName) ? vessels->perCase.at(aa.caseName) : vessels->tree;
        part.renderer = AddMeshObject(part.target, "Vessels", mesh, model.risonanza)
                            ->GetComponent<MeshRenderer>();
        part.angiography = MakeAngiographyMaterial(aa.caseName);
        part.target->SetActive(false);
        model.cases.push_back(std::move(part));
    }
    return model;
}

}  // namespace trephine::models
