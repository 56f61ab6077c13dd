// The endoscopic model's tree, its hotspots and the recorded approach read from the keyframe
// file into one frozen clip.
//
// The keyframe file (JSON) places everything relative to the landmarks, so the approach follows
// the head it is built on:
//   { "length": seconds,
//     "pivot": landmark where the rigid endoscope turns (the nostril),
//     "endoscope": [ { "time": s, "tip": landmark, "offset": [mm, mm, mm], "aim": landmark,
//                      "pivotOffset": [mm, mm, mm], "rotation": [x, y, z] degrees } ],
//     "parts": { "<part>": [ { "time": s, "visible": bool, "scale": n or [x, y, z],
//                              "turn": degrees, "rotation": [x, y, z] degrees,
//                              "offset": [mm, mm, mm], "at": landmark } ] } }
// The endoscope's axis runs from the pivot through its tip unless a key names what it aims at
// (outside the nose, where the pivot is behind it); "pivotOffset" moves the pivot within the
// nostril (the scope pushed against the ala to clear the septum); "rotation" sets the scope's
// turn outright. A part's "turn" turns it about
// its own hinge (the middle turbinate's attachment); "offset" moves it from its place, or from
// "at".
#include "scenes/models/tns_model.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/core/log.h"
#include "engine/render/primitives.h"
#include "engine/resources/model.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/operation_field.h"
#include "scenes/models/procedural.h"
#include "scenes/models/tns_parts.h"

namespace trephine::models {

namespace {

// Offsets in the keyframe file are millimetres and the scene is in metres, so an offset of 3
// multiplied by this becomes 0.003.
constexpr float mm = 0.001f;
constexpr const char* kAnimationRootName = "TNS_Animation";

void Warn(const std::string& what) {
    Log::Warning("Transsphenoidal keyframes: " + what);
}

// Checks the shape and each element before writing, so on false `out` keeps the value the caller
// gave it. Callers rely on this together with a default Vector3 being zero: a key without the
// field simply adds nothing.
bool ReadVector(const nlohmann::json& j, Vector3& out) {
    if (!j.is_array() || j.size() != 3) return false;
    for (const auto& e : j)
        if (!e.is_number()) return false;
    out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    return true;
}

// A key's time: a number within the clip; anything else is reported and the key skipped.
bool ReadTime(const nlohmann::json& key, float length, const std::string& where, float& t) {
    // The order of the tests matters: indexing a const JSON value by name needs an object that
    // holds that name, so both are checked before `key["time"]` is read.
    if (!key.is_object() || !key.contains("time") || !key["time"].is_number()) {
        Warn(where + ": a key without a numeric time is left out");
        return false;
    }
    t = key["time"].get<float>();
    // The finite test comes first because NaN would slip through both comparisons. The two ends
    // count as inside, so keys at 0 and exactly at `length` are kept.
    if (!std::isfinite(t) || t < 0 || t > length) {
        Warn(where + ": the time " + key["time"].dump() + " lies outside the clip (0 to " +
             std::to_string(length) + " s); the key is left out");
        return false;
    }
    return true;
}

// Where a marker's hotspot sits: the place its stage happens.
Vector3 HotspotPlace(const TnsLandmarks& l, const std::string& hotspot, bool& known) {
    // A unit direction up and back, since the face looks along +z. A step of 1 mm from the sellar
    // floor goes 0.6 mm up and 0.8 mm back, deeper into the head; subtracting it moves down and
    // forward, into the sinus.
    const Vector3 inward = Vector3{0, 0.6f, -0.8f}.normalized();
    known = true;
    if (hotspot == "HS_Nostril") return l.nostril;
    if (hotspot == "HS_MiddleTurbinate") return l.middleTurbinateHead;
    if (hotspot == "HS_NasoseptalFlap")
        return {l.pituitary.x + 1.5f * mm, l.nasalFloor + 6 * mm, l.faceZ + 14 * mm};
    // Half a millimetre towards the face, so that the hotspot lies in front of the ostium and not
    // in its plane.
    if (hotspot == "HS_SphenoidOstium") return l.ostium + Vector3{0, 0, 0.5f * mm};
    // Takes its centre from SphenoidotomyOpening rather than from a landmark, so the hotspot moves
    // along if that opening is changed; `h` is only there for the call.
    if (hotspot == "HS_Sphenoidotomy") {
        Vector3 c;
        Vector2 h;
        SphenoidotomyOpening(l, c, h);
        return c + Vector3{0, 0, 0.5f * mm};
    }
    if (hotspot == "HS_SellarFloor" || hotspot == "HS_SellarReconstruction") return l.sellarFloor;
    if (hotspot == "HS_SellarDura") return l.sellarFloor + inward * 1.0f * mm;
    if (hotspot == "HS_Tumour") return l.sellarFloor + inward * 3.5f * mm;
    if (hotspot == "HS_FlapPlacement") return l.sellarFloor - inward * 1.5f * mm;
    // The depth is halfway between the sphenoid's front wall and the nostrils: with faceZ at 0.04
    // and nasalFront at 0.10 the hotspot lies at z = 0.07.
    if (hotspot == "HS_NasalPacking")
        return {l.pituitary.x + 5 * mm, l.nasalFloor + 5 * mm,
                l.faceZ + 0.5f * (l.nasalFront - l.faceZ)};
    // An unknown name still gets a usable place; `known` lets the caller report it while the
    // hotspot is made all the same.
    known = false;
    return l.sellarFloor;
}

// What the reader needs to turn a part's keys into poses: `rest` is the local position under
// Anatomy that "offset" counts from, and `turnAxis` is the hinge that "turn" goes around.
struct PartInfo {
    SceneObject* object;
    Vector3 rest;
    Vector3 turnAxis;
};

// Turns the keyframe text into keys on one clip. It keeps references only, so the landmarks, the
// part table and the clip must outlive it, and the part table must be filled before Read, because
// names missing from it are refused. Object paths are relative to the object that carries the
// Animator.
class ClipReader {
  public:
    ClipReader(const TnsLandmarks& l, const std::map<std::string, PartInfo>& parts,
               AnimationClip& clip)
        : l_(l), parts_(parts), clip_(clip) {}

