// The suture pad and the studio where its video is made.
#include "scenes/sutures_scene.h"

#include <algorithm>
#include <cmath>

#include "ar/sutures_controller.h"
#include "engine/core/engine.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "engine/video/video_player.h"
#include "scenes/models/procedural.h"
#include "scenes/poster_scene.h"
#include "scenes/ui_builder.h"

namespace trephine {

using namespace ui_build;
using models::AddMeshObject;
using models::MakeMaterial;

namespace {

constexpr Color kSilicone{0.93f, 0.74f, 0.66f, 1};
constexpr Color kWoundBed{0.55f, 0.12f, 0.12f, 1};
constexpr Color kThread{0.12f, 0.16f, 0.42f, 1};  // blue monofilament, as nylon is dyed
constexpr Color kSteel{0.78f, 0.80f, 0.84f, 1};

// The studio's timing: each stitch takes kStitchSeconds after a short look at the open wound;
// its stop is the moment its ends are cut.
constexpr float kLead = 1.5f, kStitchSeconds = 4.0f, kTail = 1.5f;
constexpr float kCutAt = 0.9f;  // of a stitch's time: its ends are cut
// The stitch places along the wound (metres from its middle), in the order they are made:
// the middle first, then halving what is left, so the edges meet evenly.
constexpr float kStitchAt[] = {0.0f, -0.02f, 0.02f, -0.04f, 0.04f};
constexpr int kStitches = 5;

// The studio pad: a 16 × 10 cm block of skin with a 10 cm wound along x in its top at y = 0.
constexpr float kWoundHalfLength = 0.05f, kBite = 0.005f, kNeedleRadius = 0.0062f;
constexpr float kOpenGap = 0.0045f, kClosedGap = 0.0006f;

}  // namespace

const std::vector<SuturesSteps>& InterruptedSutureSteps() {
    static const std::vector<SuturesSteps> steps = [] {
        const char* names[kStitches] = {
            "Stitch 1: the middle of the wound",         "Stitch 2: halving the left half",
            "Stitch 3: halving the right half",          "Stitch 4: the left end",
            "Stitch 5: the right end, the wound closed",
        };
        std::vector<SuturesSteps> out;
        // Each stops once its ends are cut, before the next needle comes in.
        for (int i = 0; i < kStitches; ++i)
            out.push_back({names[i], kLead + kStitchSeconds * (i + kCutAt + 0.05f)});
        return out;
    }();
    return steps;
}

namespace {

// ---- the studio ------------------------------------------------------------------------------

std::shared_ptr<Mesh> Arc(float radius, float fromDeg, float toDeg, float thickness,
                          const std::string& name) {
    std::vector<Vector3> points;
    for (int k = 0; k <= 16; ++k) {
        float a = (fromDeg + (toDeg - fromDeg) * k / 16.0f) * Mathf::Deg2Rad;
        points.push_back({0, -radius * std::sin(a), radius * std::cos(a)});
    }
    return models::BuildTube(points, thickness, 8, name);
}

// One finished interrupted stitch across the wound at x = 0: the bridge over the closed edges,
// the square knot to one side and the two cut ends.
SceneObject* BuildStitch(SceneObject* parent, int index, std::shared_ptr<Material> thread) {
    SceneObject* stitch =
        models::AddEmpty(parent, "Stitch_" + std::to_string(index + 1), {kStitchAt[index], 0, 0});
    std::vector<Vector3> bridge;
    for (int k = 0; k <= 12; ++k) {
        float t = k / 12.0f, z = kBite - 2 * kBite * t;
        bridge.push_back({0, 0.0012f * std::sin(t * Mathf::PI) + 0.0004f, z});
    }
    AddMeshObject(stitch, "Bridge", models::BuildTube(bridge, 0.00035f, 6, "Bridge"), thread);
    SceneObject* knot = AddMeshObject(stitch, "Knot", Primitives::CreateSphere(0.0011f, 12, 8),
                                      thread, {0, 0.0010f, -0.0028f});
    knot->transform().SetLocalScale({1.3f, 0.8f, 1});
    for (float s : {-1.0f, 1.0f})
        AddMeshObject(stitch, s < 0 ? "EndA" : "EndB",
                      models::BuildTube({{0, 0.0012f, -0.0028f},
                                         {s * 0.0022f, 0.0016f, -0.0044f},
                                         {s * 0.0036f, 0.0014f, -0.0056f}},
                                        0.0003f, 6, "End"),
                      thread);
    stitch->SetActive(false);
    return stitch;
}

// Plays the stitches by the scene's clock: for each, the needle passes through both edges on
// its curve, the thread is drawn through, the knot tightens and the ends are cut; the wound's
// edges come together as the stitches are tied. The caption names the stitch being made.
class SutureClipAnimator : public Component {
  public:
    SceneObject* needle = nullptr;  // its arc centred on the rotation axis (x)
    SceneObject* thread = nullptr;  // a unit cylinder along y, stretched between two points
    SceneObject* lipNear = nullptr;
    SceneObject* lipFar = nullptr;
    SceneObject* bed = nullptr;
    std::vector<SceneObject*> stitches;
    Text* caption = nullptr;

