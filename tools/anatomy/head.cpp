// Assembles the head from the templates. Sizes are in millimetres where they act on the
// template's voxels and in metres in head space.
#include "tools/anatomy/head.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "scenes/models/anatomy.h"
#include "tools/anatomy/fields.h"
#include "tools/anatomy/structures.h"

namespace trephine::anatomy {

TemplateFiles TemplateFiles::In(const std::string& folder) {
    auto at = [&](const char* name) { return (std::filesystem::path(folder) / name).string(); };
    return {at("ch2.nii.gz"), at("ch2bet.nii.gz"), at("ch2better.nii.gz"), at("aal.nii.gz"),
            at("aal.nii.txt")};
}

std::vector<std::string> TemplateFiles::All() const {
    return {head, brain, fineBrain, labels, labelNames};
}

namespace {

float SmoothStep(float lo, float hi, float x) {
    float t = std::clamp((x - lo) / (hi - lo), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// ---- the frame --------------------------------------------------------------------------

// The extent of the voxels above a threshold, in RAS millimetres.
void RasExtent(const Volume& v, float threshold, std::array<double, 3>& lo,
               std::array<double, 3>& hi) {
    lo = {1e9, 1e9, 1e9};
    hi = {-1e9, -1e9, -1e9};
    ForEachVoxel(v, [&](int i, int j, int k, size_t n) {
        if (v.voxels[n] < threshold) return;
        auto p = v.ijkToRas.Apply(i, j, k);
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    });
}

// ---- the procedural lower head ------------------------------------------------------------

// Signed distance (mm, approximate) to an ellipsoid.
float EllipsoidDistance(const Vec3& p, const Vec3& centre, const Vec3& radii) {
    float q = 0;
    for (int k = 0; k < 3; ++k) q += std::pow((p[k] - centre[k]) / radii[k], 2.0f);
    return (std::sqrt(q) - 1.0f) * std::min({radii[0], radii[1], radii[2]}) * 1000.0f;
}

float SmoothMin(float a, float b, float k) {
    float h = std::clamp(0.5f + 0.5f * (b - a) / k, 0.0f, 1.0f);
    return b + (a - b) * h - k * h * (1 - h);
}

// The head model's skin below the scanned field of view: the scalp around the cranium, the face
// to the chin and the neck, as one smooth field (mm, negative inside).
float ProceduralSkin(const Vec3& p) {
    const float r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    float scalp = 1e3f;
    if (r > 1e-4f) {
        Vector3 d{p[0] / r, p[1] / r, p[2] / r};
        Vector3 s = models::ScalpPoint(d);
        scalp = (r - s.magnitude()) * 1000.0f;
    }
    // The face under the cheeks, narrowing to the chin, and the neck behind it.
    Vec3 q = p;
    q[0] /= 1.0f - 0.12f * std::max(0.0f, -(p[1] + 0.056f) / 0.064f);
    float face = EllipsoidDistance(q, {0, -0.056f, 0.028f}, {0.066f, 0.064f, 0.064f});
    float neck = EllipsoidDistance(p, {0, -0.118f, -0.020f}, {0.052f, 0.070f, 0.050f});
    return SmoothMin(SmoothMin(scalp, face, 8.0f), neck, 12.0f);
}

// The head model is not this head: below the scan its sections are stretched, direction by
// direction about the section's centre, to the scan's section at the blend, so that the two
// surfaces meet there and the blend shows no step.
struct ProceduralFit {
    float centreX = 0, centreZ = 0;  // the scan's section centre
    float modelX = 0, modelZ = 0;    // the model's
    std::array<float, 360> ratio{};  // scan radius / model radius per degree
    float Distance(const Vec3& p) const {
        float dx = p[0] - centreX, dz = p[2] - centreZ;
        float rho = std::sqrt(dx * dx + dz * dz);
        float deg = std::atan2(dx, dz) * 57.29578f;
        if (deg < 0) deg += 360;
        int a = int(deg) % 360, b = (a + 1) % 360;
        float t = deg - std::floor(deg);
        float r = ratio[a] * (1 - t) + ratio[b] * t;
        float ux = rho > 1e-6f ? dx / rho : 0, uz = rho > 1e-6f ? dz / rho : 1;
        Vec3 q{modelX + ux * rho / r, p[1], modelZ + uz * rho / r};
        return ProceduralSkin(q) * r;
    }
};

// The radius of a section along a direction: the last point inside, marching out from a centre.
template <typename Inside>
float SectionRadius(float cx, float cz, float deg, Inside inside) {
    float ux = std::sin(deg / 57.29578f), uz = std::cos(deg / 57.29578f), last = 0.001f;
    for (float r = 0.001f; r < 0.16f; r += 0.0005f)
        if (inside(cx + ux * r, cz + uz * r)) last = r;
    return last;
}

ProceduralFit FitProcedural(const Volume& scalpDistance, const HeadFrame& frame, double levelRas) {
    const float y = frame.ToHead({0, 0, levelRas})[1];
    auto scanInside = [&](float x, float z) {
        return scalpDistance.SampleRas(frame.ToRas({x, y, z})) < 0;
    };
    auto modelInside = [&](float x, float z) { return ProceduralSkin({x, y, z}) < 0; };
    // Section centres: the middle of each section's extent.
    auto centre = [&](auto inside, float& cx, float& cz) {
        float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
        for (float x = -0.12f; x <= 0.12f; x += 0.002f)
            for (float z = -0.14f; z <= 0.16f; z += 0.002f)
                if (inside(x, z)) {
                    lo[0] = std::min(lo[0], x), hi[0] = std::max(hi[0], x);
                    lo[1] = std::min(lo[1], z), hi[1] = std::max(hi[1], z);
                }
        cx = hi[0] >= lo[0] ? (lo[0] + hi[0]) / 2 : 0;
        cz = hi[1] >= lo[1] ? (lo[1] + hi[1]) / 2 : 0;
    };
    ProceduralFit fit;
    centre(scanInside, fit.centreX, fit.centreZ);
    centre(modelInside, fit.modelX, fit.modelZ);
    std::array<float, 360> raw{};
    for (int d = 0; d < 360; ++d)
        raw[d] = SectionRadius(fit.centreX, fit.centreZ, float(d), scanInside) /
                 SectionRadius(fit.modelX, fit.modelZ, float(d), modelInside);
    // Smoothed over the directions, so a narrow feature of the section (the nose's base) does
    // not stretch the chin under it.
    for (int d = 0; d < 360; ++d) {
        float sum = 0;
        for (int e = -15; e <= 15; ++e) sum += raw[(d + e + 360) % 360];
        fit.ratio[d] = std::clamp(sum / 31, 0.5f, 2.0f);
    }
    return fit;
}

// ---- the brain's regions ------------------------------------------------------------------

enum Lobe { kFrontal, kTemporal, kParietal, kOccipital, kInsula, kCerebellar, kLobes };
const char* const kLobeNames[kLobes] = {"FrontalLobe",   "TemporalLobe", "ParietalLobe",
                                        "OccipitalLobe", "Insula",       "CerebellarLobe"};
constexpr int kBrainstem = kLobes * 2;  // region ids: lobe * 2 + (right ? 1 : 0), then the stem
constexpr int kUnassigned = -1;

// The lobe an AAL region belongs to, by its name; -1 for the deep grey nuclei.
int LobeOfRegion(const std::string& name) {
    auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("Insula")) return kInsula;
    if (starts("Cerebelum") || starts("Vermis")) return kCerebellar;
    for (const char* p :
         {"Hippocampus", "ParaHippocampal", "Amygdala", "Heschl", "Temporal", "Fusiform"})
        if (starts(p)) return kTemporal;
    for (const char* p :
         {"Postcentral", "Parietal", "SupraMarginal", "Angular", "Precuneus", "Cingulum_Post"})
        if (starts(p)) return kParietal;
    for (const char* p : {"Calcarine", "Cuneus", "Lingual", "Occipital"})
        if (starts(p)) return kOccipital;
    for (const char* p : {"Precentral", "Frontal", "Rolandic", "Supp_Motor", "Olfactory", "Rectus",
                          "Paracentral", "Cingulum_Ant", "Cingulum_Mid"})
        if (starts(p)) return kFrontal;
    return -1;
}

// Region id per AAL label value, from the names file ("index name code" lines).
std::map<int, int> ReadLabelRegions(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw AnatomyError(file + ": no such label names file");
    std::map<int, int> regions;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int index = 0;
        std::string name;
        if (!(fields >> index >> name)) continue;
        int lobe = LobeOfRegion(name);
        if (lobe < 0) continue;
        bool right = name.size() > 2 && name.compare(name.size() - 2, 2, "_R") == 0;
        bool left = name.size() > 2 && name.compare(name.size() - 2, 2, "_L") == 0;
        // Midline regions (the vermis) take their side from where each voxel lies.
        regions[index] = left ? lobe * 2 : right ? lobe * 2 + 1 : lobe * 2 + 100;
    }
    if (regions.empty())
        throw AnatomyError(file + ": no region names (expected \"index name code\" lines)");
    return regions;
}

// Every voxel of the atlas grid gets the region of the nearest labelled voxel (breadth first,
// up to maxSteps voxels away), with how far that was.
struct RegionMap {
    Volume grid;                 // the atlas grid (voxels unused)
    std::vector<int8_t> region;  // per voxel, kUnassigned when too far from every label
    std::vector<uint8_t> steps;  // voxels from the nearest label
};

RegionMap SpreadRegions(const Volume& atlas, const std::map<int, int>& regions, int maxSteps) {
    RegionMap map;
    map.grid = EmptyLike(atlas);
    map.grid.voxels.clear();
    const size_t count = atlas.voxels.size();
    map.region.assign(count, int8_t(kUnassigned));
    map.steps.assign(count, 255);
    std::vector<size_t> queue;
    ForEachVoxel(atlas, [&](int i, int j, int k, size_t n) {
        auto it = regions.find(int(std::lround(atlas.voxels[n])));
        if (it == regions.end()) return;
        int id = it->second;
        if (id >= 100) id = (id - 100) + (atlas.ijkToRas.Apply(i, j, k)[0] >= 0 ? 1 : 0);
        map.region[n] = int8_t(id);
        map.steps[n] = 0;
        queue.push_back(n);
    });
    for (size_t head = 0; head < queue.size(); ++head) {
        size_t n = queue[head];
        if (map.steps[n] >= maxSteps) continue;
        ForEachNeighbour(atlas, n, [&](size_t m) {
            if (map.region[m] != kUnassigned) return;
            map.region[m] = map.region[n];
            map.steps[m] = uint8_t(map.steps[n] + 1);
            queue.push_back(m);
        });
    }
    return map;
}

// The region of a point of the brain's surface.
int RegionAt(const RegionMap& map, const HeadFrame& frame, const Vec3& head) {
    auto ras = frame.ToRas(head);
    const Affine toIjk = map.grid.ijkToRas.Inverse();
    auto p = toIjk.Apply(ras[0], ras[1], ras[2]);
    int i = int(std::lround(p[0])), j = int(std::lround(p[1])), k = int(std::lround(p[2]));
    int region = kUnassigned, steps = 255;
    if (map.grid.Inside(i, j, k)) {
        size_t n = map.grid.Index(i, j, k);
        region = map.region[n];
        steps = map.steps[n];
    }
    const bool cerebellar = region / 2 == kCerebellar;
    // The brainstem carries no atlas label: the unlabelled midline surface below the
    // diencephalon, and the medulla down to the cut.
    const double x = ras[0], z = ras[2];
    if (!cerebellar && std::fabs(x) < 22 &&
        ((steps > 2 && z < -8) || (z < -48 && std::fabs(x) < 14)))
        return kBrainstem;
    if (region == kUnassigned) return x >= 0 ? kFrontal * 2 + 1 : kFrontal * 2;
    return region;
}

}  // namespace

HeadFrame FrameFromBrain(const Volume& brain) {
    std::array<double, 3> lo, hi;
    RasExtent(brain, 20.0f, lo, hi);
    HeadFrame frame;
    // The head model's vault rises 74 mm over its origin to the outer table; the brain's top lies
    // about 8 mm under that (the scalp-free bone and the CSF over the cortex).
    frame.originRas = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, hi[2] - 66.0};
    return frame;
}