    // Settles the length first, then reads the keys, because ReadTime measures each key against
    // `length_`. The result is never below `minimumLength`: with a minimum of 121, a "length" of
    // 90 gives 121 and a "length" of 150 stays 150.
    float Read(const std::string& text, float minimumLength) {
        // With exceptions switched off, a syntax error comes back as a discarded value, which the
        // next test catches along with valid JSON that is not an object.
        auto doc = nlohmann::json::parse(text, nullptr, false);
        length_ = minimumLength;
        if (doc.is_discarded() || !doc.is_object()) {
            Warn("the file is not a JSON object; the model stays in its opening pose");
            return length_;
        }
        if (doc.contains("length")) {
            if (doc["length"].is_number() && doc["length"].get<float>() > 0)
                length_ = doc["length"].get<float>();
            else
                Warn("\"length\" must be a positive number of seconds");
        }
        // Lengthening happens before any key is read, so keys between the file's own length and
        // the last marker are still accepted.
        if (length_ < minimumLength) {
            Warn("the clip's length " + std::to_string(length_) +
                 " s ends before the last marker; it is lengthened to " +
                 std::to_string(minimumLength) + " s");
            length_ = minimumLength;
        }
        ReadEndoscope(doc);
        if (doc.contains("parts")) {
            if (doc["parts"].is_object())
                for (const auto& [name, keys] : doc["parts"].items()) ReadPart(name, keys);
            else
                Warn("\"parts\" must be an object of part names");
        }
        return length_;
    }

  private:
    // Null means the problem has already been reported; callers then drop the key or the field, or
    // keep their default, without a second warning.
    const Vector3* Landmark(const nlohmann::json& j, const std::string& where) {
        if (!j.is_string()) {
            Warn(where + ": a landmark must be a name");
            return nullptr;
        }
        const Vector3* p = l_.Find(j.get<std::string>());
        if (!p) Warn(where + ": unknown landmark \"" + j.get<std::string>() + "\"");
        return p;
    }

