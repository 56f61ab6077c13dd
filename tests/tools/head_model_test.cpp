// The head model the build made from the MRI templates, read back through the engine's glTF
// reader: every part the scenes build on is there and not empty, in head space.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "engine/resources/model.h"

using namespace trephine;

namespace {

const std::string kHeadModel = std::string(TREPHINE_GENERATED_DIR) + "/Models/Anatomy/Head.glb";

const Model& HeadModel() {
    static const Model model = Model::ReadFile(kHeadModel);
    return model;
}

std::shared_ptr<Mesh> MeshOf(const std::string& name) {
    for (const auto& node : HeadModel().nodes())
        if (node.name == name && node.mesh >= 0) return HeadModel().meshes()[node.mesh].mesh;
    return nullptr;
}

Vector3 Centroid(const std::string& name) {
    auto mesh = MeshOf(name);
    Vector3 sum{};
    if (!mesh || mesh->vertices().empty()) return sum;
    for (const Vector3& v : mesh->vertices()) sum = sum + v;
    return sum / float(mesh->vertices().size());
}

}  // namespace

TEST(HeadModel, HasEveryPartTheScenesUse) {
    const char* names[] = {"Skin",
                           "Skull",
                           "FrontalLobe_L",
                           "FrontalLobe_R",
                           "TemporalLobe_L",
                           "TemporalLobe_R",
                           "ParietalLobe_L",
                           "ParietalLobe_R",
                           "OccipitalLobe_L",
                           "OccipitalLobe_R",
                           "Insula_L",
                           "Insula_R",
                           "CerebellarLobe_L",
                           "CerebellarLobe_R",
                           "Brainstem",
                           "LateralVentricle_L",
                           "LateralVentricle_R",
                           "ThirdVentricle",
                           "NasalCavity",
                           "SphenoidSinus",
                           "Sella",
                           "PituitaryGland",
                           "InternalCarotid_L",
                           "InternalCarotid_R",
                           "MiddleCerebral_L",
                           "MiddleCerebral_R",
                           "AnteriorCerebral_L",
                           "AnteriorCerebral_R",
                           "PosteriorCerebral_L",
                           "PosteriorCerebral_R",
                           "PosteriorCommunicating_L",
                           "PosteriorCommunicating_R",
                           "AnteriorCommunicating",
                           "Basilar",
                           "Vertebral_L",
                           "Vertebral_R"};
    int triangles = 0;
    for (const char* name : names) {
        auto mesh = MeshOf(name);
        ASSERT_NE(mesh, nullptr) << name << " missing from " << kHeadModel;
        EXPECT_GT(mesh->triangleCount(), 0) << name;
        EXPECT_TRUE(mesh->isValid()) << name;
        EXPECT_EQ(mesh->normals().size(), mesh->vertices().size()) << name;
    }
    for (const auto& part : HeadModel().meshes()) triangles += part.mesh->triangleCount();
    // The head's share of a frame's triangle budget.
    EXPECT_LE(triangles, 250000);
}

// Head space as the engine reads it: the face looks along +z, the patient's right is +x, the
// vertex is up, in metres around the cranium's centre.
TEST(HeadModel, LiesInHeadSpace) {
    EXPECT_GT(Centroid("FrontalLobe_R").x, 0.02f);
    EXPECT_LT(Centroid("FrontalLobe_L").x, -0.02f);
    EXPECT_GT(Centroid("TemporalLobe_R").x, 0.03f);
    EXPECT_GT(Centroid("FrontalLobe_R").z, Centroid("OccipitalLobe_R").z + 0.05f);
    EXPECT_GT(Centroid("ParietalLobe_R").y, Centroid("TemporalLobe_R").y + 0.02f);
    EXPECT_LT(Centroid("CerebellarLobe_R").z, Centroid("TemporalLobe_R").z);
    EXPECT_LT(Centroid("Brainstem").y, Centroid("ThirdVentricle").y);
    EXPECT_GT(Centroid("NasalCavity").z, Centroid("SphenoidSinus").z);

    const auto& skin = MeshOf("Skin")->bounds();
    const auto& skull = MeshOf("Skull")->bounds();
    // A head-sized head (the standard space's is a large one): 15 to 19 cm wide, the vault 7 to
    // 10 cm over the centre.
    EXPECT_NEAR(skin.size().x, 0.17f, 0.02f);
    EXPECT_GT(skin.max().y, 0.07f);
    EXPECT_LT(skin.max().y, 0.10f);
    EXPECT_GT(skin.max().z, 0.09f);
    // The skull inside the skin, the brain inside the skull.
    EXPECT_LT(skull.max().y, skin.max().y);
    EXPECT_GT(skull.min().x, skin.min().x);
    EXPECT_LT(MeshOf("ParietalLobe_R")->bounds().max().y, skull.max().y);
    // The nose is the face's front, on the midline.
    Vector3 front{0, 0, -1};
    for (const Vector3& v : MeshOf("Skin")->vertices())
        if (v.z > front.z) front = v;
    EXPECT_LT(std::fabs(front.x), 0.02f);
}
