// glTF models: nodes become objects with their names and poses in the engine's left-handed
// convention, meshes keep their faces, colours and materials, and broken files are refused with
// an error that names the file and the fault.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/render/renderer.h"
#include "engine/resources/model.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/glb_writer.h"

using namespace trephine;
using trephine::testing::EngineTest;
using trephine::testing::GlbWriter;
namespace fs = std::filesystem;

namespace {

constexpr float kEps = 1e-5f;
const float kHalf = std::sqrt(0.5f);

void ExpectNear(Vector3 actual, Vector3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, kEps) << what;
    EXPECT_NEAR(actual.y, expected.y, kEps) << what;
    EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

// A head-sized model: "Head" with "Right" (a mesh of three primitives) at glTF +x, "Front" at
// glTF +z turned 90 degrees about y, and the same pose once as a matrix and once as TRS.
GlbWriter SampleModel(const std::string& headName = "Head") {
    // The writer is returned rather than finished bytes, so a test can still edit the JSON in
    // w.gltf before asking for the file.
    GlbWriter w;
    // One triangle facing glTF +z (counter-clockwise seen from +z, glTF's front faces).
    std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<float> normals = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    // Four bytes for each vertex: opaque red, opaque green, and blue with alpha 128. The distinct
    // colours show whether vertices keep their order.
    std::vector<unsigned char> colors = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128};
    std::vector<std::uint16_t> indices = {0, 1, 2};
    // The order of these four calls fixes the accessor numbers: positions 0, normals 1, colours 2,
    // indices 3. The malformed-file cases edit accessors by these numbers, so a new accessor
    // belongs after them.
    int pos = w.AddAccessor(positions, GlbWriter::kFloat, "VEC3", 3);
    int nor = w.AddAccessor(normals, GlbWriter::kFloat, "VEC3", 3);
    int col = w.AddAccessor(colors, GlbWriter::kUnsignedByte, "VEC4", 4);
    int idx = w.AddAccessor(indices, GlbWriter::kUnsignedShort, "SCALAR", 1);
    // Linear 0.21404114 is display 0.5.
    w.Push("materials",
           {{"name", "Bone"},
            {"pbrMetallicRoughness", {{"baseColorFactor", {0.21404114, 0.0, 1.0, 1.0}}}}});
    // Dura gives no base colour; it is there for the blend and double-sided flags, which Bone
    // leaves at their defaults.
    w.Push("materials", {{"name", "Dura"}, {"alphaMode", "BLEND"}, {"doubleSided", true}});
    // The three primitives share one position accessor but differ in what they leave out. The
    // first has normals, colours, indices and material 0; the second has no colours and no
    // material; the third has neither normals nor indices and uses material 1.
    w.Push("meshes", {{"name", "Tri"},
                      {"primitives",
                       {{{"attributes", {{"POSITION", pos}, {"NORMAL", nor}, {"COLOR_0", col}}},
                         {"indices", idx},
                         {"material", 0}},
                        {{"attributes", {{"POSITION", pos}, {"NORMAL", nor}}}, {"indices", idx}},
                        {{"attributes", {{"POSITION", pos}}}, {"material", 1}}}}});
    // A quarter turn about y is the quaternion (0, sin 45, 0, cos 45) in glTF's x, y, z, w order,
    // and both of those values are the square root of one half.
    const double s = std::sqrt(0.5);
    // Children are named by node number, which is the order of the pushes: Head is 0, then Right
    // 1, Front 2, Matrix 3 and Trs 4. Other tests use the same numbers, so inserting a node in
    // between would break them.
    w.Push("nodes", {{"name", headName}, {"translation", {0, 0.1, 0}}, {"children", {1, 2, 3, 4}}});
    w.Push("nodes", {{"name", "Right"}, {"translation", {0.05, 0, 0}}, {"mesh", 0}});
    w.Push("nodes", {{"name", "Front"}, {"translation", {0, 0, 0.07}}, {"rotation", {0, s, 0, s}}});
    // Translation (0.01, 0.02, 0.03), 90 degrees about y, scale 2; column-major.
    w.Push("nodes", {{"name", "Matrix"},
                     {"matrix", {0, 0, -2, 0, 0, 2, 0, 0, 2, 0, 0, 0, 0.01, 0.02, 0.03, 1}}});
    w.Push("nodes", {{"name", "Trs"},
                     {"translation", {0.01, 0.02, 0.03}},
                     {"rotation", {0, s, 0, s}},
                     {"scale", {2, 2, 2}}});
    // Only Head is a scene root; the other four nodes are reached through its children list.
    w.gltf["scenes"] = {{{"nodes", {0}}}};
    w.gltf["scene"] = 0;
    return w;
}

