// The landmarks of the endonasal corridor measured on the scanned head, and the parts built on
// them. The template's segmented air is a coarse 1 mm picture of the nasal cavity and the
// sphenoid sinus (patchy in the nose, where the walls are thinner than a voxel), so the cavities'
// walls, the turbinates and the sellar landmarks are shaped here and fitted to its extents, to
// the sella and gland and to the carotids' course in the same head.
#include "scenes/models/tns_parts.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/render/primitives.h"
#include "engine/resources/model.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

// Scene lengths are in metres and the anatomy is written in millimetres, so 14 * mm is 0.014. A
// bare number added to a position here would be metres.
constexpr float mm = 0.001f;

// kDark paints the choana and the left ostium, which are thin dark discs laid where an opening
// should appear, not holes cut in a mesh.
const Color kMucosa{0.86f, 0.50f, 0.48f, 1}, kBoneColor{0.90f, 0.85f, 0.74f, 1},
    kDuraColor{0.62f, 0.64f, 0.78f, 1}, kGlandColor{0.88f, 0.62f, 0.55f, 1},
    kTumourColor{0.78f, 0.70f, 0.52f, 1}, kNerveColor{0.95f, 0.93f, 0.78f, 1},
    kArteryColor{0.80f, 0.14f, 0.14f, 1}, kDark{0.18f, 0.06f, 0.06f, 1},
    kGraftColor{0.96f, 0.92f, 0.66f, 1}, kPackingColor{0.96f, 0.96f, 0.96f, 1};

// Eases from 0 at a to 1 at b with zero slope at both ends, so profiles built from it join their
// flat stretches without a crease. a and b must differ, since their difference is the divisor.
// Smooth(0.1, 0.45, 0.275) gives t = 0.5 and returns 0.5.
float Smooth(float a, float b, float x) {
    float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Per-axis low and high percentiles of a mesh's vertices: the extent of a segmented part
// without the odd voxel that strays from it.
void Extent(const Mesh& mesh, float q, Vector3& lo, Vector3& hi) {
    // The mesh must have vertices, because size() - 1 is unsigned and would wrap on an empty one;
    // the caller checks the vertex counts before it comes here.
    const auto& v = mesh.vertices();
    std::vector<float> axis(v.size());
    float out[2][3];
    for (int k = 0; k < 3; ++k) {
        for (std::size_t i = 0; i < v.size(); ++i)
            axis[i] = k == 0 ? v[i].x : k == 1 ? v[i].y : v[i].z;
        // Each axis is sorted by itself, so lo and hi are corners of a trimmed box and need not be
        // vertices of the mesh.
        std::sort(axis.begin(), axis.end());
        // The index is cut to a whole number: with 101 vertices and q = 0.02 the low value is
        // entry 2 and the high one entry 98.
        out[0][k] = axis[static_cast<std::size_t>(q * (axis.size() - 1))];
        out[1][k] = axis[static_cast<std::size_t>((1 - q) * (axis.size() - 1))];
    }
    lo = {out[0][0], out[0][1], out[0][2]};
    hi = {out[1][0], out[1][1], out[1][2]};
}

// A measured value when it lies within `tolerance` of the template's, else the template's: a
// segmentation gone astray must not throw the corridor out of the head.
float Fit(float measured, float standard, float tolerance, const char* what, bool& fitted) {
    // A difference equal to the tolerance still passes. With the template's nasal floor at -71 mm
    // and a tolerance of 12 mm, a measured -60 mm is kept and -58 mm is replaced. A NaN fails the
    // comparison and so falls back too.
    if (std::fabs(measured - standard) <= tolerance) return measured;
    Log::Warning(std::string("Transsphenoidal model: the scanned ") + what +
                 " lies far from the template's; the template's is used");
    // The flag is cleared here and not set again, so one rejected measure marks the whole fit as
    // not from the scan, even though the accepted measures stay in use.
    fitted = false;
    return standard;
}

// The superellipse of exponent 4 (a rounded rectangle) at angle a.
Vector2 RoundedRect(float a, float hx, float hy) {
    // Taking the square root of |cos| and |sin| makes (x/hx)^4 + (y/hy)^4 equal cos² + sin² = 1,
    // and copysign puts the point back in its quadrant. At 45 degrees the point lies at 0.84 of
    // each half size, where an ellipse would give 0.71.
    float c = std::cos(a), s = std::sin(a);
    return {hx * std::copysign(std::sqrt(std::fabs(c)), c),
            hy * std::copysign(std::sqrt(std::fabs(s)), s)};
}

// A thin plate between x0 and x1 whose height follows the cavity along z, relative to pivot.
std::shared_ptr<Mesh> Slab(float x0, float x1, float z0, float z1,
                           const std::function<Vector2(float z)>& yRange, Vector3 pivot,
                           Color color, const std::string& name, int steps = 12) {
    // The plate is a row of four-cornered rings, one per z step, joined by side quads and closed
    // by a cap at each end. With 12 steps that makes 13 rings and 52 vertices.
    std::vector<Vector3> v;
    std::vector<int> t;
    for (int i = 0; i <= steps; ++i) {
        // i runs up to steps inclusive, so the last ring lies on z1 and neighbouring plates that
        // share a z value meet without a gap.
        float z = z0 + (z1 - z0) * i / steps;
        Vector2 y = yRange(z);
        for (Vector3 p :
             {Vector3{x0, y.x, z}, Vector3{x1, y.x, z}, Vector3{x1, y.y, z}, Vector3{x0, y.y, z}})
            v.push_back(p - pivot);
    }
    for (int i = 0; i < steps; ++i)
        for (int k = 0; k < 4; ++k) {
            // a and b are neighbouring corners of one ring, c and d the same corners of the next.
            // The modulo joins corner 3 back to corner 0 and so closes the fourth side.
            int a = i * 4 + k, b = i * 4 + (k + 1) % 4, c = a + 4, d = b + 4;
            t.insert(t.end(), {a, b, c, b, d, c});
        }
    // Both caps use the same corner order although they look opposite ways, so the winding is left
    // to OrientOutward below. The point it gets is the middle of the plate, relative to the pivot
    // as the vertices are.
    for (int end : {0, steps}) {
        int o = end * 4;
        t.insert(t.end(), {o, o + 1, o + 2, o, o + 2, o + 3});
    }
    auto mesh = std::make_shared<Mesh>(name);
    mesh->SetVertices(std::move(v));
    mesh->SetTriangles(std::move(t));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    OrientOutward(*mesh, Vector3{(x0 + x1) / 2,
                                 yRange((z0 + z1) / 2).x * 0.5f + yRange((z0 + z1) / 2).y * 0.5f,
                                 (z0 + z1) / 2} -
                             pivot);
    return Painted(mesh, color);
}

// The offset moves the mesh inside the part's own frame, so a part can turn about a pivot that
// isn't its centre, as the middle turbinate does about its hinge.
std::shared_ptr<Mesh> Ellipsoid(Vector3 radii, Vector3 offset, Color color, int segments = 20,
                                int rings = 12) {
    return Painted(Transformed(*Primitives::CreateEllipsoid(radii, segments, rings), offset),
                   color);
}

// A band of an ellipsoid's surface round an axis: the directions d from the centre whose
// d·axis lies between cosFrom and cosTo, laid out in rings about the axis so that an opening
// (a cap left out round the axis) has a clean round edge.
struct Band {
    Vector3 axis;
    // A cosine of 1 is the pole on the axis and -1 the pole opposite, with cosFrom the smaller of
    // the two. {0.2, 1} covers the cap from the pole out to about 78 degrees, and {-1, 0} is the
    // half that faces away from the axis.
    float cosFrom, cosTo;
};
std::shared_ptr<Mesh> EllipsoidPatch(Vector3 centre, Vector3 radii, Band band, Vector3 pivot,
                                     Color color, const std::string& name) {
    const Vector3 a = band.axis.normalized();
    // The helper vector must not be parallel to the axis, or the cross product would have no
    // direction. An upright axis, such as the one given for the sella's bowl, therefore uses right
    // instead of up.
    const Vector3 e1 = Vector3::Cross(std::fabs(a.y) < 0.9f ? Vector3::up() : Vector3::right(), a)
                           .normalized(),
                  e2 = Vector3::Cross(a, e1);
    // acos falls as the cosine rises, so cosTo gives the starting angle and cosFrom the end. A
    // band from 0.2 to 0.84 runs from about 33 to 78 degrees off the axis.
    const float t0 = std::acos(std::clamp(band.cosTo, -1.0f, 1.0f)),
                t1 = std::acos(std::clamp(band.cosFrom, -1.0f, 1.0f));
    SurfaceGrid g;
    g.columns = 64;
    g.rows = 16;
    g.wrapU = true;
    g.position = [=](float u, float v) {
        float phi = u * 2 * Mathf::PI, theta = t0 + (t1 - t0) * v;
        // d is a unit direction that is stretched by the radii afterwards, so the band's angles
        // hold on the unit sphere and the opening's edge on a flattened ellipsoid is an oval.
        Vector3 d =
            a * std::cos(theta) + (e1 * std::cos(phi) + e2 * std::sin(phi)) * std::sin(theta);
        return centre - pivot + Vector3::Scale(d, radii);
    };
    return Painted(BuildSurface(g, centre - pivot, name), color);
}

// The sphenoid face: the rounded rectangle that closes the back of the nasal cavity above the
// choanae, with an elliptic opening (the ostium, then the widened sphenoidotomy).
std::shared_ptr<Mesh> FaceWithOpening(const TnsLandmarks& l, Vector3 holeCentre, Vector2 hole,
                                      const std::string& name) {
    // SphenoidotomyOpening works out the same top and bottom, and NasalSectionAt the same roof at
    // the back. Change them together, or the widened hole and the cavity's end will no longer
    // match this plate.
    const float top = std::max(l.nasalRoof, l.sinusMax.y - 1 * mm);
    // The choana's centre lies 4.5 mm above the nasal floor, so the plate starts 9 mm above it and
    // leaves the choana free below.
    const float bottom = l.choana.y + 4.5f * mm;
    const Vector2 oc{l.pituitary.x, (top + bottom) / 2};
    const Vector2 oh{l.halfWidth, (top - bottom) / 2};
    const Vector3 pivot{holeCentre.x, holeCentre.y, l.faceZ};
    SurfaceGrid g;
    g.columns = 48;
    g.rows = 6;
    g.wrapU = true;
    // u goes round the hole and v runs from its rim at 0 to the plate's outline at 1, along
    // straight spokes at equal angles. The hole has to lie inside the outline, or the spokes would
    // fold over.
    g.position = [=](float u, float v) {
        float a = u * 2 * Mathf::PI;
        Vector2 inner{holeCentre.x + hole.x * std::cos(a), holeCentre.y + hole.y * std::sin(a)};
        Vector2 outer = oc + RoundedRect(a, oh.x, oh.y);
        Vector2 p = inner + (outer - inner) * v;
        return Vector3{p.x, p.y, l.faceZ} - pivot;
    };
    g.color = [](float u, float v) {
        // The brightness ripples between 0.86 and 1. The inner sine makes two whole turns as u
        // goes from 0 to 1, so the colour matches where the ring closes.
        float k = 0.93f + 0.07f * std::sin(v * 7.0f + std::sin(u * 12.566f));
        return Color{kMucosa.r * k, kMucosa.g * k, kMucosa.b * k, 1};
    };
    // The point passed along lies 10 mm behind the plate, on the sinus side, as a flat plate
    // encloses no centre that could be used.
    return BuildSurface(g, Vector3{0, 0, -0.01f}, name);
}

}  // namespace

