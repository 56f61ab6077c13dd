// glTF writing with tinygltf.
#include "tools/anatomy/glb.h"

#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/anatomy/volume.h"

namespace trephine::anatomy {

// Out-of-range input is clamped first, which also keeps the base of the power positive. The short
// linear piece covers the darkest values; above it 0.5 becomes about 0.214.
float DisplayToLinear(float c) {
    c = std::clamp(c, 0.0f, 1.0f);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

namespace {

// Appends raw bytes to the one buffer, 4-byte aligned, and returns a view on them.
int AddView(tinygltf::Model& model, const void* data, size_t bytes, int target) {
    // The caller must have created buffer 0. The offset is taken after the padding: a buffer of 10
    // bytes grows to 12 and the view starts there.
    auto& buffer = model.buffers[0].data;
    while (buffer.size() % 4) buffer.push_back(0);
    size_t offset = buffer.size();
    buffer.resize(offset + bytes);
    std::memcpy(buffer.data() + offset, data, bytes);
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = offset;
    view.byteLength = bytes;
    view.target = target;
    model.bufferViews.push_back(view);
    return int(model.bufferViews.size() - 1);
}

// The accessor starts at its view's first byte and takes the elements as tightly packed. The count
// is in whole elements, so a VEC3 accessor counts points, not floats.
int AddAccessor(tinygltf::Model& model, int view, int componentType, int type, size_t count) {
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    model.accessors.push_back(a);
    return int(model.accessors.size() - 1);
}

}  // namespace

// All parts share one buffer, and each adds one mesh, material and node. They refer to each other
// by index, which stays valid while the model's vectors grow.
void WriteGlb(const std::string& file, const std::vector<Part>& parts) {
    tinygltf::Model model;
    model.asset.version = "2.0";
    model.asset.generator = "trephine-anatomy";
    model.buffers.resize(1);
    tinygltf::Scene scene;
    for (const Part& part : parts) {
        const TriMesh& m = part.mesh;
        std::vector<float> positions, normals;
        positions.reserve(m.positions.size() * 3);
        // The bounds are gathered from the mirrored values, because glTF requires a POSITION
        // accessor's min and max to match the stored data. A point at z 0.03 counts as -0.03 here.
        std::vector<double> lo(3, 1e30), hi(3, -1e30);
        for (const Vec3& p : m.positions) {
            float q[3] = {p[0], p[1], -p[2]};
            for (int k = 0; k < 3; ++k) {
                positions.push_back(q[k]);
                lo[k] = std::min(lo[k], double(q[k]));
                hi[k] = std::max(hi[k], double(q[k]));
            }
        }
        for (const Vec3& n : m.normals) normals.insert(normals.end(), {n[0], n[1], -n[2]});
        std::vector<uint32_t> indices(m.indices.size());
        // Mirroring one axis turns each triangle's winding around, so the last two corners are
        // swapped: 0, 1, 2 is written as 0, 2, 1. Without this the faces would point inwards,
        // against their normals.
        for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
            indices[t] = m.indices[t];
            indices[t + 1] = m.indices[t + 2];
            indices[t + 2] = m.indices[t + 1];
        }
        tinygltf::Primitive primitive;
        primitive.mode = TINYGLTF_MODE_TRIANGLES;
        int pv =
            AddView(model, positions.data(), positions.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
        int pa = AddAccessor(model, pv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3,
                             m.positions.size());
        model.accessors[pa].minValues = lo;
        model.accessors[pa].maxValues = hi;
        primitive.attributes["POSITION"] = pa;
        if (!normals.empty()) {
            int nv =
                AddView(model, normals.data(), normals.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
            primitive.attributes["NORMAL"] = AddAccessor(model, nv, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                         TINYGLTF_TYPE_VEC3, m.normals.size());
        }
        // Only red, green and blue go through the sRGB curve; alpha is a coverage value and is
        // stored as it is.
        if (!m.colors.empty()) {
            std::vector<float> colors;
            colors.reserve(m.colors.size() * 4);
            for (const auto& c : m.colors)
                colors.insert(colors.end(), {DisplayToLinear(c[0]), DisplayToLinear(c[1]),
                                             DisplayToLinear(c[2]), c[3]});
            int cv = AddView(model, colors.data(), colors.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER);
            primitive.attributes["COLOR_0"] = AddAccessor(model, cv, TINYGLTF_COMPONENT_TYPE_FLOAT,
                                                          TINYGLTF_TYPE_VEC4, m.colors.size());
        }
        int iv = AddView(model, indices.data(), indices.size() * 4,
                         TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER);
        primitive.indices = AddAccessor(model, iv, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT,
                                        TINYGLTF_TYPE_SCALAR, indices.size());

        tinygltf::Material material;
        material.name = part.name;
        // glTF multiplies this factor with COLOR_0, so a part with vertex colours shows them
        // unchanged only when its own colour is white.
        material.pbrMetallicRoughness.baseColorFactor = {
            DisplayToLinear(part.color[0]), DisplayToLinear(part.color[1]),
            DisplayToLinear(part.color[2]), part.color[3]};
        material.pbrMetallicRoughness.metallicFactor = 0.0;
        material.pbrMetallicRoughness.roughnessFactor = 0.8;
        // The default alpha mode is opaque, under which a viewer ignores alpha, so a translucent
        // part has to ask for blending.
        if (part.color[3] < 1.0f) material.alphaMode = "BLEND";
        model.materials.push_back(material);
        primitive.material = int(model.materials.size() - 1);

        tinygltf::Mesh mesh;
        mesh.name = part.name;
        mesh.primitives.push_back(primitive);
        model.meshes.push_back(mesh);
        tinygltf::Node node;
        node.name = part.name;
        node.mesh = int(model.meshes.size() - 1);
        model.nodes.push_back(node);
        scene.nodes.push_back(int(model.nodes.size() - 1));
    }
    model.scenes.push_back(scene);
    model.defaultScene = 0;

    std::error_code ec;
    std::filesystem::path path(file);
    // A bare file name has no folder to create. An error here is not checked, since a missing
    // folder makes the opening of the partial file fail below.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // Written beside the target and renamed over it, so an interrupted build leaves no half file
    // that a later build would take as up to date.
    const std::string partial = file + ".partial";
    {
        // The inner scope closes the stream before the rename, which some platforms refuse for an
        // open file. Truncating drops what an interrupted run left behind.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) throw AnatomyError(file + ": cannot be written");
        tinygltf::TinyGLTF writer;
        // The flags turn pretty printing off and binary output on. The explicit flush pushes out
        // buffered bytes, so that a full disk is reported here, before the target is replaced.
        if (!writer.WriteGltfSceneToStream(&model, out, false, true) || !out.flush())
            throw AnatomyError(file + ": writing failed");
    }
    // The error code overload keeps the filesystem's own exception away, so callers see an
    // AnatomyError for this failure too.
    std::filesystem::rename(partial, file, ec);
    if (ec) throw AnatomyError(file + ": cannot be written (" + ec.message() + ")");
}

}  // namespace trephine::anatomy