std::vector<Part> BuildHead(const TemplateFiles& files, const Progress& progress) {
    progress("reading the templates");
    // Every input first, so that a missing or broken file stops the build before any work.
    Volume head = ReadVolume(files.head);
    Volume brain = ReadVolume(files.brain);
    Volume fine = ReadVolume(files.fineBrain);
    Volume atlas = ReadVolume(files.labels);
    std::map<int, int> regionOfLabel = ReadLabelRegions(files.labelNames);
    const HeadFrame frame = FrameFromBrain(brain);
    std::vector<Part> parts;

    // ---- the skin ----
    progress("the scalp and face");
    // (Smoothed once, as the blended skin below.)
    LevelSet scalp(OuterIsoField(head, 30.0f, false), 3.0f);
    // The skull and the lower face are placed by distances under the skin, far into the head:
    // those come from a wide band on 2 mm voxels.
    const Volume coarseHead = Resampled(head, 2.0);
    LevelSet scalpWide(OuterIsoField(coarseHead, 30.0f, false), 8.0f);
    scalpWide.SmoothGaussian(1);
    Volume scalpDistance = scalpWide.DistancesOn(head);
    const double cut = head.ijkToRas.Apply(0, 0, 0)[2];  // the scan's lowest slice
    {
        // Below the scanned field of view the head model's face, jaw and neck take over; over a
        // band above the cut the two signed fields are blended, so the surface has no seam.
        progress("the scalp and face: fitting the head model below the scan");
        const int below = 120;
        Volume blend = GrownGrid(head, below, 0);
        Volume real = scalp.DistancesOn(blend);
        // The last reliable section of the scan, a few slices over the cut (the level set rounds
        // the cut's edge). Under it the section is carried down and turns, over a few
        // centimetres, into the head model fitted to it: no step at the join, no crease below.
        const double join = cut + 10;
        const int joinK = int(std::lround(blend.ijkToRas.Inverse().Apply(0, 0, join)[2]));
        const ProceduralFit fit = FitProcedural(scalpDistance, frame, join);
        ParallelForEachVoxel(blend, [&](int i, int j, int k, size_t n) {
            if (k >= joinK) {
                blend.voxels[n] = real.voxels[n];
                return;
            }
            auto ras = blend.ijkToRas.Apply(i, j, k);
            float t = SmoothStep(0.0f, 45.0f, float(join - ras[2]));
            // The fine surface where it is near, the wide band's distance beyond.
            float near = real.voxels[blend.Index(i, j, joinK)];
            float section = std::fabs(near) < 2.5f ? near : scalpDistance.At(i, j, joinK - below);
            blend.voxels[n] = (1 - t) * section + t * fit.Distance(frame.ToHead(ras));
        });
        progress("the scalp and face: blending in the lower face");
        parts.push_back(MakePart(
            "Skin",
            MeshField(blend, frame, {.gaussian = 1, .minPieceVolume = 1e-5, .triangles = 40000}),
            {0.93f, 0.76f, 0.65f, 1}));
    }

    // ---- the skull ----
    progress("the skull");
    {
        // The inner table follows the brain's hull (the brain closed over its sulci) with the
        // CSF over it; the outer table lies under the scalp's soft tissue, the bone between
        // 3 mm and 8 mm thick.
        // The hull: the brain opened by 3 mm (the veins and sinuses over it go) and closed by
        // 10 mm (over the sulci), as offsets of level sets.
        // It is smooth, so 2 mm voxels carry it.
        const Volume coarse = Resampled(brain, 2.0);
        LevelSet brainSurface(OuterIsoField(coarse, 15.0f, true), 3.0f);
        Volume d = brainSurface.DistancesOn(coarse);
        for (float& v : d.voxels) v += 3.0f;
        LevelSet eroded(d, 8.0f);
        d = eroded.DistancesOn(coarse);
        for (float& v : d.voxels) v -= 13.0f;
        LevelSet dilated(d, 7.0f);
        dilated.SmoothGaussian(2, 1);
        Volume hull = dilated.DistancesOn(brain);
        for (float& v : hull.voxels) v += 10.0f - 2.0f;  // closed, then 2 mm of CSF
        const SkullOpenings openings = FindSkullOpenings(head);
        Volume skull = EmptyLike(head);
        ParallelForEachVoxel(skull, [&](int i, int j, int k, size_t n) {
            const float inner = hull.voxels[n], scalpD = scalpDistance.voxels[n];
            // The vault and the base: 6.5 mm over the inner table, but not within 4 mm of the
            // skin and never under 3 mm (rounded where the limits take over).
            float outer =
                SmoothMin(-SmoothMin(-(inner - 6.5f), -(scalpD + 4.0f), 2.0f), inner - 3.0f, 1.0f);
            float cranium = std::max({outer, -inner, -openings.cranial.voxels[n]});
            // The facial skeleton: a shell 5 to 11 mm under the face's skin, in front of the
            // ears and under the brows, open at the orbits and the nose.
            Ras p = skull.ijkToRas.Apply(i, j, k);
            // It thins out towards the brows, the cheeks' sides and the ears.
            float thickness = 6.0f * SmoothStep(-2, -14, float(p[2])) *
                              SmoothStep(-4, 12, float(p[1])) *
                              SmoothStep(float(cut + 10), float(cut + 22), float(p[2])) *
                              SmoothStep(60, 48, float(std::fabs(p[0])));
            // (Where it would be thinner than 3 mm it is gone, not a thin sheet.)
            float face = std::max({scalpD + 5.0f, -(scalpD + 5.0f + thickness), 3.0f - thickness,
                                   -openings.facial.voxels[n]});
            skull.voxels[n] = std::min(cranium, face);
        });
        parts.push_back(MakePart(
            "Skull",
            MeshField(skull, frame, {.gaussian = 2, .adaptivity = 0.1f, .triangles = 58000}),
            {0.91f, 0.88f, 0.80f, 1}));
    }

    // ---- the brain ----
    progress("the brain surface (0.5 mm)");
    TriMesh cortex;
    {
        Volume field = OuterIsoField(fine, 40.0f, true);
        // The ventricles and the third ventricle's cistern openings: the deep centre of the
        // brain is solid for the outer surface (the ventricles are meshed on their own).
        ParallelForEachVoxel(field, [&](int i, int j, int k, size_t n) {
            auto p = field.ijkToRas.Apply(i, j, k);
            if (std::fabs(p[0]) < 22 && p[1] > -35 && p[1] < 20 && p[2] > -5 && p[2] < 22)
                field.voxels[n] = std::min(field.voxels[n], -1.0f);
        });
        cortex = MeshField(field, frame, {.curvature = 1, .triangles = 112000});
    }
    progress("the lobes (AAL regions)");
    {
        RegionMap regions = SpreadRegions(atlas, regionOfLabel, 20);
        std::vector<int> vertexRegion(cortex.positions.size());
        for (size_t v = 0; v < cortex.positions.size(); ++v)
            vertexRegion[v] = RegionAt(regions, frame, cortex.positions[v]);
        // A face belongs to the region most of its corners do (the first corner's when all differ).
        std::vector<int> faceRegion(cortex.Triangles());
        for (size_t f = 0; f < faceRegion.size(); ++f) {
            int a = vertexRegion[cortex.indices[f * 3]],
                b = vertexRegion[cortex.indices[f * 3 + 1]],
                c = vertexRegion[cortex.indices[f * 3 + 2]];
            faceRegion[f] = (b == c) ? b : a;
        }
        const std::array<float, 4> cortexColor{0.87f, 0.68f, 0.65f, 1},
            cerebellumColor{0.80f, 0.60f, 0.58f, 1};
        for (int lobe = 0; lobe < kLobes; ++lobe)
            for (int side = 0; side < 2; ++side) {
                TriMesh piece = Subset(cortex, faceRegion, lobe * 2 + side);
                OptimiseForGpu(piece);
                parts.push_back(MakePart(std::string(kLobeNames[lobe]) + (side ? "_R" : "_L"),
                                         std::move(piece),
                                         lobe == kCerebellar ? cerebellumColor : cortexColor));
            }
        TriMesh stem = Subset(cortex, faceRegion, kBrainstem);
        OptimiseForGpu(stem);
        parts.push_back(MakePart("Brainstem", std::move(stem), {0.85f, 0.72f, 0.66f, 1}));
    }
    progress("the ventricles");
    for (Part& p : Ventricles(fine, frame)) parts.push_back(std::move(p));
    progress("the endonasal corridor");
    for (Part& p : EndonasalCorridor(head, frame)) parts.push_back(std::move(p));
    progress("the arteries");
    std::vector<int> insula;
    for (const auto& [label, region] : regionOfLabel)
        if (region / 2 == kInsula) insula.push_back(label);
    for (Part& p : Vessels(atlas, insula, frame)) parts.push_back(std::move(p));
    return parts;
}

}  // namespace trephine::anatomy