// Gives the cavity's cross-section at depth z. The cavity mesh, the septum plates and
// InTnsCorridor all take their size from it, so a change here moves the drawn walls and the
// permitted space together.
NasalSection NasalSectionAt(const TnsLandmarks& l, float z) {
    // s is 0 at the sphenoid face and 1 at the nasal front. It is clamped, so a z beyond either
    // end gets the section of that end. The front and the face must not share a z.
    const float s = std::clamp((z - l.faceZ) / (l.nasalFront - l.faceZ), 0.0f, 1.0f);
    const float h = l.nasalRoof - l.nasalFloor;
    const float roofBack = std::max(l.nasalRoof, l.sinusMax.y - 1 * mm);
    // The roof stays high over the sphenoethmoidal recess, then falls to the cribriform level.
    float roof = roofBack + (l.nasalRoof - roofBack) * Smooth(0.1f, 0.45f, s);
    // Over the front 45% of the length the roof drops to 0.45 of the cavity's height. With the
    // template's height of 24.5 mm it ends about 11 mm above the floor at the nostrils.
    roof += (l.nasalFloor + 0.45f * h - roof) * Smooth(0.55f, 1.0f, s);
    // The half width shrinks by a quarter over the same stretch, from 14 mm to 10.5 mm with the
    // template's numbers.
    float w = l.halfWidth * (1.0f - 0.25f * Smooth(0.55f, 1.0f, s));
    return {w, l.nasalFloor, roof};
}

