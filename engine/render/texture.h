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
};

namespace Pictures {
// Decodes PNG or JPEG bytes; nothing (with *error) for data that is not a readable picture.
std::optional<Texture2D> Decode(const std::vector<unsigned char>& bytes, std::string* error);
// The picture kept under the name (below), else the one Resources resolves for it
// (content/<name>.png or .jpg), decoded.
std::optional<Texture2D> Load(const std::string& name, std::string* error);
// Pictures made at run time (downloaded, not authored), kept in memory under a name that images
// then show like any other. Keep replaces what the name held for later loads; a renderer that
// has already uploaded the name keeps its copy, so a name stands for one picture (an address).
// Safe from any thread.
void Keep(const std::string& name, Texture2D picture);
}  // namespace Pictures

}  // namespace trephine
