/*
 * Checks the order in which components are woken, updated and destroyed as scenes load and objects
 * come and go. A tracing component appends its tag and the callback's name to a list reached
 * through a global pointer, and several tests compare that list with what they expect. The fixture
 * points the global at its own list and registers two scenes, each with one traced object. Other
 * tests cover deferred destruction, objects kept across loads, asynchronous loads, reparented
 * transforms and hooks removed while they run.
 */
#include <gtest/gtest.h>

#include "engine/routine/routine.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Set by the fixture. Note uses it without a null check, so it must point to a live list for as
// long as a Tracer can be called.
std::vector<std::string>* g_trace = nullptr;

struct Tracer : Component {
    std::string tag;
    bool wasAwakeWithTag = false;
    void Note(const std::string& what) { g_trace->push_back(tag + "." + what); }
    void Awake() override { wasAwakeWithTag = !tag.empty(); Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    // Only the first Update and the first LateUpdate are noted, so the trace does not depend on
    // how many frames a test runs.
    void Update() override { if (notedUpdates++ < 1) Note("Update"); }
    void LateUpdate() override { if (notedLate++ < 1) Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    int notedUpdates = 0, notedLate = 0;
};

class Lifecycle : public EngineTest {
protected:
    Lifecycle() {
        g_trace = &trace;
        Registry::Get().RegisterScene("TestA", [](Scene&) {
            auto* o = CreateObject("A");
            o->AddComponent<Tracer>()->tag = "a";
        });
        Registry::Get().RegisterScene("TestB", [](Scene&) {
            auto* o = CreateObject("B");
            o->AddComponent<Tracer>()->tag = "b";
        });
    }
    ~Lifecycle() override {
        // The engine has to go first: tearing it down calls OnDisable and OnDestroy on the
        // remaining tracers, which still write to trace through g_trace. Left to the base class,
        // that would happen after trace is gone.
        engine.reset();
        g_trace = nullptr;
    }
    std::vector<std::string> trace;
};

TEST_F(Lifecycle, OrderAcrossASceneLoad) {
    ASSERT_TRUE(engine->LoadSceneNow("TestA"));
    Frames(2);
    SceneManager::LoadScene("TestB");
    Frames(2);
    std::vector<std::string> expected = {"a.Awake",     "a.OnEnable", "a.Start",    "a.Update",  "a.LateUpdate",
                                         "a.OnDisable", "a.OnDestroy", "b.Awake",   "b.OnEnable", "b.Start",
                                         "b.Update",    "b.LateUpdate"};
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "TestB");
    EXPECT_TRUE(log.Contains("scene loaded: TestB"));
}

// The scene function sets the tag after AddComponent has returned, so Awake can see it only if it
// waits until the function is done.
TEST_F(Lifecycle, SceneDataIsFilledBeforeAwake) {
    engine->LoadSceneNow("TestA");
    auto* t = FindObjectOfType<Tracer>();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->wasAwakeWithTag);
}

TEST_F(Lifecycle, InactiveObjectWakesWhenFirstActivated) {
    engine->LoadSceneNow("TestA");
    auto* o = CreateObject("Late");
    o->SetActive(false);
    auto* t = o->AddComponent<Tracer>();
    t->tag = "late";
    Frames(1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "late.Awake"), 0);
    o->SetActive(true);
    Frames(1);
    o->SetActive(false);
    // The object from TestA writes to the same trace, so only the lines that begin with "late."
    // are kept.
    std::vector<std::string> lateTrace;
    for (auto& s : trace)
        if (s.rfind("late.", 0) == 0) lateTrace.push_back(s);
    EXPECT_EQ(lateTrace, (std::vector<std::string>{"late.Awake", "late.OnEnable", "late.Start", "late.Update",
                                                   "late.LateUpdate", "late.OnDisable"}));
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    engine->LoadSceneNow("TestA");
    Frames(1);
    auto* a = FindObject("A");
    Ref<SceneObject> ref(a);
    Destroy(a);
    EXPECT_TRUE(ref);  // still there until the frame ends
    Frames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(FindObject("A"), nullptr);
}

// Tidying up in OnDisable or OnDestroy may add to the dying tree; what it adds dies with it.
struct LastWords : Component {
    void OnDisable() override { object().AddComponent<Tracer>()->tag = "added"; }
    void OnDestroy() override { CreateObject("Note", &object())->AddComponent<Tracer>()->tag = "child"; }
};

TEST_F(Lifecycle, WhatOnDisableOrOnDestroyAddsToADyingObjectDiesWithIt) {
    auto* o = CreateObject("Dying");
    o->AddComponent<LastWords>();
    Frames(1);
    Destroy(o);
    Frames(2);
    EXPECT_EQ(FindObject("Dying"), nullptr);
    for (const char* line : {"added.OnDisable", "added.OnDestroy", "child.OnDisable", "child.OnDestroy"})
        EXPECT_EQ(std::count(trace.begin(), trace.end(), line), 1) << line;
    // No scene was loaded, so a component still counted here would be one left behind by the dying
    // tree.
    EXPECT_EQ(engine->liveComponentCount(), 0u);
}

