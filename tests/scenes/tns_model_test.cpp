// The endoscopic model against what the recorded approach and the endoscope step rely on: the
// endoscope's path through the corridor, the hotspots of the marker file, the clip's length, the
// anatomy's relations round the sella, the keyframe file's faults and the triangle budget.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/operation_field.h"
#include "scenes/models/tns_model.h"
#include "scenes/models/tns_parts.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::models;

namespace {

constexpr float mm = 0.001f;

float PointTriangleDistance(Vector3 p, Vector3 a, Vector3 b, Vector3 c) {
    // Closest point on a triangle (Ericson's region tests).
    Vector3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = Vector3::Dot(ab, ap), d2 = Vector3::Dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return (p - a).magnitude();
    Vector3 bp = p - b;
    float d3 = Vector3::Dot(ab, bp), d4 = Vector3::Dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return (p - b).magnitude();
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return (p - (a + ab * (d1 / (d1 - d3)))).magnitude();
    Vector3 cp = p - c;
    float d5 = Vector3::Dot(ab, cp), d6 = Vector3::Dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return (p - c).magnitude();
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return (p - (a + ac * (d2 / (d2 - d6)))).magnitude();
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
        return (p - (b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6))))).magnitude();
    float denom = 1.0f / (va + vb + vc);
    return (p - (a + ab * (vb * denom) + ac * (vc * denom))).magnitude();
}

// A solid part's triangles in world space at the current pose.
struct WorldMesh {
    std::string name;
    std::vector<Vector3> v;
    std::vector<int> t;
    Vector3 lo, hi;
};