// Gives the one ellipse used both for the hole in SphenoidFace_Opened and for the way through in
// InTnsCorridor, so what looks open is also passable.
void SphenoidotomyOpening(const TnsLandmarks& l, Vector3& centre, Vector2& half) {
    const float top = std::max(l.nasalRoof, l.sinusMax.y - 1 * mm);
    const float bottom = l.choana.y + 4.5f * mm;
    // The centre sits 0.5 mm above the plate's middle. With the 1.2 mm taken off the half height,
    // this leaves a rim of 0.7 mm above the hole and 1.7 mm below it.
    centre = {l.pituitary.x + 1 * mm, (top + bottom) / 2 + 0.5f * mm, l.faceZ};
    // At least 3 mm of face stays on each side of the cavity's half width. A half width of 14 mm
    // would allow 11, so the 9 mm limit applies; at 11 mm the hole would narrow to 8.
    half = {std::min(l.halfWidth - 3 * mm, 9 * mm), (top - bottom) / 2 - 1.2f * mm};
}

namespace {

bool InSuperellipse(float dx, float dy, float hx, float hy) {
    // A clearance larger than the section leaves no room at all. Without this test the even power
    // would hide the negative sign and accept points.
    if (hx <= 0 || hy <= 0) return false;
    // The fourth power lets points reach into the corners: one at 0.8 of both half sizes sums to
    // 0.82 and is inside, where an ellipse would give 1.28.
    return std::pow(std::fabs(dx) / hx, 4.0f) + std::pow(std::fabs(dy) / hy, 4.0f) <= 1.0f;
}

// The sinus as a rounded box (exponent 4) between its measured walls.
void SinusShape(const TnsLandmarks& l, Vector3& c, Vector3& r) {
    // The front wall is taken at the sphenoid face and not at sinusMax.z, so the sinus meets the
    // face plate without a gap. With the template's values the box runs from z = 15 to 43 mm,
    // centred on 29.
    c = {(l.sinusMin.x + l.sinusMax.x) / 2, (l.sinusMin.y + l.sinusMax.y) / 2,
         (l.sinusMin.z + l.faceZ) / 2};
    // The width gets an extra 1 mm on each side, while height and depth keep the measured walls.
    r = {(l.sinusMax.x - l.sinusMin.x) / 2 + 1 * mm, (l.sinusMax.y - l.sinusMin.y) / 2,
         (l.faceZ - l.sinusMin.z) / 2};
}

}  // namespace

// Decides by depth, from front to back: free space before the nostrils, then the nasal section,
// then the opening and the sinus. Clearance is taken off each half size, so a tool's radius can be
// passed to test the point on its axis.
bool InTnsCorridor(const TnsLandmarks& l, Vector3 p, float clearance, bool opened) {
    // No side limits apply here, so a point this far forward is accepted whatever its x and y.
    if (p.z >= l.nasalFront - 1 * mm) return true;  // at or in front of the nostrils
    if (p.z >= l.faceZ) {
        NasalSection s = NasalSectionAt(l, p.z);
        const float cy = (s.floor + s.roof) / 2;
        return InSuperellipse(p.x - l.pituitary.x, p.y - cy, s.halfWidth - clearance,
                              (s.roof - s.floor) / 2 - clearance);
    }
    // While the face is closed, whatever lies behind it is out of reach, including the first few
    // millimetres of the rim.
    if (!opened) return false;
    // Through the sphenoidotomy: the opening's rim is a few millimetres deep.
    Vector3 oc;
    Vector2 oh;
    SphenoidotomyOpening(l, oc, oh);
    // A point in these 4 mm may lie in the opening or in the sinus box; one that misses the
    // opening goes on to the sinus test below.
    if (p.z > l.faceZ - 4 * mm) {
        float dx = (p.x - oc.x) / (oh.x - clearance), dy = (p.y - oc.y) / (oh.y - clearance);
        // The size checks stand before the use of dx and dy, so a quotient made with a zero or
        // negative half size cannot let a point through.
        if (oh.x > clearance && oh.y > clearance && dx * dx + dy * dy <= 1) return true;
    }
    Vector3 c, r;
    SinusShape(l, c, r);
    Vector3 d = p - c;
    // This is the same exponent 4 box that the SphenoidSinus mesh is drawn from, shrunk by the
    // clearance on each axis.
    float q = std::pow(std::fabs(d.x) / (r.x - clearance), 4.0f) +
              std::pow(std::fabs(d.y) / (r.y - clearance), 4.0f) +
              std::pow(std::fabs(d.z) / (r.z - clearance), 4.0f);
    return q <= 1.0f;
}

