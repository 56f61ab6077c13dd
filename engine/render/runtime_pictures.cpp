/*
 * Keeps pictures in one process-wide table under generated names. Put adds an entry, Find shares
 * it, and Release removes it and queues its name until TakeReleased collects it.
 */
#include "engine/render/runtime_pictures.h"

#include <cstdint>
#include <unordered_map>

namespace trephine::RuntimePictures {

namespace {
struct Store {
    std::unordered_map<std::string, std::shared_ptr<const Texture2D>> pictures;
    std::vector<std::string> released;
    std::uint64_t next = 0;
};
Store& TheStore() {
    static Store store;
    return store;
}
}  // namespace

std::string Put(std::shared_ptr<const Texture2D> picture) {
    Store& s = TheStore();
    // The counter rises before use and is never reset, so names run "runtime:1", "runtime:2", and
    // a released one is not reissued.
    std::string name = kPrefix + std::to_string(++s.next);
    s.pictures.emplace(name, std::move(picture));
    return name;
}

std::shared_ptr<const Texture2D> Find(const std::string& name) {
    const Store& s = TheStore();
    auto it = s.pictures.find(name);
    return it == s.pictures.end() ? nullptr : it->second;
}

void Release(const std::string& name) {
    Store& s = TheStore();
    // Only a name still in the table is queued, so releasing it twice reports it once.
    if (s.pictures.erase(name)) s.released.push_back(name);
}

bool IsRuntimeName(const std::string& name) {
    return name.rfind(kPrefix, 0) == 0;
}

std::vector<std::string> TakeReleased() {
    std::vector<std::string> out;
    out.swap(TheStore().released);
    return out;
}

std::size_t Count() {
    return TheStore().pictures.size();
}

}  // namespace trephine::RuntimePictures
