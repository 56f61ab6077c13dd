// The poster's four models on the scanned head, and the veins drawn over them.
#include "scenes/models/poster_models.h"

#include <cmath>
#include <functional>
#include <limits>
#include <map>

#include "engine/core/log.h"
#include "engine/render/mesh_cut.h"
#include "engine/render/world_label.h"
#include "engine/resources/model.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

constexpr Color kBone{0.93f, 0.89f, 0.80f, 1};
constexpr Color kSinus{0.18f, 0.26f, 0.66f, 1};
constexpr Color kCorticalVein{0.36f, 0.48f, 0.88f, 1};
constexpr Color kArtery{0.80f, 0.16f, 0.13f, 1};
constexpr Color kVentricle{0.45f, 0.70f, 0.92f, 1};
constexpr Color kBrainstem{0.90f, 0.80f, 0.70f, 1};

// On the skull's inner table (a fraction of the outer radius) and on the cortex below it.
Vector3 Inner(Vector3 direction, float fraction = 0.94f) {
    return HeadSkullPoint(direction) * fraction;
}
Vector3 Inner(float azimuth, float elevation, float fraction = 0.94f) {
    return Inner(Direction(azimuth, elevation), fraction);
}
Vector3 Cortex(float azimuth, float elevation) {
    return Inner(azimuth, elevation, 0.90f);
}

