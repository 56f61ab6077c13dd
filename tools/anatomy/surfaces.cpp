// The OpenVDB side of the asset build, in one translation unit (its headers are heavy).
#include "tools/anatomy/surfaces.h"

#include "tools/anatomy/fields.h"

#include <openvdb/openvdb.h>
#include <openvdb/tools/Dense.h>
#include <openvdb/tools/Interpolation.h>
#include <openvdb/tools/LevelSetFilter.h>
#include <openvdb/tools/LevelSetRebuild.h>
#include <openvdb/tools/VolumeToMesh.h>

#include <algorithm>
#include <mutex>

namespace trephine::anatomy {

// Turns a signed scalar field into a narrow-band level set, smooths it, and reads it back as
// distances or as a triangle mesh. The OpenVDB grid stays in the voxel index space of the source
// field, so both readers must go through the stored source map to reach RAS millimetres. Smoothing
// passes edit the grid in place and therefore have to run before any read that should show them.
// MeshField runs the whole chain from field to finished mesh, while the functions at the end build
// the voxel grids on which fields are composed.
struct LevelSet::Impl {
    openvdb::FloatGrid::Ptr grid;  // index space of the source field: one unit per voxel
    Volume source;                 // the source grid's shape and RAS map (no voxels)
    double voxelMm = 1;
};

namespace {
// OpenVDB must be initialised before its grids are used; the once-flag lets level sets be
// constructed from several threads.
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { openvdb::initialize(); });
}
}  // namespace

// Clamps the field, copies it into a sparse grid and rebuilds that as a true distance field, so
// the input needs correct signs but not correct distances. A value of exactly zero counts as
// outside.
LevelSet::LevelSet(const Volume& field, float halfWidthVoxels) : impl_(std::make_unique<Impl>()) {
    InitialiseOnce();
    // Away from the zero crossing the field's magnitude does not matter: a voxel whose six
    // neighbours share its sign is clamped, so the dense copy keeps only tiles there, while the
    // voxels at a crossing keep their values for the sub-voxel position of the surface.
    const float far = 1.0f;
    // A separate copy is written while the signs are read from the untouched field, so parallel
    // tasks cannot disturb each other. Along one row, 5, 3, 0.4, -0.6, -4 becomes 1, 1, 0.4, -0.6,
    // -1, and the surface still lies 0.4 of a voxel past the third value.
    std::vector<float> clamped(field.voxels);
    tbb::parallel_for(tbb::blocked_range<size_t>(0, field.voxels.size()),
                      [&](const tbb::blocked_range<size_t>& range) {
                          for (size_t n = range.begin(); n < range.end(); ++n) {
                              const bool in = field.voxels[n] < 0;
                              bool crossing = false;
                              ForEachNeighbour(field, n, [&](size_t m) {
                                  if ((field.voxels[m] < 0) != in) crossing = true;
                              });
                              if (!crossing) clamped[n] = in ? -far : far;
                          }
                      });
    openvdb::CoordBBox box(openvdb::Coord(0, 0, 0),
                           openvdb::Coord(field.nx - 1, field.ny - 1, field.nz - 1));
    // Dense wraps the vector without copying it, and LayoutXYZ makes x the fastest index, matching
    // Volume's storage order. Another layout would swap the axes.
    openvdb::tools::Dense<float, openvdb::tools::LayoutXYZ> dense(box, clamped.data());
    auto scalar = openvdb::FloatGrid::create(far);
    // Zero tolerance is enough to make the copy sparse, because the clamped voxels hold exactly
    // the same value as their neighbours or the background.
    openvdb::tools::copyFromDense(dense, *scalar, 0.0f);
    impl_->grid = openvdb::tools::levelSetRebuild(*scalar, 0.0f, halfWidthVoxels);
    impl_->source = field;
    impl_->source.voxels.clear();
    // The determinant is the voxel's volume, so its cube root is the edge length: 0.125 mm³ gives
    // 0.5 mm. With unequal spacings this is a geometric mean and distances become approximate. The
    // absolute value allows for left-handed grids.
    impl_->voxelMm = std::cbrt(std::fabs(field.ijkToRas.Determinant()));
}

