// Builds the operation-field models and their staged clips from the craniotomies' markers.
#include "scenes/models/operation_field.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "engine/animation/animator.h"
#include "engine/math/mathf.h"
#include "engine/render/mesh_cut.h"
#include "engine/render/primitives.h"
#include "engine/resources/model.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/head_model.h"
#include "scenes/models/procedural.h"

namespace trephine::models {

namespace {

// Builds one animated model per craniotomy site: meshes for the tissue layers and tools, empty
// objects for cameras and hotspots, and one clip that opens and closes the field. Markers come
// from the content's text resources or from a standard list; MakeTimeline turns them into stages,
// and the cranial or endonasal builder makes the pieces and keys them against those stages.
// HotspotPosition places the hotspots and also the endonasal pieces and the endoscope's path. Clip
// paths are built from the field's and the pieces' names, so renaming an object means changing its
// keys too. Templates are registered first and build their content when their builder runs.
constexpr const char* kMarkerFolder = "XML_Files/NS_Craniotomies_Animations";

// The sequence used when the content has no marker file for a craniotomy (seconds).
std::vector<FieldMarker> StandardMarkers(bool endonasal) {
    if (endonasal)
        return {{0, "HS_Nostril"},
                {6, "HS_MiddleTurbinate"},
                {12, "HS_NasoseptalFlap"},
                {18, "HS_SphenoidOstium"},
                {24, "HS_Sphenoidotomy"},
                {30, "HS_SellarFloor"},
                {36, "HS_SellarDura"},
                {42, "HS_Tumour"},
                {50, "HS_SellarReconstruction", true},
                {56, "HS_FlapPlacement", true},
                {62, "HS_NasalPacking", true}};
    return {{0, "HS_Incision"},
            {5, "HS_SkinFlap"},
            {10, "HS_Muscle"},
            {15, "HS_BurrHole"},
            {20, "HS_BoneFlap"},
            {25, "HS_Drilling"},
            {30, "HS_Dura"},
            {36, "HS_DuraClosure", true},
            {41, "HS_Fixation", true},
            {46, "HS_MuscleClosure", true},
            {51, "HS_SkinClosure", true}};
}

// Gives the text after the last underscore, so "A_B_Pterional" becomes "Pterional". A name without
// an underscore is returned whole.
std::string LastPiece(const std::string& name) {
    auto p = name.rfind('_');
    return p == std::string::npos ? name : name.substr(p + 1);
}

// Uses the direction from the head's origin as the outward normal. That is an approximation which
// suits the rounded skull and scalp and needs no mesh.
Vector3 Normal(Vector3 p) {
    return p.normalized();
}

// A stage: the marker that starts it and when it ends (the next marker, or the clip's end).
struct Stage {
    float start = 0, end = 0;
    bool present = false;
};

struct Timeline {
    std::map<std::string, Stage> stages;
    float length = 0;
    // Null means that the markers do not name this hotspot; callers then choose a fallback or
    // leave the piece in its starting state. The pointer stays valid as long as the timeline does.
    const Stage* Find(const std::string& hotspot) const {
        auto it = stages.find(hotspot);
        return it == stages.end() ? nullptr : &it->second;
    }
};

// Expects each phase's markers in time order, as ParseFieldMarkers and StandardMarkers deliver
// them. In the standard cranial list HS_SkinFlap runs from 5 to 10, HS_Dura from 30 to the first
// closing marker at 36, and HS_SkinClosure from 51 to the end of the clip.
Timeline MakeTimeline(const std::vector<FieldMarker>& markers) {
    Timeline t;
    float last = 0;
    for (const auto& m : markers) last = std::max(last, m.time);
    // The tail gives the last stage time to play, and puts the clip's end after the last marker.
    t.length = last + kFieldTailSeconds;
    std::vector<FieldMarker> opening, closing;
    for (const auto& m : markers) (m.closing ? closing : opening).push_back(m);
    auto fill = [&](const std::vector<FieldMarker>& list, float phaseEnd) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            float end = i + 1 < list.size() ? list[i + 1].time : phaseEnd;
            // A stage lasts at least 0.1 s, so two markers at the same time still give keys in
            // rising order. When a hotspot occurs twice, the later entry replaces the earlier one,
            // and closing entries are written after opening ones.
            t.stages[list[i].hotspot] = {list[i].time, std::max(end, list[i].time + 0.1f), true};
        }
    };
    fill(opening, closing.empty() ? t.length : closing.front().time);
    fill(closing, t.length);
    return t;
}

// A hinged layer: the object sits on its hinge and turns about a tangent axis.
struct Hinge {
    Vector3 point;
    Vector3 axis;
};

// Keys a turn from `from` to `to` degrees over [a, b] (held outside).
void KeyTurn(AnimationClip& clip, const std::string& path, const Hinge& h, float a, float b,
             float from, float to) {
    clip.AddRotationKey(path, a, Quaternion::AngleAxis(from, h.axis));
    // The middle key pins the half-way angle to the same axis, so the layer swings along its arc:
    // a turn from 0 to 110 over 6 to 9 s passes 55 degrees at 7.5 s.
    clip.AddRotationKey(path, (a + b) * 0.5f, Quaternion::AngleAxis((from + to) * 0.5f, h.axis));
    clip.AddRotationKey(path, b, Quaternion::AngleAxis(to, h.axis));
}

