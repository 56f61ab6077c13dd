// The helper processes of password hashing and their protocol: one datagram per request,
// "v" + 4-byte hash length + hash + password, answered "1" or "0"; "h" + password, answered with
// the hash string, or "!" when hashing failed. An empty read is the end of the helper.
#include "service/password_hasher.h"

#include <signal.h>
#include <sodium.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace trephine::service {
namespace {

// Requests carry a password of at most what a request head holds; the limit is far above it.
constexpr std::size_t kMaxMessage = 128 * 1024;

[[noreturn]] void ServeRequests(int fd) {
    static unsigned char message[kMaxMessage];
    while (true) {
        ssize_t n = ::recv(fd, message, sizeof message, 0);
        if (n <= 0) ::_exit(0);  // the service closed its end or is gone
        std::size_t size = static_cast<std::size_t>(n);
        char answer[crypto_pwhash_STRBYTES] = "!";
        std::size_t answerSize = 1;
        if (message[0] == 'v' && size >= 5) {
            std::uint32_t hashSize;
            std::memcpy(&hashSize, message + 1, 4);
            bool ok = false;
            if (hashSize < crypto_pwhash_STRBYTES && 5 + hashSize <= size) {
                char hash[crypto_pwhash_STRBYTES] = {};
                std::memcpy(hash, message + 5, hashSize);
                ok = crypto_pwhash_str_verify(hash,
                                              reinterpret_cast<const char*>(message + 5 + hashSize),
                                              size - 5 - hashSize) == 0;
            }
            answer[0] = ok ? '1' : '0';
        } else if (message[0] == 'h') {
            if (crypto_pwhash_str(answer, reinterpret_cast<const char*>(message + 1), size - 1,
                                  crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                  crypto_pwhash_MEMLIMIT_INTERACTIVE) == 0)
                answerSize = std::strlen(answer);
        }
        sodium_memzero(message, size);
        if (::send(fd, answer, answerSize, MSG_NOSIGNAL) < 0) ::_exit(0);
    }
}

}  // namespace

PasswordHasher::Helper PasswordHasher::Spawn() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
        throw std::runtime_error("cannot make a socket for password hashing");
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        throw std::runtime_error("cannot start a password hashing process");
    }
    if (pid == 0) {
        // Only its own socket stays open, so that the end of the service (or of any other
        // helper's socket) is seen; a terminal's interrupt is left to the service to handle.
        ::signal(SIGINT, SIG_IGN);
        // A hash takes a core for a fraction of a second; below the service's priority it never
        // delays a quick answer's turn on a core.
        ::setpriority(PRIO_PROCESS, 0, 10);
        ::dup2(pair[1], 3);
        ::close_range(4, ~0u, 0);
        ServeRequests(3);
    }
    ::close(pair[1]);
    return {pid, pair[0]};
}

void PasswordHasher::End(Helper& helper) {
    if (helper.fd >= 0) ::close(helper.fd);
    if (helper.pid > 0) {
        int status = 0;
        ::waitpid(helper.pid, &status, 0);
    }
    helper = {};
}

PasswordHasher::PasswordHasher(unsigned helpers) {
    try {
        for (unsigned i = 0; i < std::max(1u, helpers); ++i) idle_.push_back(Spawn());
    } catch (...) {
        for (auto& h : idle_) End(h);
        throw;
    }
}

PasswordHasher::~PasswordHasher() {
    // Every call has returned its helper by now: the workers that make them have ended.
    for (auto& h : idle_) End(h);
}

std::string PasswordHasher::Ask(const std::string& request) {
    Helper helper;
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [this] { return !idle_.empty(); });
        helper = idle_.back();
        idle_.pop_back();
    }
    std::string answer(crypto_pwhash_STRBYTES, '\0');
    ssize_t n = -1;
    std::exception_ptr failure;
    for (int attempt = 0; attempt < 2 && n <= 0; ++attempt) {
        if (attempt > 0 || helper.fd < 0) {
            End(helper);
            try {
                helper = Spawn();
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        n = ::send(helper.fd, request.data(), request.size(), MSG_NOSIGNAL) ==
                    static_cast<ssize_t>(request.size())
                ? ::recv(helper.fd, answer.data(), answer.size(), 0)
                : -1;
    }
    {
        std::lock_guard lock(mutex_);
        idle_.push_back(helper);  // a helper that could not be replaced is tried again next time
    }
    freed_.notify_one();
    if (failure) std::rethrow_exception(failure);
    if (n <= 0) throw std::runtime_error("the password hashing process does not answer");
    answer.resize(static_cast<std::size_t>(n));
    return answer;
}

bool PasswordHasher::Verify(const std::string& hash, const std::string& password) {
    if (hash.size() >= crypto_pwhash_STRBYTES || password.size() + hash.size() + 5 > kMaxMessage)
        return false;
    std::string request(5 + hash.size() + password.size(), '\0');
    request[0] = 'v';
    std::uint32_t hashSize = static_cast<std::uint32_t>(hash.size());
    std::memcpy(request.data() + 1, &hashSize, 4);
    std::memcpy(request.data() + 5, hash.data(), hash.size());
    std::memcpy(request.data() + 5 + hash.size(), password.data(), password.size());
    bool ok = Ask(request) == "1";
    sodium_memzero(request.data(), request.size());
    return ok;
}

std::string PasswordHasher::Hash(const std::string& password) {
    if (password.size() + 1 > kMaxMessage) throw std::runtime_error("password too long to hash");
    std::string request = "h" + password;
    std::string hash = Ask(request);
    sodium_memzero(request.data(), request.size());
    if (hash == "!") throw std::runtime_error("password hashing ran out of memory");
    return hash;
}

}  // namespace trephine::service
