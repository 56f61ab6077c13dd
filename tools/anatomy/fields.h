// Voxel-grid operations the surfaces are prepared with: which voxels the outside reaches, and
// composing signed fields (negative inside).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "tools/anatomy/volume.h"

namespace trephine::anatomy {

// Calls f(i, j, k, index) for every voxel, slices in parallel: for work that writes each voxel
// on its own (the result does not depend on the order).
template <typename F>
void ParallelForEachVoxel(const Volume& v, F&& f) {
    tbb::parallel_for(tbb::blocked_range<int>(0, v.nz), [&](const tbb::blocked_range<int>& slices) {
        for (int k = slices.begin(); k < slices.end(); ++k) {
            size_t n = size_t(k) * v.nx * v.ny;
            for (int j = 0; j < v.ny; ++j)
                for (int i = 0; i < v.nx; ++i, ++n) f(i, j, k, n);
        }
    });
}

// The voxels reachable from the grid's faces through voxels where open(index) holds (6-connected).
// The bottom face (k = 0) is not a way in when fromBottom is false: a template cut off below
// the head is open there, and the inside must not fill from the cut.
std::vector<uint8_t> ReachableFromOutside(const Volume& grid,
                                          const std::function<bool(size_t)>& open, bool fromBottom);

// The signed field of an intensity isosurface, negative where the intensity is at or above iso,
// with the dark places inside the object that the outside does not reach (cavities) counted as
// inside, so that only the outer surface (with its open folds) is meshed.
Volume OuterIsoField(const Volume& intensity, float iso, bool fromBottom);

}  // namespace trephine::anatomy