    void Update() override {
        const float t = static_cast<float>(Time::timeSinceLevelLoad());
        const int current =
            std::clamp(static_cast<int>((t - kLead) / kStitchSeconds), 0, kStitches - 1);
        const float u =
            std::clamp((t - kLead - kStitchSeconds * current) / kStitchSeconds, 0.0f, 1.0f);
        const bool started = t >= kLead;
        int tied = 0;
        for (int i = 0; i < kStitches; ++i) {
            float at = kLead + kStitchSeconds * i;
            bool shown = t >= at + 0.70f * kStitchSeconds;
            tied += t >= at + 0.85f * kStitchSeconds;
            stitches[i]->SetActive(shown);
            const bool cut = t >= at + kCutAt * kStitchSeconds;
            stitches[i]->transform().Find("EndA")->object().SetActive(cut);
            stitches[i]->transform().Find("EndB")->object().SetActive(cut);
            float tighten = std::clamp((t - at - 0.70f * kStitchSeconds) / (0.15f * kStitchSeconds),
                                       0.0f, 1.0f);
            stitches[i]->transform().Find("Knot")->SetLocalScale(Vector3{1.3f, 0.8f, 1} *
                                                                 (0.3f + 0.7f * tighten));
        }
        // The edges close as the stitches are tied.
        const float gap = kOpenGap - (kOpenGap - kClosedGap) * tied / kStitches;
        lipNear->transform().SetLocalPosition({0, 0.0004f, gap * 0.5f + 0.002f});
        lipFar->transform().SetLocalPosition({0, 0.0004f, -gap * 0.5f - 0.002f});
        bed->transform().SetLocalScale({1, 1, gap / kOpenGap});

        const float x = kStitchAt[current];
        const bool working = started && u < 0.85f && t < kLead + kStitchSeconds * kStitches;
        needle->SetActive(working);
        thread->SetActive(working && u > 0.2f);
        if (caption)
            caption->SetText(started ? "<b>Interrupted sutures</b>   " +
                                           InterruptedSutureSteps()[current].name
                                     : "<b>Interrupted sutures</b>   a 10 cm wound on a skin pad");
        if (!working) return;
        // 0 to 0.15 the needle comes down over the near edge; 0.15 to 0.5 it turns through both
        // edges on its curve; 0.5 to 0.7 it is drawn out and up, pulling the thread through.
        Vector3 centre{x, 0.0015f, 0};
        float turn = 0;
        Vector3 lift;
        if (u < 0.15f) {
            lift = {0, 0.02f * (1 - u / 0.15f), 0.004f * (1 - u / 0.15f)};
        } else if (u < 0.5f) {
            turn = 180 * (u - 0.15f) / 0.35f;
        } else {
            float k = std::min(1.0f, (u - 0.5f) / 0.2f);
            turn = 180 + 40 * k;
            lift = {0, 0.018f * k, -0.012f * k};
        }
        needle->transform().SetLocalPosition(centre + lift);
        needle->transform().SetLocalRotation(Quaternion::AngleAxis(turn, {1, 0, 0}));
        // The thread runs from where it enters the skin (the far edge once through) to the
        // needle's eye, the arc's trailing end.
        Vector3 eye = needle->transform().localPosition() +
                      needle->transform().localRotation() * Vector3{0, 0, -kNeedleRadius};
        Vector3 from = u < 0.5f ? Vector3{x, 0, kBite} : Vector3{x, 0, -kBite};
        Vector3 d = eye - from;
        float length = std::max(d.magnitude(), 0.0005f);
        thread->transform().SetLocalPosition((from + eye) * 0.5f);
        thread->transform().SetLocalRotation(Quaternion::FromToRotation({0, 1, 0}, d / length));
        thread->transform().SetLocalScale({1, length, 1});
    }
};

void BuildStudio(Scene&) {
    SceneObject* cameraObject = CreateObject("Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->clearFlags = Camera::ClearFlags::SolidColor;
    camera->backgroundColor = {0.10f, 0.12f, 0.15f, 1};
    camera->SetFieldOfView(34);
    camera->nearClipPlane = 0.01f;
    camera->farClipPlane = 5;
    // From the surgeon's side and a little to the left, so the needle's curve shows as it
    // crosses the wound.
    const Vector3 eye{-0.060f, 0.075f, -0.075f};
    cameraObject->transform().SetPosition(eye);
    cameraObject->transform().SetRotation(Quaternion::LookRotation(Vector3{0, -0.004f, 0} - eye));
    SceneObject* light = CreateObject("Light");
    light->transform().SetLocalEulerAngles({55, 20, 0});
    light->AddComponent<Light>()->intensity = 0.9f;

    SceneObject* pad = CreateObject("SkinPad");
    auto silicone = MakeMaterial("Silicone", kSilicone);
    auto bedMaterial = MakeMaterial("WoundBed", kWoundBed);
    auto thread = MakeMaterial("Thread", kThread);
    auto steel = MakeMaterial("Needle", kSteel);
    // The block, its top at y = 0 but for the wound's edges, which stand a little proud.
    AddMeshObject(pad, "Block", Primitives::CreateBox({0.16f, 0.02f, 0.10f}), silicone,
                  {0, -0.0102f, 0});
    auto* animator = pad->AddComponent<SutureClipAnimator>();
    animator->bed = AddMeshObject(pad, "WoundBed",
                                  Primitives::CreateBox({2 * kWoundHalfLength, 0.0008f, kOpenGap}),
                                  bedMaterial, {0, -0.0002f, 0});
    auto lip = Primitives::CreateBox({2 * kWoundHalfLength, 0.0012f, 0.004f});
    animator->lipNear = AddMeshObject(pad, "EdgeNear", lip, silicone);
    animator->lipFar = AddMeshObject(pad, "EdgeFar", lip, silicone);
    for (int i = 0; i < kStitches; ++i) animator->stitches.push_back(BuildStitch(pad, i, thread));
    // A 3/8 circle needle (135 degrees of arc) with its point leading.
    animator->needle =
        AddMeshObject(pad, "Needle", Arc(kNeedleRadius, -90, 45, 0.00045f, "Needle"), steel);
    animator->thread =
        AddMeshObject(pad, "Thread", Primitives::CreateCylinder(0.0003f, 1.0f, 8), thread);

    SceneObject* canvas = MakeCanvas("Canvas");
    animator->caption = MakeText(canvas, "Caption", "", {0.5f, 0}, {0, 70}, {1800, 90}, 44);
}

// ---- the pad on its marker --------------------------------------------------------------------

void BuildPad(SceneObject& root) {
    auto* reference = root.AddComponent<SutureReference>();
    auto* player = root.AddComponent<VideoPlayer>();
    player->source = VideoPlayer::Source::Clip;
    player->clip = kSutureClip;
    player->audio = false;
    reference->videoPlayer = player;
    reference->steps = InterruptedSutureSteps();
    // The printed pad is 10 cm wide: the model's block covers it, the video lies on its top,
    // drawn as it is (unlit) and see-through as the transparency slider asks.
    AddMeshObject(&root, "Pad", Primitives::CreateBox({0.10f, 0.012f, 0.07f}),
                  MakeMaterial("PadSilicone", kSilicone), {0, 0.006f, 0});
    auto video = std::make_shared<Material>("SutureVideo", Color::white(),
                                            Material::RenderMode::Transparent);
    video->unlit = true;
    video->mainTexture = player->texture();
    reference->videoMaterial = video;
    AddMeshObject(&root, "VideoQuad", Primitives::CreatePlane(0.096f, 0.054f), video,
                  {0, 0.0125f, 0});
}

void BuildTimeMarker(SceneObject& root) {
    auto* rect = root.AddComponent<RectTransform>();
    rect->SetFixed({0, 0.5f}, {0, 0}, {8, 44});
    AddImage(&root, palette::Accent)->SetRaycastTarget(false);
}

void BuildSuturePadScene(Scene&) {
    BuildMarkerRig();
    auto& r = Registry::Get();
    auto* tracking = CreateObject("SuturesImageTracking")->AddComponent<SuturesImageTracking>();
    tracking->placeableModels.push_back(r.FindTemplate(SuturesTemplates::Pad));
    // What the desktop's debug key shows: a pad on the simulated table.
    SceneObject* debug = Instantiate(SuturesTemplates::Pad);
    debug->SetName("DebugSpawn");
    debug->transform().SetPosition({0, 0.76f, 0.8f});
    debug->SetActive(false);
    tracking->debugSpawn = debug;

    SceneObject* canvas = MakeCanvas("Canvas");
    Image* top = MakePanel(canvas, "Panel_Top", {0.5f, 1}, {0, -55}, {1920, 110});
    MakeText(&top->object(), "Text_Title", "<b>Suture pad</b>", {0.5f, 0.5f}, {0, 0}, {900, 90},
             40);
    auto* controller = CreateObject("SuturesController", canvas)->AddComponent<SuturesController>();
    controller->_imageTracking = tracking;
    controller->Button_Back =
        MakeButton(&top->object(), "Button_Back", "Back", {0, 0.5f}, {150, 0}, {220, 80});
    Image* help =
        MakePanel(canvas, "Panel_ARHelp", {0.5f, 0.5f}, {0, 0}, {1100, 130}, palette::Shade);
    MakeText(&help->object(), "Text",
             "Point the camera at the suture pad: the video of the stitches plays on it.",
             {0.5f, 0.5f}, {0, 0}, {1040, 110}, 32);
    help->SetRaycastTarget(false);
    controller->Panel_ARHelp = &help->object();

    Image* bottom = MakePanel(canvas, "Panel_Bottom", {0.5f, 0}, {0, 95}, {1920, 190});
    SceneObject* b = &bottom->object();
    MakeText(b, "Text_Time", "Steps", {0, 0.5f}, {120, 30}, {200, 50}, 30);
    controller->video_Slider = MakeSlider(b, "video_Slider", {0.5f, 0.5f}, {-120, 30}, {1300, 40});
    controller->TimeMarkersParent =
        MakeFixedRect(b, "TimeMarkersParent", {0.5f, 0.5f}, {-120, 30}, {1300, 44});
    MakeText(b, "Text_Opacity", "Opacity", {0, 0.5f}, {120, -50}, {200, 50}, 30);
    controller->transparency_Slider =
        MakeSlider(b, "transparency_Slider", {0.5f, 0.5f}, {-420, -50}, {700, 34}, 0, 1);
    controller->transparency_Slider->SetValueWithoutNotify(1);
    controller->TimeMarkerTemplate = r.FindTemplate(SuturesTemplates::TimeMarker);
}

}  // namespace

void CheckSuturesContent(std::vector<std::string>& problems) {
    const ObjectTemplate* pad = Registry::Get().FindTemplate(SuturesTemplates::Pad);
    if (!pad) {
        problems.push_back(std::string(SceneNames::Sutures) + ": no pad model");
        return;
    }
    CheckReferenceImage(pad->name(), problems);
    float last = 0;
    for (const SuturesSteps& step : InterruptedSutureSteps()) {
        if (step.name.empty() || step.frameToStop <= last)
            problems.push_back(std::string(SceneNames::Sutures) + ": the step \"" + step.name +
                               "\" does not come after the one before it");
        last = step.frameToStop;
    }
    if (last > kLead + kStitchSeconds * kStitches + kTail)
        problems.push_back(std::string(SceneNames::Sutures) + ": a step stops after the clip ends");
}

void RegisterSuturesScenes() {
    auto& r = Registry::Get();
    r.RegisterTemplate(SuturesTemplates::Pad, BuildPad);
    r.RegisterTemplate(SuturesTemplates::TimeMarker, BuildTimeMarker);
    r.RegisterScene(SceneNames::Sutures, BuildSuturePadScene);
    r.RegisterScene(kSutureClipScene, BuildStudio);
}

}  // namespace trephine
