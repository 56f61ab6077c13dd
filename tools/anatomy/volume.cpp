// NIfTI reading through the field's reference library (nifti2_io), which handles both header
// versions, gzip, byte order and the orientation matrices.
#include "tools/anatomy/volume.h"

#include <nifti2_io.h>

#include <cmath>
#include <filesystem>
#include <memory>

namespace trephine::anatomy {

// Reads a NIfTI file into floats with a voxel-to-RAS map, and looks up values at RAS points
// through the inverse of that map. ReadVolume rejects unusable files before converting the voxels,
// and it refuses singular matrices because the inverse divides by the determinant. Both samplers
// compute that inverse on every call, so a Volume filled in by other code must also have an
// invertible map.
std::array<double, 3> Affine::Apply(double i, double j, double k) const {
    std::array<double, 3> r{};
    for (int row = 0; row < 3; ++row)
        r[row] = m[row][0] * i + m[row][1] * j + m[row][2] * k + m[row][3];
    return r;
}

// Translation plays no part. The magnitude is the voxel volume in mm³ and a negative sign means
// the index axes are left-handed in RAS.
double Affine::Determinant() const {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Divides the adjugate of the linear part by the determinant. There is no check for zero here, so
// the caller must ensure the map is invertible.
Affine Affine::Inverse() const {
    const double det = Determinant();
    Affine r;
    const auto& a = m;
    double inv[3][3] = {{(a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det,
                         (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det,
                         (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det},
                        {(a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det,
                         (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det,
                         (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det},
                        {(a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det,
                         (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det,
                         (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det}};
    for (int row = 0; row < 3; ++row) {
        for (int c = 0; c < 3; ++c) r.m[row][c] = inv[row][c];
        // The inverse offset is the old offset passed through the inverse linear part and negated.
        // On one axis, scale 2 and offset 10 give scale 0.5 and offset -5, so RAS 14 maps back to
        // index 2.
        r.m[row][3] = -(inv[row][0] * a[0][3] + inv[row][1] * a[1][3] + inv[row][2] * a[2][3]);
    }
    return r;
}

float Volume::SampleRas(const std::array<double, 3>& ras) const {
    auto p = ijkToRas.Inverse().Apply(ras[0], ras[1], ras[2]);
    // floor, unlike a plain cast, rounds negative indices down, so -0.25 gives cell -1 with
    // fraction 0.75 and the weights stay between 0 and 1.
    int i0 = int(std::floor(p[0])), j0 = int(std::floor(p[1])), k0 = int(std::floor(p[2]));
    double fx = p[0] - i0, fy = p[1] - j0, fz = p[2] - k0;
    double sum = 0;
    for (int c = 0; c < 8; ++c) {
        int i = i0 + (c & 1), j = j0 + ((c >> 1) & 1), k = k0 + ((c >> 2) & 1);
        double w = ((c & 1) ? fx : 1 - fx) * (((c >> 1) & 1) ? fy : 1 - fy) *
                   (((c >> 2) & 1) ? fz : 1 - fz);
        // Corners outside add nothing and the weights are not rescaled, so values fade to 0 within
        // one voxel of the edge: at index -0.25 along one axis, an edge voxel of 100 gives 75.
        if (Inside(i, j, k)) sum += w * At(i, j, k);
    }
    return float(sum);
}

// Labels must not be blended: halfway between labels 2 and 4, interpolation would give 3, a
// different label.
float Volume::NearestRas(const std::array<double, 3>& ras) const {
    auto p = ijkToRas.Inverse().Apply(ras[0], ras[1], ras[2]);
    int i = int(std::lround(p[0])), j = int(std::lround(p[1])), k = int(std::lround(p[2]));
    return Inside(i, j, k) ? At(i, j, k) : 0.0f;
}

namespace {

// Frees the header and voxel data together, also when a later check in ReadVolume throws.
struct ImageDeleter {
    void operator()(nifti_image* image) const { nifti_image_free(image); }
};

// Scaling is done in double, so 32-bit integers are rounded only once, in the final float. data
// must hold at least count values of type T.
template <typename T>
void Convert(const void* data, size_t count, double slope, double inter, std::vector<float>& out) {
    const T* in = static_cast<const T*>(data);
    out.resize(count);
    for (size_t n = 0; n < count; ++n) out[n] = float(double(in[n]) * slope + inter);
}

Affine FromMat(const nifti_dmat44& mat) {
    Affine a;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) a.m[r][c] = mat.m[r][c];
    return a;
}

}  // namespace

// Checks run from cheap to costly: the path, the file type, the load, then shape, orientation and
// voxel type. Each failure throws an AnatomyError, so no partly filled volume is returned.
Volume ReadVolume(const std::string& file) {
    std::error_code ec;
    // The error_code overload does not throw on a path that cannot be examined; it returns false
    // and ends in the same error as a missing file.
    if (!std::filesystem::is_regular_file(file, ec))
        throw AnatomyError(file + ": no such template file");
    nifti_set_debug_level(0);
    // The library reports a file that is not NIfTI (or ANALYZE) as "not nifti": check first, so
    // the message says what is wrong.
    if (is_nifti_file(file.c_str()) <= 0) throw AnatomyError(file + ": not a NIfTI file");
    // The argument 1 loads the voxel data as well as the header.
    std::unique_ptr<nifti_image, ImageDeleter> image(nifti_image_read(file.c_str(), 1));
    if (!image || !image->data)
        throw AnatomyError(file + ": unreadable NIfTI file (truncated or corrupt)");
    // A file declaring four dimensions passes if the fourth has length 1. A single slice, a time
    // series or several values per voxel does not.
    if (image->dim[0] < 3 || image->nz < 2 || image->nt > 1 || image->nu > 1)
        throw AnatomyError(file + ": not a single 3-D volume");

    Volume v;
    v.file = file;
    v.nx = int(image->nx);
    v.ny = int(image->ny);
    v.nz = int(image->nz);
    v.voxelSize = {std::fabs(image->dx), std::fabs(image->dy), std::fabs(image->dz)};
    // The standard-space matrix when the file has one, else the scanner's quaternion form;
    // without either only the voxel sizes are known.
    if (image->sform_code > 0) {
        v.ijkToRas = FromMat(image->sto_xyz);
    } else if (image->qform_code > 0) {
        v.ijkToRas = FromMat(image->qto_xyz);
    } else {
        // With no stored orientation, voxel 0 sits at the RAS origin and the axes are taken as
        // aligned. A zero size becomes 1 so that the matrix stays invertible.
        for (int a = 0; a < 3; ++a) v.ijkToRas.m[a][a] = v.voxelSize[a] > 0 ? v.voxelSize[a] : 1.0;
    }
    if (std::fabs(v.ijkToRas.Determinant()) < 1e-9)
        throw AnatomyError(file + ": singular orientation matrix");

    // A zero slope means "no scaling" in NIfTI.
    double slope = image->scl_slope, inter = image->scl_inter;
    // The intercept is dropped along with an unusable slope, leaving the stored values as they
    // are.
    if (slope == 0 || !std::isfinite(slope)) slope = 1, inter = 0;
    if (!std::isfinite(inter)) inter = 0;
    // Casting the first factor makes the whole product size_t, so large volumes do not overflow
    // int.
    const size_t count = size_t(v.nx) * v.ny * v.nz;
    switch (image->datatype) {
        case DT_UINT8:
            Convert<uint8_t>(image->data, count, slope, inter, v.voxels);
            break;
        case DT_INT8:
            Convert<int8_t>(image->data, count, slope, inter, v.voxels);
            break;
        case DT_INT16:
            Convert<int16_t>(image->data, count, slope, inter, v.voxels);
            break;
        case DT_UINT16:
            Convert<uint16_t>(image->data, count, slope, inter, v.voxels);
            break;
        case DT_INT32:
            Convert<int32_t>(image->data, count, slope, inter, v.voxels);
            break;
        case DT_UINT32:
            Convert<uint32_t>(image->data, count, slope, inter, v.voxels);
            break;
        case DT_FLOAT32:
            Convert<float>(image->data, count, slope, inter, v.voxels);
            break;
        case DT_FLOAT64:
            Convert<double>(image->data, count, slope, inter, v.voxels);
            break;
        default:
            throw AnatomyError(file + ": unsupported voxel type " +
                               std::to_string(image->datatype));
    }
    // A single NaN would spread through SampleRas's weighted sum, even at weight 0, so non-finite
    // voxels become 0.
    for (float& f : v.voxels)
        if (!std::isfinite(f)) f = 0;
    return v;
}

}  // namespace trephine::anatomy
