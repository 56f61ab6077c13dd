// The encrypted settings file: format, where its key comes from, the older password-derived key
// with its per-process cache, and the atomic rewrite. Nothing here logs a secret, password, salt,
// key, key name or value.
#include "engine/platform/settings_store.h"

#include <fcntl.h>
#include <pwd.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/private_file.h"

namespace trephine {

namespace fs = std::filesystem;

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return (fs::path(xdg) / "trephine").string();
    std::string home;
    if (const char* env = std::getenv("HOME"); env && env[0])
        home = env;
    else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return (fs::path(home) / ".local" / "share" / "trephine").string();
}

// ---- File format ----

namespace SettingsFile {
namespace {

enum Kind : unsigned char { kInt = 1, kText = 2 };
constexpr std::size_t kHeaderBytes = kMagic.size() + 1;
constexpr std::size_t kNonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

void PutBytes(std::string& out, std::string_view bytes) {
    PutU32(out, static_cast<std::uint32_t>(bytes.size()));
    out.append(bytes);
}

// Reads from the front of a plaintext; every read fails once anything runs past the end.
class Reader {
  public:
    explicit Reader(std::string_view data) : data_(data) {}
    bool U8(unsigned char& v) {
        if (data_.size() < 1) return false;
        v = static_cast<unsigned char>(data_[0]);
        data_.remove_prefix(1);
        return true;
    }
    bool U32(std::uint32_t& v) {
        if (data_.size() < 4) return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(static_cast<unsigned char>(data_[i])) << (8 * i);
        data_.remove_prefix(4);
        return true;
    }
    bool Bytes(std::string& v) {
        std::uint32_t n;
        if (!U32(n) || data_.size() < n) return false;
        v.assign(data_.substr(0, n));
        data_.remove_prefix(n);
        return true;
    }
    bool empty() const { return data_.empty(); }
    std::size_t left() const { return data_.size(); }

  private:
    std::string_view data_;
};

std::string Header() {
    std::string h(kMagic);
    h.push_back(static_cast<char>(kVersion));
    return h;
}

}  // namespace

std::string Serialize(const Entries& entries) {
    std::string out;
    PutU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const auto& [key, value] : entries) {
        if (const int* number = std::get_if<int>(&value)) {
            out.push_back(static_cast<char>(kInt));
            PutBytes(out, key);
            PutU32(out, static_cast<std::uint32_t>(*number));
        } else {
            out.push_back(static_cast<char>(kText));
            PutBytes(out, key);
            PutBytes(out, std::get<std::string>(value));
        }
    }
    return out;
}

std::optional<Entries> Parse(std::string_view plaintext) {
    Reader in(plaintext);
    std::uint32_t count;
    if (!in.U32(count)) return std::nullopt;
    // The smallest entry is 9 bytes (kind, empty key, number): a count beyond that is a lie.
    if (count > in.left() / 9) return std::nullopt;
    Entries entries;
    for (std::uint32_t i = 0; i < count; ++i) {
        unsigned char kind;
        std::string key;
        if (!in.U8(kind) || !in.Bytes(key) || entries.contains(key)) return std::nullopt;
        if (kind == kInt) {
            std::uint32_t raw;
            if (!in.U32(raw)) return std::nullopt;
            entries.emplace(std::move(key), static_cast<int>(raw));
        } else if (kind == kText) {
            std::string text;
            if (!in.Bytes(text)) return std::nullopt;
            entries.emplace(std::move(key), std::move(text));
        } else {
            return std::nullopt;
        }
    }
    if (!in.empty()) return std::nullopt;
    return entries;
}

std::string Seal(const Entries& entries, const Key& key) {
    const std::string header = Header();
    std::string plain = Serialize(entries);
    std::string file = header;
    file.resize(kHeaderBytes + kNonceBytes + plain.size() + kTagBytes);
    auto* nonce = reinterpret_cast<unsigned char*>(file.data() + kHeaderBytes);
    randombytes_buf(nonce, kNonceBytes);
    unsigned long long sealedBytes = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(
        nonce + kNonceBytes, &sealedBytes, reinterpret_cast<const unsigned char*>(plain.data()),
        plain.size(), reinterpret_cast<const unsigned char*>(header.data()), header.size(), nullptr,
        nonce, key.data());
    file.resize(kHeaderBytes + kNonceBytes + sealedBytes);
    sodium_memzero(plain.data(), plain.size());
    return file;
}

