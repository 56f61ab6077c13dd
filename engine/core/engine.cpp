#include "engine/core/engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>

#include "engine/core/immediate_gui.h"
#include "engine/core/log.h"
#include "engine/routine/worker.h"
#include "engine/tween/tween.h"

namespace trephine {

namespace {
Engine* g_current = nullptr;
}

Engine::Engine()
    : routines_(std::make_unique<RoutineScheduler>()), tweens_(std::make_unique<TweenManager>()) {
    previous_ = g_current;
    g_current = this;
    active_ = std::make_unique<Scene>("");
}

Engine::~Engine() {
    // Tear down while this engine is still current: destructors of components may use it.
    // Results that have already come back are delivered while everything is still alive.
    DrainMainThreadQueue();
    // Background work stops before the scenes go, so that what their teardown starts (a screen
    // that sends a last request as it is destroyed) fails at once instead of racing the stop.
    shuttingDown_ = true;
    if (workers_) workers_->Cancel();  // every job has posted its outcome when this returns
    UnloadActiveScene();
    // DestroyNow takes each root out of the list, so never iterate over it while destroying.
    while (!persistent_.roots_.empty()) DestroyNow(persistent_.roots_.back().get());
    CancelOutstandingWork();
    // Subsystems go after the scenes (components may call them while they are torn down), newest
    // first, since a subsystem may use those it created.
    while (!subsystems_.empty()) subsystems_.pop_back();
    workers_.reset();
    tweens_.reset();
    routines_.reset();
    g_current = previous_;
}

Engine& Engine::Current() {
    if (!g_current) {
        std::fprintf(stderr, "no engine is running\n");
        std::abort();
    }
    return *g_current;
}

Engine* Engine::CurrentOrNull() { return g_current; }

// ---- frames ---------------------------------------------------------------------------------

void Engine::Step(double dt) {
    clock_.unscaledDeltaTime = static_cast<float>(dt);
    clock_.deltaTime = static_cast<float>(dt * clock_.timeScale);
    clock_.time += dt * clock_.timeScale;
    clock_.unscaledTime += dt;
    clock_.realtimeSinceStartup += dt;
    ++clock_.frameCount;
    // Routines started in Start or Update measure their waits from this frame's clock.
    routines_->time = clock_.time;
    routines_->realtime = clock_.realtimeSinceStartup;
    routines_->frame = clock_.frameCount;

    RunHooks(Phase::Input);
    RunStarts();
    RunUpdates();
    routines_->Tick(clock_.time, clock_.realtimeSinceStartup, clock_.frameCount);
    tweens_->Tick(clock_.deltaTime, clock_.unscaledDeltaTime);
    RunHooks(Phase::Animation);
    RunLateUpdates();
    RunHooks(Phase::LateUpdate);
    GUI::BeginFrame();
    RunImmediateGui();
    RunHooks(Phase::ImmediateGui);
    FlushDestroys();
    ProcessSceneLoad();
    DrainMainThreadQueue();
    RunHooks(Phase::EndOfFrame);
    CompactUpdateList();
}

void Engine::RunFrames(int frames, double dt) {
    for (int i = 0; i < frames; ++i) Step(dt);
}

void Engine::RunSeconds(double seconds, double dt) {
    int frames = static_cast<int>(seconds / dt + 0.5);
    RunFrames(frames, dt);
}

int Engine::AddHook(Phase phase, std::function<void()> hook) {
    hooks_.push_back({++nextHookId_, phase, std::make_shared<std::function<void()>>(std::move(hook))});
    return nextHookId_;
}

void Engine::RemoveHook(int id) {
    // While hooks run, a removed one is only cleared: erasing it would shift the list under the
    // walk and the hook after the current one would miss this frame.
    for (auto& h : hooks_)
        if (h.id == id) h.fn = nullptr;
    if (runningHooks_ == 0) std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });
}