// Works in three steps: template values first, then the scan's values where they are plausible,
// then the points derived from whichever won. The derivations stand outside the try block, so a
// failed load still yields a full set.
TnsLandmarks MeasureTnsLandmarks() {
    TnsLandmarks l;
    // The template's landmarks (head space of the asset build's head), which a scan replaces.
    l.nasalFloor = -71 * mm;
    l.nasalRoof = -46.5f * mm;
    l.nasalFront = 106 * mm;
    l.halfWidth = 14 * mm;
    l.faceZ = 43 * mm;
    l.sinusMin = {-12.5f * mm, -64 * mm, 15 * mm};
    l.sinusMax = {14.5f * mm, -43 * mm, 42 * mm};
    l.pituitary = {0.5f * mm, -39 * mm, 20.5f * mm};
    l.pituitaryRadii = {6.5f * mm, 3.5f * mm, 5 * mm};
    // Index 0 is the left side at negative x and index 1 the right. The landmark arrays and the
    // loops over s follow the same order.
    float carotidX[2] = {-15 * mm, 15.5f * mm};
    try {
        auto head = HeadAnatomy::Load();
        auto nasal = head->Find("NasalCavity"), sinus = head->Find("SphenoidSinus");
        auto gland = head->Find("PituitaryGland");
        // If a part is missing or has too few vertices, the whole scan is passed over and the
        // template stays. The counts also keep Extent from running on an empty mesh.
        if (nasal && sinus && gland && nasal->vertexCount() > 100 && sinus->vertexCount() > 100 &&
            gland->vertexCount() > 10) {
            bool fitted = true;
            Vector3 lo, hi;
            // Dropping 2% of the vertices at each end keeps strays from widening the cavity.
            Extent(*nasal, 0.02f, lo, hi);
            l.nasalFloor = Fit(lo.y, l.nasalFloor, 12 * mm, "nasal floor", fitted);
            l.nasalRoof = Fit(hi.y, l.nasalRoof, 12 * mm, "nasal roof", fitted);
            l.halfWidth = Fit((hi.x - lo.x) / 2, l.halfWidth, 6 * mm, "nasal cavity", fitted);
            // The nostrils are measured with a finer cut of 0.5%, because the 2% used above would
            // trim more off the front end.
            Extent(*nasal, 0.005f, lo, hi);
            l.nasalFront = Fit(hi.z - 2 * mm, l.nasalFront, 15 * mm, "nostrils", fitted);
            Extent(*sinus, 0.02f, lo, hi);
            l.sinusMin = {Fit(lo.x, l.sinusMin.x, 8 * mm, "sphenoid sinus", fitted),
                          Fit(lo.y, l.sinusMin.y, 10 * mm, "sphenoid sinus", fitted),
                          Fit(lo.z, l.sinusMin.z, 10 * mm, "sphenoid sinus", fitted)};
            l.sinusMax = {Fit(hi.x, l.sinusMax.x, 8 * mm, "sphenoid sinus", fitted),
                          Fit(hi.y, l.sinusMax.y, 10 * mm, "sphenoid sinus", fitted),
                          Fit(hi.z, l.sinusMax.z, 10 * mm, "sphenoid sinus", fitted)};
            // The face lies 1 mm in front of the sinus's air, the same step as between the
            // template's 42 and 43 mm. It must follow the fit of sinusMax, which it reads.
            l.faceZ = l.sinusMax.z + 1 * mm;
            const Bounds& b = gland->bounds();
            l.pituitary = {Fit(b.center.x, l.pituitary.x, 6 * mm, "gland", fitted),
                           Fit(b.center.y, l.pituitary.y, 10 * mm, "gland", fitted),
                           Fit(b.center.z, l.pituitary.z, 10 * mm, "gland", fitted)};
            // The radii are clamped and not compared with the template, so an odd gland size is
            // limited without clearing the fitted flag. A half height of 2 mm becomes 2.5.
            l.pituitaryRadii = {std::clamp(b.extents.x, 4 * mm, 9 * mm),
                                std::clamp(b.extents.y, 2.5f * mm, 6 * mm),
                                std::clamp(b.extents.z, 3.5f * mm, 8 * mm)};
            // The cavernous carotids: the arteries' points beside the sella.
            for (int s = 0; s < 2; ++s) {
                auto ica = head->Find(s ? "InternalCarotid_R" : "InternalCarotid_L");
                // A missing artery keeps the template's x for its side, and the other side is
                // still measured.
                if (!ica) continue;
                float sum = 0;
                int n = 0;
                // The mean x is taken from the stretch of artery between 12 mm below and 4 mm
                // above the gland's centre and within 8 mm of it in z, so its course in the neck
                // doesn't shift the result.
                for (Vector3 p : ica->vertices())
                    if (p.y > l.pituitary.y - 12 * mm && p.y < l.pituitary.y + 4 * mm &&
                        std::fabs(p.z - l.pituitary.z) < 8 * mm) {
                        sum += p.x;
                        ++n;
                    }
                // With no points in the window there is no mean to divide out, and the template's
                // x stays.
                if (n) carotidX[s] = Fit(sum / n, carotidX[s], 8 * mm, "carotid", fitted);
            }
            // Reached when the scan was used, so an exception earlier in the block leaves the flag
            // at its default.
            l.fromScan = fitted;
        }
    } catch (const ModelError& e) {
        Log::Warning(std::string("Transsphenoidal model: ") + e.what() +
                     "; the template's landmarks are used");
    }

    // Everything else follows from those measures.
    const float mid = l.pituitary.x, h = l.nasalRoof - l.nasalFloor, L = l.nasalFront - l.faceZ;
    const Vector3& P = l.pituitary;
    const Vector3& R = l.pituitaryRadii;
    // The sinus's air rises round the sella's floor (the sellar type of pneumatisation).
    l.sinusMax.y = std::max(l.sinusMax.y, P.y - 1 * mm);
    // The nostril, the vestibule, the choana and the ostium all lie on the +x side of the midline,
    // so the approach follows the right nasal passage.
    l.nostril = {mid + 5.5f * mm, l.nasalFloor + 5.5f * mm, l.nasalFront - 2 * mm};
    l.vestibule = {mid + 5.5f * mm, l.nasalFloor + 6.5f * mm, l.nasalFront - 12 * mm};
    l.choana = {mid + 5 * mm, l.nasalFloor + 4.5f * mm, l.faceZ + 2 * mm};
    // Must be read after sinusMax.y has been raised above. With the template that gives -40 mm, so
    // roofBack is -41 and the ostium lies at y = -46.5 mm.
    const float roofBack = std::max(l.nasalRoof, l.sinusMax.y - 1 * mm);
    l.ostium = {mid + 4 * mm, roofBack - 5.5f * mm, l.faceZ};
    l.sphenoethmoidalRecess = l.ostium + Vector3{0, 0, 5 * mm};
    // The head's height follows the cavity but stops at 16.5 mm above the floor. A cavity 24.5 mm
    // high gives 16.2 mm, so there the proportion applies.
    l.middleTurbinateHead = {mid + l.halfWidth - 6.5f * mm,
                             l.nasalFloor + std::min(16.5f * mm, 0.66f * h), l.faceZ + 0.62f * L};
    // (-0.6, 0.8) in y and z is a unit direction, and the radii grow by the same 2 mm as
    // floorRadii in BuildTnsParts. The point therefore lies on the middle of the bony floor patch,
    // which uses it as pivot: 3.3 mm below and 5.6 mm in front of the template's gland centre.
    l.sellarFloor = P + Vector3{0, -0.6f * (R.y + 2 * mm), 0.8f * (R.z + 2 * mm)};
    // The tuberculum, the planum and the optic prominences hang from this height just under the
    // sinus roof, so they move with it.
    const float roofY = l.sinusMax.y - 0.8f * mm;
    l.tuberculum = {mid, roofY, P.z + R.z + 3.5f * mm};
    l.planum = {mid, roofY, l.tuberculum.z + 7 * mm};
    l.clivalRecess = {mid, P.y - R.y - 12 * mm, l.sinusMin.z + 3 * mm};
    for (int s = 0; s < 2; ++s) {
        const float side = s ? 1.0f : -1.0f;
        // The bulge is set 2.5 mm towards the midline from the artery's mean x, where it shows on
        // the sinus wall. The template's left artery at -15 mm gives -12.5.
        l.carotidProminence[s] = {carotidX[s] - side * 2.5f * mm, P.y - 6.5f * mm, P.z + 1 * mm};
        l.opticProminence[s] = {mid + side * 9.5f * mm, roofY - 1.7f * mm, l.tuberculum.z + 2 * mm};
        // The recess lies halfway between the optic and carotid bulges, then 1 mm outwards and 2
        // mm forwards.
        l.opticoCarotidRecess[s] = (l.opticProminence[s] + l.carotidProminence[s]) * 0.5f +
                                   Vector3{side * 1 * mm, 0, 2 * mm};
        l.opticCanal[s] = {mid + side * 9.5f * mm, P.y + 1 * mm, l.tuberculum.z + 3 * mm};
    }
    // The tumour's centre is raised and its half height grows by 5 mm, so most of the growth goes
    // upwards. With the template its top reaches y = -27 mm, while the gland's is at -35.5.
    l.tumour = P + Vector3{0, 3.5f * mm, 0.5f * mm};
    l.tumourRadii = R + Vector3{1.5f * mm, 5 * mm, 1.5f * mm};
    // Measured from the tumour's top, so the chiasm keeps its place above a larger tumour. Its
    // mesh is 1.8 mm in half height, which leaves a gap of 0.7 mm.
    l.chiasm = {mid, l.tumour.y + l.tumourRadii.y + 2.5f * mm, P.z + 1 * mm};
    return l;
}

