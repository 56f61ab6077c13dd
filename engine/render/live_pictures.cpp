/*
 * Keeps named pictures in one process-wide store and counts their changes, so a renderer can tell
 * what to upload again. Create hands out the name that the other calls look up. Changing the
 * pixels raises both the picture's version and the store-wide generation, while Release queues the
 * name for TakeReleased to collect.
 */
#include "engine/render/live_pictures.h"

#include <algorithm>
#include <unordered_map>

namespace trephine::LivePictures {

namespace {
struct Entry {
    Texture2D picture;
    std::uint64_t version = 0;
};
struct Store {
    std::unordered_map<std::string, Entry> pictures;
    std::vector<std::string> released;
    std::uint64_t next = 0;
    std::uint64_t generation = 0;
};
Store& TheStore() {
    static Store store;
    return store;
}
}  // namespace

std::string Create() {
    Store& s = TheStore();
    // The counter never goes back, so a released name is not handed out again.
    std::string name = kPrefix + std::to_string(++s.next);
    s.pictures.emplace(name, Entry{});
    return name;
}

void Update(const std::string& name, int width, int height, const std::uint8_t* rgba) {
    auto it = TheStore().pictures.find(name);
    if (it == TheStore().pictures.end()) return;
    Entry& e = it->second;
    e.picture.width = width;
    e.picture.height = height;
    e.picture.bgra = false;
    // The cast comes first so that the product is computed in size_t; rgba must hold that many
    // bytes, 8,294,400 for 1920 x 1080.
    e.picture.rgba.resize(static_cast<std::size_t>(width) * height *
                          4);  // no reallocation once sized
    std::copy_n(rgba, e.picture.rgba.size(), e.picture.rgba.data());
    ++e.version;
    ++TheStore().generation;
}

void Swap(const std::string& name, int width, int height, std::vector<std::uint8_t>& rgba,
          bool bgra) {
    auto it = TheStore().pictures.find(name);
    if (it == TheStore().pictures.end()) return;
    Entry& e = it->second;
    e.picture.width = width;
    e.picture.height = height;
    e.picture.rgba.swap(rgba);
    e.picture.bgra = bgra;
    ++e.version;
    ++TheStore().generation;
}

void Clear(const std::string& name) {
    auto it = TheStore().pictures.find(name);
    if (it == TheStore().pictures.end()) return;
    it->second.picture = Texture2D{};
    ++it->second.version;
    ++TheStore().generation;
}

// Only a name that was present is queued, so releasing twice reports it once.
void Release(const std::string& name) {
    Store& s = TheStore();
    if (s.pictures.erase(name)) s.released.push_back(name);
}

bool IsLiveName(const std::string& name) {
    return name.rfind(kPrefix, 0) == 0;
}

// The pointer survives adding other pictures, since the map's elements do not move, but not the
// Release of this one.
View Find(const std::string& name) {
    auto it = TheStore().pictures.find(name);
    if (it == TheStore().pictures.end()) return {};
    return {&it->second.picture, it->second.version};
}

std::uint64_t Generation() {
    return TheStore().generation;
}

std::vector<std::string> TakeReleased() {
    std::vector<std::string> out;
    out.swap(TheStore().released);
    return out;
}

}  // namespace trephine::LivePictures