// Defaulted here and not in the header because unique_ptr needs the complete Impl to destroy it.
LevelSet::~LevelSet() = default;
LevelSet::LevelSet(LevelSet&&) noexcept = default;
LevelSet& LevelSet::operator=(LevelSet&&) noexcept = default;

void LevelSet::SmoothCurvature(int iterations) {
    openvdb::tools::LevelSetFilter<openvdb::FloatGrid> filter(*impl_->grid);
    for (int n = 0; n < iterations; ++n) filter.meanCurvature();
}

// OpenVDB approximates the Gaussian with repeated box averages 2 * width + 1 voxels wide, so a
// width of 1 averages over 3 voxels. Widths are in source voxels, not millimetres.
void LevelSet::SmoothGaussian(int iterations, int width) {
    openvdb::tools::LevelSetFilter<openvdb::FloatGrid> filter(*impl_->grid);
    for (int n = 0; n < iterations; ++n) filter.gaussian(width);
}

// Each target voxel goes to RAS, then to source indices, where the level set is interpolated and
// scaled to millimetres; the two grids may differ in spacing and orientation. Beyond the band the
// value is constant: a half-width of 3 at 0.5 mm gives at most 1.5 mm, so larger offsets cannot be
// taken from the result.
Volume LevelSet::DistancesOn(const Volume& grid) const {
    Volume out = EmptyLike(grid);
    const Affine toSource = impl_->source.ijkToRas.Inverse();
    const float scale = float(impl_->voxelMm);
    // One accessor per slice range: the sampler caches tree paths and is not shared.
    const int slices = grid.nz;
    tbb::parallel_for(tbb::blocked_range<int>(0, slices), [&](const tbb::blocked_range<int>&
                                                                  range) {
        auto accessor = impl_->grid->getConstAccessor();
        openvdb::tools::GridSampler<openvdb::FloatGrid::ConstAccessor, openvdb::tools::BoxSampler>
            sampler(accessor, impl_->grid->transform());
        for (int k = range.begin(); k < range.end(); ++k)
            for (int j = 0; j < grid.ny; ++j)
                for (int i = 0; i < grid.nx; ++i) {
                    auto ras = grid.ijkToRas.Apply(i, j, k);
                    auto p = toSource.Apply(ras[0], ras[1], ras[2]);
                    out.voxels[out.Index(i, j, k)] =
                        sampler.isSample(openvdb::Vec3d(p[0], p[1], p[2])) * scale;
                }
    });
    return out;
}

// The mesher's points are source voxel coordinates, since the grid has the default unit transform;
// each is mapped to RAS and then to head space in metres.
TriMesh LevelSet::Mesh(const HeadFrame& frame, float adaptivity) const {
    std::vector<openvdb::Vec3s> points;
    std::vector<openvdb::Vec3I> triangles;
    std::vector<openvdb::Vec4I> quads;
    openvdb::tools::volumeToMesh(*impl_->grid, points, triangles, quads, 0.0, adaptivity);
    TriMesh mesh;
    mesh.positions.reserve(points.size());
    for (const auto& p : points)
        mesh.positions.push_back(frame.ToHead(impl_->source.ijkToRas.Apply(p.x(), p.y(), p.z())));
    mesh.indices.reserve(triangles.size() * 3 + quads.size() * 6);
    for (const auto& t : triangles) mesh.indices.insert(mesh.indices.end(), {t[0], t[1], t[2]});
    // Each quad is split along its q0-q2 diagonal, and both halves keep the quad's winding.
    for (const auto& q : quads)
        mesh.indices.insert(mesh.indices.end(), {q[0], q[1], q[2], q[0], q[2], q[3]});
    // The mesher's winding depends on the handedness of the voxel grid in RAS and of RAS in head
    // space; the enclosed volume says which way the faces point.
    if (SignedVolume(mesh) < 0) FlipWinding(mesh);
    return mesh;
}

