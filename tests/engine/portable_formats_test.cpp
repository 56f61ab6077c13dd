// The byte-for-byte formats read and write the same bytes on every machine the app runs on (x86
// desktops, aarch64 phones): files in tests/engine/data/portable/, written once on one machine
// (the model kept as its digest), are read here and compared with what this machine writes and
// reads. The values reach the usual traps: bytes above 0x7f (the signedness of char), the extreme
// whole numbers, keys that sort differently when bytes are compared as signed, little-endian
// numbers in every width, strided and offset accessors.
//
// To write the files again (only when a format changes on purpose):
//   TREPHINE_WRITE_FIXTURES=1 build/tests/engine_tests --gtest_filter='PortableFormats.*'
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/settings_store.h"
#include "engine/resources/model.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/glb_writer.h"

using namespace trephine;
using trephine::testing::GlbWriter;
namespace fs = std::filesystem;

namespace {

fs::path FixtureDir() {
    return fs::path(trephine::testing::SourceDir()) / "tests/engine/data/portable";
}

bool Rewriting() {
    const char* v = std::getenv("TREPHINE_WRITE_FIXTURES");
    return v && *v && std::string(v) != "0";
}

std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (fs::temp_directory_path() / "trephine-portable-XXXXXX").string();
        path = mkdtemp(tmpl.data());
    }
    ~TempDir() { fs::remove_all(path); }
    fs::path path;
};

// ---- The settings store ----

SettingsFile::Entries StoreEntries() {
    std::string everyByte;
    for (int b = 0; b < 256; ++b) everyByte.push_back(static_cast<char>(b));
    return {
        {"Aneurysm_Quiz", 85},
        {"Lowest", INT_MIN},
        {"Highest", INT_MAX},
        {"MinusOne", -1},
        {"Username", "Zo\xc3\xab \xc3\x85ngstr\xc3\xb6m"},
        {"Email", "resident@hospital.example"},
        {"Empty", ""},
        {"EveryByte", everyByte},
        // Sorts after every ASCII key when bytes compare unsigned, before them when signed.
        {"\xc3\x89tape", 3},
        {"\xff", "last"},
    };
}

TEST(PortableFormats, TheSettingsPlaintextHasTheSameBytesOnEveryMachine) {
    const fs::path fixture = FixtureDir() / "settings_entries.bin";
    if (Rewriting()) WriteBytes(fixture, SettingsFile::Serialize(StoreEntries()));
    const std::string written = ReadBytes(fixture);
    ASSERT_FALSE(written.empty()) << fixture;
    EXPECT_TRUE(SettingsFile::Serialize(StoreEntries()) == written)
        << "this machine serialises the entries differently from " << fixture;
    auto read = SettingsFile::Parse(written);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(*read == StoreEntries());
}

// The whole chain of a store on disk: the key file's text, the key derived from its secret, the
// sealed file, the entries.
TEST(PortableFormats, ASettingsStoreWrittenOnAnotherMachineReadsTheSame) {
    const fs::path fixture = FixtureDir();
    if (Rewriting()) {
        fs::remove(fixture / "settings.dat");
        fs::remove(fixture / "settings.key");
        SettingsStore store;
        ASSERT_TRUE(store.Initialize((fixture / "settings.dat").string(), {}));
        for (const auto& [key, value] : StoreEntries()) {
            if (const int* number = std::get_if<int>(&value))
                store.SetInt(key, *number);
            else
                store.SetString(key, std::get<std::string>(value));
        }
    }
    TempDir dir;
    for (const char* name : {"settings.dat", "settings.key"}) {
        ASSERT_TRUE(fs::exists(fixture / name)) << fixture / name;
        fs::copy_file(fixture / name, dir.path / name);
        // A checkout does not keep the owner-only mode the store gives its files.
        fs::permissions(dir.path / name, fs::perms::owner_read | fs::perms::owner_write);
    }
    SettingsStore store;
    ASSERT_TRUE(store.Initialize((dir.path / "settings.dat").string(), {}));
    for (const auto& [key, value] : StoreEntries()) {
        ASSERT_TRUE(store.HasKey(key)) << key;
        if (const int* number = std::get_if<int>(&value))
            EXPECT_EQ(store.GetInt(key), *number) << key;
        else
            EXPECT_TRUE(store.GetString(key) == std::get<std::string>(value)) << key;
    }
}

// ---- glTF models ----

