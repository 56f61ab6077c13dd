// Argon2id password hashing in helper processes. Each hash maps 64 MiB of fresh memory, faults it
// in page by page and unmaps it: done in the service's own process, that traffic on its one
// address space stalls the threads answering everything else for tens of milliseconds at a time.
// A helper process has an address space of its own; the service hands it the password over a
// socket and gets the answer back.
#pragma once
#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace trephine::service {

class PasswordHasher {
  public:
    // Starts `helpers` processes: at most that many hashes are computed at once, further calls
    // wait for a free helper. Throws std::runtime_error when a process cannot be made.
    explicit PasswordHasher(unsigned helpers);
    ~PasswordHasher();  // ends the helpers
    PasswordHasher(const PasswordHasher&) = delete;
    PasswordHasher& operator=(const PasswordHasher&) = delete;

    // True when `password` matches the libsodium hash string `hash`.
    bool Verify(const std::string& hash, const std::string& password);
    // A new hash string of `password`; throws std::runtime_error when hashing fails.
    std::string Hash(const std::string& password);

  private:
    struct Helper {
        pid_t pid = -1;
        int fd = -1;
    };
    static Helper Spawn();
    static void End(Helper& helper);
    // Sends one request to a free helper and returns its answer; a helper that died is replaced
    // and the request sent once more.
    std::string Ask(const std::string& request);

    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<Helper> idle_;
};

}  // namespace trephine::service
