// Fuzzes the picture decoder that downloaded news pictures go through: any bytes either decode
// into a picture within the size limits, with its pixels all there, or are refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/render/texture.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> bytes(data, data + size);
    std::string error;
    auto picture = Pictures::Decode(bytes, &error);
    if (!picture) return error.empty() ? (std::abort(), 0) : 0;
    if (picture->width < 1 || picture->height < 1 || picture->width > 8192 ||
        picture->height > 8192 ||
        picture->rgba.size() != static_cast<std::size_t>(picture->width) * picture->height * 4)
        std::abort();
    return 0;
}