bool LooksSealed(std::string_view file) {
    // The smallest plaintext is the 4-byte count of no entries.
    return file.size() >= kHeaderBytes + kNonceBytes + 4 + kTagBytes &&
           file.size() <= kMaxFileBytes && file.substr(0, kHeaderBytes) == Header();
}

std::optional<Entries> Open(std::string_view file, const Key& key) {
    if (!LooksSealed(file)) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(file.data() + kHeaderBytes);
    const auto* sealed = nonce + kNonceBytes;
    const std::size_t sealedBytes = file.size() - kHeaderBytes - kNonceBytes;
    std::vector<unsigned char> plain(sealedBytes - kTagBytes);
    unsigned long long plainBytes = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            plain.data(), &plainBytes, nullptr, sealed, sealedBytes,
            reinterpret_cast<const unsigned char*>(file.data()), kHeaderBytes, nonce,
            key.data()) != 0)
        return std::nullopt;
    auto entries = Parse(std::string_view(reinterpret_cast<const char*>(plain.data()), plainBytes));
    sodium_memzero(plain.data(), plain.size());
    return entries;
}

}  // namespace SettingsFile

// ---- Key derivation ----

namespace {

// Argon2id at libsodium's interactive limits: about a tenth of a second and 64 MiB on a desktop.
// The limits are part of the file format: changing them makes every existing file unreadable.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

using Fingerprint = std::array<unsigned char, crypto_generichash_BYTES>;

// Derived keys by a hash of (password, salt), so the app's stores share one derivation per run
// and the cache itself holds neither the password nor the salt.
std::mutex g_keyMutex;
std::map<Fingerprint, SettingsFile::Key> g_keys;

Fingerprint FingerprintOf(const std::string& password, const std::string& salt) {
    Fingerprint out{};
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, out.size());
    const std::uint64_t passwordBytes = password.size();
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&passwordBytes),
                              sizeof passwordBytes);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                              password.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(salt.data()),
                              salt.size());
    crypto_generichash_final(&state, out.data(), out.size());
    return out;
}

std::optional<SettingsFile::Key> DeriveKey(const std::string& password, const std::string& salt) {
    const Fingerprint fingerprint = FingerprintOf(password, salt);
    std::lock_guard lock(g_keyMutex);
    if (auto it = g_keys.find(fingerprint); it != g_keys.end()) return it->second;
    // The configured salt has any length; Argon2 wants exactly crypto_pwhash_SALTBYTES.
    unsigned char wideSalt[crypto_pwhash_SALTBYTES];
    crypto_generichash(wideSalt, sizeof wideSalt,
                       reinterpret_cast<const unsigned char*>(salt.data()), salt.size(), nullptr,
                       0);
    SettingsFile::Key key{};
    if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), wideSalt, kOpsLimit,
                      kMemLimit, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    g_keys.emplace(fingerprint, key);
    return key;
}

// The whole file, or nothing when it does not exist; a read error is reported through `failed`.
std::optional<std::string> ReadFile(const std::string& path, bool& failed) {
    failed = false;
    std::error_code ec;
    if (!fs::exists(path, ec)) {
        failed = static_cast<bool>(ec);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        failed = true;
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Anything this large is not a settings file: stop reading, Open refuses it.
        if (bytes.size() > SettingsFile::kMaxFileBytes) break;
    }
    if (in.bad()) {
        failed = true;
        return std::nullopt;
    }
    return bytes;
}

// Replaces path by bytes so that a crash at any moment leaves the old file or the new one whole.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
    std::string temp;
    if (!PrivateFile::WriteTemporary(path, bytes, temp, error)) return false;
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot replace " + path + ": " + std::strerror(errno);
        ::unlink(temp.c_str());
        return false;
    }
    PrivateFile::SyncFolderOf(path);
    return true;
}