// The mesh of a patch given in head space, re-centred on its hinge point.
std::shared_ptr<Mesh> AroundHinge(const std::shared_ptr<Mesh>& m, Vector3 hinge) {
    return Transformed(*m, -hinge);
}

// Maps the unit square to the whole sphere: u runs through azimuth -180 to 180 and v through
// elevation -90 to 90, so (0.5, 0.5) is azimuth 0, elevation 0.
Vector3 GridDirection(float u, float v) {
    return Direction(-180.0f + 360.0f * u, -90.0f + 180.0f * v);
}

// The scanned head's skin, or null when the head model cannot be read (its error is reported
// where the head is built).
std::shared_ptr<const Mesh> ScannedSkin() {
    try {
        return HeadAnatomy::Load()->Get("Skin");
    } catch (const ModelError&) {
        return nullptr;
    }
}

std::shared_ptr<Mesh> Layer(const std::string& name, std::function<Vector3(Vector3)> surface,
                            std::function<bool(Vector3)> keep, Color c, int columns = 144,
                            int rows = 80) {
    SurfaceGrid g;
    g.columns = columns;
    g.rows = rows;
    // Azimuth -180 and 180 are the same direction, so the grid is closed in u.
    g.wrapU = true;
    g.position = [surface](float u, float v) { return surface(GridDirection(u, v)); };
    g.color = [c](float, float) { return c; };
    // The whole surface cut along the layer's outline, so its edge follows the outline rather
    // than the grid's cells.
    auto whole = BuildSurface(g, {0, 0, 0}, name);
    // The outline is tested on the direction from the head's origin, not on the position, so one
    // outline can cut layers at different depths. The keep function is captured by reference,
    // which holds because it is needed just for this call.
    return MeshCut::Clip(
        *whole, [&keep](Vector3 p) { return keep(p.normalized()); }, name);
}

const Color kSkin{0.93f, 0.76f, 0.65f, 1};
const Color kSkinInside{0.80f, 0.35f, 0.32f, 1};
const Color kMuscle{0.66f, 0.20f, 0.18f, 1};
const Color kBone{0.90f, 0.86f, 0.76f, 1};
const Color kDura{0.80f, 0.78f, 0.82f, 1};
const Color kDark{0.20f, 0.14f, 0.12f, 1};
const Color kMetal{0.75f, 0.77f, 0.80f, 1};
const Color kSuture{0.15f, 0.20f, 0.55f, 1};

SceneObject* Piece(SceneObject* parent, const std::string& name, std::shared_ptr<Mesh> mesh,
                   std::shared_ptr<Material> m, Vector3 at = {}) {
    return AddMeshObject(parent, name, std::move(mesh), std::move(m), at);
}

// The hinge of a window: a point on its edge towards `towards` (azimuth, elevation offset in
// units of the half sizes) and the tangent along that edge.
Hinge EdgeHinge(const SkullWindow& w, float du, float dv, float radiusScale, bool scalp) {
    // The offsets du and dv must not both be zero, since the edge direction would then have no
    // length. With azimuth 50, half width 20 and du -0.3 the hinge lies at azimuth 44.
    Vector3 d = Direction(w.azimuth + du * w.halfWidth, w.elevation + dv * w.halfHeight);
    Vector3 p = (scalp ? HeadScalpPoint(d) : HeadSkullPoint(d)) * radiusScale;
    Vector3 c = Direction(w.azimuth, w.elevation);
    Vector3 edgeDir = (d - c).normalized();
    // The axis is perpendicular both to the outward normal and to the line from the window's
    // centre to the hinge, so it runs along the edge there.
    Vector3 axis = Vector3::Cross(Normal(p), edgeDir).normalized();
    return {p, axis};
}