    void ReadEndoscope(const nlohmann::json& doc) {
        // The nostril stays the pivot when the file names none or names an unknown landmark. All
        // endoscope keys share this point, each shifted by its own "pivotOffset".
        Vector3 pivot = l_.nostril;
        if (doc.contains("pivot"))
            if (const Vector3* p = Landmark(doc["pivot"], "pivot")) pivot = *p;
        if (!doc.contains("endoscope")) return;
        if (!doc["endoscope"].is_array()) {
            Warn("\"endoscope\" must be a list of keys");
            return;
        }
        // Below any valid time, so that a first key at 0 passes the strictly-later test.
        float last = -1;
        for (const auto& key : doc["endoscope"]) {
            float t;
            if (!ReadTime(key, length_, "endoscope", t)) continue;
            // Endoscope times must strictly increase. `last` moves on only when a key is stored,
            // so a key refused for another reason does not block a later one.
            if (t <= last) {
                Warn("endoscope: the key at " + std::to_string(t) +
                     " s does not come after the one before; it is left out");
                continue;
            }
            const std::string where = "endoscope at " + std::to_string(t) + " s";
            if (!key.contains("tip")) {
                Warn(where + ": a key without a tip is left out");
                continue;
            }
            const Vector3* tipAt = Landmark(key["tip"], where);
            if (!tipAt) continue;
            Vector3 offset;
            if (key.contains("offset") && !ReadVector(key["offset"], offset)) {
                Warn(where + ": \"offset\" must be three millimetre values; the key is left out");
                continue;
            }
            // `shift` stays zero unless the key has a "pivotOffset".
            Vector3 tip = *tipAt + offset * mm, shift;
            if (key.contains("pivotOffset") && !ReadVector(key["pivotOffset"], shift)) {
                Warn(where +
                     ": \"pivotOffset\" must be three millimetre values; the key is left out");
                continue;
            }
            // The rod passes through the nostril, so its direction follows from two points: pivot
            // z = 0.10 and tip z = 0.05 give (0, 0, -0.05), looking back into the head.
            Vector3 axis = tip - (pivot + shift * mm);
            if (key.contains("aim")) {
                const Vector3* aim = Landmark(key["aim"], where);
                if (!aim) continue;
                // The target is the bare landmark; "offset" has moved the tip only, so it also
                // changes the angle at which the scope looks at the target.
                axis = *aim - tip;
            }
            // Under half a millimetre the two points are too close to give a dependable direction.
            // The test also covers a tip lying on its "aim", and runs before "rotation" is looked
            // at, so a key with its own angles needs a usable axis too.
            if (axis.magnitude() < 0.5f * mm) {
                Warn(where +
                     ": the tip is at the pivot, so the endoscope has no direction; the "
                     "key is left out");
                continue;
            }
            Quaternion rotation = Quaternion::LookRotation(axis.normalized());
            // Replaces the computed direction entirely; the angles are not added to it.
            if (key.contains("rotation")) {
                Vector3 e;
                if (!ReadVector(key["rotation"], e)) {
                    Warn(where +
                         ": \"rotation\" must be three angles in degrees; the key is left out");
                    continue;
                }
                rotation = Quaternion::Euler(e);
            }
            // Position and rotation are written together after all checks have passed, so a
            // refused key leaves no half pose in the clip.
            clip_.AddPositionKey("Endoscope", t, tip);
            clip_.AddRotationKey("Endoscope", t, rotation);
            last = t;
        }
    }