// The store's key from the installation secret; the context keeps it apart from any other key
// that may one day be derived from the same secret.
SettingsFile::Key KeyFromSecret(const InstallationSecret& secret) {
    static_assert(sizeof(InstallationSecret) == crypto_kdf_KEYBYTES);
    SettingsFile::Key key{};
    crypto_kdf_derive_from_key(key.data(), key.size(), 1, "TRSTstor", secret.data());
    return key;
}

// The key file's warning once per file and run, not at every copy of the store.
void WarnKeyFileInUse(const std::string& keyFilePath) {
    static std::mutex mutex;
    static std::set<std::string> warned;
    std::lock_guard lock(mutex);
    if (!warned.insert(keyFilePath).second) return;
    Log::Warning("settings store: no keyring keeps the settings key; it is kept in " + keyFilePath +
                 ", readable by its owner only");
}

}  // namespace

// ---- SettingsStore ----

SettingsStore::~SettingsStore() {
    sodium_memzero(secret_.data(), secret_.size());
    sodium_memzero(key_.data(), key_.size());
}

std::string SettingsStore::KeyFilePathFor(const std::string& filePath) {
    const fs::path path(filePath);
    return (path.has_parent_path() ? path.parent_path() / "settings.key" : fs::path("settings.key"))
        .string();
}

void SettingsStore::UseSecret(const InstallationSecret& secret) {
    secret_ = secret;
    key_ = KeyFromSecret(secret);
}

bool SettingsStore::Initialize(const std::string& filePath, const SettingsKeySources& sources) {
    initialized_ = false;
    keyFilePending_ = false;
    path_ = filePath;
    keyFilePath_ = KeyFilePathFor(filePath);
    entries_.clear();
    sodium_memzero(secret_.data(), secret_.size());
    sodium_memzero(key_.data(), key_.size());
    if (sodium_init() < 0) {
        Log::Error("settings store: the cryptography library did not start; settings are not kept");
        return false;
    }
    auto notKept = [&](const std::string& why) {
        Log::Error("settings store: " + why + "; settings are not saved in this run, and " + path_ +
                   " is left as it is");
        return false;
    };

    bool readFailed = false;
    auto bytes = ReadFile(path_, readFailed);
    if (readFailed)
        Log::Warning("settings store: cannot read " + path_ + "; starting with empty settings");
    std::optional<SettingsFile::Key> legacyKey;
    bool legacyTried = false;
    auto legacyOpens = [&]() -> std::optional<SettingsFile::Entries> {
        if (!bytes || sources.legacyPassword.empty() || sources.legacySalt.empty()) return {};
        if (!legacyTried) legacyKey = DeriveKey(sources.legacyPassword, sources.legacySalt);
        legacyTried = true;
        return legacyKey ? SettingsFile::Open(*bytes, *legacyKey) : std::nullopt;
    };

    // Only a file of this form could be opened later by a key not at hand now.
    const bool sealed = bytes && SettingsFile::LooksSealed(*bytes);

    // The secret, from the keyring first.
    KeyFile::Loaded keyFile = KeyFile::Load(keyFilePath_);
    const bool keyFileBroken =
        keyFile.state == KeyFile::State::Unreadable || keyFile.state == KeyFile::State::Malformed;
    bool haveSecret = false;
    bool inKeyring = false;
    std::string text;
    auto answer =
        sources.keyring ? sources.keyring->Lookup(text) : SecretKeyring::Answer::Unavailable;
    if (answer == SecretKeyring::Answer::Found) {
        auto secret = InstallationSecrets::FromText(text);
        sodium_memzero(text.data(), text.size());
        if (secret) {
            UseSecret(*secret);
            haveSecret = inKeyring = true;
        } else if (sealed) {
            return notKept("the settings key kept by " + sources.keyring->name() + " is damaged");
        } else {
            answer = SecretKeyring::Answer::Absent;  // nothing sealed under it: a new one serves
        }
    }
    if (answer == SecretKeyring::Answer::Absent && !keyFileBroken) {
        // The keyring answers for the first time: the key file's secret moves into it, so the
        // file needs no new seal, or else a new secret is made there.
        const bool fromKeyFile = keyFile.state == KeyFile::State::Ok;
        const InstallationSecret secret =
            fromKeyFile ? keyFile.secret : InstallationSecrets::Make();
        std::string stored = InstallationSecrets::ToText(secret);
        if (sources.keyring->Store(stored)) {
            UseSecret(secret);
            haveSecret = inKeyring = true;
            if (fromKeyFile) {
                ::unlink(keyFilePath_.c_str());
                keyFile.state = KeyFile::State::Absent;
            }
        }
        sodium_memzero(stored.data(), stored.size());
    }
    if (!haveSecret) {
        if (keyFileBroken) return notKept(keyFile.error);
        if (keyFile.state == KeyFile::State::Ok) {
            UseSecret(keyFile.secret);
        } else {
            // A file that neither an earlier key opens may be sealed under a keyring that does not
            // answer now: a new key would replace it at the first write.
            if (sealed && !legacyOpens())
                return notKept(path_ +
                               " is sealed with a key that is not at hand (no keyring answers); "
                               "remove it to start with new settings");
            UseSecret(InstallationSecrets::Make());
            keyFilePending_ = true;
        }
        WarnKeyFileInUse(keyFilePath_);
    }
    initialized_ = true;
    if (!bytes) return true;  // first run

    if (auto entries = SettingsFile::Open(*bytes, key_)) {
        entries_ = std::move(*entries);
        return true;
    }
    // Sealed under an earlier key: read it and seal it again under the secret.
    std::optional<SettingsFile::Entries> earlier;
    const bool keyFileEarlier = inKeyring && keyFile.state == KeyFile::State::Ok;
    if (keyFileEarlier) earlier = SettingsFile::Open(*bytes, KeyFromSecret(keyFile.secret));
    if (!earlier) earlier = legacyOpens();
    if (earlier) {
        entries_ = std::move(*earlier);
        if (Save()) {
            Log::Info("settings store: " + path_ +
                      " is sealed again under this installation's key");
            if (keyFileEarlier) ::unlink(keyFilePath_.c_str());
        }
        return true;
    }
    if (keyFileBroken && sealed) {
        // The damaged key file may be the one that sealed it.
        initialized_ = false;
        return notKept(keyFile.error);
    }
    Log::Warning("settings store: " + path_ +
                 " is damaged or was sealed with another key; starting with empty settings (the "
                 "file is replaced at the next save)");
    return true;
}

