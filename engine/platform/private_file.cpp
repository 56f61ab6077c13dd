/*
 * Writes bytes to a randomly named file in the target's own folder, so the caller's rename or link
 * stays within one filesystem and is atomic. The order is WriteTemporary, that rename or link,
 * then SyncFolderOf, which is best effort and reports no failure.
 */
#include "engine/platform/private_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace trephine::PrivateFile {

namespace fs = std::filesystem;

namespace {

// A bare name like "settings.key" has an empty parent, which could not be opened; "." stands in.
fs::path FolderOf(const std::string& target) {
    const fs::path path(target);
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        // A write may be partial: 60 of 100 bytes leaves 40 for the next pass.
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

bool WriteTemporary(const std::string& target, std::string_view bytes, std::string& temp,
                    std::string& error) {
    const fs::path dir = FolderOf(target);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) {
        error = "cannot create folder " + dir.string() + ": " + ec.message();
        return false;
    }
    temp = (dir / (fs::path(target).filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());  // created 0600 whatever the umask
    if (fd < 0) {
        error = "cannot create a temporary file in " + dir.string() + ": " + std::strerror(errno);
        return false;
    }
    int failure = 0;
    // EIO stands in when errno is 0, since a zero failure would pass as success below.
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) failure = errno ? errno : EIO;
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure != 0) {
        error = "cannot write " + temp + ": " + std::strerror(failure);
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

void SyncFolderOf(const std::string& target) {
    if (const int dirFd = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
}

}  // namespace trephine::PrivateFile