// Gives each test a temporary folder of its own, so files written by one test cannot be found by
// another.
class ModelTest : public EngineTest {
  protected:
    ModelTest() {
        // mkdtemp overwrites the XXXXXX in place, so the template has to be a writable string. The
        // path is copied into dir before that string goes out of scope.
        std::string tmpl = (fs::temp_directory_path() / "trephine-gltf-XXXXXX").string();
        dir = mkdtemp(tmpl.data());
    }
    ~ModelTest() override {
        // The generated root is static state that outlives the fixture, so it is cleared before
        // the folder it may point into is deleted.
        Resources::SetGeneratedRoot("");
        fs::remove_all(dir);
    }
    // The name may contain folders, as in "content/Models/A.glb"; they are created first. Returns
    // the full path, which is what the reader is given and what its errors are compared with.
    std::string Write(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::string path = (dir / name).string();
        fs::create_directories(fs::path(path).parent_path());
        GlbWriter::WriteFile(path, bytes);
        return path;
    }
    fs::path dir;
};

TEST_F(ModelTest, NodesBecomeObjectsInTheEngineConvention) {
    Model model = Model::ReadFile(Write("HeadModel.glb", SampleModel().Glb()));
    SceneObject* root = model.Instantiate();
    // The root object is not a node of the file: it takes its name from the file name without the
    // extension, and the scene's root nodes hang below it.
    EXPECT_EQ(root->name(), "HeadModel");
    // An assertion that stops the test, because the next line indexes the first child.
    ASSERT_EQ(root->children().size(), 1u);
    SceneObject* head = root->children()[0].get();
    EXPECT_EQ(head->name(), "Head");
    std::vector<std::string> names;
    for (const auto& c : head->children()) names.push_back(c->name());
    // Comparing the whole list also fixes the order, which must follow the children array of the
    // file.
    EXPECT_EQ(names, (std::vector<std::string>{"Right", "Front", "Matrix", "Trs"}));

    // x and y are kept, z is mirrored.
    ExpectNear(head->FindChild("Right")->transform().position(), {0.05f, 0.1f, 0},
               "glTF +x stays +x");
    Transform& front = head->FindChild("Front")->transform();
    // A world position: Head's 0.1 along y is added to Front's own 0.07 along z, and z then
    // changes sign.
    ExpectNear(front.position(), {0, 0.1f, -0.07f}, "glTF +z becomes -z");
    // glTF's quarter turn about y takes x to glTF -z, which is the engine's +z.
    ExpectNear(front.TransformDirection(Vector3::right()), {0, 0, 1}, "rotation mirrored");
    ExpectNear(front.TransformDirection(Vector3::up()), {0, 1, 0}, "rotation keeps up");

    // A matrix gives the same pose as the same translation, rotation and scale.
    Transform& matrix = head->FindChild("Matrix")->transform();
    // The first matrix column, (0, 0, -2), is where x goes: a quarter turn about y with a scale of
    // 2. Reading the matrix therefore has to split it into the values that the Trs node states
    // outright.
    Transform& trs = head->FindChild("Trs")->transform();
    ExpectNear(matrix.localPosition(), {0.01f, 0.02f, -0.03f}, "matrix position");
    ExpectNear(matrix.localScale(), trs.localScale(), "matrix scale");
    // The three points are not on one line. With the scales already found equal, agreement at all
    // three leaves no room for a different rotation or offset, and comparing points avoids the
    // question of the quaternion's sign.
    for (Vector3 p : {Vector3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{0.3f, -0.2f, 0.5f}})
        ExpectNear(matrix.TransformPoint(p), trs.TransformPoint(p), "matrix pose");
}