// A smooth course through a few anatomical waypoints (Catmull-Rom, `per` points a span), so the
// tubes bend as veins do instead of kinking at each waypoint.
std::vector<Vector3> Course(const std::vector<Vector3>& w, int per = 6) {
    if (w.size() < 3) return w;
    std::vector<Vector3> out;
    for (std::size_t i = 0; i + 1 < w.size(); ++i) {
        Vector3 p0 = w[i == 0 ? 0 : i - 1], p1 = w[i], p2 = w[i + 1];
        Vector3 p3 = w[i + 2 < w.size() ? i + 2 : i + 1];
        for (int k = 0; k < per; ++k) {
            float t = static_cast<float>(k) / per, t2 = t * t, t3 = t2 * t;
            out.push_back((p1 * 2.0f + (p2 - p0) * t +
                           (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
                           (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
                          0.5f);
        }
    }
    out.push_back(w.back());
    return out;
}

std::shared_ptr<Mesh> Vessel(const std::vector<Vector3>& waypoints, float radius, Color color,
                             const std::string& name) {
    return Painted(BuildTube(Course(waypoints), radius, 10, name), color);
}

// The confluence of the sinuses at the internal occipital protuberance.
Vector3 Confluence() {
    return Inner(180, -16, 0.93f);
}
// The vein of Galen's end, above the splenium, where the straight sinus begins.
constexpr Vector3 kGalen{0, 0.012f, -0.030f};

}  // namespace

std::shared_ptr<Mesh> DuralSinusesMesh() {
    std::vector<std::shared_ptr<Mesh>> parts;
    // Superior sagittal sinus: along the falx's attachment from the crista galli over the vertex
    // to the confluence, widening as it goes back.
    std::vector<Vector3> sagittal;
    for (int el = 16; el <= 196; el += 12) sagittal.push_back(Inner(0, static_cast<float>(el)));
    parts.push_back(Vessel(sagittal, 0.0030f, kSinus, "SuperiorSagittalSinus"));
    // Inferior sagittal sinus along the falx's free edge over the corpus callosum, into the
    // straight sinus with the vein of Galen.
    parts.push_back(Vessel({{0, 0.026f, 0.040f}, {0, 0.038f, 0.012f}, {0, 0.034f, -0.016f}, kGalen},
                           0.0013f, kSinus, "InferiorSagittalSinus"));
    const Vector3 confluence = Confluence();
    parts.push_back(
        Vessel({kGalen, (kGalen + confluence) * 0.5f + Vector3{0, 0.006f, 0}, confluence}, 0.0024f,
               kSinus, "StraightSinus"));
    parts.push_back(Vessel({{0, 0.008f, 0.012f}, {0, 0.006f, -0.012f}, kGalen}, 0.0017f, kSinus,
                           "GreatCerebralVein"));
    for (float s : {-1.0f, 1.0f}) {
        const char* side = s > 0 ? "_R" : "_L";
        // Transverse sinus along the tentorium's attachment, then the sigmoid down to the
        // jugular foramen.
        std::vector<Vector3> transverse = {confluence};
        for (int az = 168; az >= 120; az -= 12)
            transverse.push_back(Inner(s * az, -18 + 0.05f * (180 - az)));
        transverse.push_back(Inner(s * 112, -30, 0.93f));
        transverse.push_back(Inner(s * 110, -45, 0.90f));
        transverse.push_back({s * 0.030f, -0.056f, -0.030f});
        parts.push_back(
            Vessel(transverse, 0.0028f, kSinus, std::string("TransverseSigmoidSinus") + side));
        // Cavernous sinus beside the sella, the superior petrosal along the petrous ridge to
        // the transverse-sigmoid junction, the sphenoparietal under the lesser wing.
        const Vector3 cavernousFront{s * 0.016f, -0.030f, 0.028f};
        const Vector3 cavernousBack{s * 0.016f, -0.034f, 0.004f};
        parts.push_back(Vessel({cavernousFront, {s * 0.018f, -0.033f, 0.016f}, cavernousBack},
                               0.0030f, kSinus, std::string("CavernousSinus") + side));
        parts.push_back(Vessel({cavernousBack, {s * 0.036f, -0.031f, -0.018f}, Inner(s * 120, -22)},
                               0.0012f, kSinus, std::string("SuperiorPetrosalSinus") + side));
        parts.push_back(
            Vessel({cavernousFront, {s * 0.030f, -0.020f, 0.034f}, {s * 0.046f, -0.010f, 0.036f}},
                   0.0013f, kSinus, std::string("SphenoparietalSinus") + side));
    }
    return Merge(parts, "DuralSinuses");
}

std::shared_ptr<Mesh> CorticalVeinsMesh() {
    std::vector<std::shared_ptr<Mesh>> parts;
    for (float s : {-1.0f, 1.0f}) {
        const std::string side = s > 0 ? "_R" : "_L";
        const Vector3 sylvianBack = Cortex(s * 88, 6);
        // Superficial middle cerebral vein along the sylvian fissure into the sphenoparietal
        // sinus.
        parts.push_back(Vessel(
            {sylvianBack, Cortex(s * 75, 0), Cortex(s * 62, -6), {s * 0.046f, -0.010f, 0.036f}},
            0.0017f, kCorticalVein, "SuperficialMiddleCerebralVein" + side));
        // Trolard: up over the convexity to the superior sagittal sinus behind the vertex.
        parts.push_back(Vessel({sylvianBack, Cortex(s * 86, 30), Cortex(s * 80, 56),
                                Inner(Vector3{s * 0.30f, 0.92f, -0.25f}.normalized(), 0.90f),
                                Inner(Vector3{0, 0.96f, -0.28f}.normalized())},
                               0.0015f, kCorticalVein, "VeinOfTrolard" + side));
        // Labbé: back and down over the temporal lobe to the transverse sinus.
        parts.push_back(
            Vessel({sylvianBack, Cortex(s * 104, -4), Cortex(s * 120, -12), Inner(s * 132, -17)},
                   0.0015f, kCorticalVein, "VeinOfLabbe" + side));
        // Bridging veins into the sagittal sinus, frontal and parietal.
        for (float el : {40.0f, 62.0f}) {
            parts.push_back(Vessel({Cortex(s * 40, el - 6), Cortex(s * 18, el), Inner(0, el + 2)},
                                   0.0012f, kCorticalVein, "BridgingVein" + side));
        }
        parts.push_back(Vessel({Inner(Vector3{s * 0.55f, 0.62f, -0.56f}.normalized(), 0.90f),
                                Inner(Vector3{s * 0.22f, 0.70f, -0.68f}.normalized(), 0.90f),
                                Inner(Vector3{0, 0.70f, -0.71f}.normalized())},
                               0.0012f, kCorticalVein, "BridgingVeinOccipital" + side));
    }
    return Merge(parts, "CorticalVeins");
}

namespace {

// What the four models are made of, taken from the scanned head once.
struct PosterAnatomy {
    std::shared_ptr<Mesh> skull, skullBase, skin, arteries, ventricles, brainstem, pituitary;
    std::map<std::string, std::shared_ptr<Mesh>> lobes;  // by structure name, painted
    std::shared_ptr<Mesh> sinuses = DuralSinusesMesh(), veins = CorticalVeinsMesh();
    Vector3 thirdVentricle{0, -0.004f, 0.004f};
    std::map<std::string, std::shared_ptr<const Mesh>> vessels;  // single arteries, for names
};

Color LobeColor(const std::string& name) {
    if (name.starts_with("Frontal")) return {0.93f, 0.72f, 0.62f, 1};
    if (name.starts_with("Temporal")) return {0.80f, 0.86f, 0.60f, 1};
    if (name.starts_with("Parietal")) return {0.66f, 0.80f, 0.90f, 1};
    if (name.starts_with("Occipital")) return {0.86f, 0.72f, 0.90f, 1};
    if (name.starts_with("Insula")) return {0.95f, 0.85f, 0.55f, 1};
    return {0.88f, 0.66f, 0.66f, 1};  // the cerebellum
}

const PosterAnatomy& Anatomy() {
    static std::shared_ptr<const HeadAnatomy> from;
    static PosterAnatomy cached;
    static bool warned = false;
    std::shared_ptr<const HeadAnatomy> head;
    try {
        head = HeadAnatomy::Load();
    } catch (const ModelError& e) {
        if (!warned) Log::Error(std::string("the poster models have no anatomy: ") + e.what());
        warned = true;
        return cached;  // the veins and the labels on the modelled skull
    }
    if (head == from) return cached;
    from = head;
    cached = PosterAnatomy{};
    auto copy = [&](const std::string& name, float ratio) {
        auto m = head->Find(name);
        return m ? Simplified(std::make_shared<Mesh>(*m), ratio) : std::make_shared<Mesh>(name);
    };
    auto merged = [&](std::vector<std::string> names, const std::string& name) {
        std::vector<std::shared_ptr<Mesh>> parts;
        for (const auto& n : names)
            if (auto m = head->Find(n)) parts.push_back(std::make_shared<Mesh>(*m));
        return Merge(parts, name);
    };
    // The views are seen whole on a poster at arm's length: a quarter of the scan's triangles
    // keeps every gyrus and foramen that shows at that size.
    cached.skull = Painted(copy("Skull", 0.3f), kBone);
    cached.skullBase = MeshCut::Clip(
        *cached.skull, [](Vector3 p) { return p.y < -0.012f; }, "SkullBase");
    cached.skin = copy("Skin", 0.25f);
    for (const char* lobe : {"FrontalLobe", "TemporalLobe", "ParietalLobe", "OccipitalLobe",
                             "Insula", "CerebellarLobe"})
        for (const char* side : {"_L", "_R"}) {
            std::string name = std::string(lobe) + side;
            cached.lobes[name] =
                Painted(copy(name, name.starts_with("Cerebellar") ? 0.5f : 0.25f), LobeColor(name));
        }
    cached.arteries = Painted(
        merged({"InternalCarotid_L", "InternalCarotid_R", "MiddleCerebral_L", "MiddleCerebral_R",
                "AnteriorCerebral_L", "AnteriorCerebral_R", "PosteriorCerebral_L",
                "PosteriorCerebral_R", "PosteriorCommunicating_L", "PosteriorCommunicating_R",
                "AnteriorCommunicating", "Basilar", "Vertebral_L", "Vertebral_R"},
               "Arteries"),
        kArtery);
    cached.ventricles = Painted(
        merged({"LateralVentricle_L", "LateralVentricle_R", "ThirdVentricle"}, "Ventricles"),
        kVentricle);
    cached.brainstem = Painted(copy("Brainstem", 1.0f), kBrainstem);
    cached.pituitary = Painted(copy("PituitaryGland", 1.0f), {0.92f, 0.62f, 0.55f, 1});
    if (auto third = head->Find("ThirdVentricle")) cached.thirdVentricle = third->bounds().center;
    for (const char* vessel : {"Basilar", "MiddleCerebral_R", "InternalCarotid_R"})
        if (auto m = head->Find(vessel)) cached.vessels[vessel] = m;
    return cached;
}

// The point of the mesh farthest along a direction (the part of a structure that faces it),
// or `fallback` for an empty mesh.
Vector3 Extreme(const Mesh* mesh, Vector3 direction, Vector3 fallback) {
    if (!mesh || mesh->vertices().empty()) return fallback;
    float best = -std::numeric_limits<float>::max();
    Vector3 at = fallback;
    for (const Vector3& v : mesh->vertices())
        if (float d = Vector3::Dot(v, direction); d > best) best = d, at = v;
    return at;
}
Vector3 Centre(const Mesh* mesh, Vector3 fallback) {
    return mesh && mesh->vertexCount() > 0 ? mesh->bounds().center : fallback;
}
// The highest point of the skull base within 4 mm of (x, z), seen from above: the floor of the
// fossa there.
Vector3 FloorAt(const Mesh* base, float x, float z, float fallbackY) {
    float y = -std::numeric_limits<float>::max();
    if (base)
        for (const Vector3& v : base->vertices())
            if ((v.x - x) * (v.x - x) + (v.z - z) * (v.z - z) < 0.004f * 0.004f && v.y > y) y = v.y;
    return {x, y > -1 ? y : fallbackY, z};
}

struct Label {
    std::string text;
    Vector3 at;
};

void AddLabels(SceneObject* view, const std::vector<Label>& labels) {
    SceneObject* root = AddEmpty(view, "Labels");
    for (const Label& l : labels) {
        SceneObject* anchor = AddEmpty(root, l.text, l.at);
        anchor->AddComponent<WorldLabel>()->text = l.text;
    }
}

struct Part {
    const char* name;
    std::shared_ptr<Mesh> mesh;
    bool seeThrough = false;  // a faint shell around the structures shown
};

// The picture's anatomy and the names on it.
std::vector<Part> PartsOf(const PosterAnatomy& a, const std::string& image) {
    auto lobes = [&a](std::initializer_list<const char*> names) {
        std::vector<Part> out;
        for (const char* n : names)
            if (auto it = a.lobes.find(n); it != a.lobes.end()) out.push_back({n, it->second});
        return out;
    };
    if (image == "Poster_Craniotomies") return {{"Skull", a.skull}};
    if (image == "Poster_SkullBase")
        return {
            {"SkullBase", a.skullBase}, {"Arteries", a.arteries}, {"PituitaryGland", a.pituitary}};
    std::vector<Part> brain =
        lobes({"FrontalLobe_L", "FrontalLobe_R", "TemporalLobe_L", "TemporalLobe_R",
               "ParietalLobe_L", "ParietalLobe_R", "OccipitalLobe_L", "OccipitalLobe_R", "Insula_L",
               "Insula_R", "CerebellarLobe_L", "CerebellarLobe_R"});
    if (image == "Poster_Ventricles") {
        // The ventricles inside the see-through hemispheres, the brainstem and cerebellum below.
        std::vector<Part> parts = {{"Ventricles", a.ventricles}, {"Brainstem", a.brainstem}};
        for (Part p : brain) {
            p.seeThrough = !std::string(p.name).starts_with("Cerebellar");
            parts.push_back(p);
        }
        return parts;
    }
    brain.push_back({"Brainstem", a.brainstem});
    brain.push_back({"Arteries", a.arteries});
    return brain;
}

std::vector<Label> LabelsOf(const PosterAnatomy& a, const std::string& image) {
    auto lobe = [&a](const char* name) -> const Mesh* {
        auto it = a.lobes.find(name);
        return it == a.lobes.end() ? nullptr : it->second.get();
    };
    auto vessel = [&a](const char* name) -> const Mesh* {
        auto it = a.vessels.find(name);
        return it == a.vessels.end() ? nullptr : it->second.get();
    };
    auto onSkull = [](float az, float el) { return HeadSkullPoint(Direction(az, el)); };
    if (image == "Poster_Craniotomies")
        return {{"Frontal bone", onSkull(22, 42)},   {"Parietal bone", onSkull(80, 52)},
                {"Temporal squama", onSkull(96, 4)}, {"Pterion", onSkull(58, 0)},
                {"Occipital bone", onSkull(165, 8)}, {"Asterion", onSkull(128, -18)},
                {"Bregma", onSkull(0, 86)},          {"Lambda", onSkull(180, 42)},
                {"Nasion", onSkull(0, -12)},         {"Mastoid process", onSkull(112, -42)}};
    if (image == "Poster_SkullBase") {
        const Mesh* base = a.skullBase.get();
        const Vector3 sella = Centre(a.pituitary.get(), {0, -0.040f, 0.022f});
        return {{"Anterior cranial fossa", FloorAt(base, 0.024f, 0.050f, -0.030f)},
                {"Middle cranial fossa", FloorAt(base, 0.046f, 0.008f, -0.050f)},
                {"Posterior cranial fossa", FloorAt(base, 0.030f, -0.052f, -0.060f)},
                {"Sella turcica", sella},
                {"Clivus", FloorAt(base, 0.0f, sella.z - 0.018f, sella.y - 0.012f)},
                {"Foramen magnum", {0, FloorAt(base, 0.0f, -0.034f, -0.070f).y, -0.034f}},
                {"Petrous ridge", FloorAt(base, 0.038f, -0.018f, -0.036f)},
                {"Cribriform plate", FloorAt(base, 0.006f, 0.046f, -0.034f)},
                {"Internal carotid artery",
                 Extreme(vessel("InternalCarotid_R"), {0.2f, 1, 0.3f}, {0.016f, -0.040f, 0.020f})}};
    }
    if (image == "Poster_Ventricles") {
        const Mesh* v = a.ventricles.get();
        return {{"Frontal horn", Extreme(v, {0.2f, 0.1f, 1}, {0.010f, 0.010f, 0.030f})},
                {"Occipital horn", Extreme(v, {0.3f, 0, -1}, {0.020f, 0.005f, -0.040f})},
                {"Temporal horn", Extreme(v, {0.5f, -1, 0.6f}, {0.030f, -0.025f, 0.0f})},
                {"Body of the lateral ventricle", Extreme(v, {0.3f, 1, 0}, {0.015f, 0.020f, 0})},
                {"Third ventricle", a.thirdVentricle},
                {"Brainstem", Centre(a.brainstem.get(), {0, -0.050f, -0.010f})},
                {"Cerebellum",
                 Extreme(lobe("CerebellarLobe_R"), {0.6f, -0.3f, -1}, {0.030f, -0.050f, -0.060f})}};
    }
    return {
        {"Frontal lobe", Extreme(lobe("FrontalLobe_R"), {0.5f, 0.4f, 1}, {0.04f, 0.04f, 0.06f})},
        {"Temporal lobe",
         Extreme(lobe("TemporalLobe_R"), {1, -0.5f, 0.2f}, {0.06f, -0.03f, 0.01f})},
        {"Parietal lobe",
         Extreme(lobe("ParietalLobe_R"), {0.7f, 1, -0.4f}, {0.05f, 0.06f, -0.03f})},
        {"Occipital lobe",
         Extreme(lobe("OccipitalLobe_R"), {0.3f, 0.1f, -1}, {0.03f, 0.01f, -0.08f})},
        {"Sylvian fissure", Extreme(lobe("Insula_R"), {1, 0, 0.2f}, {0.06f, 0, 0.02f})},
        {"Cerebellum",
         Extreme(lobe("CerebellarLobe_R"), {0.6f, -0.4f, -1}, {0.03f, -0.05f, -0.06f})},
        {"Middle cerebral artery",
         Extreme(vessel("MiddleCerebral_R"), {1, 0.3f, 0.1f}, {0.04f, -0.016f, 0.028f})},
        {"Basilar artery", Centre(vessel("Basilar"), {0, -0.04f, 0})}};
}

void AddParts(SceneObject* view, const std::vector<Part>& parts,
              const std::shared_ptr<Material>& material, const std::shared_ptr<Material>& shell) {
    for (const Part& p : parts)
        if (p.mesh && p.mesh->vertexCount() > 0)
            AddMeshObject(view, p.name, p.mesh, p.seeThrough ? shell : material);
}

}  // namespace

const std::vector<PosterPicture>& PosterPictures() {
    static const std::vector<PosterPicture> pictures = {
        {"Poster_Craniotomies", "The cranial vault and its landmarks", false, 55},
        {"Poster_Approaches", "The brain, its lobes and arteries", false, 90},
        {"Poster_SkullBase", "The skull base from above", true, 0},
        {"Poster_Ventricles", "The ventricles", false, 90, 1.6f},
    };
    return pictures;
}

PosterViews BuildPosterViews(SceneObject* parent, const std::string& image) {
    const PosterAnatomy& a = Anatomy();
    // Vertex colours carry each structure's colour; one lit material draws them all.
    static const auto painted = MakeMaterial("PosterAnatomy", Color::white(), true);
    static const auto ghost = MakeMaterial("PosterGhost", {0.92f, 0.74f, 0.64f, 0.22f});
    static const auto veins = MakeMaterial("PosterVeins", Color::white());
    static const auto shell = MakeMaterial("PosterShell", {1, 1, 1, 0.18f});
    const std::vector<Part> parts = PartsOf(a, image);

    PosterViews views;
    views.labels = AddEmpty(parent, "LabelView");
    AddParts(views.labels, parts, painted, shell);
    AddLabels(views.labels, LabelsOf(a, image));

    views.mesh = AddEmpty(parent, "MeshView");
    AddParts(views.mesh, parts, painted, shell);

    // The veins over a see-through head: the scalp as a faint shell, so the sinuses read against
    // the skull's outline.
    views.overlay = AddEmpty(parent, "OverlayView");
    AddMeshObject(views.overlay, "DuralSinuses", a.sinuses, veins);
    AddMeshObject(views.overlay, "CorticalVeins", a.veins, veins);
    if (a.skin && a.skin->vertexCount() > 0)
        AddMeshObject(views.overlay, "SeeThroughHead", a.skin, ghost);
    return views;
}

}  // namespace trephine::models