// One mesh of three primitives covering every component type the reader takes, with numbers
// whose bytes differ in every position, and an interleaved, offset vertex buffer.
GlbWriter PortableModel() {
    GlbWriter w;
    const std::vector<float> positions = {0.1f,  -2.25f,  3.5e-7f, 1.5f, 1e-30f, -0.75f,
                                          -4.0f, 1.0e38f, 0.333f,  2.0f, 0.5f,   -1.0f};
    const std::vector<float> normals = {0, 0, 1, 0.6f, 0, 0.8f, 0, 1, 0, -0.8f, 0.6f, 0};
    const std::vector<std::uint16_t> shortColors = {
        65535, 0, 32768, 1, 258, 65280, 12345, 54321, 255, 65534, 4660, 43981, 1, 2, 3, 4};
    const std::vector<unsigned char> byteUv = {0, 255, 128, 127, 200, 1, 17, 250};
    const std::vector<unsigned char> byteColors = {255, 0,   128, 129, 127, 1,
                                                   64,  192, 32,  250, 5,   99};
    const std::vector<float> floatUv = {0.125f, -0.5f, 1.75f, 0.2f, 3.0f, 0.01f, -2.5f, 0.9f};
    const std::vector<unsigned char> byteIndices = {0, 1, 2, 2, 3, 0};
    const std::vector<std::uint32_t> intIndices = {3, 2, 1, 0, 1, 3};
    const std::vector<std::uint16_t> shortIndices = {1, 2, 3, 3, 0, 1};
    int pos = w.AddAccessor(positions, GlbWriter::kFloat, "VEC3", 3);
    int nor = w.AddAccessor(normals, GlbWriter::kFloat, "VEC3", 3);
    int shortCol = w.AddAccessor(shortColors, GlbWriter::kUnsignedShort, "VEC4", 4);
    int byteTex = w.AddAccessor(byteUv, GlbWriter::kUnsignedByte, "VEC2", 2);
    int byteCol = w.AddAccessor(byteColors, GlbWriter::kUnsignedByte, "VEC3", 3);
    int floatTex = w.AddAccessor(floatUv, GlbWriter::kFloat, "VEC2", 2);
    int idx8 = w.AddAccessor(byteIndices, GlbWriter::kUnsignedByte, "SCALAR", 1);
    int idx32 = w.AddAccessor(intIndices, GlbWriter::kUnsignedInt, "SCALAR", 1);
    int idx16 = w.AddAccessor(shortIndices, GlbWriter::kUnsignedShort, "SCALAR", 1);
    // Four vertices of a position and a uv each, 20 bytes apart, after 8 bytes of padding.
    std::vector<float> interleaved = {0, 0};
    for (int v = 0; v < 4; ++v) {
        for (int c = 0; c < 3; ++c) interleaved.push_back(positions[3 * v + c] * -3.0f);
        for (int c = 0; c < 2; ++c) interleaved.push_back(floatUv[2 * v + c] + 0.0625f);
    }
    int view = w.AddView(interleaved.data(), interleaved.size() * sizeof(float));
    w.gltf["bufferViews"][view]["byteStride"] = 20;
    int stridedPos = w.Push("accessors", {{"bufferView", view},
                                          {"byteOffset", 8},
                                          {"componentType", GlbWriter::kFloat},
                                          {"count", 4},
                                          {"type", "VEC3"}});
    int stridedTex = w.Push("accessors", {{"bufferView", view},
                                          {"byteOffset", 20},
                                          {"componentType", GlbWriter::kFloat},
                                          {"count", 4},
                                          {"type", "VEC2"}});
    w.Push("materials",
           {{"name", "D\xc3\xbcra"},
            {"pbrMetallicRoughness", {{"baseColorFactor", {0.21404114, 0.7, 0.0123, 0.5}}}}});
    w.Push(
        "meshes",
        {{"name", "Parts"},
         {"primitives",
          {{{"attributes",
             {{"POSITION", pos}, {"NORMAL", nor}, {"COLOR_0", shortCol}, {"TEXCOORD_0", byteTex}}},
            {"indices", idx8},
            {"material", 0}},
           {{"attributes",
             {{"POSITION", pos}, {"NORMAL", nor}, {"COLOR_0", byteCol}, {"TEXCOORD_0", floatTex}}},
            {"indices", idx32}},
           {{"attributes", {{"POSITION", stridedPos}, {"NORMAL", nor}, {"TEXCOORD_0", stridedTex}}},
            {"indices", idx16},
            {"material", 0}}}}});
    w.Push("nodes", {{"name", "R\xc3\xb4ot"},
                     {"translation", {0.0125, -0.3, 7.25}},
                     {"rotation", {0.1, -0.2, 0.3, 0.9273618495495703}},
                     {"scale", {1.5, 0.25, 2}},
                     {"children", {1}}});
    w.Push("nodes", {{"name", "Part"}, {"mesh", 0}, {"translation", {-1e-3, 2e-4, 0.5}}});
    w.gltf["scenes"] = {{{"nodes", {0}}}};
    w.gltf["scene"] = 0;
    return w;
}