WorldMesh ToWorld(SceneObject* o) {
    WorldMesh w{o->name(), {}, {}, {1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
    auto* filter = o->GetComponent<MeshFilter>();
    if (!filter || !filter->sharedMesh) return w;
    for (Vector3 p : filter->sharedMesh->vertices()) {
        Vector3 q = o->transform().TransformPoint(p);
        w.v.push_back(q);
        w.lo = Vector3::Min(w.lo, q);
        w.hi = Vector3::Max(w.hi, q);
    }
    w.t = filter->sharedMesh->triangles();
    return w;
}

float Distance(const WorldMesh& w, Vector3 p, float within) {
    if (p.x < w.lo.x - within || p.y < w.lo.y - within || p.z < w.lo.z - within ||
        p.x > w.hi.x + within || p.y > w.hi.y + within || p.z > w.hi.z + within)
        return within;
    float best = within;
    for (std::size_t i = 0; i + 2 < w.t.size(); i += 3)
        best =
            std::min(best, PointTriangleDistance(p, w.v[w.t[i]], w.v[w.t[i + 1]], w.v[w.t[i + 2]]));
    return best;
}

// The solid parts (bone, turbinates, septum) as the corridor's obstacles.
const std::vector<std::string> kSolid = {"NasalFloor",
                                         "Septum",
                                         "Septum_Posterior",
                                         "InferiorTurbinate_L",
                                         "MiddleTurbinate_L",
                                         "SuperiorTurbinate_L",
                                         "InferiorTurbinate_R",
                                         "MiddleTurbinate_R",
                                         "SuperiorTurbinate_R",
                                         "SphenoidFace",
                                         "SphenoidFace_Enlarged",
                                         "SphenoidFace_Opened",
                                         "SinusSeptation_1",
                                         "SinusSeptation_2",
                                         "SellarFloor",
                                         "SellarFloor_Opened",
                                         "Tuberculum",
                                         "Planum",
                                         "CarotidProminence_L",
                                         "CarotidProminence_R",
                                         "OpticProminence_L",
                                         "OpticProminence_R"};

class TnsModelTest : public trephine::testing::EngineTest {
  protected:
    void SetUp() override {
        if (!std::filesystem::exists(trephine::testing::GeneratedDir() + "/" + kHeadAnatomyPath +
                                     ".glb"))
            GTEST_SKIP() << "the scanned head is not built in this tree";
        parent = CreateObject("SceneRoot");
        model = BuildTransSphenoidalModel(parent);
    }
    SceneObject* parent = nullptr;
    TnsModel model;
};

TEST_F(TnsModelTest, BuildsTheNamedTreeOnTheScannedHead) {
    EXPECT_TRUE(model.landmarks.fromScan) << log.All();
    for (const auto& name : TnsPartNames()) EXPECT_NE(model.Part(name), nullptr) << name;
    EXPECT_EQ(model.parts.size(), TnsPartNames().size());
    // What the animation controller looks up: the first animator under the root, the first
    // clip of its controller, "TimeStamp_Main" a child of the animator's object.
    Animator* animator = model.root->GetComponentInChildren<Animator>(true);
    ASSERT_EQ(animator, model.animator);
    ASSERT_FALSE(animator->runtimeAnimatorController()->animationClips().empty());
    EXPECT_EQ(animator->runtimeAnimatorController()->animationClips().front()->name(),
              "Transsphenoidal");
    EXPECT_EQ(animator->object().FindChild("TimeStamp_Main"), model.timeStampMain);
    EXPECT_EQ(model.endoscope->FindChild("LensMount"), model.lensMount);
    // The 30° optic looks further up than the 0° one.
    EXPECT_NEAR(Vector3::Angle(model.lensMount->transform().forward(),
                               model.lensMount30->transform().forward()),
                30.0f, 0.1f);
    // No part's geometry went astray (a landmark that came out as NaN or far off).
    for (const auto& [name, o] : model.parts) {
        auto* f = o->GetComponent<MeshFilter>();
        if (!f || !f->sharedMesh) continue;
        WorldMesh w = ToWorld(o);
        for (Vector3 p : w.v) {
            ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << name;
            ASSERT_LT(p.magnitude(), 0.2f) << name;
        }
    }
    EXPECT_EQ(log.Count(Log::Level::Warning), 0) << log.All();
}

TEST_F(TnsModelTest, EveryMarkerHasItsHotspotAndTheClipCoversTheLastMarker) {
    const auto markers = FieldMarkers("Transsphenoidal");
    ASSERT_GE(markers.size(), 3u);
    float last = 0;
    for (const auto& m : markers) {
        EXPECT_NE(model.timeStampMain->FindChild(m.hotspot), nullptr) << m.hotspot;
        last = std::max(last, m.time);
    }
    EXPECT_GE(model.clip->length(), last);
    EXPECT_FLOAT_EQ(model.clipLength, model.clip->length());
}

// The endoscope is a rigid rod: its tip and its shaft back to the nostril stay in the air of
// the corridor and clear of every bone and turbinate present at that moment. Returns the first
// faults found (empty when none) and counts the points sampled.
std::string PathFaults(const TnsModel& model, int& samples) {
    const TnsLandmarks& l = model.landmarks;
    const float radius = kEndoscopeDiameter / 2;
    std::ostringstream faults;
    int reported = 0;
    samples = 0;
    for (float t = 0; t <= model.clipLength + 1e-3f && reported < 6; t += 0.1f) {
        model.ShowTime(t);
        std::vector<WorldMesh> solids;
        for (const auto& name : kSolid) {
            SceneObject* o = model.Part(name);
            if (!o) return "no part " + name;
            Vector3 s = o->transform().lossyScale();
            if (o->activeInHierarchy() && s.x * s.y * s.z > 1e-6f) solids.push_back(ToWorld(o));
        }
        const bool opened = model.Part("SphenoidFace_Opened")->activeInHierarchy();
        const Vector3 tip = model.endoscope->transform().position();
        const Vector3 back = -model.endoscope->transform().forward();
        const int before = int(faults.tellp());
        for (float d = 0; d < kEndoscopeLength; d += 2 * mm) {
            Vector3 p = tip + back * d;
            if (p.z >= l.nasalFront - 1 * mm) break;  // out of the nose
            ++samples;
            if (!InTnsCorridor(l, p, radius, opened)) {
                faults << "t=" << t << " s, " << d * 1000
                       << " mm behind the tip: outside the corridor\n";
                break;
            }
            for (const auto& w : solids)
                if (Distance(w, p, radius) < radius) {
                    faults << "t=" << t << " s, " << d * 1000 << " mm behind the tip: through "
                           << w.name << "\n";
                    break;
                }
        }
        if (int(faults.tellp()) > before) ++reported;
    }
    return faults.str();
}

TEST_F(TnsModelTest, TheEndoscopeNeverCrossesBoneOrLeavesTheCorridor) {
    int samples = 0;
    EXPECT_EQ(PathFaults(model, samples), "");
    EXPECT_GT(samples, 1000);
}

// Without the scanned head the template's landmarks stand in: the same parts, the same
// approach, still clear of bone; the log says why.
TEST_F(TnsModelTest, WithoutTheScannedHeadTheTemplatesLandmarksStandIn) {
    const std::string empty = ::testing::TempDir() + "/tns_no_head";
    std::filesystem::create_directories(empty);
    Resources::SetGeneratedRoot(empty);
    log.Clear();
    SceneObject* holder = CreateObject("Holder");
    TnsModel m = BuildTransSphenoidalModel(holder);
    Resources::SetGeneratedRoot(trephine::testing::GeneratedDir());
    EXPECT_FALSE(m.landmarks.fromScan);
    EXPECT_TRUE(log.Contains("the template's landmarks are used")) << log.All();
    for (const auto& name : TnsPartNames()) EXPECT_NE(m.Part(name), nullptr) << name;
    int samples = 0;
    EXPECT_EQ(PathFaults(m, samples), "");
    EXPECT_GT(samples, 1000);
}

// At each stop the endoscope looks at what the marker is about (all but the packing, which is
// put in as the scope comes out).
TEST_F(TnsModelTest, TheZeroDegreeOpticSeesEachMarkersHotspot) {
    for (const auto& m : FieldMarkers("Transsphenoidal")) {
        if (m.hotspot == "HS_NasalPacking") continue;
        model.ShowTime(m.time);
        Vector3 lens = model.lensMount->transform().position();
        Vector3 to = model.timeStampMain->FindChild(m.hotspot)->transform().position() - lens;
        EXPECT_LT(Vector3::Angle(model.lensMount->transform().forward(), to),
                  kEndoscopeFieldOfView / 2)
            << m.hotspot << " at " << m.time << " s";
        EXPECT_GT(to.magnitude(), 1 * mm) << m.hotspot;
        EXPECT_LT(to.magnitude(), 40 * mm) << m.hotspot;
    }
}

TEST_F(TnsModelTest, TheSellaLiesBetweenTheCarotidProminencesAndBelowTheChiasm) {
    auto bounds = [&](const std::string& name) {
        WorldMesh w = ToWorld(model.Part(name));
        return std::pair{w.lo, w.hi};
    };
    auto [tumourLo, tumourHi] = bounds("Macroadenoma");
    auto [floorLo, floorHi] = bounds("SellarFloor");
    auto [leftLo, leftHi] = bounds("CarotidProminence_L");
    auto [rightLo, rightHi] = bounds("CarotidProminence_R");
    auto [chiasmLo, chiasmHi] = bounds("OpticChiasm");
    auto [icaLLo, icaLHi] = bounds("InternalCarotid_L");
    auto [icaRLo, icaRHi] = bounds("InternalCarotid_R");
    const Vector3 sella = model.landmarks.pituitary;
    EXPECT_GT(sella.x, leftHi.x);
    EXPECT_LT(sella.x, rightLo.x);
    EXPECT_GT(floorLo.x, leftLo.x);
    EXPECT_LT(floorHi.x, rightHi.x);
    // The carotids run beside the sella, the chiasm lies over the adenoma's top.
    EXPECT_LT(icaLLo.x, sella.x);
    EXPECT_GT(icaRHi.x, sella.x);
    EXPECT_GT(chiasmLo.y, tumourHi.y);
    EXPECT_GT(chiasmLo.y, floorHi.y);
    // The sellar floor bulges into the sinus below the planum and above the clival recess.
    EXPECT_LT(model.landmarks.sellarFloor.y, model.landmarks.planum.y);
    EXPECT_GT(model.landmarks.sellarFloor.y, model.landmarks.clivalRecess.y);
    EXPECT_LT(model.landmarks.sellarFloor.z, model.landmarks.faceZ);
}

TEST_F(TnsModelTest, EachViewStaysWithinTheAnatomysTriangleBudget) {
    for (float t : {0.0f, 30.0f, 45.0f, 60.0f}) {
        model.ShowTime(t);
        long mainView = 0, endoscopeView = 0;
        std::vector<MeshRenderer*> renderers;
        model.root->GetComponentsInChildren<MeshRenderer>(renderers);
        for (auto* r : renderers) {
            const Mesh* mesh = r->mesh();
            if (!mesh) continue;
            const int layer = r->object().layer();
            if (layer != kTnsEndoscopeViewLayer) mainView += mesh->triangleCount();
            if (layer != kTnsMainViewLayer) endoscopeView += mesh->triangleCount();
        }
        EXPECT_LE(mainView, 300000) << t;
        EXPECT_LE(endoscopeView, 300000) << t;
        EXPECT_LT(endoscopeView, mainView);
        // Each wall is drawn once in each view: opaque through the optic, see-through outside.
        for (const char* wall : {"NasalCavity", "SphenoidSinus"}) {
            SceneObject* o = model.Part(wall);
            EXPECT_EQ(o->layer(), kTnsEndoscopeViewLayer) << wall;
            ASSERT_NE(o->FindChild("Ghost"), nullptr) << wall;
            EXPECT_EQ(o->FindChild("Ghost")->layer(), kTnsMainViewLayer) << wall;
        }
        RecordProperty("triangles_main_" + std::to_string(int(t)), int(mainView));
        RecordProperty("triangles_endoscope_" + std::to_string(int(t)), int(endoscopeView));
    }
}

// Faults of the keyframe file are reported and the keys concerned left out; the model is made.
TEST_F(TnsModelTest, KeyframeFileFaultsAreLoggedAndLeftOut) {
    struct Case {
        const char* json;
        const char* logged;
    };
    const Case cases[] = {
        {"not json", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {R"({"length": 66, "parts": {"Turbinate_X": [{"time": 1, "visible": false}]}})",
         "unknown part \"Turbinate_X\""},
        {R"({"length": 66, "parts": {"Septum": [{"time": -2, "visible": false}]}})",
         "outside the clip"},
        {R"({"length": 66, "parts": {"Septum": [{"time": 90, "visible": false}]}})",
         "outside the clip"},
        {R"({"length": 66, "parts": {"Septum": [{"time": "soon", "visible": false}]}})",
         "without a numeric time"},
        {R"({"length": 66, "parts": {"Septum": [{"time": 3, "scale": -1}]}})", "negative scale"},
        {R"({"length": 66, "endoscope": [{"time": 1, "tip": "Hypothalamus"}]})",
         "unknown landmark \"Hypothalamus\""},
        {R"({"length": 66, "endoscope": [{"time": 5, "tip": "Choana"}, {"time": 2, "tip": "Ostium"}]})",
         "does not come after"},
        {R"({"length": 66, "endoscope": [{"time": 5, "tip": "Nostril"}]})", "no direction"},
        {R"({"length": 10})", "lengthened"},
        {R"({"length": 66, "parts": {"Septum": [{"time": 5, "scale": 1}, {"time": 3, "scale": 0}]}})",
         "comes before the one before it"},
        {R"({"length": 66, "endoscope": [{"time": 5, "tip": "Choana", "rotation": [1, 2]}]})",
         "\"rotation\" must be three angles"},
    };
    for (const Case& c : cases) {
        log.Clear();
        SceneObject* holder = CreateObject("Holder");
        TnsModelOptions options;
        options.headContext = false;
        options.keyframesJson = c.json;
        TnsModel m = BuildTransSphenoidalModel(holder, options);
        EXPECT_TRUE(log.Contains(c.logged)) << c.json << "\n" << log.All();
        ASSERT_NE(m.animator, nullptr) << c.json;
        EXPECT_GE(m.clipLength, 62.0f) << c.json;  // never shorter than the marker file
        m.ShowTime(30);                            // a pose can still be shown
        Destroy(holder);
    }
    // An explicit turn of the endoscope overrides its axis through the nostril.
    {
        SceneObject* holder = CreateObject("Holder");
        TnsModelOptions options;
        options.headContext = false;
        options.keyframesJson =
            R"({"length": 66, "endoscope": [{"time": 0, "tip": "Choana", "rotation": [0, 180, 0]}]})";
        TnsModel m = BuildTransSphenoidalModel(holder, options);
        m.ShowTime(1);
        EXPECT_NEAR(Vector3::Angle(m.endoscope->transform().forward(), {0, 0, -1}), 0, 0.1f);
        EXPECT_LT((m.endoscope->transform().position() - m.landmarks.choana).magnitude(), 1e-5f);
        Destroy(holder);
    }
    // Keys left out do not take the good ones with them.
    log.Clear();
    SceneObject* holder = CreateObject("Holder");
    TnsModelOptions options;
    options.headContext = false;
    options.keyframesJson =
        R"({"length": 66, "parts": {"Septum": [{"time": 1, "visible": true}, {"time": 99},
            {"time": 2, "visible": false}]}})";
    TnsModel m = BuildTransSphenoidalModel(holder, options);
    m.ShowTime(0.5f);
    EXPECT_TRUE(m.Part("Septum")->activeSelf());
    m.ShowTime(3);
    EXPECT_FALSE(m.Part("Septum")->activeSelf());
    EXPECT_TRUE(log.Contains("outside the clip"));
}