void Engine::RunHooks(Phase phase) {
    ++runningHooks_;
    for (std::size_t i = 0; i < hooks_.size(); ++i) {
        if (hooks_[i].phase != phase || !hooks_[i].fn) continue;
        auto fn = hooks_[i].fn;  // a hook may add or remove hooks while it runs
        (*fn)();
    }
    if (--runningHooks_ == 0) std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });
}

void Engine::RunStarts() {
    // Starts may enable further components; those start in this same pass.
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c || c->started_ || !c->live_) continue;
        c->started_ = true;
        if (c->updateSlot_ >= 0) updateList_[c->updateSlot_].started = true;
        c->Start();
    }
    startQueue_.clear();
}

// The passes of the frame loop. The base Component's Update, LateUpdate and OnImmediateGui mark
// a component that does not override them; it is then never called for that pass again. Indexing
// (not iterators): a call may enable components and grow the lists.
void Engine::RunUpdates() {
    std::size_t n = updateList_.size();
    for (std::size_t i = 0; i < n; ++i) {
        const LiveEntry& e = updateList_[i];
        if (!e.component || !e.started || !e.update) continue;
        Component* c = e.component;
        c->Update();
        if (updateList_[i].component == c && c->noUpdate_) updateList_[i].update = false;
    }
}

template <typename Call, typename Skipped>
void Engine::RunSparsePass(SparsePass& pass, int Component::*slot, Call call, Skipped skipped) {
    std::size_t n = pass.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = pass.items[i];
        if (!c || !c->started_) continue;
        call(c);
        if (pass.items[i] == c && skipped(c)) Leave(pass, slot, c);
    }
}

void Engine::Join(SparsePass& pass, int Component::*slot, Component* c) {
    c->*slot = static_cast<int>(pass.items.size());
    pass.items.push_back(c);
}

void Engine::Leave(SparsePass& pass, int Component::*slot, Component* c) {
    if (c->*slot < 0) return;
    pass.items[c->*slot] = nullptr;
    c->*slot = -1;
    ++pass.holes;
}

void Engine::Compact(SparsePass& pass, int Component::*slot) {
    if (pass.holes == 0) return;
    std::size_t w = 0;
    for (Component* c : pass.items) {
        if (!c) continue;
        c->*slot = static_cast<int>(w);
        pass.items[w++] = c;
    }
    pass.items.resize(w);
    pass.holes = 0;
}

void Engine::RunLateUpdates() {
    RunSparsePass(lateUpdates_, &Component::lateSlot_, [](Component* c) { c->LateUpdate(); },
                  [](Component* c) { return c->noLateUpdate_; });
}

void Engine::RunImmediateGui() {
    RunSparsePass(immediateGuis_, &Component::guiSlot_, [](Component* c) { c->OnImmediateGui(); },
                  [](Component* c) { return c->noImmediateGui_; });
}

void Engine::CompactUpdateList() {
    Compact(lateUpdates_, &Component::lateSlot_);
    Compact(immediateGuis_, &Component::guiSlot_);
    if (updateHoles_ == 0) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < updateList_.size(); ++r) {
        LiveEntry e = updateList_[r];
        if (!e.component) continue;
        e.component->updateSlot_ = static_cast<int>(w);
        updateList_[w++] = e;
    }
    updateList_.resize(w);
    updateHoles_ = 0;
}

// ---- lifecycle ------------------------------------------------------------------------------

void Engine::OnComponentAttached(Component* c) {
    if (buildDepth_ > 0) {
        pendingWake_.push_back(c);
        return;
    }
    if (c->object().activeInHierarchy()) Wake(c);
}

void Engine::EndBuild() {
    if (--buildDepth_ > 0) return;
    // Wake in creation order; a component may open a new build scope (Instantiate) meanwhile.
    std::vector<Component*> batch;
    batch.swap(pendingWake_);
    for (Component* c : batch)
        if (c->alive() && !c->destroyPending_ && c->object().activeInHierarchy()) Wake(c);
}

