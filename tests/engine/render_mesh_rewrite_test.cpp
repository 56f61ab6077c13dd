// Meshes rewritten every frame: the copy into kept storage and the bounds it recomputes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/render/mesh.h"

using namespace trephine;

namespace {

TEST(MeshRewrite, CopyKeepsStorageAndUpdatesBoundsAndVersion) {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {1, 1, 1}});
    m.SetNormals({{0, 1, 0}, {0, 1, 0}});
    const Vector3* storage = m.vertices().data();
    auto version = m.version();
    // Both new arrays have two entries like the old ones, so the kept storage is big enough, and
    // the pointer taken above would differ after a reallocation.
    m.CopyVerticesAndNormals({{-2, 0, 0}, {1, 3, 1}}, {{1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(m.vertices().data(), storage);  // same size: no new allocation
    EXPECT_EQ(m.vertices()[0], (Vector3{-2, 0, 0}));
    EXPECT_EQ(m.normals()[1], (Vector3{0, 0, 1}));
    EXPECT_GT(m.version(), version);
    EXPECT_EQ(m.bounds().min(), (Vector3{-2, 0, 0}));
    EXPECT_EQ(m.bounds().max(), (Vector3{1, 3, 1}));
}

TEST(MeshRewrite, BoundsSkipNotANumberAsBefore) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Mesh m;
    // Each axis skips its own NaN: x takes 1 and -1, y takes 0 and 4, and z still uses all three
    // vertices.
    m.SetVertices({{nan, 0, 0}, {1, nan, 2}, {-1, 4, 0}});
    EXPECT_EQ(m.bounds().min(), (Vector3{-1, 0, 0}));
    EXPECT_EQ(m.bounds().max(), (Vector3{1, 4, 2}));
    // With no number at all on x, the centre stays NaN there, while y still gives 1.
    m.SetVertices({{nan, 1, 1}});
    EXPECT_TRUE(std::isnan(m.bounds().center.x));
    EXPECT_EQ(m.bounds().center.y, 1);
}

}  // namespace
