// Mesh building blocks for the procedural anatomy.
#include "scenes/models/procedural.h"

#ifdef TREPHINE_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"

namespace trephine::models {

namespace {

// Colours go in before the triangles and only when there are some, so an uncoloured mesh keeps an
// empty colour list, which is what Merge tests for. Normals come last but one because they are
// worked out from both the positions and the triangles.
std::shared_ptr<Mesh> Finish(const std::string& name, std::vector<Vector3> v, std::vector<int> t,
                             std::vector<Color> colors = {}) {
    auto mesh = std::make_shared<Mesh>(name);
    mesh->SetVertices(std::move(v));
    if (!colors.empty()) mesh->SetColors(std::move(colors));
    mesh->SetTriangles(std::move(t));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

// Two vectors perpendicular to d and to each other.
void Basis(Vector3 d, Vector3& a, Vector3& b) {
    // The direction d must be of unit length. Crossing with the y axis would collapse for a
    // vertical d, so from |d.y| = 0.9 the x axis takes over; either way the cross product keeps a
    // length above 0.43 and normalises cleanly.
    Vector3 helper = std::fabs(d.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
    a = Vector3::Cross(helper, d).normalized();
    b = Vector3::Cross(d, a).normalized();
}

}  // namespace

// Samples the grid's position function at cell corners and joins them with two triangles a cell.
// The point `inside` only decides which way the faces look, and a hole is made by having `keep`
// refuse cells.
std::shared_ptr<Mesh> BuildSurface(const SurfaceGrid& grid, Vector3 inside,
                                   const std::string& name) {
    const int cols = grid.columns, rows = grid.rows;
    const int stride = cols + 1;
    // One slot for each grid corner, -1 until a kept cell first asks for it. Corners touched only
    // by refused cells therefore never become vertices.
    std::vector<int> index(static_cast<std::size_t>(stride) * (rows + 1), -1);
    std::vector<Vector3> vertices;
    std::vector<Color> colors;
    std::vector<int> triangles;
    auto vertex = [&](int c, int r) {
        // On a closed surface the last column is the first one again: with 4 columns, corner 4
        // becomes corner 0. Both sides of the seam then share vertices, and the normals run
        // smoothly across it.
        if (grid.wrapU && c == cols) c = 0;
        int& slot = index[static_cast<std::size_t>(r) * stride + c];
        if (slot < 0) {
            float u = static_cast<float>(c) / cols, v = static_cast<float>(r) / rows;
            slot = static_cast<int>(vertices.size());
            vertices.push_back(grid.position(u, v));
            if (grid.color) colors.push_back(grid.color(u, v));
        }
        return slot;
    };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // A cell is kept or dropped whole, by its middle: in a grid of 4 by 2, cell (0, 0) is
            // tested at u = 0.125, v = 0.25.
            float u = (c + 0.5f) / cols, v = (r + 0.5f) / rows;
            if (grid.keep && !grid.keep(u, v)) continue;
            int a = vertex(c, r), b = vertex(c + 1, r), d = vertex(c + 1, r + 1),
                e = vertex(c, r + 1);
            triangles.insert(triangles.end(), {a, b, d, a, d, e});
        }
    auto mesh = Finish(name, std::move(vertices), std::move(triangles), std::move(colors));
    OrientOutward(*mesh, inside);
    return mesh;
}

// Judges each triangle alone, by whether its normal points away from `inside` at the triangle's
// centre. This suits shapes whose whole surface can be seen from that point; a fold that hides
// part of it could be turned the wrong way.
void OrientOutward(Mesh& mesh, Vector3 inside) {
    std::vector<int> t = mesh.triangles();
    const auto& v = mesh.vertices();
    bool flipped = false;
    for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
        Vector3 a = v[t[i]], b = v[t[i + 1]], c = v[t[i + 2]];
        Vector3 n = Vector3::Cross(b - a, c - a);
        Vector3 centre = (a + b + c) / 3.0f;
        if (Vector3::Dot(n, centre - inside) < 0) {
            std::swap(t[i + 1], t[i + 2]);
            flipped = true;
        }
    }
    // With nothing turned, the mesh and the normals it came with are left untouched.
    if (!flipped) return;
    mesh.SetTriangles(std::move(t));
    mesh.RecalculateNormals();
}

// Moves every vertex along its own normal, outward for a positive offset and inward for a negative
// one. Vertices beyond the end of the normal list stay where they are, and the triangles are those
// of the source.
std::shared_ptr<Mesh> OffsetCopy(const Mesh& source, float offset, const std::string& name) {
    auto mesh = std::make_shared<Mesh>(source);
    mesh->name = name;
    std::vector<Vector3> v = source.vertices();
    const auto& n = source.normals();
    for (std::size_t i = 0; i < v.size() && i < n.size(); ++i) v[i] += n[i] * offset;
    mesh->SetVertices(std::move(v));
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> BuildTube(const std::vector<Vector3>& points, float radius, int sides,
                                const std::string& name) {
    return BuildTaperedTube(points, radius, radius, sides, name);
}

// Sets a ring of `sides` vertices at each point and joins neighbouring rings; the ends stay open.
// A course of 13 points with 10 sides gives 130 vertices and 240 triangles. Fewer than two points
// give an empty mesh, which also keeps the division by n - 1 below from being by zero.
std::shared_ptr<Mesh> BuildTaperedTube(const std::vector<Vector3>& points, float startRadius,
                                       float endRadius, int sides, const std::string& name) {
    std::vector<Vector3> v;
    std::vector<int> t;
    if (points.size() < 2) return Finish(name, v, t);
    const int n = static_cast<int>(points.size());
    Vector3 a, b;
    Basis((points[1] - points[0]).normalized(), a, b);
    for (int i = 0; i < n; ++i) {
        // The direction at a point runs from its predecessor to its successor, so a ring halves
        // the bend there. The clamped indices make the end points use their single neighbour.
        Vector3 dir = (points[std::min(i + 1, n - 1)] - points[std::max(i - 1, 0)]).normalized();
        // Carry the frame along the curve so the tube does not twist.
        a = (a - dir * Vector3::Dot(a, dir)).normalized();
        // The projection above keeps `a` square to the new direction as long as the course turns
        // by less than a right angle between points.
        b = Vector3::Cross(dir, a);
        // The end rings shrink to 35 % of the radius, so the tube narrows at its tips instead of
        // stopping at full width.
        float taper = (i == 0 || i == n - 1) ? 0.35f : 1.0f;
        float radius = startRadius + (endRadius - startRadius) * i / static_cast<float>(n - 1);
        for (int s = 0; s < sides; ++s) {
            float ang = 2.0f * Mathf::PI * s / sides;
            v.push_back(points[i] + (a * std::cos(ang) + b * std::sin(ang)) * (radius * taper));
        }
    }
    for (int i = 0; i + 1 < n; ++i)
        for (int s = 0; s < sides; ++s) {
            int p = i * sides + s, q = i * sides + (s + 1) % sides;
            t.insert(t.end(), {p, p + sides, q + sides, p, q + sides, q});
        }
    // Each face outward from its own ring's centre.
    for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
        // Both triangles of a face start at p, on the nearer ring, and vertices are stored ring by
        // ring, so the division finds the centre: with 10 sides, vertex 37 belongs to point 3. The
        // swap leaves the first index in place.
        Vector3 centre = points[t[k] / sides];
        Vector3 n0 = Vector3::Cross(v[t[k + 1]] - v[t[k]], v[t[k + 2]] - v[t[k]]);
        if (Vector3::Dot(n0, v[t[k]] - centre) < 0) std::swap(t[k + 1], t[k + 2]);
    }
    return Finish(name, std::move(v), std::move(t));
}

std::shared_ptr<Mesh> BuildArc(float innerRadius, float outerRadius, float fromDeg, float toDeg,
                               float tickStep, float thickness, const std::string& name) {
    std::vector<Vector3> v;
    std::vector<int> t;
    auto quad = [&](Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3) {
        // A thin slab: front and back faces, so the arc reads from both sides.
        Vector3 dz{0, 0, thickness * 0.5f};
        int base = static_cast<int>(v.size());
        for (Vector3 p : {p0, p1, p2, p3}) v.push_back(p - dz);
        for (Vector3 p : {p0, p1, p2, p3}) v.push_back(p + dz);
        t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        t.insert(t.end(), {base + 4, base + 6, base + 5, base + 4, base + 7, base + 6});
    };
    auto at = [](float r, float deg) {
        float a = deg * Mathf::Deg2Rad;
        return Vector3{r * std::cos(a), r * std::sin(a), 0};
    };
    // One step for about 3 degrees, but at least 8: a 90 degree arc gets 30 steps, a 10 degree one
    // gets 8.
    const int steps = std::max(8, static_cast<int>(std::fabs(toDeg - fromDeg) / 3.0f));
    for (int i = 0; i < steps; ++i) {
        float d0 = fromDeg + (toDeg - fromDeg) * i / steps;
        float d1 = fromDeg + (toDeg - fromDeg) * (i + 1) / steps;
        quad(at(innerRadius, d0), at(outerRadius, d0), at(outerRadius, d1), at(innerRadius, d1));
    }
    if (tickStep > 0) {
        const float band = outerRadius - innerRadius;
        // The 0.01 degree of slack keeps the last tick when repeated adding overshoots toDeg
        // slightly. A zero step would never end, hence the test above.
        for (float d = fromDeg; d <= toDeg + 0.01f; d += tickStep) {
            int whole = static_cast<int>(std::lround(d - fromDeg));
            // Long ticks are counted from the start of the arc, not from zero: starting at 15 with
            // a step of 10, they fall at 15, 45 and 75. Ticks reach inward from the inner radius.
            float len = (whole % 30 == 0) ? band * 2.2f : band * 1.2f;
            float half = 0.45f;  // degrees of tick width
            quad(at(innerRadius - len, d - half), at(innerRadius, d - half),
                 at(innerRadius, d + half), at(innerRadius - len, d + half));
        }
    }
    auto mesh = std::make_shared<Mesh>(name);
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(std::move(t));
    mesh->RecalculateNormals();
    return mesh;
}

// The ring lies in the xy plane around z. Indices wrap in both directions, so no seam vertices are
// doubled: 4 segments and 3 sides make 12 vertices and 24 triangles.
std::shared_ptr<Mesh> BuildTorus(float radius, float tubeRadius, int segments, int sides,
                                 const std::string& name) {
    auto at = [=](float u, float w) {
        float a = u * 2 * Mathf::PI, b = w * 2 * Mathf::PI;
        float r = radius + tubeRadius * std::cos(b);
        return Vector3{r * std::cos(a), r * std::sin(a), tubeRadius * std::sin(b)};
    };
    std::vector<Vector3> v;
    std::vector<int> t;
    const int stride = segments;
    for (int r = 0; r < sides; ++r)
        for (int c = 0; c < segments; ++c) v.push_back(at(float(c) / segments, float(r) / sides));
    for (int r = 0; r < sides; ++r)
        for (int c = 0; c < segments; ++c) {
            int a = r * stride + c, b = r * stride + (c + 1) % segments;
            int d = ((r + 1) % sides) * stride + (c + 1) % segments,
                e = ((r + 1) % sides) * stride + c;
            t.insert(t.end(), {a, b, d, a, d, e});
        }
    for (std::size_t k = 0; k + 2 < t.size(); k += 3) {
        Vector3 p = v[t[k]];
        // The nearest point of the tube's centre line, from which the face must look away. This
        // holds while tubeRadius is smaller than radius.
        Vector3 ring = Vector3{p.x, p.y, 0}.normalized() * radius;
        Vector3 n0 = Vector3::Cross(v[t[k + 1]] - p, v[t[k + 2]] - p);
        if (Vector3::Dot(n0, p - ring) < 0) std::swap(t[k + 1], t[k + 2]);
    }
    return Finish(name, std::move(v), std::move(t));
}

// Recolours the given mesh itself and returns the same pointer, so a mesh shared with others must
// be copied first, as Anatomy does with the scanned structures.
std::shared_ptr<Mesh> Painted(std::shared_ptr<Mesh> mesh, Color c) {
    mesh->SetColor(c);
    return mesh;
}

std::shared_ptr<Mesh> Simplified(std::shared_ptr<Mesh> mesh, float ratio) {
#ifdef TREPHINE_HAVE_MESHOPTIMIZER
    // Small meshes and ratios of 1 or more return the same object, not a copy.
    if (!mesh || mesh->triangleCount() < 2000 || ratio >= 1) return mesh;
    const auto& v = mesh->vertices();
    std::vector<unsigned int> in(mesh->triangles().begin(), mesh->triangles().end());
    std::vector<unsigned int> out(in.size());
    // Counted in indices and kept a multiple of three: 10,000 triangles at 0.25 give 7,500
    // indices. The simplifier stops earlier if going on would exceed its error limit of 0.02,
    // relative to the mesh's size, so the result may stay above the target.
    const std::size_t target = static_cast<std::size_t>(in.size() / 3 * ratio) * 3;
    out.resize(meshopt_simplify(out.data(), in.data(), in.size(), &v[0].x, v.size(),
                                sizeof(Vector3), target, 0.02f));
    // Only the vertices the kept triangles use, in first-use order.
    std::vector<int> remap(v.size(), -1), tris;
    std::vector<int> used;
    for (unsigned int i : out) {
        if (remap[i] < 0) {
            remap[i] = static_cast<int>(used.size());
            used.push_back(static_cast<int>(i));
        }
        tris.push_back(remap[i]);
    }
    auto result = std::make_shared<Mesh>(mesh->name);
    std::vector<Vector3> pos, nrm;
    std::vector<Color> col;
    for (int i : used) {
        pos.push_back(v[i]);
        if (i < static_cast<int>(mesh->normals().size())) nrm.push_back(mesh->normals()[i]);
        if (i < static_cast<int>(mesh->colors().size())) col.push_back(mesh->colors()[i]);
    }
    result->SetVertices(std::move(pos));
    // Normals and colours are taken over only if every kept vertex had one; otherwise their lists
    // would not line up with the positions.
    if (nrm.size() == used.size()) result->SetNormals(std::move(nrm));
    if (col.size() == used.size()) result->SetColors(std::move(col));
    result->SetTriangles(std::move(tris));
    if (result->normals().empty()) result->RecalculateNormals();
    return result;
#else
    (void)ratio;
    return mesh;
#endif
}

// Parts must not be null, though they may be empty. Their normals are carried over rather than
// recomputed, so each part keeps its own shading.
std::shared_ptr<Mesh> Merge(const std::vector<std::shared_ptr<Mesh>>& parts,
                            const std::string& name) {
    std::vector<Vector3> v, n;
    std::vector<Color> colors;
    std::vector<int> t;
    bool anyColor = false;
    for (const auto& p : parts) anyColor = anyColor || !p->colors().empty();
    for (const auto& p : parts) {
        // Indices shift by the vertices already gathered: after a first part of 130, index 5 of
        // the second becomes 135.
        int base = static_cast<int>(v.size());
        v.insert(v.end(), p->vertices().begin(), p->vertices().end());
        n.insert(n.end(), p->normals().begin(), p->normals().end());
        // A part without normals is filled up with upward ones, so the next part's normals still
        // start at its own first vertex.
        n.resize(v.size(), Vector3{0, 1, 0});
        // Once one part has colours, the uncoloured ones are filled with white to keep one colour
        // for each vertex.
        if (anyColor) {
            if (p->colors().empty())
                colors.insert(colors.end(), p->vertices().size(), Color::white());
            else
                colors.insert(colors.end(), p->colors().begin(), p->colors().end());
        }
        for (int i : p->triangles()) t.push_back(i + base);
    }
    auto mesh = std::make_shared<Mesh>(name);
    mesh->SetVertices(std::move(v));
    mesh->SetNormals(std::move(n));
    if (anyColor) mesh->SetColors(std::move(colors));
    mesh->SetTriangles(std::move(t));
    mesh->RecalculateBounds();
    return mesh;
}

std::shared_ptr<Mesh> Transformed(const Mesh& mesh, Vector3 offset, Quaternion rotation,
                                  Vector3 scale) {
    auto out = std::make_shared<Mesh>(mesh);
    std::vector<Vector3> v = mesh.vertices(), n = mesh.normals();
    for (auto& p : v) p = rotation * Vector3::Scale(p, scale) + offset;
    // Normals are divided by the scale so they stay square to a stretched surface: at scale (2, 1,
    // 1), (0.71, 0.71, 0) becomes about (0.45, 0.89, 0). No component of the scale may be zero.
    for (auto& q : n)
        q = (rotation * Vector3{q.x / scale.x, q.y / scale.y, q.z / scale.z}).normalized();
    out->SetVertices(std::move(v));
    out->SetNormals(std::move(n));
    out->RecalculateBounds();
    return out;
}

// The object refers to the mesh and does not copy it; BuildPosterViews hangs the same meshes in
// two views, so a change to one shows in both.
SceneObject* AddMeshObject(SceneObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                           std::shared_ptr<Material> material, Vector3 localPosition) {
    SceneObject* o = AddEmpty(parent, name, localPosition);
    o->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
    o->AddComponent<MeshRenderer>()->SetSharedMaterial(std::move(material));
    return o;
}

SceneObject* AddEmpty(SceneObject* parent, const std::string& name, Vector3 localPosition) {
    SceneObject* o = CreateObject(name, parent);
    o->transform().SetLocalPosition(localPosition);
    return o;
}

// The alpha alone picks the render mode: the poster's ghost at 0.22 is drawn transparent, and a
// colour with alpha 1 is opaque.
std::shared_ptr<Material> MakeMaterial(const std::string& name, Color color, bool doubleSided) {
    auto m = std::make_shared<Material>(
        name, color,
        color.a < 1.0f ? Material::RenderMode::Transparent : Material::RenderMode::Opaque);
    m->doubleSided = doubleSided;
    return m;
}

}  // namespace trephine::models
