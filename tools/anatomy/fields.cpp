/*
 * Floods a voxel grid from its outer faces and uses the result to turn an intensity volume into a
 * signed field. The flood marks the open voxels joined to a face; the field builder calls voxels
 * below iso open, so a dark voxel left unmarked must be an enclosed cavity.
 */
#include "tools/anatomy/fields.h"

namespace trephine::anatomy {

std::vector<uint8_t> ReachableFromOutside(const Volume& grid,
                                          const std::function<bool(size_t)>& open,
                                          bool fromBottom) {
    const int nx = grid.nx, ny = grid.ny, nz = grid.nz;
    std::vector<uint8_t> reached(size_t(nx) * ny * nz, 0);
    std::vector<size_t> queue;
    auto seed = [&](int i, int j, int k) {
        size_t n = grid.Index(i, j, k);
        // Marked on queueing, so an edge or corner voxel shared by several faces enters once.
        if (!reached[n] && open(n)) reached[n] = 1, queue.push_back(n);
    };
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                // With fromBottom false, bottom-slice voxels on a side face still seed.
                bool face = i == 0 || j == 0 || i == nx - 1 || j == ny - 1 || k == nz - 1 ||
                            (fromBottom && k == 0);
                if (face) seed(i, j, k);
            }
    for (size_t head = 0; head < queue.size(); ++head)
        ForEachNeighbour(grid, queue[head], [&](size_t m) {
            if (!reached[m] && open(m)) reached[m] = 1, queue.push_back(m);
        });
    return reached;
}

Volume OuterIsoField(const Volume& intensity, float iso, bool fromBottom) {
    auto outside = ReachableFromOutside(
        intensity, [&](size_t n) { return intensity.voxels[n] < iso; }, fromBottom);
    Volume field = intensity;
    // With iso 30, intensity 50 gives -20, and 10 gives 20 outside but -1 in a cavity.
    for (size_t n = 0; n < field.voxels.size(); ++n) {
        float v = iso - intensity.voxels[n];
        // A dark voxel the outside does not reach lies in a cavity: inside, just past the surface.
        field.voxels[n] = (v > 0 && !outside[n]) ? -1.0f : v;
    }
    return field;
}

}  // namespace trephine::anatomy