void Engine::Wake(Component* c) {
    if (!c->awoken_) {
        c->awoken_ = true;
        c->Awake();
    }
    if (c->enabled_ && !c->destroyPending_ && c->object().activeInHierarchy()) Enable(c);
}

void Engine::Enable(Component* c) {
    if (c->live_) return;
    c->live_ = true;
    c->updateSlot_ = static_cast<int>(updateList_.size());
    updateList_.push_back({c, c->started_, !c->noUpdate_});
    if (!c->noLateUpdate_) Join(lateUpdates_, &Component::lateSlot_, c);
    if (!c->noImmediateGui_) Join(immediateGuis_, &Component::guiSlot_, c);
    if (!c->started_) startQueue_.push_back(c);
    c->OnEnable();
}

void Engine::Disable(Component* c) {
    if (!c->live_) return;
    c->live_ = false;
    if (c->updateSlot_ >= 0) {
        updateList_[c->updateSlot_].component = nullptr;
        c->updateSlot_ = -1;
        Leave(lateUpdates_, &Component::lateSlot_, c);
        Leave(immediateGuis_, &Component::guiSlot_, c);
        ++updateHoles_;
    }
    routines_->StopOwnedBy(c);
    c->OnDisable();
}

void Engine::OnActiveChanged(SceneObject& object, bool nowActive) {
    // Index loop: Awake or OnEnable may add components to this same object.
    for (std::size_t i = 0; i < object.components_.size(); ++i) {
        Component* c = object.components_[i].get();
        if (c->destroyPending_) continue;
        if (nowActive) {
            if (buildDepth_ > 0 && !c->awoken_) continue;  // it wakes with its build scope
            Wake(c);
        } else {
            Disable(c);
        }
    }
}

void Engine::OnEnabledChanged(Component* c) {
    if (c->destroyPending_) return;
    if (c->enabled_) {
        if (c->object().activeInHierarchy() && (c->awoken_ || buildDepth_ == 0)) Wake(c);
    } else {
        Disable(c);
    }
}

// ---- objects --------------------------------------------------------------------------------

SceneObject* Engine::CreateObject(const std::string& name, SceneObject* parent) {
    if (parent) {
        auto owned = std::make_unique<SceneObject>(name, nullptr);
        SceneObject* raw = owned.get();
        raw->transform_.parent_ = &parent->transform_;
        parent->children_.push_back(std::move(owned));
        return raw;
    }
    Scene* scene = building_ ? building_ : active_.get();
    auto owned = std::make_unique<SceneObject>(name, scene);
    SceneObject* raw = owned.get();
    scene->roots_.push_back(std::move(owned));
    return raw;
}

SceneObject* Engine::Instantiate(const ObjectTemplate& tmpl, SceneObject* parent, bool keepWorld) {
    BeginBuild();
    SceneObject* root = CreateObject(tmpl.name(), nullptr);
    tmpl.Build(*root);
    if (parent) root->transform().SetParent(&parent->transform(), keepWorld);
    EndBuild();
    return root;
}

void Engine::Destroy(SceneObject* object) {
    if (!object || object->destroyPending_) return;
    object->destroyPending_ = true;
    pendingObjectDestroys_.emplace_back(object);
}

void Engine::Destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    pendingComponentDestroys_.emplace_back(component);
}

void Engine::DestroyImmediate(SceneObject* object) {
    if (object) DestroyNow(object);
}

void Engine::CollectComponents(SceneObject& o, std::vector<Component*>& out) {
    for (auto& c : o.components_) out.push_back(c.get());
    for (auto& child : o.children_) CollectComponents(*child, out);
}

