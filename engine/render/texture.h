// A picture decoded into memory (RGBA, top row first), ready for a renderer to upload. Decoding
// is plain CPU work with no graphics API, so it can run on a worker or in a headless test.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trephine {

struct Texture2D {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4 bytes
    // The bytes of each pixel run blue, green, red, alpha (video frames: the order GL drivers
    // take without converting, which keeps a playing video's uploads cheap).
    bool bgra = false;
};

namespace Pictures {
// Decodes PNG or JPEG bytes; nothing (with *error) for data that is not a readable picture.
std::optional<Texture2D> Decode(const std::vector<unsigned char>& bytes, std::string* error);
// The picture Resources resolves for the name (content/<name>.png or .jpg), decoded.
std::optional<Texture2D> Load(const std::string& name, std::string* error);
}  // namespace Pictures

}  // namespace trephine