    void ReadPart(const std::string& name, const nlohmann::json& keys) {
        auto it = parts_.find(name);
        if (it == parts_.end()) {
            Warn("unknown part \"" + name + "\"; its keys are left out");
            return;
        }
        if (!keys.is_array()) {
            Warn(name + ": the keys must be a list");
            return;
        }
        const PartInfo& part = it->second;
        // Must match the tree made in BuildTransSphenoidalModel, where the parts hang under
        // "Anatomy" below the animated object.
        const std::string path = "Anatomy/" + name;
        float last = 0;
        for (const auto& key : keys) {
            float t;
            if (!ReadTime(key, length_, name, t)) continue;
            // Equal times are allowed here, unlike for the endoscope, so one moment can be spread
            // over several keys.
            if (t < last) {
                Warn(name + ": the key at " + std::to_string(t) +
                     " s comes before the one before it; it is left out");
                continue;
            }
            // Set before the fields are read: a key with a valid time moves the limit on even if
            // its fields turn out to be faulty.
            last = t;
            const std::string where = name + " at " + std::to_string(t) + " s";
            // Each kind of field is handled on its own. A faulty "visible" is reported, while a
            // good "scale" or "offset" in the same key still goes into the clip.
            if (key.contains("visible")) {
                if (key["visible"].is_boolean())
                    clip_.AddActiveKey(path, t, key["visible"].get<bool>());
                else
                    Warn(where + ": \"visible\" must be true or false");
            }
            if (key.contains("scale")) {
                Vector3 s;
                if (key["scale"].is_number())
                    s = Vector3{1, 1, 1} * key["scale"].get<float>();
                else if (!ReadVector(key["scale"], s)) {
                    Warn(where + ": \"scale\" must be a number or three numbers");
                    // A negative mark, so that the range test below keeps the unreadable value out
                    // of the clip.
                    s = {-1, -1, -1};
                }
                // Zero is allowed and shrinks the part to nothing.
                if (s.x >= 0 && s.y >= 0 && s.z >= 0)
                    clip_.AddScaleKey(path, t, s);
                else
                    Warn(where + ": a negative scale is left out");
            }
            if (key.contains("turn") || key.contains("rotation")) {
                Quaternion q;
                if (key.contains("rotation")) {
                    Vector3 e;
                    if (ReadVector(key["rotation"], e))
                        q = Quaternion::Euler(e);
                    else
                        Warn(where + ": \"rotation\" must be three angles in degrees");
                }
                if (key.contains("turn")) {
                    // Multiplied from the left, so the hinge turn comes after "rotation" and goes
                    // around the axis as fixed in the parent. With no "rotation", a turn of 30 is
                    // simply 30 degrees about `turnAxis`.
                    if (key["turn"].is_number())
                        q = Quaternion::AngleAxis(key["turn"].get<float>(), part.turnAxis) * q;
                    else
                        Warn(where + ": \"turn\" must be a number of degrees");
                }
                clip_.AddRotationKey(path, t, q);
            }
            if (key.contains("offset") || key.contains("at")) {
                // "at" replaces the resting place and "offset" is added to whichever applies: [0,
                // 0, 5] alone puts the part 5 mm in front of its rest, while "at" alone puts it
                // right on the landmark. Landmarks serve as local positions because Anatomy and
                // its parents up to the model's root have no offset.
                Vector3 base = part.rest, offset;
                bool ok = true;
                if (key.contains("at")) {
                    const Vector3* at = Landmark(key["at"], where);
                    ok = at != nullptr;
                    if (at) base = *at;
                }
                if (key.contains("offset") && !ReadVector(key["offset"], offset)) {
                    Warn(where + ": \"offset\" must be three millimetre values");
                    ok = false;
                }
                // Either field being faulty drops the position only; visibility, scale and
                // rotation from the same key stand.
                if (ok) clip_.AddPositionKey(path, t, base + offset * mm);
            }
        }
    }