void BuildCranialField(SceneObject* field, AnimationClip& clip, const CraniotomySite& site,
                       const Timeline& t, const std::string& fieldPath) {
    auto tissue = MakeMaterial("FieldTissue", Color::white(), true);
    // The first window alone sets the hinges, burr holes and centre, so a cranial site needs at
    // least one. The outlines themselves come from InFlap, which gets the whole site.
    const SkullWindow& w = site.flap.front();
    // Enlarges the skin outline beyond the bone window by the site's margin. A margin of 10 with a
    // half height of 20 gives 1.25; half heights below 8 count as 8, which limits the growth for
    // small windows.
    const float grow = 1.0f + 0.5f * site.skinMargin / std::max(8.0f, w.halfHeight);
    auto inSkin = [&](Vector3 d) { return InFlap(site, d, grow); };
    auto path = [&](const std::string& n) { return fieldPath + "/" + n; };

    // Scalp round the field; the flap hinges on its base (down and forwards for the frontal
    // and temporal flaps, down for the posterior ones).
    const bool posterior = std::fabs(w.azimuth) > 110;
    // An azimuth of 50 shifts the hinge sideways by -0.3 half widths; 10 and 120 leave it centred.
    const float hingeU = posterior ? 0.0f : (w.azimuth > 30 ? -0.3f : 0.0f);
    const float hingeV =
        w.elevation > 45 ? 1.0f : -1.0f;  // a vertex flap folds towards the midline
    // The scalp round the field and the skin flap: the scanned skin cut along the field's
    // outline (a hair out, so it covers the head's own skin), the flap's underside 3.5 mm in.
    auto scalpKept = [&](Vector3 d) {
        Vector3 p = HeadScalpPoint(d);
        return !inSkin(d) && p.y > -0.050f && !(p.z > 0.035f && p.y < -0.018f);
    };
    std::shared_ptr<Mesh> scalp, flapMesh;
    if (auto skin = ScannedSkin()) {
        auto cut = MeshCut::SplitByLabel(
            *skin,
            [&](Vector3 p) {
                // Label 1 is the flap, 0 the surrounding scalp, and -1 belongs to neither of the
                // two meshes taken from the result. Both come from one split, so they meet along
                // the same outline.
                return inSkin(p.normalized()) ? 1 : scalpKept(p.normalized()) ? 0 : -1;
            },
            2);
        scalp = Painted(OffsetCopy(*cut[0], 0.0004f, "Scalp"), kSkin);
        flapMesh = Merge({Painted(OffsetCopy(*cut[1], 0.0004f, "Outer"), kSkin),
                          Painted(OffsetCopy(*cut[1], -0.0035f, "Inner"), kSkinInside)},
                         "SkinFlap");
    } else {
        // Without the scanned skin the same outlines and offsets are applied to the analytic
        // scalp, so the hinge and the keys below serve either case.
        scalp = Layer(
            "Scalp", [](Vector3 d) { return HeadScalpPoint(d) + d * 0.0004f; }, scalpKept, kSkin,
            112, 56);
        flapMesh = Merge({Layer(
                              "Outer", [](Vector3 d) { return HeadScalpPoint(d) + d * 0.0004f; },
                              inSkin, kSkin, 112, 56),
                          Layer(
                              "Inner", [](Vector3 d) { return HeadScalpPoint(d) - d * 0.0035f; },
                              inSkin, kSkinInside, 112, 56)},
                         "SkinFlap");
    }
    // The scalp round the field stays in place and is only seen from outside: one-sided, so the
    // rasteriser skips its back faces (the folding layers below are seen from both sides).
    Piece(field, "Scalp", scalp, MakeMaterial("FieldScalp", Color::white()));
    // The vertical offset is multiplied by the growth factor so that the hinge lies on the
    // enlarged skin outline; at 1.25 it is 1.25 half heights from the centre, where the bone
    // window ends at 1.
    Hinge skinHinge = EdgeHinge(w, hingeU, hingeV * grow, 1.0f, true);
    SceneObject* skinFlap =
        Piece(field, "SkinFlap", AroundHinge(flapMesh, skinHinge.point), tissue, skinHinge.point);
    (void)skinFlap;

    // Incision line and the closing stitches.
    std::vector<Vector3> cut;
    // Each segment is sampled six times and projected onto the scalp, so the line follows the
    // head's curve between incision points. Three points give two segments and 12 samples. The
    // test is written as i + 1 < size because size - 1 would wrap round for an empty incision.
    for (std::size_t i = 0; i + 1 < site.incision.size(); ++i)
        for (int k = 0; k < 6; ++k) {
            Vector2 q = site.incision[i] + (site.incision[i + 1] - site.incision[i]) * (k / 6.0f);
            Vector3 d = Direction(q.x, q.y);
            cut.push_back(HeadScalpPoint(d) + d * 0.0012f);
        }
    if (cut.size() >= 2) {
        Piece(field, "Incision",
              Painted(BuildTube(cut, 0.0010f, 6, "Incision"), Color{0.55f, 0.05f, 0.08f, 1}),
              tissue);
        std::vector<std::shared_ptr<Mesh>> stitches;
        // A stitch needs a neighbour on both sides to find the incision's direction, so the ends
        // are left out. Twelve samples give stitches at 1, 3, 5, 7 and 9, each reaching 4 mm to
        // either side and raised a little in the middle.
        for (std::size_t i = 1; i + 1 < cut.size(); i += 2) {
            Vector3 along = (cut[i + 1] - cut[i - 1]).normalized();
            Vector3 across = Vector3::Cross(Normal(cut[i]), along).normalized() * 0.004f;
            stitches.push_back(
                BuildTube({cut[i] - across, cut[i] + Normal(cut[i]) * 0.0008f, cut[i] + across},
                          0.0005f, 5, "Stitch"));
        }
        Piece(field, "Stitches", Painted(Merge(stitches, "Stitches"), kSuture), tissue);
    }

    // Muscle between scalp and bone, retracted towards its base.
    auto muscleSurface = [](Vector3 d) { return HeadSkullPoint(d) + d * 0.0025f; };
    auto inMuscle = [&](Vector3 d) { return InFlap(site, d, 1.12f); };
    Hinge muscleHinge = EdgeHinge(w, 0, -1.12f, 1.0f, false);
    // The muscle floats 2.5 mm above the skull, so its hinge is lifted by the same amount. If the
    // two differed, the layer would turn about a line off its own surface.
    muscleHinge.point = muscleHinge.point + Normal(muscleHinge.point) * 0.0025f;
    Piece(
        field, "Muscle",
        AroundHinge(Layer("Muscle", muscleSurface, inMuscle, kMuscle, 112, 56), muscleHinge.point),
        tissue, muscleHinge.point);

    // Burr holes along the flap's edge.
    std::vector<std::shared_ptr<Mesh>> holes;
    // Offsets from the window's centre in half sizes: two lower corners and one near the top. The
    // plates reuse them, and the HS_BurrHole hotspot repeats the first pair.
    const float corners[][2] = {{-0.8f, -0.7f}, {0.8f, -0.7f}, {0.0f, 0.95f}};
    for (const auto& c : corners) {
        Vector3 d = Direction(w.azimuth + c[0] * w.halfWidth, w.elevation + c[1] * w.halfHeight);
        Vector3 p = HeadSkullPoint(d) + d * 0.0004f;
        holes.push_back(Transformed(*Primitives::CreateCylinder(0.0055f, 0.0012f, 20), p,
                                    Quaternion::FromToRotation({0, 1, 0}, Normal(p))));
    }
    Piece(field, "BurrHoles", Painted(Merge(holes, "BurrHoles"), kDark), tissue);

    // The bone flap with its inner table, lifted off and set aside: the same piece the head's
    // CR_<key> shows, cut from the scanned skull.
    const Vector3 flapCentre = HeadSkullPoint(Direction(w.azimuth, w.elevation));
    // Painting works on a copy, so the mesh obtained for the site keeps its own colours.
    // Subtracting the centre lets the position keys place the flap by its middle.
    auto boneMesh = Painted(std::make_shared<Mesh>(*CraniotomyFlapMesh(site.key)), kBone);
    Piece(field, "BoneFlap", Transformed(*boneMesh, -flapCentre), tissue, flapCentre);

    // Titanium plates across the cut, for the fixation.
    std::vector<std::shared_ptr<Mesh>> plates;
    for (const auto& c : corners) {
        Vector3 d = Direction(w.azimuth + c[0] * w.halfWidth * 0.98f,
                              w.elevation + c[1] * w.halfHeight * 0.98f);
        Vector3 p = HeadSkullPoint(d) + d * 0.0009f;
        plates.push_back(
            Transformed(*Primitives::CreateBox({0.004f, 0.0006f, 0.012f}), p,
                        Quaternion::LookRotation((p - flapCentre).normalized(), Normal(p))));
    }
    Piece(field, "Plates", Painted(Merge(plates, "Plates"), kMetal), tissue);

    // The bone ridge drilled flat at the flap's base (sphenoid ridge, orbital rim, sinus edges).
    Vector3 ridgeAt = HeadSkullPoint(Direction(w.azimuth - 0.2f * w.halfWidth,
                                               w.elevation - 1.1f * w.halfHeight)) *
                      0.985f;
    Piece(field, "Ridge",
          Painted(Transformed(*Primitives::CreateEllipsoid({0.009f, 0.004f, 0.009f}, 16, 8), {}),
                  kBone),
          tissue, ridgeAt);

    // Dura under the flap, opened in a curve and reflected towards the base.
    auto duraSurface = [](Vector3 d) { return HeadSkullPoint(d) * 0.925f; };
    auto inDura = [&](Vector3 d) { return InFlap(site, d, 0.92f); };
    Hinge duraHinge =
        EdgeHinge(w, hingeU, -0.92f * (w.elevation > 45 ? -1.0f : 1.0f), 0.925f, false);
    Piece(field, "Dura", AroundHinge(Layer("Dura", duraSurface, inDura, kDura), duraHinge.point),
          tissue, duraHinge.point);

    // A brain spatula for the deep corridor (shown from the field's stage on).
    Vector3 deep = HeadSkullPoint(Direction(w.azimuth, w.elevation)) * 0.80f;
    Piece(field, "Spatula",
          Painted(BuildTube({deep, deep + Normal(deep) * 0.07f,
                             deep + Normal(deep) * 0.09f + Vector3{0, 0.02f, 0}},
                            0.0016f, 8, "Spatula"),
                  kMetal),
          tissue);

    // Keys. Opening stages move their layer between their marker and the next one.
    const Stage* incision = t.Find("HS_Incision");
    const Stage* skin = t.Find("HS_SkinFlap");
    const Stage* muscle = t.Find("HS_Muscle");
    const Stage* burr = t.Find("HS_BurrHole");
    const Stage* bone = t.Find("HS_BoneFlap");
    const Stage* drill = t.Find("HS_Drilling");
    const Stage* dura = t.Find("HS_Dura");
    const Stage* fieldStage = t.Find("HS_Field");
    const Stage* duraClose = t.Find("HS_DuraClosure");
    const Stage* fixation = t.Find("HS_Fixation");
    const Stage* muscleClose = t.Find("HS_MuscleClosure");
    const Stage* skinClose = t.Find("HS_SkinClosure");
    const float start = incision ? incision->start : 0;
    const float incEnd = incision ? incision->end : start + 2;
    // Without their own markers, the scalp goes back with the incision stage, the muscle with
    // the scalp, and each closing layer with the stage that closes the one above it.
    Stage skinS = skin ? *skin : Stage{start + (incEnd - start) * 0.5f, incEnd, true};
    Stage muscleS = muscle ? *muscle : skinS;
    Stage boneS = bone ? *bone : Stage{muscleS.end, muscleS.end + 3, true};
    Stage burrS =
        burr ? *burr : Stage{boneS.start, boneS.start + 0.5f * (boneS.end - boneS.start), true};
    Stage duraS = dura ? *dura : Stage{boneS.end, boneS.end + 3, true};
    // Closing fallbacks count back from the clip's end. At a length of 60 the dura closes from 48
    // to 51, the bone is fixed from 51 to 54, the skin closes from 56 to 59 and the muscle from 56
    // to 57.5.
    Stage duraCloseS = duraClose ? *duraClose : Stage{t.length - 12, t.length - 9, true};
    Stage fixS = fixation ? *fixation : Stage{duraCloseS.end, duraCloseS.end + 3, true};
    Stage skinCloseS = skinClose ? *skinClose : Stage{t.length - 4, t.length - 1, true};
    Stage muscleCloseS =
        muscleClose ? *muscleClose
                    : Stage{skinCloseS.start, 0.5f * (skinCloseS.start + skinCloseS.end), true};
    // Gives the time at a fraction of a stage, so the keys stretch with the markers: 0.1 of a
    // stage from 5 to 10 is 5.5.
    auto mid = [](const Stage& s, float f) { return s.start + (s.end - s.start) * f; };

    // The line appears a quarter into the incision stage and goes just after the skin flap starts
    // to turn, which begins at 0.1 of its stage.
    clip.AddActiveKey(path("Incision"), 0, false);
    clip.AddActiveKey(path("Incision"), mid({start, incEnd}, 0.25f), true);
    clip.AddActiveKey(path("Incision"), mid(skinS, 0.15f), false);
    clip.AddActiveKey(path("Stitches"), 0, false);
    // The stitches appear at the moment the skin flap is flat again; both use 0.5 of the closing
    // stage and should change together.
    clip.AddActiveKey(path("Stitches"), mid(skinCloseS, 0.5f), true);

    const float skinTurn = posterior ? 95.0f : 115.0f;
    clip.AddRotationKey(path("SkinFlap"), 0, {});
    KeyTurn(clip, path("SkinFlap"), skinHinge, mid(skinS, 0.1f), mid(skinS, 0.8f), 0,
            -skinTurn * hingeV);
    // Closing starts from the angle at which opening ended, so the flap stays still between the
    // two turns and then comes back to its built pose. Muscle and dura follow the same pattern.
    KeyTurn(clip, path("SkinFlap"), skinHinge, mid(skinCloseS, 0.0f), mid(skinCloseS, 0.5f),
            -skinTurn * hingeV, 0);

    clip.AddRotationKey(path("Muscle"), 0, {});
    KeyTurn(clip, path("Muscle"), muscleHinge, mid(muscleS, 0.2f), mid(muscleS, 0.85f), 0, 110);
    KeyTurn(clip, path("Muscle"), muscleHinge, mid(muscleCloseS, 0.0f), mid(muscleCloseS, 0.8f),
            110, 0);

    // Zero scale hides the holes until drilling starts, and the second zero key keeps them from
    // growing slowly from time 0. In a stage from 15 to 20 they grow between 15.5 and 18.
    clip.AddScaleKey(path("BurrHoles"), 0, {0, 0, 0});
    clip.AddScaleKey(path("BurrHoles"), mid(burrS, 0.1f), {0, 0, 0});
    clip.AddScaleKey(path("BurrHoles"), mid(burrS, 0.6f), {1, 1, 1});

    const Vector3 out = Normal(flapCentre);
    // The resting place is 16 cm outwards and 10 cm down from the flap's seat, clear of the
    // opening.
    const Vector3 aside = flapCentre + out * 0.16f + Vector3{0, -0.10f, 0};
    clip.AddPositionKey(path("BoneFlap"), 0, flapCentre);
    clip.AddPositionKey(path("BoneFlap"), mid(boneS, 0.2f), flapCentre);
    // The flap first rises 2 cm straight out, so it leaves the opening before it moves sideways;
    // the way back passes through the same point. For a stage from 20 to 25 the keys fall at 21,
    // 22.5 and 24.5.
    clip.AddPositionKey(path("BoneFlap"), mid(boneS, 0.5f), flapCentre + out * 0.02f);
    clip.AddPositionKey(path("BoneFlap"), mid(boneS, 0.9f), aside);
    clip.AddPositionKey(path("BoneFlap"), mid(fixS, 0.1f), aside);
    clip.AddPositionKey(path("BoneFlap"), mid(fixS, 0.4f), flapCentre + out * 0.02f);
    clip.AddPositionKey(path("BoneFlap"), mid(fixS, 0.6f), flapCentre);
    clip.AddActiveKey(path("Plates"), 0, false);
    // The plates wait until 0.7 of the fixation, after the flap is seated at 0.6.
    clip.AddActiveKey(path("Plates"), mid(fixS, 0.7f), true);

    clip.AddScaleKey(path("Ridge"), 0, {1, 1, 1});
    if (drill) {
        clip.AddScaleKey(path("Ridge"), mid(*drill, 0.1f), {1, 1, 1});
        clip.AddScaleKey(path("Ridge"), mid(*drill, 0.8f), {0, 0, 0});
    }
    // Without a drilling stage the ridge is hidden from the start, as nothing would remove it.
    clip.AddActiveKey(path("Ridge"), 0, drill != nullptr);

    clip.AddRotationKey(path("Dura"), 0, {});
    const float duraTurn = 150.0f * (w.elevation > 45 ? -1.0f : 1.0f);
    KeyTurn(clip, path("Dura"), duraHinge, mid(duraS, 0.2f), mid(duraS, 0.8f), 0, duraTurn);
    KeyTurn(clip, path("Dura"), duraHinge, mid(duraCloseS, 0.1f), mid(duraCloseS, 0.7f), duraTurn,
            0);

    clip.AddActiveKey(path("Spatula"), 0, false);
    // The standard marker list has no HS_Field, so the spatula stays hidden there. Otherwise it is
    // taken away when the dura starts to close.
    if (fieldStage) {
        clip.AddActiveKey(path("Spatula"), mid(*fieldStage, 0.2f), true);
        clip.AddActiveKey(path("Spatula"), duraCloseS.start, false);
    }
}

