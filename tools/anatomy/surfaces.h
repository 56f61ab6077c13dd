// Surfaces from volumes with OpenVDB: a scalar field (negative inside) becomes a narrow-band
// level set, is smoothed as a level set, and is meshed adaptively; distances can be read back
// onto any voxel grid to combine surfaces (offsets, unions, differences) before meshing again.
#pragma once
#include <memory>

#include "tools/anatomy/mesh.h"
#include "tools/anatomy/volume.h"

namespace trephine::anatomy {

// Where head space sits in the template's RAS millimetres: the origin (the cranium's centre),
// and the axes (x = right, y = superior, z = anterior), in metres.
struct HeadFrame {
    std::array<double, 3> originRas{0, 0, 0};
    Vec3 ToHead(const std::array<double, 3>& ras) const {
        return {float((ras[0] - originRas[0]) * 0.001), float((ras[2] - originRas[2]) * 0.001),
                float((ras[1] - originRas[1]) * 0.001)};
    }
    std::array<double, 3> ToRas(const Vec3& head) const {
        return {originRas[0] + head[0] * 1000.0, originRas[1] + head[2] * 1000.0,
                originRas[2] + head[1] * 1000.0};
    }
};

class LevelSet {
  public:
    // The zero crossing of field (a Volume of signed values, negative inside, on its own voxel
    // grid) as a level set with the given half-width in voxels.
    LevelSet(const Volume& field, float halfWidthVoxels);
    ~LevelSet();
    LevelSet(LevelSet&&) noexcept;
    LevelSet& operator=(LevelSet&&) noexcept;

    // Mean-curvature flow (removes the voxel ripples, keeps folds wider than a few voxels) and
    // Gaussian passes.
    void SmoothCurvature(int iterations);
    void SmoothGaussian(int iterations, int width = 1);
    // Signed distance in millimetres at every voxel of grid (clamped to the narrow band).
    Volume DistancesOn(const Volume& grid) const;
    // The surface as a mesh in head space; adaptivity 0..1 merges flat regions into larger faces.
    TriMesh Mesh(const HeadFrame& frame, float adaptivity) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How a field becomes a part's mesh: level set, smoothing, adaptive meshing, clean-up,
// simplification towards a triangle count, GPU order and normals.
struct MeshSteps {
    int gaussian = 0;   // Gaussian smoothing passes of the level set
    int curvature = 0;  // mean-curvature passes
    float adaptivity = 0.05f;
    double minPieceVolume = 1e-6;  // m³: smaller pieces (specks) and cavities are dropped
    size_t triangles = 0;          // the simplifier's target
};
TriMesh MeshField(const Volume& field, const HeadFrame& frame, const MeshSteps& steps);

// A field on the same grid as like (voxels zeroed), for building composite fields.
Volume EmptyLike(const Volume& like);
// like's grid grown by the given number of slices below (k < 0) and above, same spacing.
Volume GrownGrid(const Volume& like, int slicesBelow, int slicesAbove);
// The volume sampled (trilinearly) on an axis-aligned grid of the given spacing over its extent.
Volume Resampled(const Volume& v, double voxelMm);
// An axis-aligned grid over a box of RAS millimetres (voxels zeroed).
Volume BoxGrid(const std::array<double, 3>& lo, const std::array<double, 3>& hi, double voxelMm);

}  // namespace trephine::anatomy
