// Counting failed sign-ins.
#include "service/login_throttle.h"

#include <algorithm>
#include <vector>

namespace trephine::service {

LoginThrottle::LoginThrottle(Policy policy, std::function<Clock::time_point()> now)
    : policy_(policy), now_(now ? std::move(now) : [] { return Clock::now(); }) {}

LoginThrottle::Duration LoginThrottle::WaitOf(const Entry& e, Clock::time_point now) const {
    if (now - e.last >= policy_.forgetAfter) return Duration::zero();
    Duration wait = Duration::zero();
    if (e.failures >= policy_.lockoutFailures) {
        wait = policy_.lockout;
    } else if (e.failures > policy_.freeFailures) {
        int doublings = std::min(e.failures - policy_.freeFailures - 1, 30);
        wait = std::min<Duration>(policy_.maxDelay, policy_.firstDelay * (1ll << doublings));
    }
    auto until = e.last + wait;
    return until > now ? std::chrono::ceil<Duration>(until - now) : Duration::zero();
}

LoginThrottle::Duration LoginThrottle::Wait(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    return it == entries_.end() ? Duration::zero() : WaitOf(it->second, now_());
}

void LoginThrottle::Failed(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto now = now_();
    if (entries_.size() >= kMaxKeys && !entries_.count(key)) Forget(now);
    Entry& e = entries_[key];
    if (e.failures > 0 && now - e.last >= policy_.forgetAfter) e.failures = 0;
    // A lockout that has run out starts the count over, with the delays, not the lockout.
    if (e.failures >= policy_.lockoutFailures) e.failures = policy_.freeFailures;
    ++e.failures;
    e.last = now;
}

void LoginThrottle::Succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

void LoginThrottle::Forget(Clock::time_point now) {
    // Keys that wait no more go first; when every key still waits, the table is full of an
    // attack's keys and the oldest half goes.
    for (auto it = entries_.begin(); it != entries_.end();)
        it = WaitOf(it->second, now) == Duration::zero() ? entries_.erase(it) : std::next(it);
    if (entries_.size() < kMaxKeys) return;
    std::vector<Clock::time_point> times;
    times.reserve(entries_.size());
    for (const auto& [key, e] : entries_) times.push_back(e.last);
    auto middle = times.begin() + static_cast<long>(times.size() / 2);
    std::nth_element(times.begin(), middle, times.end());
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.last <= *middle ? entries_.erase(it) : std::next(it);
}

}  // namespace trephine::service