void BuildEndonasalField(SceneObject* field, AnimationClip& clip, const CraniotomySite& site,
                         const Timeline& t, const std::string& fieldPath,
                         const std::vector<FieldMarker>& markers) {
    auto tissue = MakeMaterial("FieldTissue", Color::white(), true);
    auto path = [&](const std::string& n) { return fieldPath + "/" + n; };
    const Color mucosa{0.85f, 0.45f, 0.45f, 1};
    // The endoscope: a rod whose tip follows the corridor from the nostril to the sella.
    auto scope = Merge(
        {Painted(BuildTube({{0, 0, 0}, {0, 0, -0.18f}}, 0.002f, 12, "Shaft"), kMetal),
         Painted(Transformed(*Primitives::CreateSphere(0.0024f, 12, 8), {}), Color{1, 1, 0.8f, 1})},
        "Endoscope");
    Piece(field, "Endoscope", scope, tissue);
    // Layers met along the way.
    Piece(field, "NasoseptalFlap",
          Painted(Transformed(*Primitives::CreateEllipsoid({0.0015f, 0.010f, 0.018f}, 12, 8), {}),
                  mucosa),
          tissue, HotspotPosition(site.key, "HS_NasoseptalFlap"));
    Piece(field, "SellarFloor",
          Painted(Transformed(*Primitives::CreateEllipsoid({0.007f, 0.0015f, 0.006f}, 16, 8), {}),
                  kBone),
          tissue, HotspotPosition(site.key, "HS_SellarFloor"));
    Piece(field, "SellarDura",
          Painted(Transformed(*Primitives::CreateEllipsoid({0.006f, 0.001f, 0.005f}, 16, 8), {}),
                  kDura),
          tissue, HotspotPosition(site.key, "HS_SellarDura") + Vector3{0, -0.001f, 0});
    Piece(field, "Tumour",
          Painted(Transformed(*Primitives::CreateEllipsoid({0.008f, 0.007f, 0.008f}, 16, 10), {}),
                  Color{0.80f, 0.72f, 0.55f, 1}),
          tissue, HotspotPosition(site.key, "HS_Tumour"));
    Piece(field, "Graft",
          Painted(Transformed(*Primitives::CreateEllipsoid({0.007f, 0.0015f, 0.006f}, 16, 8), {}),
                  Color{0.95f, 0.90f, 0.60f, 1}),
          tissue, HotspotPosition(site.key, "HS_SellarReconstruction"));
    Piece(field, "Packing",
          Painted(Transformed(*Primitives::CreateCapsule(0.004f, 0.03f, 12, 4), {},
                              Quaternion::Euler(80, 0, 0)),
                  Color{0.95f, 0.95f, 0.95f, 1}),
          tissue, HotspotPosition(site.key, "HS_NasalPacking"));

    // The scope's tip at each marker's place; it steps back out for the packing.
    const Quaternion along = Quaternion::LookRotation(Vector3{0, -0.35f, 1}.normalized() * -1.0f);
    clip.AddRotationKey(path("Endoscope"), 0, along);
    for (const auto& m : markers) {
        // The tip stops 4 mm in front of the hotspot instead of inside the tissue placed there.
        Vector3 at = HotspotPosition(site.key, m.hotspot) + Vector3{0, 0, 0.004f};
        if (m.hotspot == "HS_NasalPacking")
            at = HotspotPosition(site.key, "HS_Nostril") + Vector3{0, 0.01f, 0.06f};
        // The scope arrives at most 2.4 s after the marker: one at 6 s with plenty of clip left is
        // reached at 8.4 s. With 3 s left the delay is 1.8 s, so the key stays inside the clip.
        clip.AddPositionKey(path("Endoscope"), m.time + 0.6f * std::min(4.0f, t.length - m.time),
                            at);
    }
    clip.AddPositionKey(path("Endoscope"), 0,
                        HotspotPosition(site.key, "HS_Nostril") + Vector3{0, 0.01f, 0.06f});
    // Switches an object halfway through a stage, in either direction: true shows it first and
    // then hides it, false does the reverse. A stage from 30 to 36 switches at 33; without the
    // stage the object keeps its first state.
    auto hideAt = [&](const std::string& object, const std::string& hotspot, bool showBefore) {
        const Stage* s = t.Find(hotspot);
        clip.AddActiveKey(path(object), 0, showBefore);
        if (s) clip.AddActiveKey(path(object), s->start + 0.5f * (s->end - s->start), !showBefore);
    };
    hideAt("SellarFloor", "HS_SellarFloor", true);
    hideAt("SellarDura", "HS_SellarDura", true);
    hideAt("Graft", "HS_SellarReconstruction", false);
    hideAt("Packing", "HS_NasalPacking", false);
    // The tumour shrinks to a tenth of its size rather than vanishing. In the standard stage from
    // 42 to 50 this takes from 42.8 to 49.2 s.
    if (const Stage* s = t.Find("HS_Tumour")) {
        clip.AddScaleKey(path("Tumour"), 0, {1, 1, 1});
        clip.AddScaleKey(path("Tumour"), s->start + 0.1f * (s->end - s->start), {1, 1, 1});
        clip.AddScaleKey(path("Tumour"), s->start + 0.9f * (s->end - s->start), {0.1f, 0.1f, 0.1f});
    }
    if (const Stage* s = t.Find("HS_NasoseptalFlap")) {
        clip.AddPositionKey(path("NasoseptalFlap"), s->start,
                            HotspotPosition(site.key, "HS_NasoseptalFlap"));
        clip.AddPositionKey(
            path("NasoseptalFlap"), s->end,
            HotspotPosition(site.key, "HS_NasoseptalFlap") + Vector3{0, -0.012f, 0.01f});
    }
    if (const Stage* s = t.Find("HS_FlapPlacement")) {
        // Repeats the place where the harvested flap was left, so that it waits there until
        // placement starts. The offset must equal the one in the harvesting stage, or the flap
        // would drift in between.
        clip.AddPositionKey(
            path("NasoseptalFlap"), s->start,
            HotspotPosition(site.key, "HS_NasoseptalFlap") + Vector3{0, -0.012f, 0.01f});
        clip.AddPositionKey(path("NasoseptalFlap"), s->end,
                            HotspotPosition(site.key, "HS_FlapPlacement"));
    }
}

}  // namespace

