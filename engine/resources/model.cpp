// glTF 2.0 reading with tinygltf (its implementation is compiled here, once), then a check of
// every index the file holds before anything is read through it: tinygltf parses the JSON but
// does not check that accessors lie inside their buffers, that indices name vertices or that the
// nodes form a tree.
#include "engine/resources/model.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>

#include "engine/render/renderer.h"
#include "engine/scene/scene.h"

// Only base colours are used: no image decoding or writing, no image files read.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace trephine {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxDepth = 256;  // deeper trees are refused rather than risking the stack

// External files of a .gltf come from its own folder only, whatever its URIs say.
struct FolderAccess {
    // Must be absolute and normalised, as Load makes it: Inside compares path elements by name, so
    // a relative base would match nothing.
    fs::path base;

    bool Inside(const std::string& path) const {
        // Normalising first resolves any ".." inside the path. With base /m/a, the path
        // /m/a/../x.bin becomes /m/x.bin, which is ../x.bin relative to the base and is refused.
        fs::path p = fs::path(path).lexically_normal();
        fs::path rel = p.lexically_relative(base);
        return !rel.empty() && *rel.begin() != ".." && !p.is_relative();
    }
};

// `user` is the FolderAccess that MakeLoader registered. A path outside the folder is reported as
// not existing, and the error_code overload turns a file system error into false instead of an
// exception.
bool FileExistsIn(const std::string& path, void* user) {
    std::error_code ec;
    return static_cast<FolderAccess*>(user)->Inside(path) && fs::is_regular_file(path, ec);
}

// The path comes back unchanged, so "~" or a variable name in a URI stays literal text.
std::string ExpandNothing(const std::string& path, void*) {
    return path;
}

bool ReadFileIn(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                void* user) {
    if (!static_cast<FolderAccess*>(user)->Inside(path)) {
        *err = "outside the model's folder";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *err = "cannot be read";
        return false;
    }
    out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool WriteNothing(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    *err = "writing is not allowed while reading a model";
    return false;
}

// Answers success without looking at the data, so a model that carries textures still loads.
// Returning false would make tinygltf reject the whole file.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
    return true;
}

// tinygltf's messages end in newlines and may hold several lines; keep them on one.
std::string OneLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    // Only inner newlines are left by now: "a\nb\n" becomes "a;b".
    for (char& c : s)
        if (c == '\n') c = ';';
    return s;
}

