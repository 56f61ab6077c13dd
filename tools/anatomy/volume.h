// A scalar volume read from a NIfTI file: its voxels as floats (the file's scaling applied) and
// the map from voxel indices to the scanner's RAS millimetres.
#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace trephine::anatomy {

// What the asset build throws when an input cannot be used: "<file>: <what is wrong>".
class AnatomyError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A 3 × 4 affine map (the last row of the 4 × 4 is 0 0 0 1).
struct Affine {
    std::array<std::array<double, 4>, 3> m{};
    std::array<double, 3> Apply(double i, double j, double k) const;
    Affine Inverse() const;
    double Determinant() const;  // of the linear part
};

struct Volume {
    std::string file;
    int nx = 0, ny = 0, nz = 0;
    std::array<double, 3> voxelSize{1, 1, 1};  // mm along i, j, k
    Affine ijkToRas;                           // voxel index to RAS mm (sform, else qform)
    std::vector<float> voxels;                 // i fastest, then j, then k

    float At(int i, int j, int k) const { return voxels[Index(i, j, k)]; }
    size_t Index(int i, int j, int k) const { return (size_t(k) * ny + j) * nx + i; }
    bool Inside(int i, int j, int k) const {
        return i >= 0 && j >= 0 && k >= 0 && i < nx && j < ny && k < nz;
    }
    // Trilinear sample at a RAS point (0 outside the volume).
    float SampleRas(const std::array<double, 3>& ras) const;
    // Nearest voxel's value at a RAS point (0 outside), for label volumes.
    float NearestRas(const std::array<double, 3>& ras) const;
};

// Calls f(i, j, k, index) for every voxel, in storage order.
template <typename F>
void ForEachVoxel(const Volume& v, F&& f) {
    size_t n = 0;
    for (int k = 0; k < v.nz; ++k)
        for (int j = 0; j < v.ny; ++j)
            for (int i = 0; i < v.nx; ++i, ++n) f(i, j, k, n);
}

// Calls f(m) for each of the (up to six) voxels m sharing a face with voxel n.
template <typename F>
void ForEachNeighbour(const Volume& v, size_t n, F&& f) {
    const size_t sy = size_t(v.nx), sz = sy * v.ny;
    const int i = int(n % v.nx), j = int((n / v.nx) % v.ny), k = int(n / sz);
    if (i > 0) f(n - 1);
    if (i < v.nx - 1) f(n + 1);
    if (j > 0) f(n - sy);
    if (j < v.ny - 1) f(n + sy);
    if (k > 0) f(n - sz);
    if (k < v.nz - 1) f(n + sz);
}

// Reads a NIfTI-1 or NIfTI-2 file (.nii or .nii.gz) holding one 3-D volume. Throws AnatomyError
// naming the file when it is missing, not NIfTI, not 3-D, or of a voxel type it cannot convert.
Volume ReadVolume(const std::string& file);

}  // namespace trephine::anatomy