std::vector<FieldMarker> ParseFieldMarkers(const std::string& xml) {
    pugi::xml_document doc;
    // Unreadable XML gives an empty list, which FieldMarkers treats like a missing file.
    if (!doc.load_string(xml.c_str())) return {};
    std::vector<FieldMarker> out;
    for (pugi::xpath_node n : doc.select_nodes("//TimeMarker | //CL_TimeMarker")) {
        pugi::xml_node e = n.node();
        FieldMarker m;
        m.closing = std::string(e.name()) == "CL_TimeMarker";
        // Converts the file's time to seconds, so 150 becomes 6. A missing attribute reads as 0,
        // and a marker without a hotspot name is dropped below.
        m.time = e.attribute("Time").as_float() / 25.0f;
        m.hotspot = e.attribute("TimeStampPos").as_string();
        if (!m.hotspot.empty()) out.push_back(m);
    }
    // Opening markers come before closing ones whatever their times, then each group is ordered by
    // time, as MakeTimeline requires. The stable sort keeps markers of equal rank and time in the
    // order they were read.
    std::stable_sort(out.begin(), out.end(), [](const FieldMarker& a, const FieldMarker& b) {
        return a.closing != b.closing ? !a.closing : a.time < b.time;
    });
    return out;
}

std::vector<FieldMarker> FieldMarkers(const std::string& key) {
    for (const auto& res : Resources::LoadAllText(kMarkerFolder))
        if (LastPiece(res.name) == key) {
            auto markers = ParseFieldMarkers(res.text);
            // A matching file without usable markers does not end the search; the standard list is
            // used once no file has supplied any.
            if (!markers.empty()) return markers;
        }
    const CraniotomySite* site = FindSite(key);
    // An unknown key gets the cranial list.
    return StandardMarkers(site && site->endonasal);
}