TEST_F(ModelTest, MeshesKeepFrontFacesColoursAndMaterials) {
    Model model = Model::ReadFile(Write("HeadModel.glb", SampleModel().Glb()));
    // Right sits two levels down, below the root and Head, so a search of the direct children
    // would not find it.
    SceneObject* right = model.Instantiate()->FindDescendant("Right");
    ASSERT_NE(right, nullptr);
    const Mesh& mesh = *right->GetComponent<MeshFilter>()->sharedMesh;
    EXPECT_EQ(mesh.name, "Tri");
    // The shared position accessor is read again for each primitive, which makes 3 x 3 vertices
    // rather than 3.
    ASSERT_EQ(mesh.vertexCount(), 9);  // three primitives, one sub-mesh each
    ASSERT_EQ(mesh.subMeshes().size(), 3u);
    // Sub-meshes lie one after another in a single index list, so the second starts after the
    // three indices of the first.
    EXPECT_EQ(mesh.subMeshes()[1].indexStart, 3);
    EXPECT_EQ(mesh.subMeshes()[2].indexCount, 3) << "no indices: the vertices in order";
    // The triangle faced glTF +z; mirrored it faces -z and still winds as a front face.
    const auto& v = mesh.vertices();
    const auto& t = mesh.triangles();
    // The indices point into the joined vertex list of the mesh, so a sub-mesh needs no offset
    // added here.
    for (int tri = 0; tri < 3; ++tri) {
        Vector3 a = v[t[tri * 3]], b = v[t[tri * 3 + 1]], c = v[t[tri * 3 + 2]];
        // The corners all have z = 0, so mirroring leaves them where they are. Taken in file
        // order, (0,0,0), (1,0,0), (0,1,0), their cross product is (0, 0, 1), against the mirrored
        // normal. Two corners of each triangle must be exchanged for the dot product below to be
        // positive.
        Vector3 face = Vector3::Cross(b - a, c - a);
        ExpectNear(mesh.normals()[t[tri * 3]], {0, 0, -1},
                   "normal mirrored, or made from the face");
        EXPECT_GT(Vector3::Dot(face, mesh.normals()[t[tri * 3]]), 0)
            << "triangle " << tri << " front-facing";
    }
    // Unsigned normalised bytes, linear in the file, shown in display values.
    ASSERT_EQ(mesh.colors().size(), 9u);
    // Channels of 0 and 1 are the same in linear and display values, so these colours can be
    // compared exactly.
    EXPECT_EQ(mesh.colors()[0], Color(1, 0, 0, 1));
    EXPECT_EQ(mesh.colors()[1], Color(0, 1, 0, 1));
    // Alpha is only divided by 255; it is not put through the colour conversion.
    EXPECT_NEAR(mesh.colors()[2].a, 128 / 255.0f, kEps);
    // Vertex 3 is the first of the second primitive. Once one primitive has colours the list
    // covers the whole mesh, and the gaps are filled with white.
    EXPECT_EQ(mesh.colors()[3], Color::white()) << "a primitive without COLOR_0 is white";

    auto* renderer = right->GetComponent<MeshRenderer>();
    // One material slot for each sub-mesh, in the same order.
    ASSERT_EQ(renderer->sharedMaterials.size(), 3u);
    const Material& bone = *renderer->sharedMaterials[0];
    EXPECT_EQ(bone.name, "Bone");
    EXPECT_NEAR(bone.color().r, 0.5f, 1e-4f);
    EXPECT_NEAR(bone.color().g, 0.0f, kEps);
    EXPECT_NEAR(bone.color().b, 1.0f, kEps);
    // Bone states no alphaMode, which in glTF means opaque.
    EXPECT_FALSE(bone.isTransparent());
    EXPECT_EQ(renderer->sharedMaterials[1]->color(), Color::white()) << "no material: the default";
    // Slot 2 holds the file's material 1: slots follow the primitives, not the material numbers of
    // the file.
    const Material& dura = *renderer->sharedMaterials[2];
    EXPECT_TRUE(dura.isTransparent());
    EXPECT_TRUE(dura.doubleSided);

    // Instances share the model's meshes and materials.
    SceneObject* again = model.Instantiate()->FindDescendant("Right");
    // Compares addresses, not contents: a copy with equal vertices would fail. Changing a shared
    // mesh or material therefore shows in the other instances too.
    EXPECT_EQ(again->GetComponent<MeshFilter>()->sharedMesh.get(),
              right->GetComponent<MeshFilter>()->sharedMesh.get());
    EXPECT_EQ(again->GetComponent<MeshRenderer>()->sharedMaterial(), renderer->sharedMaterial());
}

