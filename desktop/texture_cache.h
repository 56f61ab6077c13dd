// GL textures for pictures by name, decoded from Resources on first use and kept until Clear.
// A name that cannot be loaded is remembered as missing (logged once), so a broken sprite costs
// one failed lookup, not a decode attempt every frame. Run-time pictures (downloads) are
// uploaded once; live pictures (a playing video) again whenever they change.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace trephine {
struct Texture2D;
}

namespace trephine::desktop {

class TextureCache {
  public:
    struct Entry {
        unsigned texture = 0;  // 0: missing
        int width = 0, height = 0;
        bool pending = false;       // a run-time picture waiting for its frame's upload budget
        std::uint64_t version = 0;  // live pictures: the version uploaded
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
    // Once a frame: frees the textures of run-time and live pictures released since the last
    // call and renews the upload budget.
    void DropReleased();
    std::size_t size() const { return entries_.size(); }

  private:
    const Entry& GetLive(const std::string& name);
    void Upload(Entry& e, const Texture2D& picture);
    void Drop(const std::vector<std::string>& names);
    std::unordered_map<std::string, Entry> entries_;
    int runtimeUploads_ = 0;
    std::vector<std::uint8_t> bottomUp_;  // the picture's rows flipped for GL, kept between uploads
};

}  // namespace trephine::desktop