// Positions are in head space, like the meshes. An unknown site gives the origin, and an unknown
// endonasal hotspot falls back to the sellar floor's position.
Vector3 HotspotPosition(const std::string& key, const std::string& hotspot) {
    static const std::map<std::string, Vector3> endonasal = {
        {"HS_Nostril", {0.007f, -0.064f, 0.104f}},
        {"HS_MiddleTurbinate", {0.010f, -0.052f, 0.080f}},
        {"HS_NasoseptalFlap", {0.003f, -0.058f, 0.068f}},
        {"HS_SphenoidOstium", {0.005f, -0.046f, 0.046f}},
        {"HS_Sphenoidotomy", {0.0f, -0.045f, 0.036f}},
        {"HS_SellarFloor", {0.0f, -0.043f, 0.024f}},
        {"HS_SellarDura", {0.0f, -0.040f, 0.021f}},
        {"HS_Tumour", {0.0f, -0.034f, 0.020f}},
        {"HS_SellarReconstruction", {0.0f, -0.043f, 0.024f}},
        {"HS_FlapPlacement", {0.0f, -0.046f, 0.032f}},
        {"HS_NasalPacking", {0.007f, -0.060f, 0.090f}}};
    const CraniotomySite* site = FindSite(key);
    if (!site) return {};
    if (site->endonasal) {
        auto it = endonasal.find(hotspot);
        return it != endonasal.end() ? it->second : Vector3{0, -0.043f, 0.024f};
    }
    const SkullWindow& w = site->flap.front();
    // Takes offsets in half sizes of the window and a factor on the skull's radius: 1.01 lies just
    // outside the bone, 0.93 near the dura and 0.82 deep inside.
    auto skull = [&](float du, float dv, float s) {
        return HeadSkullPoint(
                   Direction(w.azimuth + du * w.halfWidth, w.elevation + dv * w.halfHeight)) *
               s;
    };
    auto scalp = [&](float du, float dv) {
        Vector3 d = Direction(w.azimuth + du * w.halfWidth, w.elevation + dv * w.halfHeight);
        return HeadScalpPoint(d) + d * 0.002f;
    };
    if (hotspot == "HS_Incision" || hotspot == "HS_SkinClosure") {
        if (!site->incision.empty()) {
            // The middle point of the incision, index 2 of five, marks both the cut and its
            // closure.
            Vector2 q = site->incision[site->incision.size() / 2];
            Vector3 d = Direction(q.x, q.y);
            return HeadScalpPoint(d) + d * 0.002f;
        }
        return scalp(0, 0);
    }
    if (hotspot == "HS_SkinFlap") return scalp(0, -1.2f);
    if (hotspot == "HS_Muscle" || hotspot == "HS_MuscleClosure") return skull(0, -0.6f, 1.05f);
    if (hotspot == "HS_BurrHole") return skull(-0.8f, -0.7f, 1.01f);
    if (hotspot == "HS_BoneFlap" || hotspot == "HS_Fixation") return skull(0, 0, 1.01f);
    if (hotspot == "HS_Drilling" || hotspot == "HS_Osteotomy") return skull(-0.2f, -1.1f, 0.99f);
    if (hotspot == "HS_Dura" || hotspot == "HS_DuraClosure") return skull(0, 0, 0.93f);
    if (hotspot == "HS_VertebralArtery") return {0.026f, -0.074f, -0.040f};
    return skull(0, 0, 0.82f);  // the deep corridor: HS_Field and any stage of the field itself
}