// Looks for an exact, case-sensitive match and returns nullptr for an unknown name. The pointer
// refers to a field of this object, so it is valid only as long as the object lives.
const Vector3* TnsLandmarks::Find(const std::string& name) const {
    // The table holds addresses inside this object and is therefore built on each call; it cannot
    // be made static.
    const std::pair<const char*, const Vector3*> table[] = {
        {"Nostril", &nostril},
        {"Vestibule", &vestibule},
        {"Choana", &choana},
        {"MiddleTurbinateHead", &middleTurbinateHead},
        {"SphenoethmoidalRecess", &sphenoethmoidalRecess},
        {"Ostium", &ostium},
        {"SellarFloor", &sellarFloor},
        {"Pituitary", &pituitary},
        {"Tumour", &tumour},
        {"Tuberculum", &tuberculum},
        {"Planum", &planum},
        {"ClivalRecess", &clivalRecess},
        {"CarotidProminence_L", &carotidProminence[0]},
        {"CarotidProminence_R", &carotidProminence[1]},
        {"OpticProminence_L", &opticProminence[0]},
        {"OpticProminence_R", &opticProminence[1]},
        {"OpticoCarotidRecess_L", &opticoCarotidRecess[0]},
        {"OpticoCarotidRecess_R", &opticoCarotidRecess[1]},
        {"Chiasm", &chiasm},
    };
    for (const auto& [n, p] : table)
        if (name == n) return p;
    return nullptr;
}

// Lists the same names as the table in Find, in the same order. A new landmark has to be entered
// in both, or it will be listed but not found, or found but not listed.
std::vector<std::string> TnsLandmarks::Names() const {
    return {"Nostril",
            "Vestibule",
            "Choana",
            "MiddleTurbinateHead",
            "SphenoethmoidalRecess",
            "Ostium",
            "SellarFloor",
            "Pituitary",
            "Tumour",
            "Tuberculum",
            "Planum",
            "ClivalRecess",
            "CarotidProminence_L",
            "CarotidProminence_R",
            "OpticProminence_L",
            "OpticProminence_R",
            "OpticoCarotidRecess_L",
            "OpticoCarotidRecess_R",
            "Chiasm"};
}

// The names stand in the order in which BuildTnsParts adds the parts, and a part added or renamed
// there needs the same change here. The list is built on the first call and kept, so the reference
// stays valid.
const std::vector<std::string>& TnsPartNames() {
    static const std::vector<std::string> names = {"NasalCavity",
                                                   "NasalFloor",
                                                   "Choana",
                                                   "Septum",
                                                   "Septum_Posterior",
                                                   "InferiorTurbinate_L",
                                                   "MiddleTurbinate_L",
                                                   "SuperiorTurbinate_L",
                                                   "InferiorTurbinate_R",
                                                   "MiddleTurbinate_R",
                                                   "SuperiorTurbinate_R",
                                                   "SphenoidFace",
                                                   "SphenoidFace_Enlarged",
                                                   "SphenoidFace_Opened",
                                                   "SphenoidOstium_L",
                                                   "SphenoidSinus",
                                                   "SinusSeptation_1",
                                                   "SinusSeptation_2",
                                                   "SellarFloor",
                                                   "SellarFloor_Opened",
                                                   "SellarDura",
                                                   "SellarDura_Opened",
                                                   "Tuberculum",
                                                   "Planum",
                                                   "ClivalRecess",
                                                   "CarotidProminence_L",
                                                   "OpticProminence_L",
                                                   "OpticoCarotidRecess_L",
                                                   "CarotidProminence_R",
                                                   "OpticProminence_R",
                                                   "OpticoCarotidRecess_R",
                                                   "PituitaryGland",
                                                   "Macroadenoma",
                                                   "InternalCarotid_L",
                                                   "OpticNerve_L",
                                                   "InternalCarotid_R",
                                                   "OpticNerve_R",
                                                   "OpticChiasm",
                                                   "Sella",
                                                   "NasoseptalFlap",
                                                   "SellarGraft",
                                                   "NasalPacking"};
    return names;
}