// The sRGB encoding curve, from linear intensity to display value: 0.5 becomes about 0.735.
// Clamping first keeps input outside 0..1 from producing values outside the range.
float ToDisplay(float c) {
    c = Mathf::Clamp01(c);
    if (c == 1.0f) return 1.0f;  // the curve's rounding would leave full intensity just short
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f;
}
// The inverse of ToDisplay. The two thresholds mark the same point on the curve, since 0.04045 /
// 12.92 is about 0.0031308.
float ToLinear(float c) {
    c = Mathf::Clamp01(c);
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Flipping z changes the handedness of the coordinates. Positions, normals and node transforms
// must all get the same flip, and ReadMesh reverses the triangle winding to go with it.
Vector3 Mirror(Vector3 v) {
    return {v.x, v.y, -v.z};
}

// A rotation matrix's quaternion (columns x, y, z orthonormal).
Quaternion FromRotationColumns(Vector3 x, Vector3 y, Vector3 z) {
    // The branches compute the same rotation but divide by different components. Each picks one
    // that is large enough, because close to a half turn the trace nears -1 and the first form
    // would divide by almost nothing. For the identity the trace is 3, s is 4 and w comes out as
    // 1.
    float trace = x.x + y.y + z.z;
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25f * s};
    } else if (x.x > y.y && x.x > z.z) {
        float s = std::sqrt(1.0f + x.x - y.y - z.z) * 2;
        q = {0.25f * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (y.y > z.z) {
        float s = std::sqrt(1.0f + y.y - x.x - z.z) * 2;
        q = {(y.x + x.y) / s, 0.25f * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        float s = std::sqrt(1.0f + z.z - x.x - y.y) * 2;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25f * s, (x.y - y.x) / s};
    }
    return q.normalized();
}

// Serves only the error text in ReadMesh, which accepts no mode but triangles; that is why
// triangles have no case here.
const char* ModeName(int mode) {
    switch (mode) {
        case TINYGLTF_MODE_POINTS:
            return "points";
        case TINYGLTF_MODE_LINE:
            return "lines";
        case TINYGLTF_MODE_LINE_LOOP:
            return "line loop";
        case TINYGLTF_MODE_LINE_STRIP:
            return "line strip";
        case TINYGLTF_MODE_TRIANGLE_STRIP:
            return "triangle strip";
        case TINYGLTF_MODE_TRIANGLE_FAN:
            return "triangle fan";
        default:
            return "unknown";
    }
}

std::string TypeName(int type) {
    switch (type) {
        case TINYGLTF_TYPE_SCALAR:
            return "SCALAR";
        case TINYGLTF_TYPE_VEC2:
            return "VEC2";
        case TINYGLTF_TYPE_VEC3:
            return "VEC3";
        case TINYGLTF_TYPE_VEC4:
            return "VEC4";
        case TINYGLTF_TYPE_MAT2:
            return "MAT2";
        case TINYGLTF_TYPE_MAT3:
            return "MAT3";
        case TINYGLTF_TYPE_MAT4:
            return "MAT4";
        default:
            return "type " + std::to_string(type);
    }
}

// glTF's binary data is little endian whatever the machine reading it.
std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t ReadU32(const unsigned char* p) {
    // Each byte is widened to unsigned before shifting: a plain byte promotes to int, where a
    // shift by 24 could reach the sign bit.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

float ReadF32(const unsigned char* p) {
    return std::bit_cast<float>(ReadU32(p));
}

}  // namespace

// Turns a parsed tinygltf model into a Model, checking each reference before following it.
class GltfReader {
  public:
    // Keeps a reference to the parsed model, which must outlive the reader. Load holds it in a
    // local for the whole conversion.
    GltfReader(const tinygltf::Model& g, const std::string& file) : g_(g), file_(file) {}

    // The order matters. ReadMesh looks up materials_, so materials come first, and CheckTree
    // follows child indices without checking their range, so it must run after ReadNode has
    // checked them. A problem in any step throws, so no partly filled Model is returned.
    Model Convert() {
        // A required extension means the file cannot be read correctly without it, so loading
        // stops. Extensions the file merely uses are not looked at.
        for (const auto& ext : g_.extensionsRequired)
            Fail("needs the unsupported extension " + ext);
        Model out;
        out.file_ = file_;
        for (std::size_t i = 0; i < g_.materials.size(); ++i)
            materials_.push_back(ReadMaterial(int(i)));
        for (std::size_t i = 0; i < g_.meshes.size(); ++i) out.meshes_.push_back(ReadMesh(int(i)));
        for (std::size_t i = 0; i < g_.nodes.size(); ++i) out.nodes_.push_back(ReadNode(int(i)));
        out.roots_ = Roots();
        CheckTree(out.roots_);
        return out;
    }

  private:
    // A view of one accessor's elements, known to lie inside its buffer.
    struct Elements {
        // Stays null when count is 0, so at() may only be called with i below count.
        const unsigned char* data = nullptr;
        std::size_t stride = 0;
        std::size_t count = 0;
        int componentType = 0;
        int components = 0;
        const unsigned char* at(std::size_t i) const { return data + i * stride; }
    };

    [[noreturn]] void Fail(const std::string& problem) const { throw ModelError(file_, problem); }

    // Follows accessor, buffer view and buffer in turn, checking each index before using it, and
    // returns a view into the buffer's own bytes without copying. The caller lists the element and
    // component types it can read, which is what lets Unorm and Index treat their default case as
    // one known type.
    Elements Access(int index, const std::string& what, std::initializer_list<int> types,
                    std::initializer_list<int> componentTypes) const {
        std::string name = what + " accessor " + std::to_string(index);
        if (index < 0 || std::size_t(index) >= g_.accessors.size())
            Fail(what + " names accessor " + std::to_string(index) + ", which does not exist");
        const auto& a = g_.accessors[index];
        // A sparse accessor replaces some elements through a second table, so reading just its
        // base data would give wrong values.
        if (a.sparse.isSparse) Fail(name + " is sparse, which is not supported");
        if (std::find(types.begin(), types.end(), a.type) == types.end())
            Fail(name + " holds " + TypeName(a.type) + " elements, which do not fit");
        if (std::find(componentTypes.begin(), componentTypes.end(), a.componentType) ==
            componentTypes.end())
            Fail(name + " has an unsupported component type " + std::to_string(a.componentType));
        if (a.bufferView < 0 || std::size_t(a.bufferView) >= g_.bufferViews.size())
            Fail(name + " names buffer view " + std::to_string(a.bufferView) +
                 ", which does not exist");
        const auto& view = g_.bufferViews[a.bufferView];
        if (view.buffer < 0 || std::size_t(view.buffer) >= g_.buffers.size())
            Fail("buffer view " + std::to_string(a.bufferView) + " names buffer " +
                 std::to_string(view.buffer) + ", which does not exist");
        const auto& buffer = g_.buffers[view.buffer];
        // Sizes come from the file: compare in 64 bits without ever overflowing.
        std::uint64_t bufferSize = buffer.data.size();
        // Subtracting on the right avoids a sum that could wrap. With a 100 byte buffer and offset
        // 40, a length of 70 exceeds the remaining 60 and fails; the first test keeps that
        // subtraction from going below zero.
        if (view.byteOffset > bufferSize || view.byteLength > bufferSize - view.byteOffset)
            Fail("buffer view " + std::to_string(a.bufferView) + " runs past the end of buffer " +
                 std::to_string(view.buffer) + " (" + std::to_string(view.byteOffset) + " + " +
                 std::to_string(view.byteLength) + " > " + std::to_string(bufferSize) + " bytes)");
        Elements e;
        e.componentType = a.componentType;
        e.components = tinygltf::GetNumComponentsInType(a.type);
        // A VEC3 of floats gives 4 * 3 = 12 bytes.
        std::uint64_t elementSize =
            std::uint64_t(tinygltf::GetComponentSizeInBytes(a.componentType)) * e.components;
        // A stride of 0 means the elements are tightly packed, so the step is the element's own
        // size.
        e.stride = view.byteStride ? view.byteStride : elementSize;
        if (e.stride < elementSize)
            Fail("buffer view " + std::to_string(a.bufferView) +
                 " has a stride shorter than its elements");
        e.count = a.count;
        // An empty accessor skips the range check, since count - 1 would wrap around to a huge
        // number.
        if (a.count > 0) {
            std::uint64_t viewLength = view.byteLength;
            std::uint64_t last = std::uint64_t(a.count - 1);
            // The division bounds `last` before the multiplication, so last * stride cannot
            // overflow. The last element needs only its own size, not a full stride: three 12 byte
            // elements with stride 16 from byte 4 end at 4 + 32 + 12 = 48, which just fits a 48
            // byte view.
            if (a.byteOffset > viewLength || last > (viewLength - a.byteOffset) / e.stride ||
                a.byteOffset + last * e.stride + elementSize > viewLength)
                Fail(name + " runs past the end of its buffer view (" + std::to_string(a.count) +
                     " elements from byte " + std::to_string(a.byteOffset) + " of " +
                     std::to_string(viewLength) + ")");
            e.data = buffer.data.data() + view.byteOffset + a.byteOffset;
        }
        return e;
    }

    // Component c of element i as a float: floats as they are, unsigned integers normalised.
    static float Unorm(const Elements& e, std::size_t i, int c) {
        // A byte of 255 gives 1 and a byte of 51 gives 0.2. The default case reads floats, the
        // only other component type the callers let through Access.
        const unsigned char* p = e.at(i);
        switch (e.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return p[c] / 255.0f;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return ReadU16(p + 2 * c) / 65535.0f;
            default:
                return ReadF32(p + 4 * c);
        }
    }

    // Widens every index type to 32 bits. The default case is unsigned int, as ReadMesh admits no
    // other type.
    static std::uint32_t Index(const Elements& e, std::size_t i) {
        const unsigned char* p = e.at(i);
        switch (e.componentType) {
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                return p[0];
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                return ReadU16(p);
            default:
                return ReadU32(p);
        }
    }

    std::vector<Vector3> ReadVectors(int accessor, const std::string& what, bool mirrored) const {
        // Only float VEC3 data passes, so Unorm below returns the stored numbers without scaling
        // them.
        Elements e = Access(accessor, what, {TINYGLTF_TYPE_VEC3}, {TINYGLTF_COMPONENT_TYPE_FLOAT});
        std::vector<Vector3> out(e.count);
        for (std::size_t i = 0; i < e.count; ++i) {
            Vector3 v{Unorm(e, i, 0), Unorm(e, i, 1), Unorm(e, i, 2)};
            // One NaN or infinity would spread from here into the summed face normals and the
            // mesh's bounds.
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
                Fail(what + " " + std::to_string(i) + " is not a finite number");
            out[i] = mirrored ? Mirror(v) : v;
        }
        return out;
    }

    std::shared_ptr<Material> ReadMaterial(int index) const {
        const auto& m = g_.materials[index];
        const auto& f = m.pbrMetallicRoughness.baseColorFactor;
        // The factor counts only when it has exactly four numbers; otherwise the colour is white.
        // glTF gives it in linear light, so it is converted to a display colour, with alpha left
        // alone.
        Color linear = f.size() == 4 ? Color(float(f[0]), float(f[1]), float(f[2]), float(f[3]))
                                     : Color::white();
        Color display = LinearToDisplay(linear);
        // Every alpha mode other than BLEND, including MASK, becomes an opaque material.
        bool blend = m.alphaMode == "BLEND";
        auto material = std::make_shared<Material>(
            m.name.empty() ? "Material" + std::to_string(index) : m.name, display,
            blend ? Material::RenderMode::Transparent : Material::RenderMode::Opaque);
        material->doubleSided = m.doubleSided;
        return material;
    }

    // Joins all primitives of a glTF mesh into one Mesh, with one submesh run and one material per
    // primitive, in the same order. The four vertex arrays must grow by the same n for each
    // primitive, so an attribute that is absent is filled in: white colours, zero texture
    // coordinates, normals computed from the faces.
    Model::MeshPart ReadMesh(int index) const {
        const auto& gm = g_.meshes[index];
        std::string name = "mesh " + std::to_string(index);
        if (gm.primitives.empty()) Fail(name + " has no primitives");
        std::vector<Vector3> vertices, normals;
        std::vector<Color> colors;
        std::vector<Vector2> uv;
        std::vector<int> triangles;
        std::vector<Mesh::SubMesh> runs;
        bool anyColor = false;
        Model::MeshPart part;
        for (std::size_t p = 0; p < gm.primitives.size(); ++p) {
            const auto& prim = gm.primitives[p];
            std::string what = name + " primitive " + std::to_string(p);
            if (prim.mode != TINYGLTF_MODE_TRIANGLES)
                Fail(what + " draws " + std::string(ModeName(prim.mode)) + " (mode " +
                     std::to_string(prim.mode) + "); only triangle lists are supported");
            // An absent attribute gives -1, which the tests below treat the same as a negative
            // index in the file.
            auto attribute = [&](const char* key) {
                auto it = prim.attributes.find(key);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            if (attribute("POSITION") < 0) Fail(what + " has no POSITION");
            std::vector<Vector3> pos = ReadVectors(attribute("POSITION"), what + " POSITION", true);
            std::size_t n = pos.size();
            // Triangle corners are stored as int across the whole mesh, so the joined vertex count
            // must fit in one. Comparing as size_t keeps the sum itself from overflowing.
            if (vertices.size() + n > std::size_t(std::numeric_limits<int>::max()))
                Fail(what + " has too many vertices");
            // An attribute with another count would shift the data of every later primitive
            // against its positions.
            auto sameCount = [&](std::size_t count, const char* key) {
                if (count != n)
                    Fail(what + " " + key + " has " + std::to_string(count) + " elements for " +
                         std::to_string(n) + " positions");
            };
            bool hasNormals = attribute("NORMAL") >= 0;
            // Starts at zero because FaceNormals adds to it when the file gives no normals.
            std::vector<Vector3> nor(n);
            if (hasNormals) {
                nor = ReadVectors(attribute("NORMAL"), what + " NORMAL", true);
                sameCount(nor.size(), "NORMAL");
            }
            std::vector<Color> col(n, Color::white());
            if (attribute("COLOR_0") >= 0) {
                Elements e =
                    Access(attribute("COLOR_0"), what + " COLOR_0",
                           {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4},
                           {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
                sameCount(e.count, "COLOR_0");
                // A VEC3 colour gets alpha 1; its fourth component must not be read, as it lies
                // beyond the element Access checked. Vertex colours are linear like the
                // material's, so they go through the same conversion.
                for (std::size_t i = 0; i < n; ++i)
                    col[i] = LinearToDisplay(
                        {Unorm(e, i, 0), Unorm(e, i, 1), Unorm(e, i, 2),
                         e.components == 4 ? Mathf::Clamp01(Unorm(e, i, 3)) : 1.0f});
                anyColor = true;
            }
            std::vector<Vector2> tex(n);
            if (attribute("TEXCOORD_0") >= 0) {
                Elements e =
                    Access(attribute("TEXCOORD_0"), what + " TEXCOORD_0", {TINYGLTF_TYPE_VEC2},
                           {TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE,
                            TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT});
                sameCount(e.count, "TEXCOORD_0");
                for (std::size_t i = 0; i < n; ++i) tex[i] = {Unorm(e, i, 0), Unorm(e, i, 1)};
            }
            std::vector<std::uint32_t> idx;
            if (prim.indices >= 0) {
                Elements e = Access(
                    prim.indices, what + " indices", {TINYGLTF_TYPE_SCALAR},
                    {TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT,
                     TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT});
                idx.resize(e.count);
                for (std::size_t i = 0; i < e.count; ++i) {
                    idx[i] = Index(e, i);
                    // Indices count within their own primitive, so the limit is n and not the
                    // joined total. FaceNormals and the finished mesh use them without checking
                    // again.
                    if (idx[i] >= n)
                        Fail(what + " index " + std::to_string(i) + " is " +
                             std::to_string(idx[i]) + ", past its " + std::to_string(n) +
                             " vertices");
                }
            } else {
                // Without an index list the vertices are taken in file order, three to a triangle:
                // 0, 1, 2, then 3, 4, 5.
                idx.resize(n);
                for (std::size_t i = 0; i < n; ++i) idx[i] = std::uint32_t(i);
            }
            if (triangles.size() + idx.size() > std::size_t(std::numeric_limits<int>::max()))
                Fail(what + " has too many indices");
            // The loops below step by three and read idx[t + 2], which would run past the end with
            // a leftover corner.
            if (idx.size() % 3 != 0)
                Fail(what + " has " + std::to_string(idx.size()) + " indices, not whole triangles");
            // Only the upper end is checked here: a negative index means no material was named,
            // and the primitive gets the default one below.
            if (prim.material >= int(materials_.size()))
                Fail(what + " names material " + std::to_string(prim.material) +
                     ", which does not exist");

            // Shifts this primitive's indices past the vertices already joined. After a first
            // primitive with 4 vertices, index 2 of the second becomes 6. It must be taken before
            // the vertices are appended.
            int base = int(vertices.size());
            // The run starts at the current end of the list, so it has to be recorded before the
            // corners are pushed.
            runs.push_back({int(triangles.size()), int(idx.size())});
            // The mirror reverses the winding: swap each triangle's last two corners.
            for (std::size_t t = 0; t < idx.size(); t += 3) {
                // Corners 0, 1, 2 go in as 0, 2, 1.
                triangles.push_back(base + int(idx[t]));
                triangles.push_back(base + int(idx[t + 2]));
                triangles.push_back(base + int(idx[t + 1]));
            }
            // Passes the run just pushed, the last idx.size() entries. It already has the swapped
            // winding, and `pos` is already mirrored, so the computed normals face the same side
            // as normals mirrored from a file.
            if (!hasNormals)
                FaceNormals(pos, triangles.data() + triangles.size() - idx.size(), idx.size(), base,
                            nor);
            vertices.insert(vertices.end(), pos.begin(), pos.end());
            normals.insert(normals.end(), nor.begin(), nor.end());
            colors.insert(colors.end(), col.begin(), col.end());
            uv.insert(uv.end(), tex.begin(), tex.end());
            part.materials.push_back(prim.material >= 0 ? materials_[prim.material]
                                                        : DefaultMaterial());
        }
        auto mesh =
            std::make_shared<Mesh>(gm.name.empty() ? "Mesh" + std::to_string(index) : gm.name);
        mesh->SetVertices(std::move(vertices));
        mesh->SetNormals(std::move(normals));
        // Colours are set only if some primitive has them; the primitives without then keep the
        // white they were filled with.
        if (anyColor) mesh->SetColors(std::move(colors));
        mesh->SetUV(std::move(uv));
        if (!mesh->SetTriangles(std::move(triangles)) || !mesh->SetSubMeshes(std::move(runs)))
            Fail(name + " could not be built");  // unreachable once the indices are checked above
        mesh->RecalculateBounds();
        part.mesh = std::move(mesh);
        return part;
    }

    // Smooth normals for one primitive's vertices, area weighted over the faces that use them.
    static void FaceNormals(const std::vector<Vector3>& pos, const int* tri, std::size_t count,
                            int base, std::vector<Vector3>& out) {
        for (std::size_t t = 0; t < count; t += 3) {
            // The list holds indices into the joined mesh, while `pos` and `out` cover this
            // primitive only, so the base is taken off again.
            int a = tri[t] - base, b = tri[t + 1] - base, c = tri[t + 2] - base;
            // The cross product's length is twice the triangle's area, so adding it without
            // normalising gives larger faces more weight. A face with no area adds nothing.
            Vector3 face = Vector3::Cross(pos[b] - pos[a], pos[c] - pos[a]);
            for (int v : {a, b, c}) out[v] = out[v] + face;
        }
        for (auto& v : out) v = v.normalized();
    }

    std::shared_ptr<Material> DefaultMaterial() const {
        // Made on first use, then shared by every primitive without a material in this conversion.
        // The field is mutable because this is a const method.
        if (!defaultMaterial_)
            defaultMaterial_ = std::make_shared<Material>("Default", Color::white());
        return defaultMaterial_;
    }

    Model::Node ReadNode(int index) const {
        const auto& gn = g_.nodes[index];
        std::string what = "node " + std::to_string(index);
        Model::Node node;
        if (gn.mesh >= 0 && std::size_t(gn.mesh) >= g_.meshes.size())
            Fail(what + " names mesh " + std::to_string(gn.mesh) + ", which does not exist");
        node.mesh = gn.mesh;
        // An unnamed node takes its mesh's name, and failing that a numbered one such as "Node3".
        node.name = !gn.name.empty() ? gn.name
                    : node.mesh >= 0 && !g_.meshes[node.mesh].name.empty()
                        ? g_.meshes[node.mesh].name
                        : "Node" + std::to_string(index);
        // Only the range is checked here; cycles and shared children are left to CheckTree, which
        // sees the whole tree.
        for (int child : gn.children) {
            if (child < 0 || std::size_t(child) >= g_.nodes.size())
                Fail(what + " names child " + std::to_string(child) + ", which does not exist");
            node.children.push_back(child);
        }
        auto finite = [&](const std::vector<double>& values, const char* field) {
            for (double v : values)
                if (!std::isfinite(v)) Fail(what + " " + field + " is not a finite number");
        };
        finite(gn.matrix, "matrix");
        finite(gn.translation, "translation");
        finite(gn.rotation, "rotation");
        finite(gn.scale, "scale");
        // A matrix replaces the separate translation, rotation and scale, so those are not read
        // when one is present.
        if (!gn.matrix.empty()) {
            if (gn.matrix.size() != 16)
                Fail(what + " matrix has " + std::to_string(gn.matrix.size()) + " numbers, not 16");
            ReadMatrix(gn.matrix, node);
            return node;
        }
        // An empty list means the field is absent and the Node keeps its default. Any other wrong
        // length is refused before elements are read by position.
        auto sized = [&](const std::vector<double>& values, std::size_t count, const char* field) {
            if (!values.empty() && values.size() != count)
                Fail(what + " " + field + " has " + std::to_string(values.size()) +
                     " numbers, not " + std::to_string(count));
            return !values.empty();
        };
        if (sized(gn.translation, 3, "translation"))
            node.localPosition = Mirror(
                {float(gn.translation[0]), float(gn.translation[1]), float(gn.translation[2])});
        if (sized(gn.rotation, 4, "rotation")) {
            // Flipping z reverses turns about x and y but leaves turns about z as they were, so x
            // and y change sign. The file's order is x, y, z, w.
            Quaternion q{float(-gn.rotation[0]), float(-gn.rotation[1]), float(gn.rotation[2]),
                         float(gn.rotation[3])};
            // Dot gives the squared length, so this refuses lengths below about 1e-6, where
            // normalising would magnify noise or divide by zero.
            if (Quaternion::Dot(q, q) < 1e-12f)
                Fail(what + " rotation is not a rotation (zero length)");
            node.localRotation = q.normalized();
        }
        // Scale is not mirrored: it acts along each axis separately, and flipping z before and
        // after cancels out.
        if (sized(gn.scale, 3, "scale"))
            node.localScale = {float(gn.scale[0]), float(gn.scale[1]), float(gn.scale[2])};
        return node;
    }

    // Column-major glTF matrix, mirrored (S·M·S), split into position, rotation and scale. A
    // mirroring matrix keeps its mirror in the x scale; shear cannot be kept by a transform and
    // is dropped.
    static void ReadMatrix(const std::vector<double>& m, Model::Node& node) {
        // Takes the first three numbers of column c and flips their z, which is the left S of the
        // product. The fourth number, from the matrix's bottom row, is ignored.
        auto column = [&](int c) {
            return Mirror({float(m[c * 4]), float(m[c * 4 + 1]), float(m[c * 4 + 2])});
        };
        // The right S negates the third column only. For the identity, column(2) is (0, 0, -1)
        // after the flip and this turns it back to (0, 0, 1), so an identity matrix stays one.
        Vector3 x = column(0), y = column(1), z = column(2) * -1.0f;
        node.localPosition = column(3);
        Vector3 scale{x.magnitude(), y.magnitude(), z.magnitude()};
        // Axes whose triple product is negative are a mirror image, which no quaternion can
        // express. With the x scale negative, x / scale.x points the other way and the three axes
        // form a proper rotation.
        if (Vector3::Dot(Vector3::Cross(x, y), z) < 0) scale.x = -scale.x;
        node.localScale = scale;
        // A flattened axis has no direction to divide out, so the rotation keeps its default.
        // Position and scale are already stored by then.
        if (std::fabs(scale.x) < 1e-12f || scale.y < 1e-12f || scale.z < 1e-12f) return;
        node.localRotation = FromRotationColumns(x / scale.x, y / scale.y, z / scale.z);
    }

    std::vector<int> Roots() const {
        // Takes the file's default scene, else the first one; -1 means there are no scenes.
        int scene = g_.defaultScene >= 0 ? g_.defaultScene : g_.scenes.empty() ? -1 : 0;
        if (scene >= int(g_.scenes.size()))
            Fail("the default scene " + std::to_string(scene) + " does not exist");
        std::vector<int> roots;
        if (scene >= 0) {
            for (int n : g_.scenes[scene].nodes) {
                if (n < 0 || std::size_t(n) >= g_.nodes.size())
                    Fail("scene " + std::to_string(scene) + " names node " + std::to_string(n) +
                         ", which does not exist");
                roots.push_back(n);
            }
            // A scene that lists no nodes gives a model without roots, not the fallback below.
            return roots;
        }
        // No scene: every node without a parent.
        std::vector<bool> child(g_.nodes.size());
        for (const auto& n : g_.nodes)
            for (int c : n.children)
                if (c >= 0 && std::size_t(c) < child.size()) child[c] = true;
        // Nodes in a closed cycle all have a parent, so none of them becomes a root.
        for (std::size_t i = 0; i < child.size(); ++i)
            if (!child[i]) roots.push_back(int(i));
        return roots;
    }

    // Every node is reached at most once (no node under two parents, no cycle) and no deeper
    // than kMaxDepth, so building the objects stays bounded.
    void CheckTree(const std::vector<int>& roots) const {
        std::vector<bool> seen(g_.nodes.size());
        // An explicit stack keeps the walk from using call stack on a tree whose depth is still
        // unchecked. Starting from the roots, it visits exactly the nodes Build will.
        std::vector<std::pair<int, int>> stack;  // node, depth
        for (int r : roots) stack.push_back({r, 1});
        while (!stack.empty()) {
            auto [n, depth] = stack.back();
            stack.pop_back();
            // This also ends the walk on a cycle: with 0 and 1 naming each other as children, the
            // second visit to 0 fails here. A root listed twice, or one that is also another
            // node's child, is refused the same way.
            if (seen[n])
                Fail("node " + std::to_string(n) + " is reached twice (a cycle, or two parents)");
            seen[n] = true;
            // Roots count as level 1, so 256 levels pass and a node on level 257 fails.
            if (depth > kMaxDepth)
                Fail("the node tree is deeper than " + std::to_string(kMaxDepth) + " levels");
            for (int c : g_.nodes[n].children) stack.push_back({c, depth + 1});
        }
    }

    // Elements returned by Access point into this model's buffers, so it must not change during
    // the conversion.
    const tinygltf::Model& g_;
    std::string file_;
    std::vector<std::shared_ptr<Material>> materials_;
    mutable std::shared_ptr<Material> defaultMaterial_;
};

namespace {

// The callbacks keep the address of `folder`, so it must outlive the returned loader; that is why
// it is taken by reference and owned by Load.
tinygltf::TinyGLTF MakeLoader(FolderAccess& folder) {
    tinygltf::TinyGLTF loader;
    loader.SetImageLoader(&SkipImage, nullptr);
    loader.SetFsCallbacks({&FileExistsIn, &ExpandNothing, &ReadFileIn, &WriteNothing, &folder});
    return loader;
}

// Runs tinygltf, which reports by strings (and may throw from deep inside), then converts. The
// folder is made absolute so that external buffers resolve inside it whatever the working folder.
template <typename Parse>
Model Load(const std::string& file, const std::string& baseDir, Parse parse) {
    std::error_code ec;
    // An empty baseDir, as parent_path gives for a bare file name, means the working folder.
    fs::path base =
        fs::absolute(baseDir.empty() ? fs::path(".") : fs::path(baseDir), ec).lexically_normal();
    FolderAccess folder{base};
    tinygltf::Model g;
    std::string err, warn;
    bool ok;
    // Only the parsing is guarded. Convert runs after the try block, so its ModelErrors reach the
    // caller with their own text instead of being wrapped as malformed glTF.
    try {
        tinygltf::TinyGLTF loader = MakeLoader(folder);
        ok = parse(loader, g, err, warn, base.string());
    } catch (const std::exception& e) {
        throw ModelError(file, std::string("malformed glTF: ") + e.what());
    }
    if (!ok)
        throw ModelError(file,
                         "malformed glTF" + (err.empty() ? std::string() : ": " + OneLine(err)));
    return GltfReader(g, file).Convert();
}

}  // namespace

Model Model::ReadBinary(const std::vector<unsigned char>& bytes, const std::string& file) {
    // The header is checked here so that a cut-short or foreign file says so plainly.
    if (bytes.size() < 12)
        throw ModelError(file, "truncated: " + std::to_string(bytes.size()) +
                                   " bytes, shorter than a glTF binary header");
    if (std::memcmp(bytes.data(), "glTF", 4) != 0)
        throw ModelError(file, "not a glTF binary (bad magic)");
    // The header is three little endian words: the magic at byte 0, the version at 4 and the total
    // length at 8. The size check above makes all twelve bytes readable.
    if (std::uint32_t version = ReadU32(&bytes[4]); version != 2)
        throw ModelError(file, "glTF binary version " + std::to_string(version) +
                                   ", only version 2 is supported");
    // Only a length beyond the data is refused; extra bytes after the stated length pass this
    // check.
    if (std::uint32_t length = ReadU32(&bytes[8]); length > bytes.size())
        throw ModelError(file, "truncated: the header gives " + std::to_string(length) +
                                   " bytes, the file has " + std::to_string(bytes.size()));
    // tinygltf takes the size as an unsigned int, and the cast below would silently drop the
    // higher bits.
    if (bytes.size() > std::numeric_limits<unsigned int>::max())
        throw ModelError(file, "larger than 4 GB");
    auto parse = [&](tinygltf::TinyGLTF& loader, tinygltf::Model& g, std::string& err,
                     std::string& warn, const std::string& base) {
        return loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(),
                                           static_cast<unsigned int>(bytes.size()), base);
    };
    return Load(file, fs::path(file).parent_path().string(), parse);
}

// `file` is not opened here: it appears in error messages and names the object Instantiate makes.
// External buffers are looked up in `baseDir`.
Model Model::ReadText(const std::string& text, const std::string& file,
                      const std::string& baseDir) {
    if (text.size() > std::numeric_limits<unsigned int>::max())
        throw ModelError(file, "larger than 4 GB");
    auto parse = [&](tinygltf::TinyGLTF& loader, tinygltf::Model& g, std::string& err,
                     std::string& warn, const std::string& base) {
        return loader.LoadASCIIFromString(&g, &err, &warn, text.data(),
                                          static_cast<unsigned int>(text.size()), base);
    };
    return Load(file, baseDir, parse);
}

Model Model::ReadFile(const std::string& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw ModelError(file, "no such file");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ModelError(file, "cannot be read");
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
    // The magic is checked too, so a binary model under another extension is still recognised. A
    // .glb without it also goes to ReadBinary, which then reports what is wrong with the header.
    bool binary = fs::path(file).extension() == ".glb" ||
                  (bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0);
    if (binary) return ReadBinary(bytes, file);
    return ReadText(std::string(bytes.begin(), bytes.end()), file,
                    fs::path(file).parent_path().string());
}

// Indexes nodes_ and meshes_ without checks and recurses once per level. It relies on GltfReader
// having verified every index and limited the depth to kMaxDepth.
void Model::Build(SceneObject& root) const {
    // A std::function, because a lambda held by `auto` could not call itself by name.
    std::function<void(int, SceneObject*)> make = [&](int index, SceneObject* parent) {
        const Node& n = nodes_[index];
        SceneObject* o = CreateObject(n.name, parent);
        o->transform().SetLocalPosition(n.localPosition);
        o->transform().SetLocalRotation(n.localRotation);
        o->transform().SetLocalScale(n.localScale);
        if (n.mesh >= 0) {
            // The mesh and its materials come from the Model and are not rebuilt, so two nodes
            // that name the same mesh are given the same one. The materials line up with the
            // mesh's submesh runs.
            o->AddComponent<MeshFilter>()->sharedMesh = meshes_[n.mesh].mesh;
            o->AddComponent<MeshRenderer>()->sharedMaterials = meshes_[n.mesh].materials;
        }
        for (int c : n.children) make(c, o);
    };
    for (int r : roots_) make(r, &root);
}

// Adds one object above the model's roots, since a scene may have several. It is named after the
// file without folder or extension: "models/heart.glb" gives "heart".
SceneObject* Model::Instantiate(SceneObject* parent) const {
    SceneObject* root = CreateObject(fs::path(file_).stem().string(), parent);
    Build(*root);
    return root;
}

// Alpha is a coverage amount, not a light intensity, so it passes through unchanged and unclamped,
// here and in DisplayToLinear.
Color LinearToDisplay(Color c) {
    return {ToDisplay(c.r), ToDisplay(c.g), ToDisplay(c.b), c.a};
}
Color DisplayToLinear(Color c) {
    return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), c.a};
}

}  // namespace trephine