// Our tools write head space through the same mirror, and read back bit for bit what they wrote.
TEST_F(ModelTest, HeadSpaceModelsRoundTripExactly) {
    const std::vector<Vector3> head = {
        {0.071f, 0.013f, -0.002f}, {0.0f, -0.021f, 0.093f}, {0.003f, 0.104f, 0.011f}};
    const Quaternion tilt = Quaternion::Euler(12.5f, -31.0f, 7.25f);
    GlbWriter w;
    std::vector<float> written;
    // Negating a float changes nothing but its sign, so the reader's second negation restores the
    // exact value. That is why the vertices can be compared without a tolerance.
    for (Vector3 p : head) written.insert(written.end(), {p.x, p.y, -p.z});
    int pos = w.AddAccessor(written, GlbWriter::kFloat, "VEC3", 3);
    w.Push("meshes", {{"primitives", {{{"attributes", {{"POSITION", pos}}}}}}});
    // Mirroring z reverses turns about x and y and keeps turns about z, so the quaternion's x and
    // y change sign while z and w stay.
    w.Push("nodes",
           {{"name", "Skin"}, {"mesh", 0}, {"rotation", {-tilt.x, -tilt.y, tilt.z, tilt.w}}});
    Model model = Model::ReadBinary(w.Glb(), "head.glb");
    EXPECT_EQ(model.meshes()[0].mesh->vertices(), head);
    // The rotation read back is of unit length, so it is compared with the normalised tilt, again
    // exactly.
    EXPECT_EQ(model.nodes()[0].localRotation, tilt.normalized());
}

TEST_F(ModelTest, DisplayAndLinearColoursAreInverse) {
    for (float c : {0.0f, 0.002f, 0.04f, 0.2f, 0.5f, 0.73f, 1.0f}) {
        Color back = DisplayToLinear(LinearToDisplay({c, c, c, 0.25f}));
        EXPECT_NEAR(back.r, c, 1e-5f) << c;
        // Alpha takes no part in the conversion in either direction and must come back exactly.
        EXPECT_EQ(back.a, 0.25f);
    }
}

TEST_F(ModelTest, TextFilesWithEmbeddedOrAdjacentBuffersReadAsTheBinary) {
    GlbWriter w = SampleModel();
    // The same model in three forms: the buffer as a data URI inside the JSON, the buffer in a
    // file beside it, and the binary container. The URI given to Json must match the name under
    // which the buffer is written.
    GlbWriter::WriteFile((dir / "embedded.gltf").string(), w.Json(w.DataUri()));
    GlbWriter::WriteFile((dir / "adjacent.gltf").string(), w.Json("adjacent.bin"));
    GlbWriter::WriteFile((dir / "adjacent.bin").string(), w.PaddedBin());
    Model binary = Model::ReadBinary(w.Glb(), "sample.glb");
    // The adjacent buffer is found whether the file is named from the root or the working folder.
    std::string relative = (fs::relative(dir, fs::current_path()) / "adjacent.gltf").string();
    for (const std::string& name :
         {(dir / "embedded.gltf").string(), (dir / "adjacent.gltf").string(), relative}) {
        Model text = Model::ReadFile(name);
        // Stops the test on a mismatch, as node 2 is indexed next.
        ASSERT_EQ(text.nodes().size(), binary.nodes().size()) << name;
        // Node 2 is Front, whose offset along z is not zero, so a lost or unmirrored translation
        // would show.
        EXPECT_EQ(text.nodes()[2].localPosition, binary.nodes()[2].localPosition) << name;
        EXPECT_EQ(text.meshes()[0].mesh->vertices(), binary.meshes()[0].mesh->vertices()) << name;
        EXPECT_EQ(text.meshes()[0].mesh->colors(), binary.meshes()[0].mesh->colors()) << name;
    }

    // A buffer outside the model's own folder is never read.
    fs::create_directories(dir / "models");
    // The file adjacent.bin does exist at that place, written above, so the refusal comes from the
    // path and not from a missing file.
    GlbWriter::WriteFile((dir / "models" / "escape.gltf").string(), w.Json("../adjacent.bin"));
    try {
        Model::ReadFile((dir / "models" / "escape.gltf").string());
        FAIL() << "a buffer outside the folder was read";
    } catch (const ModelError& e) {
        // The full message names the model, while the problem part names the buffer it was refused
        // for.
        EXPECT_NE(std::string(e.what()).find("escape.gltf"), std::string::npos) << e.what();
        EXPECT_NE(e.problem().find("adjacent.bin"), std::string::npos) << e.what();
    }
}