    const TnsLandmarks& l_;
    const std::map<std::string, PartInfo>& parts_;
    AnimationClip& clip_;
    // The clip's final length once Read has settled it; the upper limit for key times.
    float length_ = 0;
};

// Built around the lens: the origin is the tip and everything lies on the -z side, so placing the
// object at a key's tip and turning +z along the axis is all the clip has to do. The colours are
// in the vertices, which lets the merged rod share the tissue material.
std::shared_ptr<Mesh> EndoscopeMesh() {
    const Color metal{0.74f, 0.76f, 0.80f, 1}, lens{0.05f, 0.08f, 0.12f, 1};
    // 2 mm. The lens disc takes 80% of it, 1.6 mm, and sits in the 0.6 mm left free in front of
    // the shaft.
    const float r = kEndoscopeDiameter / 2;
    return Merge(
        {Painted(BuildTube({{0, 0, -0.6f * mm}, {0, 0, -kEndoscopeLength}}, r, 16, "Shaft"), metal),
         Painted(Transformed(*Primitives::CreateCylinder(r * 0.8f, 0.4f * mm, 16),
                             {0, 0, -0.3f * mm}, Quaternion::Euler(90, 0, 0)),
                 lens),
         // The light post and the eyepiece at the back.
         Painted(Transformed(*Primitives::CreateCylinder(1.5f * mm, 0.014f, 12),
                             {0, 0.008f, -kEndoscopeLength + 0.02f}),
                 metal),
         Painted(Transformed(*Primitives::CreateCylinder(5 * mm, 0.03f, 20),
                             {0, 0, -kEndoscopeLength - 0.012f}, Quaternion::Euler(90, 0, 0)),
                 Color{0.25f, 0.26f, 0.30f, 1})},
        "Endoscope");
}

}  // namespace

SceneObject* TnsModel::Part(const std::string& name) const {
    auto it = parts.find(name);
    return it == parts.end() ? nullptr : it->second;
}

// Times outside the clip are clamped: with a length of 120 s, 30 gives 0.25 and 150 gives 1. The
// length test also guards the division.
void TnsModel::ShowTime(float seconds) const {
    if (!animator || clipLength <= 0) return;
    animator->Play(kTnsClipName, 0, std::clamp(seconds, 0.0f, clipLength) / clipLength);
    // A step of zero seconds applies the pose at once without moving the time on.
    animator->Update(0);
}

// The order is fixed by what each step needs: landmarks place the parts, the parts fill the table
// the clip reader looks names up in, the markers give the clip's least length, and the finished
// clip goes to the animator, which then sets the opening pose.
TnsModel BuildTransSphenoidalModel(SceneObject* parent, const TnsModelOptions& options) {
    TnsModel m;
    m.landmarks = MeasureTnsLandmarks();
    const TnsLandmarks& l = m.landmarks;
    m.root = CreateObject("Transsphenoidal", parent);
    m.animationRoot = AddEmpty(m.root, kAnimationRootName);
    m.timeStampMain = AddEmpty(m.animationRoot, "TimeStamp_Main");
    m.anatomy = AddEmpty(m.animationRoot, "Anatomy");

    // White and shared by all parts and the endoscope, so their looks come from the vertex
    // colours; changing it changes them all.
    auto material = MakeMaterial("TnsTissue", Color::white(), true);
    std::map<std::string, PartInfo> info;
    for (const auto& spec : BuildTnsParts(l)) {
        // The cast only satisfies AddMeshObject. The mesh stays shared with the part's spec, and
        // for the two walls with the ghost as well, so it must not be edited through the object. A
        // part without a mesh becomes an empty that keys can still move.
        SceneObject* o = spec.mesh ? AddMeshObject(m.anatomy, spec.name,
                                                   std::const_pointer_cast<Mesh>(spec.mesh),
                                                   material, spec.pivot)
                                   : AddEmpty(m.anatomy, spec.name, spec.pivot);
        if (spec.mainViewOnly) o->SetLayer(kTnsMainViewLayer);
        if (spec.name == "NasalCavity" || spec.name == "SphenoidSinus") {
            // Comes after the `mainViewOnly` line, so for these two walls this layer wins. The
            // ghost is a child at zero offset and therefore follows whatever the clip does to the
            // wall.
            o->SetLayer(kTnsEndoscopeViewLayer);
            auto ghost =
                AddMeshObject(o, "Ghost", std::const_pointer_cast<Mesh>(spec.mesh),
                              MakeMaterial("TnsWallGhost", {0.95f, 0.60f, 0.58f, 0.28f}, true));
            ghost->SetLayer(kTnsMainViewLayer);
        }
        if (!spec.startsActive) o->SetActive(false);
        m.parts[spec.name] = o;
        // Later offsets start from this pivot, the same position the object was just given.
        info[spec.name] = {o, spec.pivot, spec.turnAxis};
    }

    // The endoscope: its origin is the lens at the tip, its axis +z.
    m.endoscope = AddMeshObject(m.animationRoot, "Endoscope", EndoscopeMesh(), material,
                                l.nostril + Vector3{0, 0, 0.02f});
    m.lensMount = AddEmpty(m.endoscope, "LensMount");
    m.lensMount30 = AddEmpty(m.endoscope, "LensMount_30");
    // Minus 30 degrees about +x tips +z towards +y: the view direction becomes (0, 0.5, 0.87),
    // upwards in the scope's own frame.
    m.lensMount30->transform().SetLocalRotation(Quaternion::AngleAxis(-30, Vector3::right()));

    // The hotspots of the marker file's markers.
    const auto markers = FieldMarkers(kTnsClipName);
    // Stays 0 without markers, which leaves a clip of at least one second and so never a zero
    // length.
    float lastMarker = 0;
    for (const auto& marker : markers) {
        // Taken before the duplicate test, so a marker that reuses a hotspot still counts towards
        // the clip's length.
        lastMarker = std::max(lastMarker, marker.time);
        // Several markers may name the same hotspot; the first one makes it and the others share
        // it.
        if (m.timeStampMain->FindChild(marker.hotspot)) continue;
        bool known;
        Vector3 at = HotspotPlace(l, marker.hotspot, known);
        if (!known)
            Log::Warning("Transsphenoidal model: no place for the hotspot " + marker.hotspot +
                         "; it is put at the sellar floor");
        AddEmpty(m.timeStampMain, marker.hotspot, at);
    }

    // The clip.
    auto clip = std::make_shared<AnimationClip>(kTnsClipName);
    clip->wrapMode = AnimationClip::WrapMode::ClampForever;
    std::string text = options.keyframesJson;
    // Text given in the options goes first. A file that cannot be loaded leaves the text empty,
    // and the model is then built with a clip that has no keys.
    if (text.empty()) {
        if (auto t = Resources::LoadText(kTnsKeyframesPath))
            text = *t;
        else
            Warn(std::string("no file ") + kTnsKeyframesPath +
                 "; the model stays in its opening pose");
    }
    ClipReader reader(l, info, *clip);
    // One second is left after the last marker, so a marker at 42 s asks for at least 43 s.
    // Without any text that minimum is the length.
    m.clipLength = text.empty() ? lastMarker + 1 : reader.Read(text, lastMarker + 1);
    clip->SetLength(m.clipLength);
    m.clip = clip;

    auto controller = std::make_shared<AnimatorController>();
    controller->AddLayer("Base Layer");
    // The state carries the name that ShowTime plays; the two must stay the same.
    controller->AddState(0, kTnsClipName, clip);
    m.animator = m.animationRoot->AddComponent<Animator>();
    m.animator->SetController(controller);
    m.animator->speed = 0;  // time is set from the slider, never run freely
    // Needs the controller and `clipLength` to be set; it puts the tree into the clip's pose at
    // time 0 before the caller sees it.
    m.ShowTime(0);

    if (options.headContext) {
        m.headContext = AddEmpty(m.root, "HeadContext");
        m.headContext->SetLayer(kTnsMainViewLayer);
        // The head is only a backdrop: a ModelError ends in a warning and the rest of the model is
        // returned, with `headContext` set but possibly empty.
        try {
            auto head = HeadAnatomy::Load();
            const std::pair<const char*, Color> looks[] = {{"Skull", {0.92f, 0.88f, 0.78f, 0.22f}},
                                                           {"Skin", {0.93f, 0.76f, 0.66f, 0.16f}}};
            // A mesh the head lacks is skipped. The mesh is copied before it is simplified to
            // about half its triangles, so the loaded head itself is left as it is.
            for (const auto& [name, color] : looks)
                if (auto mesh = head->Find(name)) {
                    auto o = AddMeshObject(m.headContext, name,
                                           Simplified(std::make_shared<Mesh>(*mesh), 0.5f),
                                           MakeMaterial(std::string("TnsContext") + name, color));
                    o->SetLayer(kTnsMainViewLayer);
                }
        } catch (const ModelError& e) {
            Log::Warning(std::string("Transsphenoidal model: no head around the corridor: ") +
                         e.what());
        }
    }
    return m;
}

// Builds the model from the content's own keyframe file and collects whatever the log reports on
// the way, then checks the tree and the length.
std::vector<std::string> CheckTnsModel(const std::vector<std::string>& hotspots,
                                       float lastMarkerTime) {
    std::vector<std::string> problems;
    // Must exist before the build, since the reader's complaints reach this check only through the
    // log.
    LogCapture capture;
    SceneObject* holder = CreateObject("TnsModelCheck");
    TnsModelOptions options;
    // Skips loading the head, which this check does not look at and whose warnings would otherwise
    // count as problems.
    options.headContext = false;
    TnsModel m = BuildTransSphenoidalModel(holder, options);
    for (const auto& entry : capture.entries())
        if (entry.level != Log::Level::Info) problems.push_back(entry.message);
    // Markers without a hotspot name are passed over.
    for (const auto& h : hotspots)
        if (!h.empty() && !m.timeStampMain->FindChild(h))
            problems.push_back("Transsphenoidal: no hotspot TimeStamp_Main/" + h);
    if (m.clipLength < lastMarkerTime)
        problems.push_back("Transsphenoidal: the clip ends at " + std::to_string(m.clipLength) +
                           " s, before the last marker at " + std::to_string(lastMarkerTime) +
                           " s");
    // Comes last, because the pointers in `m` lead into the tree under `holder` and must not be
    // used afterwards.
    Destroy(holder);
    return problems;
}

void RegisterTnsTemplate() {
    Registry::Get().RegisterTemplate(kTnsTemplatePath, [](SceneObject& root) {
        // Built with the default options, head context included. The returned handles are dropped;
        // the tree stays under `root`, with its animator resting at time 0.
        TnsModel m = BuildTransSphenoidalModel(&root);
        (void)m;
    });
}

}  // namespace trephine::models
