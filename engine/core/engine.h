// The engine: one thread of control stepping frames with an injected clock.
//
// A frame is: input snapshot -> pending Starts -> Update -> due routines -> tweens -> animation
// evaluation -> LateUpdate -> immediate GUI -> deferred destroys -> scene load if requested ->
// main-thread queue (completions of asynchronous work). The desktop runtime passes wall-clock
// frame times to Step; tests and headless runs pass a fixed step.
//
// Teardown delivers what is already in the main-thread queue, destroys the scenes, then fails
// every outstanding task (background jobs, delays, scene loads) as cancelled, at once.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/platform/application.h"
#include "engine/routine/scheduler.h"
#include "engine/scene/scene.h"

namespace trephine {

class TweenManager;
class WorkerPool;

// A per-engine service outside the core (input state, UI layout and pointer routing). Created on
// first use through Engine::GetSubsystem<T>(), destroyed with its engine after the scenes, so a new
// engine (a new test) starts with fresh state.
class EngineSubsystem {
  public:
    virtual ~EngineSubsystem() = default;
};

class Engine {
  public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Current();  // the engine of this run; aborts when there is none
    static Engine* CurrentOrNull();

    // Frames
    void Step(double deltaSeconds);
    void RunFrames(int frames, double deltaSeconds = 1.0 / 60.0);
    void RunSeconds(double seconds, double deltaSeconds = 1.0 / 60.0);

    // Systems outside the core (input, animation, UI layout and pointer routing) hook a phase.
    enum class Phase { Input, Animation, LateUpdate, ImmediateGui, EndOfFrame };
    int AddHook(Phase phase, std::function<void()> hook);
    void RemoveHook(int id);

    // The engine's instance of T (constructed as T(Engine&) on first use).
    template <typename T>
    T& GetSubsystem() {
        static const char key = 0;  // one address per T
        for (auto& s : subsystems_)
            if (s.key == &key) return static_cast<T&>(*s.instance);
        auto owned = std::make_unique<T>(*this);  // may create the subsystems it depends on first
        T& ref = *owned;
        subsystems_.push_back({&key, std::move(owned)});
        return ref;
    }

    // Time
    struct Clock {
        double time = 0, unscaledTime = 0, realtimeSinceStartup = 0, levelLoadTime = 0;
        float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1;
        std::uint64_t frameCount = 0;
    };
    const Clock& clock() const { return clock_; }
    void SetTimeScale(float s) { clock_.timeScale = s; }

    // Scenes
    Scene* activeScene() const { return active_.get(); }
    Scene& persistent() { return persistent_; }
    void LoadScene(const std::string& name);
    Task<void> LoadSceneAsync(const std::string& name);
    // Builds the named scene now, replacing the current one (tests and start-up).
    bool LoadSceneNow(const std::string& name);
    Event<const std::string&> sceneLoaded;

    // Objects and components
    SceneObject* CreateObject(const std::string& name, SceneObject* parent);
    SceneObject* Instantiate(const ObjectTemplate& tmpl, SceneObject* parent, bool keepWorld);
    void Destroy(SceneObject* object);
    void Destroy(Component* component);
    void DestroyImmediate(SceneObject* object);
    void KeepAcrossLoads(SceneObject* object);
    void ForEachObject(const std::function<void(SceneObject&)>& f);

    // While a build scope is open, new components wait and wake (Awake, OnEnable) together when
    // the outermost scope closes, after the builder has filled their fields.
    void BeginBuild() { ++buildDepth_; }
    void EndBuild();

    // Main-thread queue: any thread may post; the frame loop runs the work at the end of a frame.
    void Post(std::function<void()> work);
    WorkerPool& workers();
    // Background jobs queued or running whose results are not yet in the main-thread queue (the
    // next frame runs whatever is there).
    bool HasWorkInFlight() const;

    RoutineScheduler& routines() { return *routines_; }
    TweenManager& tweens() { return *tweens_; }
    ApplicationState& application() { return application_; }

