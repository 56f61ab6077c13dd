// The installation secret's forms: random bytes, text for keyrings, and the key file. Nothing
// here logs, and no secret leaves this file but through its callers.
#include "engine/platform/installation_secret.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/platform/private_file.h"

namespace trephine {

namespace InstallationSecrets {

constexpr int kTextVariant = sodium_base64_VARIANT_ORIGINAL;

InstallationSecret Make() {
    InstallationSecret secret{};
    randombytes_buf(secret.data(), secret.size());
    return secret;
}

std::string ToText(const InstallationSecret& secret) {
    std::string text(sodium_base64_ENCODED_LEN(secret.size(), kTextVariant), '\0');
    sodium_bin2base64(text.data(), text.size(), secret.data(), secret.size(), kTextVariant);
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<InstallationSecret> FromText(std::string_view text) {
    InstallationSecret secret{};
    std::size_t length = 0;
    const char* end = nullptr;
    if (sodium_base642bin(secret.data(), secret.size(), text.data(), text.size(), nullptr, &length,
                          &end, kTextVariant) != 0 ||
        length != secret.size() || end != text.data() + text.size())
        return std::nullopt;
    return secret;
}

}  // namespace InstallationSecrets

namespace KeyFile {

Loaded Load(const std::string& path) {
    Loaded out;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Not there, or a file stands where its folder should be: it cannot exist either way.
        if (errno == ENOENT || errno == ENOTDIR) return out;
        out.state = State::Unreadable;
        out.error = "cannot read " + path + ": " + std::strerror(errno);
        return out;
    }
    // One byte more than a secret, to tell a longer file from the secret itself.
    unsigned char bytes[sizeof(InstallationSecret) + 1];
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::read(fd, bytes + got, sizeof bytes - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.state = State::Unreadable;
            out.error = "cannot read " + path + ": " + std::strerror(errno);
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (out.state == State::Absent) {
        if (got == out.secret.size()) {
            std::memcpy(out.secret.data(), bytes, got);
            out.state = State::Ok;
        } else {
            out.state = State::Malformed;
            out.error = path + " does not hold a settings key";
        }
    }
    sodium_memzero(bytes, sizeof bytes);
    return out;
}

Created Create(const std::string& path, const InstallationSecret& secret, std::string& error) {
    std::string temp;
    const std::string_view bytes(reinterpret_cast<const char*>(secret.data()), secret.size());
    if (!PrivateFile::WriteTemporary(path, bytes, temp, error)) return Created::Failed;
    // link, unlike rename, never replaces a file that is already there.
    const int linked = ::link(temp.c_str(), path.c_str());
    const int linkErrno = errno;
    ::unlink(temp.c_str());
    if (linked != 0) {
        if (linkErrno == EEXIST) return Created::AlreadyThere;
        error = "cannot create " + path + ": " + std::strerror(linkErrno);
        return Created::Failed;
    }
    PrivateFile::SyncFolderOf(path);
    return Created::Yes;
}

}  // namespace KeyFile

}  // namespace trephine