// Small pieces go before simplification so that the triangle target is spent on what remains.
// Normals come last because the earlier steps change the vertices.
TriMesh MeshField(const Volume& field, const HeadFrame& frame, const MeshSteps& steps) {
    LevelSet surface(field, 3.0f);
    if (steps.gaussian) surface.SmoothGaussian(steps.gaussian);
    if (steps.curvature) surface.SmoothCurvature(steps.curvature);
    TriMesh mesh = surface.Mesh(frame, steps.adaptivity);
    KeepOuterPieces(mesh, steps.minPieceVolume);
    SimplifyAndOptimise(mesh, steps.triangles);
    ComputeNormals(mesh);
    return mesh;
}

// The centre of voxel 0 lies at lo, and the last centre reaches hi or passes it: 0 to 10 mm at 3
// mm gives 5 voxels, at 0, 3, 6, 9 and 12. Needs a positive spacing and hi not below lo.
Volume BoxGrid(const std::array<double, 3>& lo, const std::array<double, 3>& hi, double voxelMm) {
    Volume v;
    v.nx = int(std::ceil((hi[0] - lo[0]) / voxelMm)) + 1;
    v.ny = int(std::ceil((hi[1] - lo[1]) / voxelMm)) + 1;
    v.nz = int(std::ceil((hi[2] - lo[2]) / voxelMm)) + 1;
    v.voxelSize = {voxelMm, voxelMm, voxelMm};
    for (int a = 0; a < 3; ++a) v.ijkToRas.m[a][a] = voxelMm, v.ijkToRas.m[a][3] = lo[a];
    v.voxels.assign(size_t(v.nx) * v.ny * v.nz, 0.0f);
    return v;
}

Volume Resampled(const Volume& v, double voxelMm) {
    std::array<double, 3> lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    // The bits of c pick the low or high end of each axis. All eight corners are needed because a
    // rotated or flipped grid can have its RAS extremes at any of them.
    for (int c = 0; c < 8; ++c) {
        auto p = v.ijkToRas.Apply((c & 1) ? v.nx - 1 : 0, (c & 2) ? v.ny - 1 : 0,
                                  (c & 4) ? v.nz - 1 : 0);
        for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    Volume out = BoxGrid(lo, hi, voxelMm);
    out.file = v.file;
    ParallelForEachVoxel(out, [&](int i, int j, int k, size_t n) {
        out.voxels[n] = v.SampleRas(out.ijkToRas.Apply(i, j, k));
    });
    return out;
}

Volume EmptyLike(const Volume& like) {
    Volume v;
    v.file = like.file;
    v.nx = like.nx, v.ny = like.ny, v.nz = like.nz;
    v.voxelSize = like.voxelSize;
    v.ijkToRas = like.ijkToRas;
    v.voxels.assign(size_t(v.nx) * v.ny * v.nz, 0.0f);
    return v;
}

// Only the shape and map are carried over, not the values. Old slice k becomes slice k +
// slicesBelow.
Volume GrownGrid(const Volume& like, int slicesBelow, int slicesAbove) {
    Volume v = like;
    v.voxels.clear();
    v.nz = like.nz + slicesBelow + slicesAbove;
    // Moves the origin back along the slice axis so old voxels keep their RAS place. With 0.5 mm
    // slices, 10 below move an origin at -70 to -75, and slice 10 is again at -70.
    for (int r = 0; r < 3; ++r) v.ijkToRas.m[r][3] -= like.ijkToRas.m[r][2] * slicesBelow;
    v.voxels.assign(size_t(v.nx) * v.ny * v.nz, 0.0f);
    return v;
}

}  // namespace trephine::anatomy
