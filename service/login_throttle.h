// Failed sign-ins counted per key (an account's address, a client's address): after a few free
// failures each further attempt must wait a delay that doubles with every failure, and after
// many the key is locked out for a while. A success clears the key.
#pragma once
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace trephine::service {

class LoginThrottle {
  public:
    using Clock = std::chrono::steady_clock;
    using Duration = std::chrono::milliseconds;

    struct Policy {
        int freeFailures = 5;       // failures allowed without a wait
        Duration firstDelay{1000};  // the wait after the first failure beyond the free ones
        Duration maxDelay{60000};   // the longest wait between attempts
        int lockoutFailures = 10;   // failures that lock the key out
        Duration lockout{15 * 60 * 1000};
        Duration forgetAfter{60 * 60 * 1000};  // a key quiet this long starts over
    };

    // `now` reads the time (a steady clock unless given).
    LoginThrottle(Policy policy, std::function<Clock::time_point()> now = {});

    // How long the key must still wait before it may try; zero when it may try now.
    Duration Wait(const std::string& key);
    void Failed(const std::string& key);
    void Succeeded(const std::string& key);

    static constexpr std::size_t kMaxKeys = 100000;  // bounds the memory an attacker can fill

  private:
    struct Entry {
        int failures = 0;
        Clock::time_point last;
    };
    Duration WaitOf(const Entry& e, Clock::time_point now) const;
    void Forget(Clock::time_point now);

    Policy policy_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace trephine::service
