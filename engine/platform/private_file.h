// Files that only their owner may read, written so that a crash at any moment leaves either
// nothing or the whole file: the settings file and the key file.
#pragma once
#include <string>
#include <string_view>

namespace trephine::PrivateFile {

// Writes bytes to a new temporary file beside target (its folder is created first), created
// readable by its owner only, flushed and synced; `temp` names it. False with `error` set (and
// no temporary file left) when any step fails.
bool WriteTemporary(const std::string& target, std::string_view bytes, std::string& temp,
                    std::string& error);

// Makes a rename or link into target's folder reach the disk too.
void SyncFolderOf(const std::string& target);

}  // namespace trephine::PrivateFile