TEST_F(ModelTest, ResourcesFindModelsInContentThenGeneratedAssets) {
    fs::path content = dir / "content", generated = dir / "generated";
    // Both folders hold an A with a different head name, so the name of node 0 tells which file
    // was read. B exists only among the generated files and shows the fallback.
    Write("content/Models/A.glb", SampleModel("FromContent").Glb());
    Write("generated/Models/A.glb", SampleModel("FromGenerated").Glb());
    Write("generated/Models/B.glb", SampleModel("Generated").Glb());
    Resources::SetRoot(content.string());
    Resources::SetGeneratedRoot(generated.string());

    auto a = Resources::LoadModel("Models/A");
    EXPECT_EQ(a->nodes()[0].name, "FromContent");
    // Compares the pointers: the second call must return the same model, not an equal one read
    // again.
    EXPECT_EQ(Resources::LoadModel("Models/A"), a) << "read once and kept";
    EXPECT_EQ(Resources::LoadModel("Models/B")->nodes()[0].name, "Generated");
    // The instance is named after the last part of the resource path, not after the node
    // "Generated" inside the file.
    EXPECT_EQ(Resources::LoadModel("Models/B")->Instantiate()->name(), "B");

    // The second name would lead from the content folder to a B.glb that exists. It must still be
    // reported as not found, so names cannot climb out of the root.
    for (const char* missing : {"Models/C", "../generated/Models/B"}) {
        try {
            Resources::LoadModel(missing);
            ADD_FAILURE() << missing << " loaded";
        } catch (const ModelError& e) {
            // The error carries the name that was asked for, not a path on disk.
            EXPECT_EQ(e.file(), missing);
            EXPECT_NE(e.problem().find("no model file"), std::string::npos) << e.what();
        }
    }
}