void Engine::DestroyNow(SceneObject* object) {
    // OnDisable and OnDestroy may add components or children to the dying tree; those go the same
    // way before the tree is freed, so no list of the frame loop keeps one of them.
    std::vector<Component*> all;
    for (;;) {
        all.clear();
        CollectComponents(*object, all);
        std::erase_if(all, [](Component* c) { return c->destroyPending_; });
        if (all.empty()) break;
        for (Component* c : all) {
            c->destroyPending_ = true;
            Disable(c);
        }
        for (Component* c : all)
            if (c->awoken_) c->OnDestroy();
        for (Component* c : all) {
            std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
            std::replace(pendingWake_.begin(), pendingWake_.end(), c, static_cast<Component*>(nullptr));
        }
    }
    std::erase(pendingWake_, nullptr);
    object->ForEachInHierarchy([](SceneObject& o) { o.life_->alive = false; });
    std::unique_ptr<SceneObject> owned = object->DetachFromParent();
    owned.reset();
}

void Engine::DestroyComponentNow(Component* c) {
    c->destroyPending_ = true;
    Disable(c);
    if (c->awoken_) c->OnDestroy();
    std::replace(startQueue_.begin(), startQueue_.end(), c, static_cast<Component*>(nullptr));
    auto& list = c->object_->components_;
    std::erase_if(list, [c](const auto& p) { return p.get() == c; });
}

void Engine::FlushDestroys() {
    // Destroying may request more destroys (OnDestroy handlers); loop until none are left.
    while (!pendingComponentDestroys_.empty() || !pendingObjectDestroys_.empty()) {
        auto components = std::move(pendingComponentDestroys_);
        pendingComponentDestroys_.clear();
        for (auto& ref : components)
            if (Component* c = ref.get()) DestroyComponentNow(c);
        auto objects = std::move(pendingObjectDestroys_);
        pendingObjectDestroys_.clear();
        for (auto& ref : objects)
            if (SceneObject* o = ref.get()) DestroyNow(o);
    }
}

void Engine::KeepAcrossLoads(SceneObject* object) {
    if (!object) return;
    SceneObject* root = &object->transform().root().object();
    if (root->scene_ == &persistent_) return;
    std::unique_ptr<SceneObject> owned = root->DetachFromParent();
    root->scene_ = &persistent_;
    persistent_.roots_.push_back(std::move(owned));
}

void Engine::ForEachObject(const std::function<void(SceneObject&)>& f) {
    auto walk = [&](Scene& s) {
        for (std::size_t i = 0; i < s.roots_.size(); ++i) s.roots_[i]->ForEachInHierarchy(f);
    };
    if (building_ && building_ != active_.get()) walk(*building_);
    if (active_) walk(*active_);
    walk(persistent_);
}

// ---- scenes ---------------------------------------------------------------------------------

void Engine::LoadScene(const std::string& name) { pendingLoad_ = name; }

Task<void> Engine::LoadSceneAsync(const std::string& name) {
    asyncLoads_.push_back({name, 2, TaskSource<void>()});
    return asyncLoads_.back().done.GetTask();
}

void Engine::UnloadActiveScene() {
    if (!active_) return;
    while (!active_->roots_.empty()) DestroyNow(active_->roots_.back().get());
}

bool Engine::LoadSceneNow(const std::string& name) {
    const SceneBuilder* builder = Registry::Get().FindScene(name);
    if (!builder) {
        Log::Error("no scene named \"" + name + "\" is registered");
        return false;
    }
    UnloadActiveScene();
    active_ = std::make_unique<Scene>(name);
    clock_.levelLoadTime = clock_.time;
    building_ = active_.get();
    BeginBuild();
    (*builder)(*active_);
    building_ = nullptr;
    EndBuild();
    Log::Info("scene loaded: " + name);
    sceneLoaded.Raise(name);
    return true;
}