// The corridor sits in the scanned head: the nostril just inside the skin of the nose, the sella
// and the sphenoid inside the skull.
TEST_F(TnsModelTest, TheCorridorOpensAtTheNoseOfTheScannedHead) {
    auto head = HeadAnatomy::Load();
    const TnsLandmarks& l = model.landmarks;
    const float skin = head->ScalpPoint(l.nostril).magnitude();
    EXPECT_GT(skin, l.nostril.magnitude() - 2 * mm);
    EXPECT_LT(skin, l.nostril.magnitude() + 15 * mm);
    for (Vector3 p : {l.pituitary, l.sellarFloor, l.chiasm, l.ostium, l.tuberculum})
        EXPECT_GT(head->SkullPoint(p).magnitude(), p.magnitude() + 2 * mm);
}

TEST_F(TnsModelTest, TheContentCheckNamesMissingHotspotsAndAShortClip) {
    std::vector<std::string> hotspots;
    for (const auto& m : FieldMarkers("Transsphenoidal")) hotspots.push_back(m.hotspot);
    EXPECT_EQ(CheckTnsModel(hotspots, 62), std::vector<std::string>{});
    hotspots.push_back("HS_Hypophysis");
    auto problems = CheckTnsModel(hotspots, 120);
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("no hotspot TimeStamp_Main/HS_Hypophysis"), std::string::npos);
    EXPECT_NE(problems[1].find("before the last marker"), std::string::npos);
}

}  // namespace
