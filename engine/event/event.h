// Event<Args...>: an ordered subscriber list. Subscribe hands back a Subscription that
// unsubscribes when it is destroyed, so a component that keeps its subscriptions as members can
// never be called after it is gone, even by a class-wide (static) event.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace trephine {

class Subscription {
public:
    Subscription() = default;
    Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
    Subscription(Subscription&& o) noexcept : unsubscribe_(std::exchange(o.unsubscribe_, nullptr)) {}
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            unsubscribe_ = std::exchange(o.unsubscribe_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset() {
        if (auto f = std::exchange(unsubscribe_, nullptr)) f();
    }
    bool active() const { return static_cast<bool>(unsubscribe_); }

private:
    std::function<void()> unsubscribe_;
};

// Several subscriptions held together (a component's whole set).
class SubscriptionSet {
public:
    void Add(Subscription s) { subs_.push_back(std::move(s)); }
    SubscriptionSet& operator+=(Subscription s) { Add(std::move(s)); return *this; }
    void Clear() { subs_.clear(); }
    std::size_t size() const { return subs_.size(); }

private:
    std::vector<Subscription> subs_;
};

template <typename... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    [[nodiscard]] Subscription Subscribe(Handler handler) {
        std::uint64_t id = ++state_->nextId;
        state_->handlers.push_back({id, std::make_shared<Handler>(std::move(handler))});
        std::weak_ptr<State> weak = state_;
        return Subscription([weak, id] {
            if (auto s = weak.lock()) s->Remove(id);
        });
    }

    // Calls the subscribers present when the raise began, in order; one removed meanwhile is skipped.
    void Raise(Args... args) {
        auto keep = state_;
        ++keep->raising;
        std::size_t count = keep->handlers.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (keep->handlers[i].id == 0) continue;
            // Handlers may subscribe while we run (growing the vector), so index, never hold a reference.
            std::shared_ptr<Handler> h = keep->handlers[i].fn;
            (*h)(args...);
        }
        if (--keep->raising == 0) keep->Compact();
    }
    void operator()(Args... args) { Raise(args...); }

    bool HasListeners() const {
        for (const auto& h : state_->handlers)
            if (h.id != 0) return true;
        return false;
    }
    std::size_t ListenerCount() const {
        std::size_t n = 0;
        for (const auto& h : state_->handlers) n += h.id != 0;
        return n;
    }
    void Clear() {
        for (auto& h : state_->handlers) h.id = 0;
        if (state_->raising == 0) state_->Compact();
    }

private:
    struct Entry {
        std::uint64_t id;
        std::shared_ptr<Handler> fn;  // shared so a raise can hold it without copying the callable
    };
    struct State {
        std::vector<Entry> handlers;
        std::uint64_t nextId = 0;
        int raising = 0;
        void Remove(std::uint64_t id) {
            for (auto& h : handlers)
                if (h.id == id) h.id = 0;
            if (raising == 0) Compact();
        }
        void Compact() {
            std::erase_if(handlers, [](const Entry& e) { return e.id == 0; });
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace trephine
