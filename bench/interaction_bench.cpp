// Gesture handling and camera updates per frame: a frame with a finger dragging, two fingers
// pinching or panning, or the wheel turning must allocate nothing once the scene has started, and
// its cost is compared with the same engine frame fed the same input without the orbit camera rig
// (measured alternately in the same run, reported as the "ratio" counter).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "bench/support/counting_allocator.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "interaction/camera_controller.h"
#include "interaction/input_receiver.h"
#include "interaction/next_frame_button.h"
#include "interaction/state_controller.h"

using namespace trephine;

namespace {

enum class Gesture { Drag, Pinch, Pan, Wheel };

// An engine with a canvas and a button (so the over-UI checks have something to test), and with
// or without the rig: input receiver, state machine, pivot, camera and CameraController.
struct Rig {
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    CameraController* camera = nullptr;

    Rig() {
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        SceneObject* canvas = CreateObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        SceneObject* b = CreateObject("Button", canvas);
        b->AddComponent<RectTransform>()->SetFixed({0, 0}, {0, 0}, {200, 100}, {0, 0});
        b->AddComponent<Button>()->targetGraphic = b->AddComponent<Image>();
        {
            CreateObject("StateController")->AddComponent<StateController>();
            CreateObject("InputReceiver")->AddComponent<InputReceiver>();
            SceneObject* pivot = CreateObject("CameraDummy");
            SceneObject* cam = CreateObject("MainCamera", pivot);
            cam->transform().SetLocalPosition({0, 0, -20});
            camera = pivot->AddComponent<CameraController>();
            camera->CameraDummy = pivot;
            camera->MainCamera = cam->AddComponent<Camera>();
            camera->camData.maximumPanning = 5;
            camera->canRotate = camera->canPan = camera->canZoom = true;
        }
        engine->application().screenHeight = 2000;  // portrait: no start move to wait for
        engine->RunSeconds(1.5);
        engine->application().screenHeight = 720;
    }
};

// Puts the fingers down (or nothing, for the wheel) and warms the frame up.
void Begin(Rig& r, Gesture g) {
    auto& sim = Input::Simulator();
    sim.MoveMouse({640, 400});  // off the button
    if (g == Gesture::Drag) sim.BeginTouch(0, {640, 400});
    if (g == Gesture::Pinch || g == Gesture::Pan) {
        sim.BeginTouch(0, {540, 400});
        sim.BeginTouch(1, {740, 400});
    }
    r.engine->RunFrames(4);
}

// One frame of the gesture; `k` alternates the direction so the pose stays bounded.
void Frame(Rig& r, Gesture g, int k) {
    auto& sim = Input::Simulator();
    float s = (k & 1) ? 6.0f : -6.0f;
    switch (g) {
        case Gesture::Drag:
            sim.MoveTouch(0, {640 + s, 400});
            break;
        case Gesture::Pinch:
            sim.MoveTouch(0, {540 - s, 400});
            sim.MoveTouch(1, {740 + s, 400});
            break;
        case Gesture::Pan:
            sim.MoveTouch(0, {540 + s, 400});
            sim.MoveTouch(1, {740 + s, 400});
            break;
        case Gesture::Wheel:
            sim.ScrollWheel({0, s / 6});
            break;
    }
    r.engine->Step(1.0 / 60);
}

void BM_GestureFrame(benchmark::State& state) {
    auto g = static_cast<Gesture>(state.range(0));
    Rig rig;
    Begin(rig, g);
    auto* receiver = FindObjectOfType<InputReceiver>();
    int gestures = 0;  // every frame with the receiver on must reach the camera
    SubscriptionSet counted;
    counted += receiver->OnRotate.Subscribe([&](Vector2) { ++gestures; });
    counted += receiver->OnPinch.Subscribe([&](float, float) { ++gestures; });
    counted += receiver->OnPan.Subscribe([&](Vector2) { ++gestures; });
    Transform& pivot = rig.camera->CameraDummy->transform();
    Transform& cam = rig.camera->MainCamera->transform();

    using Clock = std::chrono::steady_clock;
    double ours = 0, reference = 0;
    std::uint64_t allocations = 0;
    int k = 0;
    for (auto _ : state) {
        // The reference frame: the same engine and input with the receiver (and so the camera)
        // idle.
        receiver->SetEnabled(false);
        auto t0 = Clock::now();
        Frame(rig, g, k++);
        auto t1 = Clock::now();
        receiver->SetEnabled(true);
        bench::ResetAllocationCount();
        bench::ArmAllocationCounter(true);
        auto t2 = Clock::now();
        Frame(rig, g, k++);
        auto t3 = Clock::now();
        bench::ArmAllocationCounter(false);
        allocations += bench::AllocationCount();
        reference += std::chrono::duration<double>(t1 - t0).count();
        ours += std::chrono::duration<double>(t3 - t2).count();
    }
    benchmark::DoNotOptimize(pivot.localRotation());
    benchmark::DoNotOptimize(cam.localPosition());
    double frames = static_cast<double>(state.iterations());
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["nsPerGestureFrame"] = ours / frames * 1e9;
    state.counters["nsPerReferenceFrame"] = reference / frames * 1e9;
    state.counters["ratio"] = reference > 0 ? ours / reference : 0;
    state.counters["gesturesPerFrame"] = gestures / frames;
    if (allocations != 0) state.SkipWithError("a gesture frame allocated");
    if (gestures < state.iterations()) state.SkipWithError("a frame sent no gesture");
}
BENCHMARK(BM_GestureFrame)
    ->ArgName("gesture")
    ->Arg(static_cast<int>(Gesture::Drag))
    ->Arg(static_cast<int>(Gesture::Pinch))
    ->Arg(static_cast<int>(Gesture::Pan))
    ->Arg(static_cast<int>(Gesture::Wheel));

// The camera handlers alone, against writing the same pose straight into the transforms.
void BM_CameraHandlers(benchmark::State& state) {
    Rig rig;
    CameraController* c = rig.camera;
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    float s = 1;
    for (auto _ : state) {
        s = -s;
        c->UpdateRotation({6 * s, 3 * s});
        c->UpdateZoom(30 * s, 1);
        c->UpdatePan({4 * s, 2 * s});
    }
    bench::ArmAllocationCounter(false);
    state.counters["allocations"] = static_cast<double>(bench::AllocationCount());
    if (bench::AllocationCount() != 0) state.SkipWithError("a camera update allocated");
}
BENCHMARK(BM_CameraHandlers);

// A drag with the floating next button following a hotspot through the turning camera: the
// button moves every frame, so the canvas is laid out again every frame too. For information: the
// allocations counted here are the UI pass's relayout of a moved widget (any moved widget costs
// the same); the button's own projection allocates nothing (a hotspot on the pivot, which keeps
// its screen point, counts zero).
const Vector3 kHotspotAt{0.5f, 0.5f, 0};
void BM_DragWithFollowingNextButton(benchmark::State& state) {
    Rig rig;
    SceneObject* hotspot = CreateObject("Hotspot");
    hotspot->transform().SetPosition(kHotspotAt);
    SceneObject* b = CreateObject("NextFrameButton", FindObject("Canvas"));
    b->AddComponent<RectTransform>()->SetFixed({0.5f, 0.5f}, {0, 0}, {160, 80});
    auto* next = b->AddComponent<NextFrameButton>();
    next->currentCamera = rig.camera->MainCamera;
    rig.engine->RunFrames(2);
    next->target = hotspot;
    Begin(rig, Gesture::Drag);
    int k = 0;
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) Frame(rig, Gesture::Drag, k++);
    bench::ArmAllocationCounter(false);
    state.counters["allocationsPerFrame"] =
        static_cast<double>(bench::AllocationCount()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DragWithFollowingNextButton);

void BM_CameraReferenceWrites(benchmark::State& state) {
    Rig rig;
    Transform& pivot = rig.camera->CameraDummy->transform();
    Transform& cam = rig.camera->MainCamera->transform();
    float s = 1;
    for (auto _ : state) {
        s = -s;
        pivot.SetLocalEulerAngles({s, 2 * s, 0});
        cam.SetLocalPosition({0, 0, -20 + s});
        pivot.Translate({s * 0.01f, 0, 0});
        benchmark::DoNotOptimize(pivot.position());
    }
}
BENCHMARK(BM_CameraReferenceWrites);

}  // namespace
BENCHMARK_MAIN();