int SettingsStore::GetInt(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return 0;
    const int* number = std::get_if<int>(&it->second);
    return number ? *number : 0;
}

std::string SettingsStore::GetString(const std::string& key) const {
    auto it = entries_.find(key);
    if (it == entries_.end()) return {};
    const std::string* text = std::get_if<std::string>(&it->second);
    return text ? *text : std::string();
}

bool SettingsStore::SetInt(const std::string& key, int value) {
    entries_[key] = value;
    return Save();
}

bool SettingsStore::SetString(const std::string& key, const std::string& value) {
    entries_[key] = value;
    return Save();
}

bool SettingsStore::CreatePendingKeyFile() {
    std::string error;
    switch (KeyFile::Create(keyFilePath_, secret_, error)) {
        case KeyFile::Created::Yes:
            keyFilePending_ = false;
            return true;
        case KeyFile::Created::AlreadyThere: {
            // Another copy of the app made it first: its secret serves for both.
            KeyFile::Loaded theirs = KeyFile::Load(keyFilePath_);
            if (theirs.state == KeyFile::State::Ok) {
                UseSecret(theirs.secret);
                keyFilePending_ = false;
                return true;
            }
            error = theirs.error;
            break;
        }
        case KeyFile::Created::Failed:
            break;
    }
    Log::Error("settings store: " + error);
    return false;
}

bool SettingsStore::Save() {
    if (!initialized_) return false;
    if (keyFilePending_ && !CreatePendingKeyFile()) return false;
    std::string error;
    if (ReplaceFileAtomically(path_, SettingsFile::Seal(entries_, key_), error)) return true;
    Log::Error("settings store: " + error);
    return false;
}

}  // namespace trephine