    // Lifecycle plumbing used by SceneObject and Component.
    void OnComponentAttached(Component* c);
    void OnActiveChanged(SceneObject& object, bool nowActive);
    void OnEnabledChanged(Component* c);
    std::size_t liveComponentCount() const { return updateList_.size() - updateHoles_; }

  private:
    // Live components in enabling order, with what the frame loop calls on them kept beside the
    // pointer: the passes that nobody overrides then walk this compact array and never touch the
    // components themselves.
    struct LiveEntry {
        Component* component;
        bool started = false, update = true;
    };
    // The live components that may still override LateUpdate or OnImmediateGui: most do not, and
    // once a component is found not to it leaves the list, so those passes walk only the few that
    // do.
    struct SparsePass {
        std::vector<Component*> items;
        std::size_t holes = 0;
    };
    template <typename Call, typename Skipped>
    void RunSparsePass(SparsePass& pass, int Component::*slot, Call call, Skipped skipped);
    static void Join(SparsePass& pass, int Component::*slot, Component* c);
    static void Leave(SparsePass& pass, int Component::*slot, Component* c);
    static void Compact(SparsePass& pass, int Component::*slot);
    SparsePass lateUpdates_, immediateGuis_;
    void Wake(Component* c);
    void Enable(Component* c);
    void Disable(Component* c);
    void DestroyNow(SceneObject* object);
    void DestroyComponentNow(Component* c);
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunImmediateGui();
    void RunHooks(Phase phase);
    void FlushDestroys();
    void ProcessSceneLoad();
    bool DrainMainThreadQueue();  // false when nothing was waiting
    void CancelOutstandingWork();
    void CompactUpdateList();
    void UnloadActiveScene();
    void CollectComponents(SceneObject& o, std::vector<Component*>& out);

    Clock clock_;
    std::unique_ptr<Scene> active_;
    Scene persistent_{"DontDestroyOnLoad"};
    Scene* building_ = nullptr;

    std::vector<LiveEntry> updateList_;
    std::size_t updateHoles_ = 0;
    std::vector<Component*> startQueue_;
    std::vector<Component*> pendingWake_;
    int buildDepth_ = 0;

    std::vector<Ref<SceneObject>> pendingObjectDestroys_;
    std::vector<Ref<Component>> pendingComponentDestroys_;

    std::optional<std::string> pendingLoad_;
    struct AsyncLoad {
        std::string name;
        int framesLeft;
        TaskSource<void> done;
    };
    std::vector<AsyncLoad> asyncLoads_;
    std::vector<std::pair<std::string, TaskSource<void>>> loadsToComplete_;  // name, awaiter

    struct Hook {
        int id;
        Phase phase;
        std::shared_ptr<std::function<void()>> fn;  // shared: a running hook survives AddHook
    };
    std::vector<Hook> hooks_;
    int nextHookId_ = 0;
    int runningHooks_ = 0;  // RunHooks calls in progress

    struct SubsystemSlot {
        const void* key;
        std::unique_ptr<EngineSubsystem> instance;
    };
    std::vector<SubsystemSlot> subsystems_;

    std::mutex queueMutex_;
    std::vector<std::function<void()>> queue_, draining_;

    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<TweenManager> tweens_;
    std::unique_ptr<WorkerPool> workers_;
    bool shuttingDown_ = false;  // outstanding work is being cancelled: new work fails at once
    ApplicationState application_;
    Engine* previous_ = nullptr;
};

namespace Time {
inline float deltaTime() {
    return Engine::Current().clock().deltaTime;
}
inline float unscaledDeltaTime() {
    return Engine::Current().clock().unscaledDeltaTime;
}
inline double time() {
    return Engine::Current().clock().time;
}
inline double unscaledTime() {
    return Engine::Current().clock().unscaledTime;
}
inline double realtimeSinceStartup() {
    return Engine::Current().clock().realtimeSinceStartup;
}
inline double timeSinceLevelLoad() {
    const auto& c = Engine::Current().clock();
    return c.time - c.levelLoadTime;
}
inline std::uint64_t frameCount() {
    return Engine::Current().clock().frameCount;
}
inline float timeScale() {
    return Engine::Current().clock().timeScale;
}
}  // namespace Time

}  // namespace trephine
