// GL textures for pictures by name, decoded from Resources on first use and kept until Clear.
// A name that cannot be loaded is remembered as missing (logged once), so a broken sprite costs
// one failed lookup, not a decode attempt every frame.
#pragma once
#include <string>
#include <unordered_map>

namespace trephine::desktop {

class TextureCache {
  public:
    struct Entry {
        unsigned texture = 0;  // 0: missing
        int width = 0, height = 0;
        bool pending = false;  // a run-time picture waiting for its frame's upload budget
    };
    // Run-time pictures (downloads) uploaded per frame at most: many arriving at once are spread
    // over the next frames rather than stalling one.
    static constexpr int kRuntimeUploadsPerFrame = 2;

    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture for the picture name (needs a current GL context); texture 0 when missing.
    const Entry& Get(const std::string& name);
    void Clear();
    // Once a frame: frees the textures of run-time pictures released since the last call and
    // renews the upload budget.
    void DropReleased();
    std::size_t size() const { return entries_.size(); }

  private:
    std::unordered_map<std::string, Entry> entries_;
    int runtimeUploads_ = 0;
};

}  // namespace trephine::desktop
