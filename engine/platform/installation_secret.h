// The installation secret: 32 random bytes made once per installation, from which the settings
// store's key is derived. The platform's keyring keeps it; where no keyring answers, a key file
// in the data folder that only its owner can read.
//
// Index
//   InstallationSecret  the secret, a fresh one, and its text form (keyrings keep text)
//   SecretKeyring       what a platform keyring offers: look the secret up, store it
//   KeyFile             the fallback: read it, create it atomically with owner-only rights
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace trephine {

using InstallationSecret = std::array<unsigned char, 32>;

namespace InstallationSecrets {
InstallationSecret Make();  // fresh random bytes
std::string ToText(const InstallationSecret& secret);
// The secret of a text made by ToText, or nothing when the text is anything else.
std::optional<InstallationSecret> FromText(std::string_view text);
}  // namespace InstallationSecrets

// A platform keyring holding the one installation secret, as text. The runtime of each platform
// provides one (the desktop: the Secret Service); without one the key file serves.
class SecretKeyring {
  public:
    enum class Answer {
        Found,       // the keyring holds the secret: `text` is filled
        Absent,      // the keyring answered and holds none yet
        Unavailable  // no keyring answered in time, or it failed: use the key file
    };
    virtual ~SecretKeyring() = default;
    // For the log: which keyring this is ("the Secret Service").
    virtual std::string name() const = 0;
    // Both must come back within a short bounded time, whatever the keyring does.
    virtual Answer Lookup(std::string& text) = 0;
    virtual bool Store(const std::string& text) = 0;
};

// The key file: exactly the secret's bytes, readable and writable by its owner only.
namespace KeyFile {
enum class State {
    Absent,      // no such file
    Ok,          // `secret` holds it
    Unreadable,  // it exists but cannot be read (rights, I/O): `error` says why
    Malformed    // it exists but does not hold a secret
};
struct Loaded {
    State state = State::Absent;
    InstallationSecret secret{};
    std::string error;
};
Loaded Load(const std::string& path);

enum class Created { Yes, AlreadyThere, Failed };
// Creates the file holding secret (and its folder): it appears whole or not at all, and is
// never readable by anyone but its owner, not even while it is written. An existing file is
// never replaced (AlreadyThere: another copy of the app made it first).
Created Create(const std::string& path, const InstallationSecret& secret, std::string& error);
}  // namespace KeyFile

}  // namespace trephine