// Everything the reader made of a model, one value a field: the numbers it reads as they are in
// hexadecimal (exact), those it computes with the maths library to six digits (the last bits of
// such functions may differ between machines without anything being wrong).
std::string Describe(const Model& model) {
    std::ostringstream out;
    auto exact = [&](float v) {
        char b[32];
        std::snprintf(b, sizeof b, " %a", static_cast<double>(v));
        out << b;
    };
    auto rounded = [&](float v) {
        char b[32];
        std::snprintf(b, sizeof b, " %.6g", static_cast<double>(v));
        out << b;
    };
    for (const Model::Node& n : model.nodes()) {
        out << "node " << n.name << " mesh " << n.mesh << " position";
        for (float v : {n.localPosition.x, n.localPosition.y, n.localPosition.z}) exact(v);
        out << " rotation";
        for (float v : {n.localRotation.x, n.localRotation.y, n.localRotation.z, n.localRotation.w})
            exact(v);
        out << " scale";
        for (float v : {n.localScale.x, n.localScale.y, n.localScale.z}) exact(v);
        out << " children";
        for (int c : n.children) out << ' ' << c;
        out << '\n';
    }
    for (const Model::MeshPart& part : model.meshes()) {
        const Mesh& m = *part.mesh;
        out << "mesh " << m.name << '\n';
        for (std::size_t i = 0; i < m.vertices().size(); ++i) {
            out << " vertex";
            for (float v : {m.vertices()[i].x, m.vertices()[i].y, m.vertices()[i].z}) exact(v);
            out << " normal";
            for (float v : {m.normals()[i].x, m.normals()[i].y, m.normals()[i].z}) exact(v);
            if (!m.colors().empty()) {
                out << " colour";
                for (float v : {m.colors()[i].r, m.colors()[i].g, m.colors()[i].b, m.colors()[i].a})
                    rounded(v);
            }
            if (!m.uv().empty()) {
                out << " uv";
                for (float v : {m.uv()[i].x, m.uv()[i].y}) exact(v);
            }
            out << '\n';
        }
        for (const Mesh::SubMesh& s : m.subMeshes()) {
            out << " triangles";
            for (int i = s.indexStart; i < s.indexStart + s.indexCount; ++i)
                out << ' ' << m.triangles()[i];
            out << '\n';
        }
        for (const auto& material : part.materials) {
            out << " material " << material->name << " colour";
            const Color c = material->color();
            for (float v : {c.r, c.g, c.b, c.a}) rounded(v);
            out << '\n';
        }
    }
    return out.str();
}

// The model's bytes are not kept: the machine that wrote the fixtures kept their BLAKE2b digest
// and what its reader made of them. This machine's writer must give bytes of the same digest (so
// the very same bytes), and its reader must make the same of them.
TEST(PortableFormats, AGlbModelHasTheSameBytesAndReadsTheSameOnEveryMachine) {
    const fs::path digestFile = FixtureDir() / "model_glb.blake2b";
    const fs::path described = FixtureDir() / "model_read.txt";
    const std::vector<unsigned char> bytes = PortableModel().Glb();
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, bytes.data(), bytes.size(), nullptr, 0);
    char hex[2 * crypto_generichash_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    TempDir dir;
    const fs::path glb = dir.path / "model.glb";
    GlbWriter::WriteFile(glb.string(), bytes);
    if (Rewriting()) {
        WriteBytes(digestFile, std::string(hex) + "\n");
        WriteBytes(described, Describe(Model::ReadFile(glb.string())));
    }
    const std::string stored = ReadBytes(digestFile);
    ASSERT_FALSE(stored.empty()) << digestFile;
    EXPECT_EQ(std::string(hex) + "\n", stored)
        << "this machine writes the model differently from the machine that wrote " << digestFile;
    EXPECT_EQ(Describe(Model::ReadFile(glb.string())), ReadBytes(described))
        << "this machine reads the model differently";
}

}  // namespace
