// Cutting a mesh along a boundary given per point: the pieces tile the source without gaps or
// overlaps, the cut runs on the boundary itself (no staircase of whole triangles), and the
// attributes and windings carry over.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "engine/render/mesh_cut.h"

using namespace trephine;

namespace {

// A flat n x n grid over the unit square in the x-y plane, facing -z (clockwise seen from -z),
// coloured red to blue along x, with normals along -z.
std::shared_ptr<Mesh> Grid(int n) {
    auto mesh = std::make_shared<Mesh>("Grid");
    std::vector<Vector3> v, normals;
    std::vector<Color> c;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = static_cast<float>(i) / n, y = static_cast<float>(j) / n;
            v.push_back({x, y, 0});
            normals.push_back({0, 0, -1});
            c.push_back(Color::Lerp(Color::red(), Color{0, 0, 1, 1}, x));
        }
    std::vector<int> t;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            int a = j * (n + 1) + i;
            t.insert(t.end(), {a, a + n + 1, a + 1, a + 1, a + n + 1, a + n + 2});
        }
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(normals));
    mesh->SetColors(std::move(c));
    mesh->SetTriangles(std::move(t));
    return mesh;
}

// Signed area seen from -z: positive for the grid's own winding.
float Area(const Mesh& m) {
    float sum = 0;
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += -Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).z * 0.5f;
    return sum;
}

// The vertices on the piece's open border (edges used by one triangle only).
std::set<std::tuple<float, float>> BorderPoints(const Mesh& m) {
    std::map<std::pair<int, int>, int> uses;
    const auto& t = m.triangles();
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
            int a = t[i + k], b = t[i + (k + 1) % 3];
            ++uses[{std::min(a, b), std::max(a, b)}];
        }
    std::set<std::tuple<float, float>> out;
    for (auto [edge, n] : uses)
        if (n == 1)
            for (int g : {edge.first, edge.second})
                out.insert({m.vertices()[g].x, m.vertices()[g].y});
    return out;
}

bool OnSquareEdge(float x, float y) {
    auto edge = [](float v) { return std::fabs(v) < 1e-6f || std::fabs(v - 1) < 1e-6f; };
    return edge(x) || edge(y);
}

constexpr float kRadius = 0.31f;
int InDisc(Vector3 p) {
    return Vector2{p.x - 0.5f, p.y - 0.5f}.magnitude() <= kRadius ? 0 : 1;
}

}  // namespace

TEST(MeshCut, TwoSidesOfACurvedBoundaryMeetOnItWithoutGaps) {
    auto grid = Grid(12);
    auto pieces = MeshCut::SplitByLabel(*grid, InDisc, 2, {"Disc", "Rest"});
    ASSERT_EQ(pieces.size(), 2u);
    const Mesh &disc = *pieces[0], &rest = *pieces[1];
    EXPECT_EQ(disc.name, "Disc");
    EXPECT_EQ(rest.name, "Rest");
    // Together exactly the square; the disc within the polygon error of a 12-cell grid.
    EXPECT_NEAR(Area(disc) + Area(rest), 1.0f, 1e-5f);
    EXPECT_NEAR(Area(disc), 3.14159265f * kRadius * kRadius, 0.01f);

    // Every point of the disc's border lies on the circle (a staircase would leave grid
    // vertices up to half a cell off it), and the rest's inner border is the same points.
    const float tolerance = (1.0f / 12) / (1 << MeshCut::kDefaultBisections) + 1e-5f;
    auto discBorder = BorderPoints(disc);
    ASSERT_GT(discBorder.size(), 20u);
    for (auto [x, y] : discBorder)
        EXPECT_NEAR(Vector2(x - 0.5f, y - 0.5f).magnitude(), kRadius, tolerance) << x << "," << y;
    std::set<std::tuple<float, float>> restInner;
    for (auto p : BorderPoints(rest))
        if (!OnSquareEdge(std::get<0>(p), std::get<1>(p))) restInner.insert(p);
    EXPECT_EQ(restInner, discBorder);

    // Windings, normals and colours carry over.
    for (const Mesh* m : {&disc, &rest}) {
        const auto& v = m->vertices();
        const auto& t = m->triangles();
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
            EXPECT_LE(Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).z, 1e-9f);
        ASSERT_EQ(m->normals().size(), v.size());
        ASSERT_EQ(m->colors().size(), v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            EXPECT_NEAR((m->normals()[i] - Vector3{0, 0, -1}).magnitude(), 0, 1e-5f);
            EXPECT_NEAR(m->colors()[i].r, 1 - v[i].x, 1e-4f);
            EXPECT_NEAR(m->colors()[i].b, v[i].x, 1e-4f);
        }
    }
}

TEST(MeshCut, ThreeLabelsMeetAtAJunctionAndDroppedLabelsLeaveAHole) {
    // Three quadrants-and-a-half around (0.43, 0.57), off the grid lines so that triangles
    // there carry three labels; the fourth quadrant is dropped (a negative label).
    const float cx = 0.43f, cy = 0.57f;
    auto label = [=](Vector3 p) {
        if (p.x < cx) return 0;
        if (p.y < cy) return p.x < 0.8f ? 1 : -1;
        return 2;
    };
    auto pieces = MeshCut::SplitByLabel(*Grid(7), label, 3);
    ASSERT_EQ(pieces.size(), 3u);
    struct Case {
        int piece;
        float area;
    } cases[] = {{0, cx}, {1, (0.8f - cx) * cy}, {2, (1 - cx) * (1 - cy)}};
    // Straight boundaries are cut exactly but for the junction's own triangle.
    const float junction = 0.5f / 49;
    for (auto c : cases) {
        EXPECT_FALSE(pieces[c.piece]->triangles().empty()) << c.piece;
        EXPECT_NEAR(Area(*pieces[c.piece]), c.area, junction) << c.piece;
    }
    // The dropped quadrant's own corner at (0.8, cy) is a second junction.
    EXPECT_NEAR(Area(*pieces[0]) + Area(*pieces[1]) + Area(*pieces[2]), 1 - 0.2f * cy,
                2 * junction);
}

TEST(MeshCut, ClipKeepsTheInsideOfALabelOrAField) {
    auto grid = Grid(10);
    auto clipped = MeshCut::Clip(
        *grid, [](Vector3 p) { return InDisc(p) == 0; }, "Window");
    auto byField = MeshCut::ClipByField(
        *grid,
        [](Vector3 p) {
            return Vector2{p.x - 0.5f, p.y - 0.5f}.magnitude() - kRadius;
        },
        "Field");
    EXPECT_EQ(clipped->name, "Window");
    EXPECT_NEAR(Area(*clipped), 3.14159265f * kRadius * kRadius, 0.012f);
    EXPECT_NEAR(Area(*byField), Area(*clipped), 1e-5f);
    // Nothing inside: an empty mesh, not a failure; nothing outside: the source as it was.
    EXPECT_EQ(MeshCut::Clip(
                  *grid, [](Vector3) { return false; }, "None")
                  ->triangleCount(),
              0);
    auto all = MeshCut::Clip(
        *grid, [](Vector3) { return true; }, "All");
    EXPECT_EQ(all->triangleCount(), grid->triangleCount());
    EXPECT_EQ(all->vertexCount(), grid->vertexCount());
}
