// Fuzzes the glTF reader: bytes starting with "glTF" are a binary model, anything else glTF JSON
// (its external buffers looked for in a folder that does not exist). Whatever loads must hold
// together: node links in range, every mesh drawable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resources/model.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Model model =
            size >= 4 && std::memcmp(data, "glTF", 4) == 0
                ? Model::ReadBinary(std::vector<unsigned char>(data, data + size), "fuzz.glb")
                : Model::ReadText(std::string(reinterpret_cast<const char*>(data), size),
                                  "fuzz.gltf", "/nonexistent/fuzz-gltf");
        for (const auto& node : model.nodes()) {
            if (node.mesh >= int(model.meshes().size())) std::abort();
            for (int c : node.children)
                if (c < 0 || c >= int(model.nodes().size())) std::abort();
        }
        for (const auto& part : model.meshes())
            if (!part.mesh->isValid() || part.materials.size() != part.mesh->subMeshes().size())
                std::abort();
    } catch (const ModelError&) {
    }
    return 0;
}