// Each broken file is an error naming the file and its fault, never a crash.
TEST_F(ModelTest, MalformedFilesAreErrorsNamingTheFileAndTheFault) {
    using Bytes = std::vector<unsigned char>;
    // The bytes are made only when the case runs, and problem is a part of the expected message,
    // not the whole of it.
    struct Case {
        const char* name;
        std::function<Bytes()> make;
        const char* problem;
    };
    // Each call starts from a fresh sample, so one case's edit cannot reach another. The edit is
    // captured by value because the returned function outlives this call.
    auto edited = [](std::function<void(GlbWriter&)> edit) {
        return [edit] {
            GlbWriter w = SampleModel();
            edit(w);
            return w.Glb();
        };
    };
    // The sample file with one byte of its header or JSON chunk replaced.
    auto poked = [](std::size_t at, unsigned char byte) {
        // A binary glTF file starts with a 12-byte header, magic at 0 and version at 4, followed
        // by 8 bytes of chunk header. Offset 20 is thus the first character of the JSON. Replacing
        // a byte keeps the lengths valid, so the intended check is the one that fails.
        return [at, byte] {
            Bytes b = SampleModel().Glb();
            b[at] = byte;
            return b;
        };
    };
    const Case cases[] = {
        {"empty file", [] { return Bytes{}; }, "truncated"},
        {"truncated file",
         [] {
             // The header still states the full length, which is now twice what is there.
             Bytes b = SampleModel().Glb();
             b.resize(b.size() / 2);
             return b;
         },
         "truncated"},
        {"bad magic", poked(0, 'x'), "bad magic"},
        {"version 1", poked(4, 1), "version 1"},
        {"JSON that is not JSON", poked(20, '#'), "malformed glTF: "},
        {"index past the vertex count", edited([](GlbWriter& w) {
             // With three vertices the highest valid index is 2. The bad list is added as a new
             // accessor, leaving the sample's own accessors as they were.
             std::vector<std::uint16_t> bad = {0, 1, 3};
             w.gltf["meshes"][0]["primitives"][0]["indices"] =
                 w.AddAccessor(bad, GlbWriter::kUnsignedShort, "SCALAR", 1);
         }),
         "index 2 is 3, past its 3 vertices"},
        {"accessor past its buffer view",
         edited([](GlbWriter& w) { w.gltf["accessors"][0]["count"] = 4; }),
         "accessor 0 runs past the end of its buffer view"},
        {"accessor offset past its view",
         edited([](GlbWriter& w) { w.gltf["accessors"][1]["byteOffset"] = 4096; }),
         "NORMAL accessor 1 runs past the end"},
        {"buffer view past its buffer",
         edited([](GlbWriter& w) { w.gltf["bufferViews"][2]["byteLength"] = 1 << 20; }),
         "buffer view 2 runs past the end of buffer 0"},
        {"accessor naming no view",
         edited([](GlbWriter& w) { w.gltf["accessors"][3]["bufferView"] = 40; }),
         "accessor[3] invalid bufferView"},
        {"float indices",
         edited([](GlbWriter& w) { w.gltf["accessors"][3]["componentType"] = GlbWriter::kFloat; }),
         "unsupported component type 5126"},
        {"normals of two numbers",
         edited([](GlbWriter& w) { w.gltf["accessors"][1]["type"] = "VEC2"; }),
         "NORMAL accessor 1 holds VEC2 elements"},
        {"points", edited([](GlbWriter& w) { w.gltf["meshes"][0]["primitives"][1]["mode"] = 0; }),
         "primitive 1 draws points (mode 0); only triangle lists are supported"},
        {"colours for fewer vertices", edited([](GlbWriter& w) {
             // Six floats make two VEC3 colours, one too few for the three positions.
             std::vector<float> two = {1, 1, 1, 1, 1, 1};
             w.gltf["meshes"][0]["primitives"][0]["attributes"]["COLOR_0"] =
                 w.AddAccessor(two, GlbWriter::kFloat, "VEC3", 3);
         }),
         "COLOR_0 has 2 elements for 3 positions"},
        {"child that does not exist",
         edited([](GlbWriter& w) { w.gltf["nodes"][0]["children"].push_back(9); }),
         "node 0 names child 9"},
        {"node in a cycle", edited([](GlbWriter& w) { w.gltf["nodes"][1]["children"] = {0}; }),
         "reached twice"},
        {"mesh that does not exist", edited([](GlbWriter& w) { w.gltf["nodes"][2]["mesh"] = 5; }),
         "node 2 names mesh 5"},
        {"short rotation", edited([](GlbWriter& w) {
             w.gltf["nodes"][2]["rotation"] = {0, 1};
         }),
         "rotation has 2 numbers"},
        {"required extension", edited([](GlbWriter& w) {
             w.gltf["extensionsRequired"] = {"KHR_draco_mesh_compression"};
         }),
         "KHR_draco_mesh_compression"},
    };
    for (const Case& c : cases) {
        // Each case overwrites the same file, so the expected path is the same throughout.
        std::string file = Write("broken.glb", c.make());
        try {
            Model::ReadFile(file);
            // Records the failure and goes on, so one file that loads does not hide the remaining
            // cases.
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const ModelError& e) {
            EXPECT_EQ(e.file(), file) << c.name;
            // Searching backwards from position 0 can only match at the start, which makes this a
            // test that the message begins with the path.
            EXPECT_EQ(std::string(e.what()).rfind(file + ": ", 0), 0u)
                << c.name << ": " << e.what();
            EXPECT_NE(e.problem().find(c.problem), std::string::npos) << c.name << ": " << e.what();
            EXPECT_FALSE(e.problem().empty()) << c.name;
        }
    }
    try {
        Model::ReadFile((dir / "absent.glb").string());
        ADD_FAILURE() << "a missing file loaded";
    } catch (const ModelError& e) {
        // A missing file raises the same error type as a broken one, and here the whole message is
        // fixed.
        EXPECT_EQ(e.what(), (dir / "absent.glb").string() + ": no such file");
    }
}

}  // namespace