void Engine::ProcessSceneLoad() {
    for (auto& load : asyncLoads_) --load.framesLeft;
    std::optional<std::string> target = std::move(pendingLoad_);
    pendingLoad_.reset();
    for (auto it = asyncLoads_.begin(); it != asyncLoads_.end();) {
        if (it->framesLeft > 0) {
            ++it;
            continue;
        }
        target = it->name;
        loadsToComplete_.emplace_back(it->name, std::move(it->done));
        it = asyncLoads_.erase(it);
    }
    bool loaded = target && LoadSceneNow(*target);
    // Awaiters resume once the new scene exists. Only the last load due in a frame is made: one
    // it replaced fails for its awaiter, as does a load that built nothing.
    auto done = std::move(loadsToComplete_);
    loadsToComplete_.clear();
    for (std::size_t i = 0; i < done.size(); ++i) {
        const std::string& name = done[i].first;
        TaskSource<void>& source = done[i].second;
        const bool replaced = i + 1 < done.size();
        if (loaded && !replaced) {
            Post([source]() mutable { source.SetResult(); });
            continue;
        }
        std::string why = replaced ? "the load of \"" + name + "\" was replaced by the load of \"" +
                                         *target + "\" in the same frame"
                                   : "no scene named \"" + *target + "\" is registered";
        auto error = std::make_exception_ptr(std::runtime_error(why));
        Post([source, error]() mutable { source.SetException(error); });
    }
}

// ---- main-thread queue ----------------------------------------------------------------------

void Engine::Post(std::function<void()> work) {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(work));
}

bool Engine::DrainMainThreadQueue() {
    {
        std::lock_guard lock(queueMutex_);
        draining_.swap(queue_);
    }
    const bool any = !draining_.empty();
    for (auto& work : draining_) work();
    draining_.clear();
    return any;
}

void Engine::CancelOutstandingWork() {
    // A coroutine frame that awaits a task is owned by nothing but that task's continuation, so a
    // task that never completes keeps its awaiters (and their task states) forever. Every
    // outstanding task is therefore failed as cancelled: the stopped background jobs' outcomes
    // are delivered (a web request has aborted its transfer instead of running to its timeout),
    // pending delays and scene loads end, and the awaiters of dead components are destroyed as
    // after any scene change.
    const auto cancelled = std::make_exception_ptr(TaskCancelled("the engine is shutting down"));
    // What a cancellation resumes may start further work (it fails at once, as the pool is
    // stopped); a chain of work that never stops starting more is cut off, not waited for.
    constexpr int kMaxRounds = 64;
    for (int round = 0; round < kMaxRounds; ++round) {
        std::vector<AsyncLoad> loads = std::move(asyncLoads_);
        asyncLoads_.clear();
        for (auto& load : loads) load.done.SetException(cancelled);
        const std::size_t delays = routines_->CancelDelays(cancelled);
        const bool ran = DrainMainThreadQueue();
        if (loads.empty() && delays == 0 && !ran) return;
    }
    Log::Warning("engine teardown: asynchronous work kept starting more work; the rest is dropped");
}

bool Engine::HasWorkInFlight() const {
    return workers_ && workers_->inFlight() > 0;
}

WorkerPool& Engine::workers() {
    if (workers_) return *workers_;
    // Work first asked for during teardown gets a pool that is already stopped: it fails at once.
    workers_ = std::make_unique<WorkerPool>(*this, shuttingDown_ ? 0 : 4);
    if (shuttingDown_) workers_->Cancel();
    return *workers_;
}

// ---- application ----------------------------------------------------------------------------

RuntimePlatform Application::platform() { return Engine::Current().application().platform; }
bool Application::isMobilePlatform() { return platform() == RuntimePlatform::Android; }
int Application::screenWidth() { return Engine::Current().application().screenWidth; }
int Application::screenHeight() { return Engine::Current().application().screenHeight; }
NetworkReachability Application::internetReachability() {
    auto& app = Engine::Current().application();
    return app.reachabilityProvider ? app.reachabilityProvider() : app.reachability;
}
void Application::OpenURL(const std::string& url) {
    auto& app = Engine::Current().application();
    app.openedUrls.push_back(url);
    if (app.urlOpener) app.urlOpener(url);
}
void Application::Vibrate() {
    auto& app = Engine::Current().application();
    ++app.vibrations;
    if (app.vibrator) app.vibrator();
}
void Application::SetScreenSleep(bool allowed) { Engine::Current().application().screenSleep = allowed; }
void Application::Quit() { Engine::Current().application().quitRequested = true; }

}  // namespace trephine
