// The encrypted settings store: a small key-value file of whole numbers and texts that survives a
// restart of the app, sealed (libsodium) with a key derived from this installation's secret,
// which the platform's keyring keeps (or, without one, a key file readable by its owner only).
//
// Index
//   DefaultDataDir()    the user's data folder for the app on the desktop
//   SettingsFile        the sealed file format: serialize, parse, seal, open (pure, no I/O)
//   SettingsKeySources  where the store's key comes from
//   SettingsStore       one file: initialise, read and write numbers and texts
#pragma once
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "engine/platform/installation_secret.h"

namespace trephine {

// "$XDG_DATA_HOME/trephine" when XDG_DATA_HOME is an absolute path, else
// "$HOME/.local/share/trephine" (the home folder from the user database when HOME is unset).
// Platforms with their own app data folder pass that folder to the store instead.
std::string DefaultDataDir();

// The file, version 1:
//   "TRST" | version byte | 24-byte random nonce | XChaCha20-Poly1305 ciphertext of the entries
// The magic and version are the associated data, so a changed header fails authentication like a
// changed ciphertext. The plaintext is a count and the entries in key order, each a kind byte
// (1 whole number, 2 text), a length-prefixed key and the value (4 bytes, or length-prefixed
// bytes), all integers little endian. Keys and values are only ever on disk inside the ciphertext.
namespace SettingsFile {
using Value = std::variant<int, std::string>;
using Entries = std::map<std::string, Value>;
using Key = std::array<unsigned char, 32>;

inline constexpr std::string_view kMagic = "TRST";
inline constexpr unsigned char kVersion = 1;
inline constexpr std::size_t kMaxFileBytes = 16u << 20;  // a larger file is not ours

std::string Serialize(const Entries& entries);
// The entries of a plaintext, or nothing when it is malformed in any way (bad kind, a length
// past the end, a repeated key, trailing bytes).
std::optional<Entries> Parse(std::string_view plaintext);
// A complete file for the entries under a fresh random nonce.
std::string Seal(const Entries& entries, const Key& key);
// True when bytes have the header and size of a sealed file, whatever key sealed them: only
// such a file could ever be opened by a key not at hand now.
bool LooksSealed(std::string_view file);
// The entries of a complete file, or nothing when it is short, foreign, of another version,
// fails authentication (tampered, truncated, another key) or holds a malformed plaintext.
std::optional<Entries> Open(std::string_view file, const Key& key);
}  // namespace SettingsFile

struct SettingsKeySources {
    // The platform's keyring; none: the key file beside the settings file keeps the secret.
    SecretKeyring* keyring = nullptr;
    // Only to read a file sealed before the installation secret existed, with a key derived
    // from this password and salt (Argon2id); such a file is sealed again under the secret.
    std::string legacyPassword;
    std::string legacySalt;
};

// One settings file. Initialize finds the installation secret and reads the file once; reads
// then come from the decrypted entries, and every write seals all entries into the file again
// (temporary file in the same folder, flushed and synced, renamed over the old one). Another
// store on the same file sees those writes when it is initialised again. Main thread only.
//
// The secret: the keyring's when it holds one; when it answers but holds none, the key file's
// secret moves into it (the key file is then removed), or a new one is made there. When no
// keyring answers, the key file's (one warning per run): a new key file is made, at the first
// write, only when there is no settings file that it could not open — a file sealed under a
// keyring that does not answer now is never replaced.
// A file that the secret does not open but an earlier key does (the key file's, or the legacy
// password's) is read and sealed again under the secret at once.
class SettingsStore {
  public:
    SettingsStore() = default;
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Finds the secret and reads filePath. A missing file reads as empty silently; an unreadable,
    // truncated, tampered or foreign file reads as empty with one warning and stays as it is
    // until the next write. False (with an error logged that names the file to look at, and
    // nothing written from then on: values set still read back in this run) when the secret is
    // not at hand: the key file or the keyring's entry is damaged or unreadable and the file does
    // not open without it, or the file was sealed under a keyring that does not answer now.
    bool Initialize(const std::string& filePath, const SettingsKeySources& sources);
    bool initialized() const { return initialized_; }
    const std::string& path() const { return path_; }
    // The key file used when no keyring answers: "settings.key" in the settings file's folder.
    static std::string KeyFilePathFor(const std::string& filePath);

    // Reads: an absent key, or a key holding the other kind, reads as 0 or empty text.
    int GetInt(const std::string& key) const;
    std::string GetString(const std::string& key) const;
    bool HasKey(const std::string& key) const { return entries_.contains(key); }

    // Writes: the value replaces whatever the key held and the file is rewritten. False (with an
    // error logged) when the file could not be saved; the value still reads back in this run.
    bool SetInt(const std::string& key, int value);
    bool SetString(const std::string& key, const std::string& value);

  private:
    bool Save();
    bool CreatePendingKeyFile();
    void UseSecret(const InstallationSecret& secret);

    bool initialized_ = false;
    std::string path_;
    std::string keyFilePath_;
    bool keyFilePending_ = false;  // the secret is to be written to the key file before saving
    InstallationSecret secret_{};
    SettingsFile::Key key_{};
    SettingsFile::Entries entries_;
};

}  // namespace trephine
