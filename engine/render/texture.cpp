// Picture decoding with stb_image (kept to this file: its symbols are static here).
#include "engine/render/texture.h"

#include <limits>

#include "engine/resources/resources.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#include <stb/stb_image.h>

namespace trephine {

namespace {
// Larger pictures than this are refused rather than decoded into gigabytes.
constexpr int kMaxSide = 8192;

}  // namespace

std::optional<Texture2D> Pictures::Decode(const std::vector<unsigned char>& bytes,
                                          std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<Texture2D> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (bytes.empty()) return fail("empty picture");
    // stb_image takes the length as an int, so a longer buffer would not survive the cast below.
    if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return fail("picture too large");
    const int size = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // Reads the dimensions without decoding, so the kMaxSide check runs before memory for the
    // pixels is allocated.
    if (!stbi_info_from_memory(bytes.data(), size, &w, &h, &channels))
        return fail(std::string("not a PNG or JPEG picture: ") + stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return fail("picture size " + std::to_string(w) + "x" + std::to_string(h) + " outside 1.." +
                    std::to_string(kMaxSide));
    // The final 4 asks for RGBA whatever the file stores. `channels` still receives the file's own
    // count, 3 for a plain JPEG, so the copy below multiplies by 4 instead. At the limit that is
    // 8192 * 8192 * 4 = 268435456 bytes.
    unsigned char* data = stbi_load_from_memory(bytes.data(), size, &w, &h, &channels, 4);
    if (!data) return fail(std::string("cannot decode picture: ") + stbi_failure_reason());
    Texture2D t;
    t.width = w;
    t.height = h;
    // The pixels are copied into the vector because stb_image owns `data` and needs it returned
    // through stbi_image_free.
    t.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(data);
    return t;
}

std::optional<Texture2D> Pictures::Load(const std::string& name, std::string* error) {
    auto bytes = Resources::LoadBytes(name);
    if (!bytes) {
        if (error) *error = "no picture named \"" + name + "\"";
        return std::nullopt;
    }
    // Decode's reason goes to a local string first, so the picture's name can be put before it.
    std::string why;
    auto t = Decode(*bytes, &why);
    if (!t && error) *error = "picture \"" + name + "\": " + why;
    return t;
}

}  // namespace trephine
