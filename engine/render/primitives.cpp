// Procedural mesh builders. Faces wind clockwise seen from outside (left-handed space).
#include "engine/render/primitives.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace trephine::Primitives {

namespace {

struct Builder {
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;

    int Add(Vector3 p, Vector3 normal, Vector2 tex) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(tex);
        return static_cast<int>(v.size()) - 1;
    }
    // Quad a-b-c-d clockwise seen from the front.
    void Quad(int a, int b, int c, int d) { t.insert(t.end(), {a, b, c, a, c, d}); }
    std::shared_ptr<Mesh> Finish(const char* name) {
        auto mesh = std::make_shared<Mesh>(name);
        mesh->SetVertices(std::move(v));
        mesh->SetNormals(std::move(n));
        mesh->SetUV(std::move(uv));
        mesh->SetTriangles(std::move(t));
        return mesh;
    }
};

// Grid of (segments + 1) x (rings + 1) vertices from a surface function of (u, v) in [0, 1]^2,
// u around the y axis, v from bottom to top.
template <typename Surface>
void Lathe(Builder& b, int segments, int rings, Surface surface) {
    const int base = static_cast<int>(b.v.size());
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            float u = static_cast<float>(s) / segments, w = static_cast<float>(r) / rings;
            auto [p, normal] = surface(u, w);
            b.Add(p, normal, {u, w});
        }
    const int row = segments + 1;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            int a = base + r * row + s;
            // Around +y with increasing angle towards +z: seen from outside, a -> up -> next
            // is clockwise.
            b.Quad(a, a + row, a + row + 1, a + 1);
        }
}

struct SurfacePoint {
    Vector3 p, n;
};

}  // namespace

std::shared_ptr<Mesh> CreateBox(Vector3 size) {
    Builder b;
    Vector3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes (right, up) as seen from outside.
    struct Face {
        Vector3 normal, right, up;
    };
    const Face faces[] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& f : faces) {
        auto corner = [&](float x, float y) {
            Vector3 p = f.normal + f.right * x + f.up * y;
            return Vector3::Scale(p, h);
        };
        int a = b.Add(corner(-1, -1), f.normal, {0, 0});
        int c1 = b.Add(corner(-1, 1), f.normal, {0, 1});
        int c2 = b.Add(corner(1, 1), f.normal, {1, 1});
        int d = b.Add(corner(1, -1), f.normal, {1, 0});
        b.Quad(a, c1, c2, d);
    }
    return b.Finish("Box");
}

std::shared_ptr<Mesh> CreateEllipsoid(Vector3 radii, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    Lathe(b, segments, rings, [&](float u, float w) {
        float theta = u * 2.0f * Mathf::PI, phi = (w - 0.5f) * Mathf::PI;
        Vector3 unit{std::cos(phi) * std::cos(theta), std::sin(phi),
                     std::cos(phi) * std::sin(theta)};
        Vector3 p = Vector3::Scale(unit, radii);
        // The ellipsoid's normal is the gradient: unit / radii, normalised.
        Vector3 n = Vector3{unit.x / radii.x, unit.y / radii.y, unit.z / radii.z}.normalized();
        return SurfacePoint{p, n};
    });
    return b.Finish("Ellipsoid");
}

std::shared_ptr<Mesh> CreateSphere(float radius, int segments, int rings) {
    auto mesh = CreateEllipsoid({radius, radius, radius}, segments, rings);
    mesh->name = "Sphere";
    return mesh;
}

namespace {

void Cap(Builder& b, float y, float radius, int segments, bool top) {
    Vector3 normal{0, top ? 1.0f : -1.0f, 0};
    int centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
    int first = static_cast<int>(b.v.size());
    for (int s = 0; s <= segments; ++s) {
        float a = static_cast<float>(s) / segments * 2.0f * Mathf::PI;
        b.Add({std::cos(a) * radius, y, std::sin(a) * radius}, normal,
              {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    for (int s = 0; s < segments; ++s) {
        // Angle grows from +x towards +z: clockwise seen from above, so the top keeps it.
        if (top)
            b.t.insert(b.t.end(), {centre, first + s + 1, first + s});
        else
            b.t.insert(b.t.end(), {centre, first + s, first + s + 1});
    }
}

}  // namespace

std::shared_ptr<Mesh> CreateCylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    float h = height * 0.5f;
    Lathe(b, segments, 1, [&](float u, float w) {
        float a = u * 2.0f * Mathf::PI;
        Vector3 n{std::cos(a), 0, std::sin(a)};
        return SurfacePoint{{n.x * radius, -h + w * height, n.z * radius}, n};
    });
    Cap(b, h, radius, segments, true);
    Cap(b, -h, radius, segments, false);
    return b.Finish("Cylinder");
}

std::shared_ptr<Mesh> CreatePlane(float width, float depth, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    Builder b;
    const int row = subdivisions + 1;
    for (int j = 0; j <= subdivisions; ++j)
        for (int i = 0; i <= subdivisions; ++i) {
            float u = static_cast<float>(i) / subdivisions,
                  w = static_cast<float>(j) / subdivisions;
            b.Add({(u - 0.5f) * width, 0, (w - 0.5f) * depth}, {0, 1, 0}, {u, w});
        }
    for (int j = 0; j < subdivisions; ++j)
        for (int i = 0; i < subdivisions; ++i) {
            int a = j * row + i;
            // Seen from above (+y) with x right and z up the screen: a -> a+row -> a+row+1 is
            // clockwise.
            b.Quad(a, a + row, a + row + 1, a + 1);
        }
    return b.Finish("Plane");
}

std::shared_ptr<Mesh> CreateCapsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    Builder b;
    float half = std::max(height * 0.5f - radius, 0.0f);
    // One lathe over the two hemispheres and the straight part between them: rows 0..rings are
    // the lower hemisphere, rings+1..2*rings+1 the upper; the straight part is the gap.
    const int total = 2 * rings + 1;
    Lathe(b, segments, total, [&](float u, float w) {
        int r = static_cast<int>(std::lround(w * total));
        bool upper = r > rings;
        float local =
            upper ? static_cast<float>(r - rings - 1) / rings : static_cast<float>(r) / rings;
        float phi = upper ? local * 0.5f * Mathf::PI : (local - 1.0f) * 0.5f * Mathf::PI;
        float theta = u * 2.0f * Mathf::PI;
        Vector3 n{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
        Vector3 p = n * radius + Vector3{0, upper ? half : -half, 0};
        return SurfacePoint{p, n};
    });
    return b.Finish("Capsule");
}

}  // namespace trephine::Primitives