void BuildOperationField(SceneObject& root, const std::string& key,
                         const std::vector<FieldMarker>& markers) {
    const CraniotomySite* site = FindSite(key);
    const std::string fieldName = key + "_Field";
    // The field has to be the root's first child, because the model check looks for the cameras
    // there. Its name also starts the clip's paths, as in "Pterional_Field/SkinFlap", which are
    // relative to the root that holds the animator.
    SceneObject* field = AddEmpty(&root, fieldName);
    Timeline t = MakeTimeline(markers);
    auto clip = std::make_shared<AnimationClip>(key);
    clip->SetLength(t.length);
    // Past its end the clip holds the last pose instead of starting again.
    clip->wrapMode = AnimationClip::WrapMode::ClampForever;

    Vector3 centre =
        site ? (site->endonasal ? HotspotPosition(key, "HS_SellarFloor") : FlapCentre(*site))
             : Vector3{};
    AddEmpty(field, "AnimCamera", centre);
    // For cranial sites the exploring camera's anchor is moved inwards to 0.93 of the flap centre,
    // about the depth of the dura.
    AddEmpty(field, "ExploreCamera", site && !site->endonasal ? centre * 0.93f : centre);
    if (site && site->endonasal)
        BuildEndonasalField(field, *clip, *site, t, fieldName, markers);
    else if (site)
        BuildCranialField(field, *clip, *site, t, fieldName);
    // A hotspot named by several markers gets one object. This also runs for an unknown site,
    // which then has cameras, hotspots and an unkeyed clip but no tissue.
    for (const auto& m : markers)
        if (!field->FindChild(m.hotspot))
            AddEmpty(field, m.hotspot, HotspotPosition(key, m.hotspot));

    auto controller = std::make_shared<AnimatorController>();
    controller->AddLayer("Base Layer");
    controller->AddState(0, key, clip);
    auto* animator = root.AddComponent<Animator>();
    animator->SetController(controller);
    animator->speed = 0;  // positioned by the steps, never run freely
}

std::string OperationFieldTemplatePath(const std::string& key) {
    return "3D_Animations/" + key;
}

void RegisterOperationFieldTemplates() {
    for (const auto& site : CraniotomySites()) {
        const std::string key = site.key;
        // The builder captures the key by value because it outlives this loop. Markers are read
        // when it runs, not at registration.
        Registry::Get().RegisterTemplate(OperationFieldTemplatePath(key), [key](SceneObject& root) {
            root.transform().SetLocalPosition(SupineContentPosition());
            root.transform().SetLocalRotation(SupineRigRotation());
            BuildOperationField(root, key, FieldMarkers(key));
        });
    }
}

}  // namespace trephine::models