TEST_F(Lifecycle, KeptObjectsSurviveLoadsAndTemplatesInstantiate) {
    // The static keeps the returned reference and registers the template just once. An instance is
    // named after the last part of the path, here "Keeper".
    static const ObjectTemplate& tmpl = Registry::Get().RegisterTemplate("Test/Keeper", [](SceneObject& root) {
        root.AddComponent<Tracer>()->tag = "k";
        CreateObject("Child", &root);
    });
    engine->LoadSceneNow("TestA");
    SceneObject* k = Instantiate(tmpl);
    EXPECT_EQ(k->name(), "Keeper");
    EXPECT_NE(k->FindChild("Child"), nullptr);
    KeepAcrossLoads(k);
    engine->LoadSceneNow("TestB");
    EXPECT_EQ(FindObject("Keeper"), k);
    EXPECT_EQ(FindObject("A"), nullptr);
    EXPECT_EQ(k->scene(), &engine->persistent());
}

TEST_F(Lifecycle, AsyncLoadCompletesAFewFramesLater) {
    engine->LoadSceneNow("TestA");
    Task<void> load = SceneManager::LoadSceneAsync("TestB");
    Frames(1);
    EXPECT_FALSE(load.IsCompleted());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "TestA");
    Frames(3);
    EXPECT_TRUE(load.IsCompleted());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "TestB");
}

TEST_F(Lifecycle, OfTwoAsyncLoadsDueInOneFrameTheLastIsMadeAndTheOtherFails) {
    engine->LoadSceneNow("TestA");
    Task<void> first = SceneManager::LoadSceneAsync("TestA");
    // Asked for in the same frame, both loads fall due together. TestA is already the active
    // scene, so its name could not show that the first load was dropped; the fault does.
    Task<void> second = SceneManager::LoadSceneAsync("TestB");
    Frames(4);
    ASSERT_TRUE(first.IsCompleted() && second.IsCompleted());
    EXPECT_TRUE(first.IsFaulted()) << "its scene was never loaded";
    EXPECT_FALSE(second.IsFaulted());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "TestB");
}

TEST_F(Lifecycle, UnknownSceneIsAnErrorAndChangesNothing) {
    engine->LoadSceneNow("TestA");
    SceneManager::LoadScene("NoSuchScene");
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "TestA");
    EXPECT_TRUE(log.Contains("NoSuchScene"));

    // Awaited, the same load fails instead of completing as if the scene were there.
    Task<void> load = SceneManager::LoadSceneAsync("NoSuchScene");
    Frames(4);
    ASSERT_TRUE(load.IsCompleted());
    EXPECT_TRUE(load.IsFaulted());
    EXPECT_EQ(SceneManager::ActiveSceneName(), "TestA");
}

TEST_F(Lifecycle, TransformsKeepWorldPoseWhenReparented) {
    auto* parent = CreateObject("P");
    parent->transform().SetPosition({1, 2, 3});
    parent->transform().SetEulerAngles({0, 90, 0});
    parent->transform().SetLocalScale({2, 2, 2});
    auto* child = CreateObject("C");
    child->transform().SetPosition({1, 2, 5});
    // The child lies 2 along world z from the parent. The parent's yaw turns that into -2 on local
    // x, and its scale of 2 halves it to -1; the child's own scale becomes 1/2 for the same
    // reason.
    child->transform().SetParent(&parent->transform(), true);
    Vector3 p = child->transform().position();
    EXPECT_NEAR(p.z, 5, 1e-4);
    EXPECT_NEAR(child->transform().localPosition().x, -1, 1e-4);  // +z world is -x local after +90 yaw
    EXPECT_NEAR(child->transform().localScale().x, 0.5f, 1e-4);
    Vector3 back = parent->transform().InverseTransformPoint(parent->transform().TransformPoint({3, 4, 5}));
    EXPECT_NEAR(back.y, 4, 1e-4);
    child->transform().SetParent(nullptr, false);
    EXPECT_EQ(child->parent(), nullptr);
}

}  // namespace

// A system that lets go of its hook while the hooks of the phase run (the animation system does
// when a click switches off the last animated object) must not make the next hook miss the frame.
TEST_F(Lifecycle, HookRemovedWhileHooksRunLeavesTheOthersRunning) {
    std::vector<std::string> ran;
    int first = 0, second = 0;
    // The ids are captured by reference because a hook's id is known only after AddHook returns.
    // In frame one, first removes itself and third removes second after it has run; in frame two
    // only third is left, and removing second again does nothing.
    first = engine->AddHook(Engine::Phase::Input, [&] { ran.push_back("first"); engine->RemoveHook(first); });
    second = engine->AddHook(Engine::Phase::Input, [&] { ran.push_back("second"); });
    engine->AddHook(Engine::Phase::Input, [&] { ran.push_back("third"); engine->RemoveHook(second); });
    Frames(2);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third", "third"}));
}