// Builds each part's mesh relative to the pivot stored with it, so the part returns to its place
// in the head when put at that pivot. Staged versions of a part come as separate entries. Where a
// scanned part can't be had, a shape made from the landmarks takes its place.
std::vector<TnsPartSpec> BuildTnsParts(const TnsLandmarks& l) {
    std::vector<TnsPartSpec> parts;
    const float mid = l.pituitary.x, L = l.nasalFront - l.faceZ;
    const Vector3& P = l.pituitary;
    const Vector3& R = l.pituitaryRadii;
    // Stays null when the load fails; the gland, the carotids and the sella test it before they
    // look for a scanned mesh.
    std::shared_ptr<const HeadAnatomy> head;
    try {
        head = HeadAnatomy::Load();
    } catch (const ModelError&) {
        // Reported by the landmarks; the scanned parts are made procedurally below.
    }
    auto add = [&](TnsPartSpec spec) { parts.push_back(std::move(spec)); };

    // ---- the nasal cavity ----
    {
        SurfaceGrid g;
        g.columns = 48;
        g.rows = 40;
        g.wrapU = true;
        const Vector3 pivot{mid, l.nasalFloor, l.faceZ};
        // Each ring takes its size from NasalSectionAt. v = 0 lies on the sphenoid face and v = 1
        // on the nasal front, and both ends are left open.
        g.position = [&l, mid, pivot](float u, float v) {
            float z = l.faceZ + (l.nasalFront - l.faceZ) * v;
            NasalSection s = NasalSectionAt(l, z);
            Vector2 q = RoundedRect(u * 2 * Mathf::PI, s.halfWidth, (s.roof - s.floor) / 2);
            return Vector3{mid + q.x, (s.floor + s.roof) / 2 + q.y, z} - pivot;
        };
        g.color = [](float u, float v) {
            float k = 0.9f + 0.1f * std::sin(u * 41.0f + v * 23.0f) * std::sin(v * 57.0f);
            return Color{kMucosa.r * k, kMucosa.g * k, kMucosa.b * k, 1};
        };
        add({"NasalCavity", BuildSurface(g, Vector3{0, 0.01f, 0.03f}, "NasalCavity"), pivot});
    }
    // The hard palate under the floor, ending behind the nostrils.
    add({"NasalFloor",
         Painted(Transformed(*Primitives::CreateBox({1.6f * l.halfWidth, 2 * mm, L - 14 * mm}), {}),
                 kBoneColor),
         {mid, l.nasalFloor - 1.2f * mm, l.faceZ + (L - 14 * mm) / 2},
         {0, 0, 1},
         true,
         true});
    // The disc spans from the nasal floor to 9 mm above it, where the sphenoid face begins, and
    // lies 3 mm behind the face's plane.
    add({"Choana",
         Ellipsoid({l.halfWidth * 0.9f, 4.5f * mm, 0.5f * mm}, {}, kDark),
         {mid, l.choana.y, l.faceZ - 3 * mm}});

    // ---- the septum: its posterior part is taken down for the binostril corridor ----
    const float septectomy = l.faceZ + 18 * mm;
    // The plate stops 0.3 mm short of the floor and roof, so its edges don't lie in the same
    // surface as the cavity wall.
    auto septumY = [&l](float z) {
        NasalSection s = NasalSectionAt(l, z);
        return Vector2{s.floor + 0.3f * mm, s.roof - 0.3f * mm};
    };
    {
        Vector3 pivot{mid, l.nasalFloor, (septectomy + l.nasalFront) / 2};
        add({"Septum",
             Slab(mid - 0.8f * mm, mid + 0.8f * mm, septectomy, l.nasalFront - 1 * mm, septumY,
                  pivot, kMucosa, "Septum"),
             pivot,
             {0, 0, 1},
             true});
        // The back plate ends at the z where the front one starts, 18 mm in front of the face, so
        // the two look like one septum until this one is taken away.
        Vector3 back{mid, l.nasalFloor, (l.faceZ + septectomy) / 2};
        add({"Septum_Posterior",
             Slab(mid - 0.8f * mm, mid + 0.8f * mm, l.faceZ, septectomy, septumY, back, kMucosa,
                  "Septum_Posterior"),
             back,
             {0, 0, 1},
             true});
    }

    // ---- the turbinates ----
    for (int s = 0; s < 2; ++s) {
        const float side = s ? 1.0f : -1.0f;
        const std::string n = s ? "_R" : "_L";
        // The turbinates are placed from the side wall inwards, so they follow a fitted cavity
        // width. The inferior one's centre lies one radius from the wall, which makes it just
        // touch.
        const float wall = mid + side * l.halfWidth;
        const float h = l.nasalRoof - l.nasalFloor;
        add({"InferiorTurbinate" + n,
             Ellipsoid({2.5f * mm, std::min(5 * mm, 0.2f * h), 0.36f * L}, {}, kMucosa, 32, 20),
             {wall - side * 2.5f * mm, l.nasalFloor + 9 * mm, l.faceZ + 0.45f * L},
             {0, 0, 1},
             true});
        // The middle turbinate hangs from its attachment high on the lateral wall; a "turn"
        // swings it out towards the wall (lateralised) or back.
        Vector3 hinge{wall - side * 1 * mm, l.nasalFloor + std::min(19 * mm, 0.78f * h),
                      l.faceZ + 0.38f * L};
        // The mesh hangs below the hinge and towards the midline, while the hinge itself is the
        // pivot. The sign of side in the last vector mirrors the turn between left and right.
        add({"MiddleTurbinate" + n,
             Ellipsoid({2.5f * mm, std::min(5.5f * mm, 0.22f * h), 0.26f * L},
                       {-side * 2.5f * mm, -2.5f * mm, 0}, kMucosa, 32, 20),
             hinge,
             {0, 0, side},
             true});
        // The height is held 2 mm below the nasal roof. With the template, 24.5 mm above the floor
        // would be the roof itself, so the limit applies and gives 22.5.
        add({"SuperiorTurbinate" + n,
             Ellipsoid({2 * mm, 3 * mm, 0.14f * L}, {}, kMucosa, 28, 16),
             {wall - side * 3 * mm, std::min(l.nasalFloor + 24.5f * mm, l.nasalRoof - 2 * mm),
              l.faceZ + 0.2f * L},
             {0, 0, 1},
             true});
    }

    // ---- the sphenoid: its face opened in three stages, the sinus and its septa ----
    add({"SphenoidFace",
         FaceWithOpening(l, l.ostium, {1.6f * mm, 1.6f * mm}, "SphenoidFace"),
         {l.ostium.x, l.ostium.y, l.faceZ},
         {0, 0, 1},
         true});
    {
        // The centre moves 1 mm towards the midline and 2.5 mm down from the ostium. The ostium's
        // far edge is then 4.3 mm away, so the 4.5 mm hole still takes in the whole first opening.
        Vector3 c{mid + 3 * mm, l.ostium.y - 2.5f * mm, l.faceZ};
        add({"SphenoidFace_Enlarged",
             FaceWithOpening(l, c, {4.5f * mm, 4.5f * mm}, "SphenoidFace_Enlarged"),
             c,
             {0, 0, 1},
             true,
             false,
             false});
        Vector3 oc;
        Vector2 oh;
        SphenoidotomyOpening(l, oc, oh);
        add({"SphenoidFace_Opened",
             FaceWithOpening(l, oc, oh, "SphenoidFace_Opened"),
             oc,
             {0, 0, 1},
             true,
             false,
             false});
    }
    // The left ostium is the right one mirrored about the midline: with mid = 0.5 mm, x = 4.5
    // becomes -3.5. It sits 0.3 mm in front of the face so that the plate doesn't cover it.
    add({"SphenoidOstium_L",
         Ellipsoid({1.4f * mm, 1.4f * mm, 0.2f * mm}, {}, kDark, 12, 6),
         {2 * mid - l.ostium.x, l.ostium.y, l.faceZ + 0.3f * mm}});
    {
        Vector3 c, r;
        SinusShape(l, c, r);
        SurfaceGrid g;
        g.columns = 40;
        g.rows = 24;
        g.wrapU = true;
        // An azimuth of 0 looks forwards along +z. The test on dir below leaves out the directions
        // within about 37 degrees of it, and so opens the wall towards the face.
        auto dir = [](float u, float v) {
            float az = u * 2 * Mathf::PI, el = (v - 0.5f) * Mathf::PI;
            return Vector3{std::cos(el) * std::sin(az), std::sin(el), std::cos(el) * std::cos(az)};
        };
        // The signed square root of each component turns the sphere into the exponent 4 box that
        // InTnsCorridor tests against.
        auto root = [](float x) { return std::copysign(std::sqrt(std::fabs(x)), x); };
        g.position = [=](float u, float v) {
            Vector3 d = dir(u, v);
            return Vector3{r.x * root(d.x), r.y * root(d.y), r.z * root(d.z)};
        };
        // The front is the face, made above.
        g.keep = [=](float u, float v) { return dir(u, v).z < 0.8f; };
        g.color = [](float u, float v) {
            float k = 0.88f + 0.12f * std::sin(u * 29.0f) * std::sin(v * 31.0f);
            return Color{0.90f * k, 0.66f * k, 0.60f * k, 1};
        };
        add({"SphenoidSinus", BuildSurface(g, {}, "SphenoidSinus"), c});
        // The intersinus septa: one near the midline, one slanting to the left carotid
        // prominence (where twisting it off would tear the artery).
        Vector3 s1{mid + 1.2f * mm, c.y, (l.sinusMin.z + l.faceZ) / 2 + 3 * mm};
        // The height is the same along the whole plate, from 4 mm above the sinus floor to 3 mm
        // below the sellar floor, which is why four steps are enough for it.
        auto sept1Y = [&](float) {
            return Vector2{l.sinusMin.y + 4 * mm, l.sellarFloor.y - 3 * mm};
        };
        add({"SinusSeptation_1",
             Slab(s1.x - 0.5f * mm, s1.x + 0.5f * mm, l.sinusMin.z + 12 * mm, l.faceZ - 0.5f * mm,
                  sept1Y, s1, kBoneColor, "SinusSeptation_1", 4),
             s1,
             {0, 0, 1},
             true});
        // a and b keep y at 0, so the direction between them is level and the septum stays upright
        // when it is turned along it.
        Vector3 a{mid - 2 * mm, 0, l.faceZ - 1 * mm};
        // The end stops 2.5 mm short of the left prominence's centre. The bulge there is a tube of
        // 2.6 mm radius, so the septum meets its surface.
        Vector3 b{l.carotidProminence[0].x + 2.5f * mm, 0, l.carotidProminence[0].z + 2 * mm};
        Vector3 centre{(a.x + b.x) / 2, (l.sinusMin.y + 4 * mm + l.carotidProminence[0].y) / 2,
                       (a.z + b.z) / 2};
        // The plate reaches from 4 mm above the sinus floor up to the height of the carotid
        // prominence: 14.5 mm with the template's values.
        float height = l.carotidProminence[0].y - l.sinusMin.y - 4 * mm;
        add({"SinusSeptation_2",
             Painted(Transformed(*Primitives::CreateBox({1 * mm, height, (b - a).magnitude()}), {},
                                 Quaternion::LookRotation(b - a)),
                     kBoneColor),
             centre,
             {0, 0, 1},
             true});
    }

    // ---- the sella and its landmarks seen from the sinus ----
    const Vector3 axis = Vector3{0, -0.6f, 0.8f}.normalized();
    // The axis points down and forwards, the same direction that places l.sellarFloor, so these
    // patches are centred on what is seen from the sinus.
    auto facing = [axis](float from, float to) { return Band{axis, from, to}; };
    // The 2 mm must match the one in the sellarFloor landmark, or the patch's middle leaves its
    // pivot. The dura lies 0.8 mm inside the bone.
    const Vector3 floorRadii = R + Vector3{2, 2, 2} * mm,
                  duraRadii = R + Vector3{1.2f, 1.2f, 1.2f} * mm;
    add({"SellarFloor",
         EllipsoidPatch(P, floorRadii, facing(0.2f, 1), l.sellarFloor, kBoneColor, "SellarFloor"),
         l.sellarFloor,
         {0, 0, 1},
         true});
    // The window in the bone reaches about 33 degrees from the axis. It keeps the closed floor's
    // pivot and outer edge, so one can stand in for the other.
    add({"SellarFloor_Opened",
         EllipsoidPatch(P, floorRadii, facing(0.2f, 0.84f), l.sellarFloor, kBoneColor,
                        "SellarFloor_Opened"),
         l.sellarFloor,
         {0, 0, 1},
         true,
         false,
         false});
    add({"SellarDura",
         EllipsoidPatch(P, duraRadii, facing(0.2f, 1), l.sellarFloor, kDuraColor, "SellarDura"),
         l.sellarFloor});
    // The cut in the dura reaches about 28 degrees, less than the bone's 33, so a rim of dura
    // shows inside the bony window.
    add({"SellarDura_Opened",
         EllipsoidPatch(P, duraRadii, facing(0.2f, 0.88f), l.sellarFloor, kDuraColor,
                        "SellarDura_Opened"),
         l.sellarFloor,
         {0, 0, 1},
         false,
         false,
         false});
    add({"Tuberculum",
         Painted(BuildTube({{-4.5f * mm, 0, 0}, {4.5f * mm, 0, 0}}, 1.2f * mm, 10, "Tuberculum"),
                 kBoneColor),
         l.tuberculum,
         {0, 0, 1},
         true});
    add({"Planum",
         Ellipsoid({5 * mm, 0.6f * mm, 4 * mm}, {0, 0.8f * mm, -1 * mm}, kBoneColor, 24, 8),
         l.planum,
         {0, 0, 1},
         true});
    // Keeps the half of the ellipsoid that faces away from opensTowards, which leaves a hollow
    // open to that side.
    auto dish = [&](const std::string& name, Vector3 at, Vector3 radii, Vector3 opensTowards) {
        add({name,
             EllipsoidPatch(at, radii, {opensTowards, -1, 0}, at, Color{0.36f, 0.20f, 0.19f, 1},
                            name),
             at});
    };
    dish("ClivalRecess", l.clivalRecess, {6 * mm, 5 * mm, 3 * mm}, {0, 0, 1});
    for (int s = 0; s < 2; ++s) {
        const float side = s ? 1.0f : -1.0f;
        const std::string n = s ? "_R" : "_L";
        const Vector3 c = l.carotidProminence[s];
        // The tube's middle point is the landmark itself, and both ends bend away from the
        // midline, so the bulge is nearest the sinus beside the sella.
        add({"CarotidProminence" + n,
             Painted(BuildTube({{side * 1.5f * mm, -7 * mm, -7 * mm},
                                {0, -3.5f * mm, -3 * mm},
                                {0, 0, 0},
                                {0, 3 * mm, 5 * mm},
                                {side * 1.5f * mm, 4 * mm, 9 * mm}},
                               2.6f * mm, 12, "CarotidProminence" + n),
                     kBoneColor),
             c,
             {0, 0, 1},
             true});
        add({"OpticProminence" + n,
             Painted(BuildTube({{0, 0, -4 * mm}, {side * 0.5f * mm, 0, 5 * mm}}, 1.8f * mm, 10,
                               "OpticProminence" + n),
                     kBoneColor),
             l.opticProminence[s],
             {0, 0, 1},
             true});
        // The hollow opens towards the midline, a little downwards and mostly forwards, which is
        // the side the view comes from.
        dish("OpticoCarotidRecess" + n, l.opticoCarotidRecess[s], {2.2f * mm, 2.2f * mm, 1.6f * mm},
             Vector3{-side * 0.4f, -0.3f, 0.85f}.normalized());
    }

    // ---- the gland, the adenoma, the carotids, the optic apparatus ----
    {
        // The gland is moved up and back from its measured centre and squeezed in height and depth
        // below, to make room for the adenoma in front of it.
        const Vector3 glandAt = P + Vector3{0, 1.2f * mm, -3.5f * mm};
        std::shared_ptr<Mesh> gland;
        // The centre subtracted is scaled by the same factors as the mesh, because scaling moves
        // the centre too; with the unscaled centre the gland would sit off its pivot.
        if (auto real = head ? head->Find("PituitaryGland") : nullptr)
            gland = Transformed(*real, -Vector3::Scale(real->bounds().center, {1, 0.55f, 0.6f}), {},
                                {1, 0.55f, 0.6f});
        else
            gland = Transformed(*Primitives::CreateEllipsoid(R, 16, 10), {}, {}, {1, 0.55f, 0.6f});
        add({"PituitaryGland", Painted(gland, kGlandColor), glandAt});
    }
    add({"Macroadenoma",
         Painted(Transformed(*Primitives::CreateEllipsoid(l.tumourRadii, 24, 16), {}),
                 kTumourColor),
         l.tumour});
    for (int s = 0; s < 2; ++s) {
        const std::string n = s ? "_R" : "_L";
        std::shared_ptr<Mesh> ica;
        // The scanned artery is only shifted by its pivot, so it keeps its true course in the
        // head. The fallback is a short tube with a forward bend beside the sella.
        if (auto real = head ? head->Find("InternalCarotid" + n) : nullptr)
            ica = Painted(Transformed(*real, -l.carotidProminence[s]), kArteryColor);
        else
            ica = Painted(BuildTube({{0, -30 * mm, -8 * mm},
                                     {0, -4 * mm, -4 * mm},
                                     {0, 3 * mm, 5 * mm},
                                     {0, 9 * mm, 3 * mm}},
                                    2.2f * mm, 10, "InternalCarotid" + n),
                          kArteryColor);
        add({"InternalCarotid" + n, ica, l.carotidProminence[s]});
        // The nerve ends 4 mm from the chiasm's middle, inside its 7 mm half width, so the tube
        // runs into the chiasm with no visible gap.
        Vector3 chiasmSide = l.chiasm + Vector3{(s ? 1.0f : -1.0f) * 4 * mm, 0, 1.5f * mm};
        // The middle point is lifted 2 mm above the straight line, which arches the nerve on its
        // way from the canal.
        Vector3 over = (l.opticCanal[s] + chiasmSide) * 0.5f + Vector3{0, 2 * mm, 1 * mm};
        add({"OpticNerve" + n,
             Painted(BuildTube({l.opticCanal[s] - l.chiasm, over - l.chiasm, chiasmSide - l.chiasm},
                               1.8f * mm, 10, "OpticNerve" + n),
                     kNerveColor),
             l.chiasm});
    }
    add({"OpticChiasm", Ellipsoid({7 * mm, 1.8f * mm, 4 * mm}, {}, kNerveColor), l.chiasm});
    // Without a scanned sella, the band from -1 to 0.3 round the upward axis makes a bowl that is
    // open at the top, to about 73 degrees from the vertical.
    if (auto real = head ? head->Find("Sella") : nullptr)
        add({"Sella", Painted(Transformed(*real, -P), kBoneColor), P, {0, 0, 1}, false, true});
    else
        add({"Sella",
             EllipsoidPatch(P, R + Vector3{2, 2, 2.5f} * mm, {{0, 1, 0}, -1, 0.3f}, P, kBoneColor,
                            "Sella"),
             P,
             {0, 0, 1},
             false,
             true});

    // ---- the reconstruction ----
    {
        // The flap lies against the right side of the septum. Its inner face is at 0.85 mm and the
        // septum's surface at 0.8, so the two don't overlap.
        Vector3 flap{mid + 1.1f * mm, l.nasalFloor + 6 * mm, l.faceZ + 20 * mm};
        add({"NasoseptalFlap",
             Slab(
                 mid + 0.85f * mm, mid + 1.35f * mm, l.faceZ + 4 * mm, l.faceZ + 36 * mm,
                 [&l](float) {
                     return Vector2{l.nasalFloor + 1 * mm, l.nasalFloor + 11 * mm};
                 },
                 flap, Color{0.80f, 0.36f, 0.38f, 1}, "NasoseptalFlap"),
             flap,
             {0, 1, 0}});
    }
    // The graft lies 0.6 mm outside the bony floor and reaches 60 degrees from the axis, so it
    // overlaps the 33 degree window on all sides.
    add({"SellarGraft",
         EllipsoidPatch(P, R + Vector3{2.6f, 2.6f, 2.6f} * mm, facing(0.5f, 1), l.sellarFloor,
                        kGraftColor, "SellarGraft"),
         l.sellarFloor,
         {0, 0, 1},
         false,
         false,
         false});
    // The quarter turn about x lays the capsule along the nasal passage, on the same side as the
    // nostril and halfway between the face and the nasal front.
    add({"NasalPacking",
         Painted(Transformed(*Primitives::CreateCapsule(3.5f * mm, 0.035f, 12, 4), {},
                             Quaternion::Euler(90, 0, 0)),
                 kPackingColor),
         {mid + 5 * mm, l.nasalFloor + 5 * mm, l.faceZ + 0.5f * L},
         {0, 0, 1},
         false,
         false,
         false});
    return parts;
}

}  // namespace trephine::models
