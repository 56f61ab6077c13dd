// Positions are the template's RAS millimetres (its origin at the anterior commissure, as in
// the standard space the templates share).
#include "tools/anatomy/structures.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "tools/anatomy/fields.h"

namespace trephine::anatomy {

namespace {

constexpr std::array<float, 4> kAir{0.62f, 0.70f, 0.78f, 0.55f}, kBone{0.91f, 0.88f, 0.80f, 1},
    kGland{0.86f, 0.55f, 0.52f, 1}, kCsf{0.55f, 0.70f, 0.90f, 1}, kArtery{0.80f, 0.12f, 0.12f, 1};

// Dark voxels of a scan inside a box, as a field for meshing (negative inside), softened over
// the intensity so the surface falls between voxels.
Volume DarkField(const Volume& scan, const Ras& lo, const Ras& hi, double voxelMm, float threshold,
                 const std::function<float(const Ras&)>& region) {
    Volume field = BoxGrid(lo, hi, voxelMm);
    ParallelForEachVoxel(field, [&](int i, int j, int k, size_t n) {
        Ras p = field.ijkToRas.Apply(i, j, k);
        float dark = scan.SampleRas(p) - threshold;  // negative where darker than the threshold
        field.voxels[n] = std::max(dark, region(p));
    });
    return field;
}

}  // namespace

float EllipsoidField(const Ras& p, const Ras& centre, const Ras& radii) {
    double q = 0;
    for (int k = 0; k < 3; ++k) q += std::pow((p[k] - centre[k]) / radii[k], 2.0);
    return float((std::sqrt(q) - 1.0) * std::min({radii[0], radii[1], radii[2]}));
}

// ---- the ventricles -----------------------------------------------------------------------

std::vector<Part> Ventricles(const Volume& fine, const HeadFrame& frame) {
    // The ventricular system's box. The brain template is dark (zero) in the ventricles as
    // outside the brain; grown from seeds in the ventricles through the dark, bounded by the
    // brain's deep part, the CSF found is the ventricles' and not the cisterns'.
    const Ras lo{-32, -48, -28}, hi{32, 36, 38};
    Volume grid = BoxGrid(lo, hi, 0.5);
    std::vector<uint8_t> csf(grid.voxels.size());
    ParallelForEachVoxel(grid, [&](int i, int j, int k, size_t n) {
        Ras p = grid.ijkToRas.Apply(i, j, k);
        float v = fine.SampleRas(p);
        bool deep = EllipsoidField(p, {0, -6, 8}, {30, 42, 30}) < 0;
        csf[n] = deep && v < 45;
    });
    // The connected CSF grown from seeds in each lateral ventricle's body and in the third
    // ventricle, so the sulci's CSF is left out.
    std::vector<uint8_t> reached(csf.size(), 0);
    std::vector<size_t> queue;
    for (const Ras& seed : {Ras{-12, -5, 20}, Ras{12, -5, 20}, Ras{0, -12, 2}}) {
        auto q = grid.ijkToRas.Inverse().Apply(seed[0], seed[1], seed[2]);
        // The nearest CSF voxel to the seed within 4 mm.
        double best = 1e9;
        size_t pick = SIZE_MAX;
        for (int dk = -8; dk <= 8; ++dk)
            for (int dj = -8; dj <= 8; ++dj)
                for (int di = -8; di <= 8; ++di) {
                    int i = int(q[0]) + di, j = int(q[1]) + dj, k = int(q[2]) + dk;
                    if (!grid.Inside(i, j, k) || !csf[grid.Index(i, j, k)]) continue;
                    double d = di * di + dj * dj + dk * dk;
                    if (d < best) best = d, pick = grid.Index(i, j, k);
                }
        if (pick != SIZE_MAX && !reached[pick]) reached[pick] = 1, queue.push_back(pick);
    }
    for (size_t h = 0; h < queue.size(); ++h)
        ForEachNeighbour(grid, queue[h], [&](size_t m) {
            if (csf[m] && !reached[m]) reached[m] = 1, queue.push_back(m);
        });
    // Split: the third ventricle is the midline slit under the fornix, the lateral ones are
    // either side of the septum.
    auto which = [](const Ras& p) {
        if (std::fabs(p[0]) < 4.5 && p[2] < 9 && p[1] < 6 && p[1] > -32) return 2;
        return p[0] >= 0 ? 1 : 0;
    };
    std::vector<Part> parts;
    const char* names[3] = {"LateralVentricle_L", "LateralVentricle_R", "ThirdVentricle"};
    // Specks of CSF caught in the growth (a sulcus's, a cistern's) are smaller than any ventricle.
    for (int part = 0; part < 3; ++part) {
        Volume field = EmptyLike(grid);
        ParallelForEachVoxel(grid, [&](int i, int j, int k, size_t n) {
            bool in = reached[n] && which(grid.ijkToRas.Apply(i, j, k)) == part;
            field.voxels[n] = in ? -1.0f : 1.0f;
        });
        parts.push_back(MakePart(
            names[part],
            MeshField(
                field, frame,
                {.gaussian = 3, .minPieceVolume = part == 2 ? 5e-8 : 4e-7, .triangles = 3000}),
            kCsf));
    }
    return parts;
}

// ---- the endonasal corridor ---------------------------------------------------------------

namespace {
// Where the corridor's structures lie.
const Ras kPituitary{0, 4, -21}, kPituitaryRadii{6.5, 5, 3.5};
const Ras kSphenoidSinus{0, 12, -35}, kSphenoidRadii{17, 17, 12};
const Ras kNasalCavity{0, 52, -50}, kNasalRadii{15, 40, 24};

float SphenoidRegion(const Ras& p) {
    return EllipsoidField(p, kSphenoidSinus, kSphenoidRadii);
}
float NasalRegion(const Ras& p) {
    // Narrow at the midline septum's sides: the two passages merge into one cavity here.
    return std::max(EllipsoidField(p, kNasalCavity, kNasalRadii), -(float(p[1]) - 26.0f));
}
}  // namespace

std::vector<Part> EndonasalCorridor(const Volume& head, const HeadFrame& frame) {
    std::vector<Part> parts;
    Volume nasal = DarkField(head, {-20, 10, -71}, {20, 95, -22}, 0.5, 22.0f, NasalRegion);
    parts.push_back(MakePart(
        "NasalCavity",
        MeshField(nasal, frame, {.gaussian = 3, .minPieceVolume = 2e-7, .triangles = 5000}), kAir));
    Volume sinus = DarkField(head, {-20, -8, -50}, {20, 32, -20}, 0.5, 22.0f, SphenoidRegion);
    parts.push_back(MakePart(
        "SphenoidSinus",
        MeshField(sinus, frame, {.gaussian = 3, .minPieceVolume = 2e-7, .triangles = 3000}), kAir));
    // The sella turcica: a bony cup under the gland, open above (the diaphragma), its floor the
    // sinus's roof.
    Volume sella = BoxGrid({-12, -6, -30}, {12, 14, -14}, 0.25);
    ParallelForEachVoxel(sella, [&](int i, int j, int k, size_t n) {
        Ras p = sella.ijkToRas.Apply(i, j, k);
        const Ras outer{kPituitaryRadii[0] + 2, kPituitaryRadii[1] + 2, kPituitaryRadii[2] + 2.5};
        float shell = std::max(EllipsoidField(p, kPituitary, outer),
                               -EllipsoidField(p, kPituitary, kPituitaryRadii));
        sella.voxels[n] = std::max(shell, float(p[2] - (kPituitary[2] + 1.5)));
    });
    parts.push_back(MakePart(
        "Sella",
        MeshField(sella, frame, {.gaussian = 1, .minPieceVolume = 1e-9, .triangles = 2000}),
        kBone));
    Volume gland = BoxGrid({-9, -3, -27}, {9, 11, -15}, 0.25);
    ParallelForEachVoxel(gland, [&](int i, int j, int k, size_t n) {
        gland.voxels[n] =
            EllipsoidField(gland.ijkToRas.Apply(i, j, k), kPituitary, kPituitaryRadii);
    });
    parts.push_back(MakePart("PituitaryGland",
                             MeshField(gland, frame, {.minPieceVolume = 1e-9, .triangles = 800}),
                             kGland));
    return parts;
}

SkullOpenings FindSkullOpenings(const Volume& head) {
    SkullOpenings o{EmptyLike(head), EmptyLike(head)};
    ParallelForEachVoxel(head, [&](int i, int j, int k, size_t n) {
        Ras p = head.ijkToRas.Apply(i, j, k);
        const float dark = head.voxels[n] - 22.0f;
        const float air =
            std::min(std::max(NasalRegion(p), dark), std::max(SphenoidRegion(p), dark));
        // The foramen magnum and the canal under it.
        float foramen =
            std::max(EllipsoidField({p[0], p[1], 0}, {0, -36, 0}, {16, 19, 1}), float(p[2] + 52));
        o.cranial.voxels[n] = std::min(foramen, air);
        // The orbits: cones from the optic canals widening to the rims.
        float open = 1e3f;
        for (double side : {-1.0, 1.0}) {
            Ras apex{side * 14, 8, -30}, rim{side * 34, 72, -34};
            Ras axis{rim[0] - apex[0], rim[1] - apex[1], rim[2] - apex[2]};
            double len = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
            Ras rel{p[0] - apex[0], p[1] - apex[1], p[2] - apex[2]};
            double along = (rel[0] * axis[0] + rel[1] * axis[1] + rel[2] * axis[2]) / len;
            double across2 = rel[0] * rel[0] + rel[1] * rel[1] + rel[2] * rel[2] - along * along;
            double radius = 3 + 17 * std::clamp(along / len, 0.0, 1.2);
            float cone = float(std::sqrt(std::max(0.0, across2)) - radius);
            if (along < 0) cone = std::max(cone, float(-along));
            open = std::min(open, cone);
        }
        // The piriform aperture and the cartilage of the nose in front of it.
        open = std::min(open, EllipsoidField(p, {0, 84, -50}, {11, 26, 17}));
        o.facial.voxels[n] = std::min(open, air);
    });
    return o;
}

// ---- the vessels ----------------------------------------------------------------------------

TriMesh Tube(const std::vector<Ras>& points, float r0, float r1, const HeadFrame& frame) {
    // Catmull-Rom through the points, about a sample per millimetre.
    std::vector<Ras> path;
    for (size_t s = 0; s + 1 < points.size(); ++s) {
        const Ras& a = points[s > 0 ? s - 1 : s];
        const Ras& b = points[s];
        const Ras& c = points[s + 1];
        const Ras& d = points[s + 2 < points.size() ? s + 2 : s + 1];
        double len = std::sqrt(std::pow(c[0] - b[0], 2) + std::pow(c[1] - b[1], 2) +
                               std::pow(c[2] - b[2], 2));
        int steps = std::max(2, int(len));
        for (int t = 0; t < steps; ++t) {
            double u = double(t) / steps, u2 = u * u, u3 = u2 * u;
            Ras p;
            for (int k = 0; k < 3; ++k)
                p[k] = 0.5 * (2 * b[k] + (-a[k] + c[k]) * u +
                              (2 * a[k] - 5 * b[k] + 4 * c[k] - d[k]) * u2 +
                              (-a[k] + 3 * b[k] - 3 * c[k] + d[k]) * u3);
            path.push_back(p);
        }
    }
    path.push_back(points.back());
    const int sides = 10;
    TriMesh mesh;
    Ras normal{0, 0, 1};
    for (size_t s = 0; s < path.size(); ++s) {
        const Ras& prev = path[s > 0 ? s - 1 : s];
        const Ras& next = path[s + 1 < path.size() ? s + 1 : s];
        Ras t{next[0] - prev[0], next[1] - prev[1], next[2] - prev[2]};
        double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        for (double& v : t) v /= tl;
        // Parallel transport of the ring's frame along the curve.
        double dot = normal[0] * t[0] + normal[1] * t[1] + normal[2] * t[2];
        Ras n{normal[0] - dot * t[0], normal[1] - dot * t[1], normal[2] - dot * t[2]};
        double nl = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (nl < 1e-6) n = {t[1], -t[0], 0}, nl = std::sqrt(n[0] * n[0] + n[1] * n[1]);
        for (double& v : n) v /= nl;
        normal = n;
        Ras b{t[1] * n[2] - t[2] * n[1], t[2] * n[0] - t[0] * n[2], t[0] * n[1] - t[1] * n[0]};
        float r = r0 + (r1 - r0) * float(s) / float(path.size() - 1);
        for (int k = 0; k < sides; ++k) {
            double a = 2 * M_PI * k / sides;
            Ras q;
            for (int c = 0; c < 3; ++c)
                q[c] = path[s][c] + r * (std::cos(a) * n[c] + std::sin(a) * b[c]);
            mesh.positions.push_back(frame.ToHead(q));
        }
    }
    const uint32_t rings = uint32_t(path.size());
    for (uint32_t s = 0; s + 1 < rings; ++s)
        for (uint32_t k = 0; k < uint32_t(sides); ++k) {
            uint32_t a = s * sides + k, b = s * sides + (k + 1) % sides, c = a + sides,
                     d = b + sides;
            mesh.indices.insert(mesh.indices.end(), {a, c, b, b, c, d});
        }
    // The ends closed with a fan around their centres.
    for (uint32_t end : {0u, rings - 1}) {
        uint32_t centre = uint32_t(mesh.positions.size());
        mesh.positions.push_back(frame.ToHead(path[end]));
        for (uint32_t k = 0; k < uint32_t(sides); ++k) {
            uint32_t a = end * sides + k, b = end * sides + (k + 1) % sides;
            if (end == 0)
                mesh.indices.insert(mesh.indices.end(), {centre, b, a});
            else
                mesh.indices.insert(mesh.indices.end(), {centre, a, b});
        }
    }
    if (SignedVolume(mesh) < 0) FlipWinding(mesh);
    ComputeNormals(mesh);
    OptimiseForGpu(mesh);
    return mesh;
}

std::vector<Part> Vessels(const Volume& atlas, const std::vector<int>& insulaLabels,
                          const HeadFrame& frame) {
    // Each insula's lateral surface, slab by slab from front to back: the middle cerebral
    // artery's branches run over it in the depth of the Sylvian fissure.
    auto insulaPath = [&](double side) {
        std::vector<Ras> path;
        for (double y = 8; y >= -26; y -= 8) {
            double best = 0, sumZ = 0;
            int count = 0;
            ForEachVoxel(atlas, [&](int i, int j, int k, size_t n) {
                int label = int(std::lround(atlas.voxels[n]));
                if (std::find(insulaLabels.begin(), insulaLabels.end(), label) ==
                    insulaLabels.end())
                    return;
                Ras p = atlas.ijkToRas.Apply(i, j, k);
                if (p[0] * side <= 0 || std::fabs(p[1] - y) > 2) return;
                best = std::max(best, std::fabs(p[0]));
                sumZ += p[2];
                ++count;
            });
            if (count > 0) path.push_back({side * (best + 2.0), y, sumZ / count + 2.0});
        }
        return path;
    };
    std::vector<Part> parts;
    auto add = [&](const std::string& name, const std::vector<Ras>& points, float r0, float r1) {
        parts.push_back(MakePart(name, Tube(points, r0, r1, frame), kArtery));
    };
    for (int s = 0; s < 2; ++s) {
        const double x = s ? 1 : -1;
        const std::string side = s ? "_R" : "_L";
        const Ras terminus{x * 13, 2, -14};
        add("InternalCarotid" + side,
            {{x * 23, -4, -71},
             {x * 21, 0, -58},
             {x * 18, 6, -46},
             {x * 16, 4, -36},
             {x * 15, 1, -29},
             {x * 15, 9, -25},
             {x * 14, 8, -18},
             terminus},
            2.3f, 2.0f);
        std::vector<Ras> mca{terminus, {x * 24, 4, -12}, {x * 34, 4, -9}};
        for (const Ras& p : insulaPath(x)) mca.push_back(p);
        add("MiddleCerebral" + side, mca, 1.5f, 1.0f);
        add("AnteriorCerebral" + side,
            {terminus,
             {x * 6, 10, -11},
             {x * 2.2, 14, -9},
             {x * 2, 24, -2},
             {x * 2, 34, 8},
             {x * 2, 34, 20},
             {x * 2, 22, 31},
             {x * 2, 5, 36},
             {x * 2, -20, 37}},
            1.2f, 0.8f);
        add("PosteriorCerebral" + side,
            {{x * 1, -14, -18},
             {x * 8, -16, -17},
             {x * 16, -22, -14},
             {x * 22, -32, -10},
             {x * 22, -48, -4},
             {x * 16, -65, 2},
             {x * 10, -80, 6}},
            1.2f, 0.8f);
        add("PosteriorCommunicating" + side,
            {{x * 13.5, 0, -15}, {x * 12, -7, -17}, {x * 8.5, -15, -17}}, 0.7f, 0.7f);
        add("Vertebral" + side,
            {{x * 12, -38, -71}, {x * 8, -36, -62}, {x * 3, -32, -54}, {x * 0.6, -30, -52}}, 1.8f,
            1.7f);
    }
    add("AnteriorCommunicating", {{-2.6, 14, -9}, {0, 14.5, -9}, {2.6, 14, -9}}, 0.7f, 0.7f);
    add("Basilar", {{0, -30, -52}, {0, -22, -42}, {0, -15, -32}, {0, -13, -24}, {0, -14, -18}},
        1.8f, 1.6f);
    return parts;
}

}  // namespace trephine::anatomy
