// The craniotomy models built on the scanned head against what the catalog, the marker files and
// the steps look up: flaps, skin areas, bones, deformable structures, regions, operation-field
// templates and their staged clips, the body positions and the head clamp.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/resources/model.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "scenes/models/anatomy.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/head_model.h"
#include "scenes/models/model_check.h"
#include "scenes/models/operation_field.h"
#include "scenes/models/patient_model.h"
#include "scenes/models/positioning_rig.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/glb_writer.h"

using namespace trephine;
using namespace trephine::models;

namespace {

// What the tests need from one craniotomy: the key that ends the names CR_ and Hole_, the bones
// its flap replaces and the structure it deforms. An empty deform means that no structure is asked
// for.
struct CatalogCraniotomy {
    std::string key;
    std::vector<std::string> bonesToHide;
    std::string deform;
};

// Cuts at commas and trims nothing. Empty pieces are kept, so "A,,B" gives three entries and an
// empty string gives one empty entry, not an empty list.
std::vector<std::string> Split(const std::string& s) {
    std::vector<std::string> out;
    std::size_t p = 0;
    // The bound is inclusive so that an empty last piece is still pushed: for "A," (size 2) p
    // reaches 2 after "A", yields "" and then becomes 3, which ends the loop. With "A,B" p goes 0,
    // 2, 4.
    while (p <= s.size()) {
        std::size_t q = s.find(',', p);
        if (q == std::string::npos) q = s.size();
        out.push_back(s.substr(p, q - p));
        p = q + 1;
    }
    return out;
}

// The catalog's craniotomies when the content has a catalog, else the module's own list.
std::vector<CatalogCraniotomy> Craniotomies(std::vector<std::string>* regions = nullptr) {
    std::vector<CatalogCraniotomy> out;
    // A catalog that loads wins outright; the two sources are not merged.
    if (auto text = Resources::LoadText("XML_Files/NS_Craniotomies")) {
        pugi::xml_document doc;
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_TRUE(doc.load_string(text->c_str()));
        for (auto n : doc.select_nodes("//Craniotomy")) {
            auto e = n.node();
            // The name goes through CraniotomyKey first, since objects and templates are looked up
            // by key and not by the catalog's wording. An attribute that is absent reads as an
            // empty string.
            out.push_back({CraniotomyKey(e.attribute("Name").as_string()),
                           Split(e.attribute("BonesToHide").as_string()),
                           e.attribute("objectToDisableDuringDeform").as_string()});
        }
        // Regions are optional output: a caller that passes nothing skips this query. Names are
        // appended here, while the fallback below replaces the whole vector, so pass an empty one
        // to get the same result from both.
        if (regions)
            for (auto n : doc.select_nodes("//ROI"))
                regions->push_back(n.node().attribute("Name").as_string());
        return out;
    }
    // The module's own list names no structure to deform, so deform stays empty and the
    // deformation test then relies on DeformableStructureNames alone.
    for (const auto& s : CraniotomySites()) out.push_back({s.key, s.bonesToHide, {}});
    if (regions) *regions = RegionNames();
    return out;
}

using HeadModelFile = trephine::testing::EngineTest;

// Builds a new head under a new root for each test. Tests may therefore switch pieces on and off
// without putting them back.
class ModelsTest : public trephine::testing::EngineTest {
  protected:
    void SetUp() override {
        root = CreateObject("SceneRoot");
        head = BuildHeadModel(root);
    }
    SceneObject* root = nullptr;
    HeadModelParts head;
};

// Counts the whole subtree whether or not it is shown, so it also works on a flap that is still
// inactive. DrawnTriangles is the one to use for what a frame costs.
int Triangles(SceneObject& o) {
    int n = 0;
    o.ForEachInHierarchy([&](SceneObject& x) {
        if (auto* f = x.GetComponent<MeshFilter>(); f && f->sharedMesh)
            n += f->sharedMesh->triangleCount();
    });
    return n;
}

// What a frame draws of the tree: active objects with an enabled renderer.
int DrawnTriangles(SceneObject& o) {
    int n = 0;
    o.ForEachInHierarchy([&](SceneObject& x) {
        auto* r = x.GetComponent<MeshRenderer>();
        auto* f = x.GetComponent<MeshFilter>();
        // activeInHierarchy takes the parents into account: a piece that is active itself under an
        // inactive CR_ object adds nothing. The mesh is tested last because an object may have a
        // renderer and no mesh.
        if (x.activeInHierarchy() && r && r->enabled() && f && f->sharedMesh)
            n += f->sharedMesh->triangleCount();
    });
    return n;
}

// Requires a MeshFilter with a mesh and checks neither. It returns the shared mesh itself and not
// a copy, which lets a test compare addresses to prove that two places use the same mesh.
const Mesh& MeshOf(SceneObject& o) {
    return *o.GetComponent<MeshFilter>()->sharedMesh;
}

// Sums half the length of the cross product of two edges per triangle. A right triangle with both
// short sides 0.1 gives 0.1 * 0.1 * 0.5 = 0.005. Winding does not matter, as the length has no
// sign.
float Area(const Mesh& m) {
    float sum = 0;
    const auto& v = m.vertices();
    const auto& t = m.triangles();
    // Written as i + 2 < size because the size is unsigned: size - 2 would wrap to a huge number
    // for an empty mesh.
    for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        sum += Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).magnitude() * 0.5f;
    return sum;
}

TEST_F(ModelsTest, EveryCraniotomyHasItsFlapAndSkinArea) {
    auto list = Craniotomies();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(list.empty());
    for (const auto& c : list) {
        SCOPED_TRACE(c.key);
        SceneObject* flap = head.craniotomiesModel->FindChild("CR_" + c.key);
        ASSERT_NE(flap, nullptr);
        EXPECT_FALSE(flap->activeSelf()) << "flaps are shown by the steps only";
        EXPECT_GT(Triangles(*flap), 0);
        for (const char* piece : {"Bone", "Outline", "Flap"})
            EXPECT_NE(flap->FindChild(piece), nullptr) << piece;
        // The piece is active itself while its CR_ parent is not, so switching on the parent alone
        // brings up the flap.
        EXPECT_TRUE(flap->FindChild("Flap")->activeSelf());
        SceneObject* area = head.craniotomyAreas->FindChild("Hole_" + c.key);
        ASSERT_NE(area, nullptr);
        // The steps switch the skin area's renderer, never its object: it must stay active.
        EXPECT_TRUE(area->activeSelf());
        auto* r = area->GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->enabled());
        EXPECT_GT(r->mesh()->triangleCount(), 0);
    }
    // The animation steps' head leaves the flap to the operation-field model.
    HeadModelParts animated = BuildHeadModel(root, FlapPieces::Hidden);
    // This is a second head beside the fixture's own, under the same root. The piece must still
    // exist here, switched off, because it is looked up before its state is read.
    for (const auto& cr : animated.craniotomiesModel->children())
        EXPECT_FALSE(cr->FindChild("Flap")->activeSelf());
    // One child each, nothing else: the steps walk every direct child.
    EXPECT_EQ(head.craniotomiesModel->children().size(), CraniotomySites().size());
    // Together with the lookups above, equal counts rule out stray children that a walk over the
    // direct children would pick up.
    EXPECT_EQ(head.craniotomyAreas->children().size(), CraniotomySites().size());
}

// Checks the link between bones and flaps from both sides: the bones to hide exist with a mesh to
// draw, and the flap's window, sampled by direction, falls on those same bones.
TEST_F(ModelsTest, BonesCoverEveryBoneToHideAndEveryFlapIsCutFromThem) {
    for (const auto& c : Craniotomies()) {
        SCOPED_TRACE(c.key);
        for (const auto& bone : c.bonesToHide) {
            SceneObject* b = head.headModel->FindChild(bone);
            ASSERT_NE(b, nullptr) << bone;
            ASSERT_NE(b->GetComponent<MeshRenderer>(), nullptr);
            EXPECT_GT(b->GetComponent<MeshFilter>()->sharedMesh->triangleCount(), 0) << bone;
        }
        // The flap is cut from the bones the craniotomy hides, so hiding them shows the hole.
        const CraniotomySite* site = FindSite(c.key);
        ASSERT_NE(site, nullptr);
        // Order counts here, since two vectors are compared. A catalog edit that changes the
        // bones, or just their order, fails until the site's list agrees.
        EXPECT_EQ(site->bonesToHide, c.bonesToHide) << "the flap model was cut for other bones";
        int inside = 0, inHidden = 0;
        // One sample per degree: 360 azimuths by 179 elevations, from -89 to 89, so the poles are
        // left out. Steps are equal in angle and not in area, so samples crowd together towards
        // the poles.
        for (float az = -180; az < 180; az += 1)
            for (float el = -89; el < 90; el += 1) {
                Vector3 d = Direction(az, el);
                if (!InFlap(*site, d)) continue;
                ++inside;
                std::string bone = BoneAt(SkullPoint(d));
                // The comparison adds 0 or 1. A sample that falls in an opening has an empty bone
                // name, so it counts as inside the flap but not as on a hidden bone.
                inHidden += std::find(c.bonesToHide.begin(), c.bonesToHide.end(), bone) !=
                            c.bonesToHide.end();
            }
        ASSERT_GT(inside, 0);
        // Multiplies before dividing to keep the integer arithmetic exact enough: 105 samples give
        // 945 / 10 = 94 required. Up to about a tenth of the window may thus lie on neighbouring
        // bones.
        EXPECT_GE(inHidden, inside * 9 / 10)
            << c.key << ": " << inHidden << " of " << inside << " flap samples";
    }
    // Every direct child of HeadModel is a bone with a renderer (the steps enable them all).
    for (const auto& child : head.headModel->children())
        EXPECT_NE(child->GetComponent<MeshRenderer>(), nullptr) << child->name();
}

// Needs no engine or built scene, as BoneAt and SkullPoint are called directly. It walks 180
// azimuths by 90 elevations, which makes 16200 samples.
TEST(ModelsAnatomy, TheSkullSurfaceBelongsOnlyToNamedBones) {
    std::set<std::string> seen;
    const auto& names = BoneNames();
    for (float az = -180; az < 180; az += 2)
        for (float el = -89; el < 90; el += 2) {
            std::string bone = BoneAt(SkullPoint(Direction(az, el)));
            if (bone.empty()) continue;  // an opening
            EXPECT_NE(std::find(names.begin(), names.end(), bone), names.end()) << bone;
            seen.insert(bone);
        }
    // Guards against a bone losing its whole surface to a neighbour. The loop above would still
    // pass then, because the neighbour's name is valid too.
    for (const char* vault :
         {"Frontal", "Parietal_L", "Parietal_R", "Temporal_L", "Temporal_R", "Occipital",
          "SphenoidWing_L", "SphenoidWing_R", "Sphenoid", "Ethmoid", "Maxilla", "Zygoma_R"})
        EXPECT_TRUE(seen.count(vault)) << vault;
    // The right side is +x.
    EXPECT_EQ(BoneAt(SkullPoint(Direction(90, 30))), "Parietal_R");
    // Negative azimuths lie on the left, 0 looks out through the forehead and 180 through the back
    // of the head. A mirrored or turned head would fail one of these fixed points.
    EXPECT_EQ(BoneAt(SkullPoint(Direction(-95, -5))), "Temporal_L");
    EXPECT_EQ(BoneAt(SkullPoint(Direction(0, 40))), "Frontal");
    EXPECT_EQ(BoneAt(SkullPoint(Direction(180, 0))), "Occipital");
}

// Each deformable structure comes as a pair under one root: the mesh that is shown and a sibling
// with the suffix _DEF that holds the shape to morph towards.
TEST_F(ModelsTest, DeformableStructuresHaveRegionsAndTargets) {
    // A set, so that a structure named both by the module and by the catalog is checked once.
    std::set<std::string> wanted(DeformableStructureNames().begin(),
                                 DeformableStructureNames().end());
    for (const auto& c : Craniotomies())
        if (!c.deform.empty()) wanted.insert(c.deform);
    for (const auto& name : wanted) {
        SCOPED_TRACE(name);
        SceneObject* shown = head.deformableRoot->FindChild(name);
        SceneObject* target = head.deformableRoot->FindChild(name + "_DEF");
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(target, nullptr);
        const Mesh& a = *shown->GetComponent<MeshFilter>()->sharedMesh;
        const Mesh& b = *target->GetComponent<MeshFilter>()->sharedMesh;
        // The morph reads the target vertex by vertex.
        ASSERT_EQ(a.vertexCount(), b.vertexCount());
        // The vertex colour is what marks a region, so there has to be exactly one per vertex.
        ASSERT_EQ(a.colors().size(), a.vertices().size());
        float moved = 0;
        for (int i = 0; i < a.vertexCount(); ++i)
            moved = std::max(moved, (a.vertices()[i] - b.vertices()[i]).magnitude());
        // The largest shift of a single vertex is what counts, so most of the mesh may stay where
        // it is. The limit proves that the target is not just a copy of the shown mesh.
        EXPECT_GT(moved, 0.003f);
        // Regions, each pushed on its own (two at least: the surfaces an approach retracts).
        std::set<std::tuple<float, float, float>> regions;
        // Colours are compared as exact floats. Vertices of one region must carry the identical
        // colour, since a value blended between two regions would count as a further region.
        for (const Color& c : a.colors()) regions.insert({c.r, c.g, c.b});
        EXPECT_GE(regions.size(), 2u);
    }
    // A hemisphere carries one colour per lobe, so a push stays within its lobe.
    const Mesh& hemi =
        *head.deformableRoot->FindChild("Hemisphere_R")->GetComponent<MeshFilter>()->sharedMesh;
    std::set<std::tuple<float, float, float>> colours;
    for (const Color& c : hemi.colors()) colours.insert({c.r, c.g, c.b});
    EXPECT_GE(colours.size(), 4u);
    // The static copies the deformation switches off: whole hemispheres as direct children,
    // lobes below them.
    EXPECT_NE(head.headInternalRoot->FindChild("Hemisphere_R"), nullptr);
    EXPECT_NE(head.headInternalRoot->FindDescendant("TemporalLobe_R"), nullptr);
}

TEST_F(ModelsTest, RegionsCarryTheirPrefixAndCatalogName) {
    std::vector<std::string> regions;
    Craniotomies(&regions);
    std::set<std::string> names;
    for (const auto& child : head.roisModel->children()) {
        // Checks for more than 8 characters so that something is left once the prefix is cut. A
        // name of exactly 8 would yield an empty region name.
        ASSERT_GT(child->name().size(), 8u);
        names.insert(child->name().substr(8));  // what the steps leave after cutting the prefix
    }
    // Works in one direction: a region from the list without an object fails, while an additional
    // object in the model is accepted.
    for (const auto& r : regions) EXPECT_TRUE(names.count(r)) << r;
    EXPECT_FALSE(head.selectedRoiIndicator->activeSelf());
    EXPECT_FALSE(head.transparentModels->activeSelf());
    EXPECT_FALSE(head.labelsRoot->children().empty());
}

TEST_F(ModelsTest, TheHeadSceneStaysWithinItsTriangleBudget) {
    // As the selection step first shows it, and with one craniotomy's pieces and skin area on.
    int n = DrawnTriangles(*head.headRig);
    EXPECT_LT(n, 300000);
    // The lower limit keeps the budget honest, because a head that failed to load draws nothing
    // and would pass the upper limit with ease.
    EXPECT_GT(n, 20000);
    // Shows the cut pieces and hides the bones they were cut from, as both cover the same surface
    // and would otherwise be counted twice.
    head.craniotomiesModel->FindChild("CR_Pterional")->SetActive(true);
    for (const auto& bone : FindSite("Pterional")->bonesToHide)
        head.headModel->FindChild(bone)->SetActive(false);
    // Only the renderer needs switching, as the skin area's object is active from the start.
    head.craniotomyAreas->FindChild("Hole_Pterional")
        ->GetComponent<MeshRenderer>()
        ->SetEnabled(true);
    EXPECT_LT(DrawnTriangles(*head.headRig), 300000);
}

TEST_F(ModelsTest, EveryBoneAndLobeIsMadeFromTheScannedHead) {
    for (const auto& bone : BoneNames()) {
        SceneObject* b = head.headModel->FindChild(bone);
        ASSERT_NE(b, nullptr) << bone;
        EXPECT_GT(MeshOf(*b).triangleCount(), 20) << bone;
    }
    for (const char* side : {"_L", "_R"})
        for (const char* lobe : {"MedialFrontal", "LateralFrontal", "TemporalLobe", "Insula",
                                 "ParietoOccipital", "CerebellarLobe"}) {
            SceneObject* o = head.headInternalRoot->FindDescendant(lobe + std::string(side));
            ASSERT_NE(o, nullptr) << lobe << side;
            EXPECT_GT(MeshOf(*o).triangleCount(), 100) << lobe << side;
        }
    for (const char* name : {"Brainstem", "PituitaryGland", "Arteries"}) {
        SceneObject* o = head.headInternalRoot->FindDescendant(name);
        ASSERT_NE(o, nullptr) << name;
        EXPECT_GT(MeshOf(*o).triangleCount(), 0) << name;
    }
    // The bones tile the scanned skull: together they are as large as the skull itself.
    float bones = 0;
    // The ghost skull's area matches the sum without the jaw and C1, so these two stay out of it.
    for (const auto& bone : BoneNames())
        if (bone != "Mandible" && bone != "Atlas")
            bones += Area(MeshOf(*head.headModel->FindChild(bone)));
    // The tolerance is 0.2 percent of the bones' area: for an area of 0.2 the two may differ by
    // 0.0004. Gaps between bones and surface claimed by two of them both show up as a difference,
    // unless they happen to cancel out.
    EXPECT_NEAR(bones, Area(MeshOf(*head.transparentModels->FindChild("SkullGhost"))),
                bones * 0.002f);
}

// Compares areas first, then positions. Area alone would accept a flap of the right size in the
// wrong place, so the vertices and triangle centres are checked against the window and the bones
// as well.
TEST_F(ModelsTest, EachFlapAndTheBoneAroundItTileTheBonesItIsCutFrom) {
    for (const auto& site : CraniotomySites()) {
        if (site.endonasal) continue;
        SCOPED_TRACE(site.key);
        SceneObject* cr = head.craniotomiesModel->FindChild("CR_" + site.key);
        const Mesh& flap = MeshOf(*cr->FindChild("Flap"));
        const Mesh& bone = MeshOf(*cr->FindChild("Bone"));
        const Mesh& outline = MeshOf(*cr->FindChild("Outline"));
        EXPECT_GT(flap.triangleCount(), 50);
        EXPECT_GT(outline.triangleCount(), 20);
        float hidden = 0, atlas = 0;
        for (const auto& b : site.bonesToHide) {
            // The conditional picks which of the two sums is added to, so C1 is kept apart from
            // the skull bones.
            float a = Area(MeshOf(*head.headModel->FindChild(b)));
            (b == "Atlas" ? atlas : hidden) += a;
        }
        // The flap and the bone left round it are the hidden bones cut in two, nothing more
        // (C1's arch goes with the far lateral flap, so it is left out of the sum).
        const float cut = Area(flap) + Area(bone);
        // With hidden bones of 0.0400 and an atlas of 0.0010, the cut pieces must total between
        // 0.03992 and 0.04108. For a site that does not hide the atlas both limits are 0.2
        // percent.
        EXPECT_GE(cut, hidden * 0.998f);
        EXPECT_LE(cut, hidden * 1.002f + atlas);
        // Every point of the flap lies in the window, and nearly all of its surface on the bones
        // it hides: where a thin strip of a neighbour (the sphenoid wing at the pterion) runs
        // inside one of the skull's triangles, the cut cannot see it.
        int outside = 0;
        // The window is defined over directions, hence the normalized point. Vertices on the rim
        // lie right on the window's border, where rounding could put them on either side, so a
        // factor of 1.01 is passed here.
        for (const Vector3& p : flap.vertices())
            if (!InFlap(site, p.normalized(), 1.01f)) ++outside;
        EXPECT_EQ(outside, 0) << outside << " of " << flap.vertexCount();
        float onHidden = 0;
        const auto& v = flap.vertices();
        const auto& t = flap.triangles();
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            // A triangle is credited in full to the bone found along its centre. One that
            // straddles a suture therefore counts wholly for one side, which is part of what the 5
            // percent allowance below absorbs.
            Vector3 centre = (v[t[i]] + v[t[i + 1]] + v[t[i + 2]]) / 3.0f;
            const std::string& b = BoneNames()[BoneIndexAlong(centre)];
            if (std::find(site.bonesToHide.begin(), site.bonesToHide.end(), b) !=
                site.bonesToHide.end())
                onHidden +=
                    Vector3::Cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]).magnitude() * 0.5f;
        }
        EXPECT_GE(onHidden, Area(flap) * 0.95f);
    }
}

// A head model that is missing or lacks a structure is an error naming the file; the head is
// still made (every object the steps look up), with nothing to draw.
TEST_F(HeadModelFile, AMissingOrIncompleteHeadModelIsAnErrorNamingTheFile) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("trephine-head-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The folder exists but holds no model, so the first load fails on the file itself and not on
    // its path.
    std::filesystem::create_directories(dir / "Models/Anatomy");
    Resources::SetGeneratedRoot(dir.string());
    try {
        // Load throws, whereas BuildHeadModel further down turns the same failure into a log entry
        // and empty meshes. An exception of another type is not caught here and fails the test.
        HeadAnatomy::Load();
        ADD_FAILURE() << "a missing model loaded";
    } catch (const ModelError& e) {
        EXPECT_NE(std::string(e.what()).find("Models/Anatomy/Head"), std::string::npos) << e.what();
    }
    SceneObject* root = CreateObject("Root");
    HeadModelParts head = BuildHeadModel(root);
    EXPECT_TRUE(log.Contains("Models/Anatomy/Head")) << log.All();
    // The objects are present even though their meshes are empty, so lookups by name keep working
    // after a failed load.
    ASSERT_NE(head.craniotomiesModel->FindChild("CR_Pterional"), nullptr);
    EXPECT_EQ(DrawnTriangles(*head.headModel), 0);
    // The content check says so, and names the empty pieces.
    auto problems = CheckCraniotomyModels({{"Pterional", {"Frontal"}, "", {}, 0}});
    // Looks for a fragment within any of the reported lines, so neither the number of problems nor
    // their order matters.
    auto has = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(), [&](const std::string& line) {
            return line.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("the head model: Models/Anatomy/Head"));
    EXPECT_TRUE(has("Pterional: CR_Pterional/Flap has an empty mesh"));
    EXPECT_TRUE(has("Pterional: the bone Frontal has an empty mesh"));

    // A model with the scalp but no skull.
    trephine::testing::GlbWriter w;
    // One triangle is enough for a readable file: nine floats make three vertices. The last
    // argument of AddAccessor is the number of components per element, 3 for VEC3 and 1 for
    // SCALAR.
    std::vector<float> positions = {0, 0, 0, 0.1f, 0, 0, 0, 0.1f, 0};
    std::vector<std::uint16_t> indices = {0, 1, 2};
    int pos = w.AddAccessor(positions, trephine::testing::GlbWriter::kFloat, "VEC3", 3);
    int idx = w.AddAccessor(indices, trephine::testing::GlbWriter::kUnsignedShort, "SCALAR", 1);
    w.Push("meshes", {{"name", "Skin"},
                      {"primitives", {{{"attributes", {{"POSITION", pos}}}, {"indices", idx}}}}});
    // glTF links its parts by index: node 0 uses mesh 0, the first one pushed, and the scene lists
    // node 0 as its root. Pushing another mesh or node ahead of these would shift the numbers.
    w.Push("nodes", {{"name", "Skin"}, {"mesh", 0}});
    w.gltf["scenes"] = {{{"nodes", {0}}}};
    w.gltf["scene"] = 0;
    const std::string file = (dir / "Models/Anatomy/Head.glb").string();
    trephine::testing::GlbWriter::WriteFile(file, w.Glb());
    // The path is unchanged, but setting it again drops what was read before, so that the next
    // load looks at the new file.
    Resources::SetGeneratedRoot(dir.string());
    try {
        HeadAnatomy::Load();
        ADD_FAILURE() << "a model without a skull loaded";
    } catch (const ModelError& e) {
        // The model can be read this time, so the error gives the full path of the file and the
        // problem names the structure that it lacks.
        EXPECT_EQ(e.file(), file);
        EXPECT_NE(e.problem().find("Skull"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

// The head read and cut on a worker at start-up is the one the steps build: a step opened while
// the cut is still running waits for it and shares its meshes; nothing is cut twice.
TEST_F(HeadModelFile, TheHeadPreparedInTheBackgroundIsTheOneTheStepsBuild) {
    // Kept so that the real content can be restored after the root has been cleared; the
    // preparation reads from it.
    const std::string generated = Resources::GeneratedRoot();
    Resources::SetGeneratedRoot("");  // forgets the model read, so the preparation starts cold
    Resources::SetGeneratedRoot(generated);
    models::PrepareHeadModelInBackground(*engine);
    SceneObject* root = CreateObject("Root");
    HeadModelParts head = BuildHeadModel(root);  // while the worker may still be cutting
    // Compared below by address and not by content: an equal mesh from a second cut would not
    // pass.
    const auto flap = CraniotomyFlapMesh("Pterional");
    ASSERT_GT(flap->triangleCount(), 0);
    EXPECT_EQ(&MeshOf(*head.craniotomiesModel->FindChild("CR_Pterional")->FindChild("Flap")),
              flap.get());
    while (engine->HasWorkInFlight()) Frames(1);
    // Asked again once the worker has finished, to show that its result did not replace the mesh
    // already in use by the scene.
    EXPECT_EQ(CraniotomyFlapMesh("Pterional"), flap);
    EXPECT_FALSE(log.Contains("not prepared ahead")) << log.All();
}

// ---- operation fields ---------------------------------------------------------------------

struct FieldCopy {
    SceneObject* model;
    Animator* animator;
    // A plain pointer that does not keep the clip alive. The list it was taken from is gone when
    // Make returns, so the clip lasts as long as something else, such as the animator's
    // controller, holds it.
    const AnimationClip* clip;
    SceneObject* field;
    // Puts the model in the pose of a given clip time. Play takes a fraction of the clip, so 10
    // seconds of a 40-second clip become 0.25, and the update by zero applies the pose without
    // moving on. It relies on the state having the model's name.
    void At(float seconds) {
        animator->Play(model->name(), 0, seconds / clip->length());
        animator->Update(0);
    }
};

class OperationFieldTest : public trephine::testing::EngineTest {
  protected:
    // Has to come first, as Make instantiates the templates by path.
    void SetUp() override { RegisterOperationFieldTemplates(); }
    // Takes the first clip and the first child as the field, so both must exist. A missing
    // animator is reported but does not stop the function, which has to return a value.
    FieldCopy Make(const std::string& key) {
        SceneObject* m = Instantiate(OperationFieldTemplatePath(key));
        auto* a = m->GetComponent<Animator>();
        EXPECT_NE(a, nullptr);
        auto clips = a->runtimeAnimatorController()->animationClips();
        return {m, a, clips.front().get(), m->children().front().get()};
    }
};

TEST_F(OperationFieldTest, EveryTemplateHasItsCamerasHotspotsAndAClipPastItsMarkers) {
    for (const auto& c : Craniotomies()) {
        SCOPED_TRACE(c.key);
        ASSERT_NE(Registry::Get().FindTemplate(OperationFieldTemplatePath(c.key)), nullptr);
        FieldCopy f = Make(c.key);
        // The name must be the bare key, because the animation state is addressed by the model's
        // name.
        EXPECT_EQ(f.model->name(), c.key);
        EXPECT_NE(f.field->FindDescendant("AnimCamera"), nullptr);
        EXPECT_NE(f.field->FindDescendant("ExploreCamera"), nullptr);
        auto markers = FieldMarkers(c.key);
        ASSERT_GE(markers.size(), 3u);
        for (const auto& m : markers)
            EXPECT_NE(f.model->FindDescendant(m.hotspot), nullptr) << m.hotspot;
        // The markers are in time order, so the last one is the latest. A clip that ended sooner
        // could not reach it.
        EXPECT_GT(f.clip->length(), markers.back().time);
        // At speed 0 the clip stands still until a time is set, so a pose depends on the requested
        // time and not on the frames that have passed.
        EXPECT_FLOAT_EQ(f.animator->speed, 0.0f);
        EXPECT_TRUE(f.animator->HasState(0, c.key));
    }
}

TEST_F(OperationFieldTest, TheStagesFollowTheMarkerTimes) {
    for (const auto& c : Craniotomies()) {
        const CraniotomySite* site = FindSite(c.key);
        ASSERT_NE(site, nullptr);
        if (site->endonasal) continue;
        SCOPED_TRACE(c.key);
        auto markers = FieldMarkers(c.key);
        // Returns the position in the list and not the time, so that the caller can also reach the
        // marker that follows. The closing flag is part of the match, because opening and closing
        // markers may share a hotspot. No match gives an empty optional.
        auto time = [&](const std::string& hs, bool closing) {
            for (std::size_t i = 0; i < markers.size(); ++i)
                if (markers[i].hotspot == hs && markers[i].closing == closing)
                    return std::optional<std::size_t>(i);
            return std::optional<std::size_t>();
        };
        auto bone = time("HS_BoneFlap", false);
        auto dura = time("HS_Dura", false);
        ASSERT_TRUE(bone && dura);
        FieldCopy f = Make(c.key);
        Transform& flap = f.field->FindChild("BoneFlap")->transform();
        Transform& duraLayer = f.field->FindChild("Dura")->transform();
        // The position at rest is worked out from the first entry of the site's flap and not read
        // from the model, so a flap that starts in the wrong place is noticed.
        const Vector3 inPlace =
            HeadSkullPoint(Direction(site->flap.front().azimuth, site->flap.front().elevation));
        // In place when its marker stops the playback, lifted away by the next marker.
        f.At(markers[*bone].time);
        EXPECT_LT((flap.localPosition() - inPlace).magnitude(), 0.001f);
        f.At(markers[*bone + 1].time);
        EXPECT_GT((flap.localPosition() - inPlace).magnitude(), 0.05f);
        // The dura is closed when its marker is reached, open at the end of the opening.
        f.At(markers[*dura].time);
        EXPECT_LT(Quaternion::Angle(duraLayer.localRotation(), Quaternion::identity()), 1.0f);
        // Falls back to the dura's own marker if no closing marker exists. The dura has just been
        // found shut at that time, so the check for more than 90 degrees would then fail and
        // reveal the absent closing stage.
        float closingStart = markers[*dura].time;
        for (const auto& m : markers)
            if (m.closing) {
                closingStart = m.time;
                break;
            }
        f.At(closingStart);
        EXPECT_GT(Quaternion::Angle(duraLayer.localRotation(), Quaternion::identity()), 90.0f);
        // Everything is back in place at the end.
        f.At(f.clip->length());
        EXPECT_LT((flap.localPosition() - inPlace).magnitude(), 0.001f);
        EXPECT_LT(Quaternion::Angle(duraLayer.localRotation(), Quaternion::identity()), 1.0f);
        EXPECT_LT(Quaternion::Angle(f.field->FindChild("SkinFlap")->transform().localRotation(),
                                    Quaternion::identity()),
                  1.0f);
        // Being back in place is not enough: the stitches have to be showing at the end as well.
        EXPECT_TRUE(f.field->FindChild("Stitches")->activeSelf());
    }
}

TEST_F(OperationFieldTest, TheEndoscopeReachesTheSellaAndTheTumourGoes) {
    FieldCopy f = Make("Transsphenoidal");
    auto markers = FieldMarkers("Transsphenoidal");
    auto find = [&](const std::string& hs) {
        return std::find_if(markers.begin(), markers.end(),
                            [&](const FieldMarker& m) { return m.hotspot == hs; });
    };
    auto tumour = find("HS_Tumour");
    ASSERT_NE(tumour, markers.end());
    // The next marker is read below, so the tumour's marker must not be the last one.
    ASSERT_NE(tumour + 1, markers.end());
    Transform& t = f.field->FindChild("Tumour")->transform();
    f.At(tumour->time);
    EXPECT_NEAR(t.localScale().x, 1.0f, 1e-3f);
    f.At((tumour + 1)->time);
    // Shrinks instead of being switched off: full size at its own marker and below a fifth of that
    // by the next.
    EXPECT_LT(t.localScale().x, 0.2f);
    // Read with the clip still at the marker after the tumour's, so the endoscope has to be at the
    // hotspot at that moment.
    Transform& scope = f.field->FindChild("Endoscope")->transform();
    EXPECT_LT((scope.localPosition() - HotspotPosition("Transsphenoidal", "HS_Tumour")).magnitude(),
              0.01f);
}

// Marker times are divided by 25 to give seconds: 125 becomes 5 and 900 becomes 36. The first case
// also shows that markers are sorted by time, that opening and closing elements share one list,
// and that a marker without a hotspot is dropped.
TEST(OperationFieldMarkers, ReadFromMarkerText) {
    struct Case {
        const char* xml;
        std::vector<std::pair<float, std::string>> want;  // in clip order
    } cases[] = {
        {"<AnimationProperties><CL_TimeMarker Time='900' TimeStampPos='HS_DuraClosure'/>"
         "<TimeMarker Time='125' TimeStampPos='HS_SkinFlap'/><TimeMarker Time='0' "
         "TimeStampPos='HS_Incision'/>"
         "<TimeMarker Time='12.5' TimeStampPos=''/></AnimationProperties>",
         {{0, "HS_Incision"}, {5, "HS_SkinFlap"}, {36, "HS_DuraClosure"}}},
        {"<AnimationProperties><TimeMarker Time='50' TimeStampPos='HS_A'/></Anim", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        auto got = ParseFieldMarkers(c.xml);
        // Fatal, because the loop indexes both lists by the same counter. The broken text must
        // give no markers at all, although a whole marker stands before the break.
        ASSERT_EQ(got.size(), c.want.size()) << c.xml;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_FLOAT_EQ(got[i].time, c.want[i].first);
            EXPECT_EQ(got[i].hotspot, c.want[i].second);
        }
    }
}

// Runs the check twice: on requests built from the real lists, which must raise nothing, and on
// invented ones, where the failed lookups must each be named.
TEST_F(OperationFieldTest, TheCheckFindsWhatIsMissing) {
    std::vector<CraniotomyModelRequest> requests;
    for (const auto& c : Craniotomies()) {
        CraniotomyModelRequest r{c.key, c.bonesToHide, c.deform, {}, 0};
        for (const auto& m : FieldMarkers(c.key)) {
            r.hotspots.push_back(m.hotspot);
            // Takes the maximum, so the result does not depend on the order of the markers.
            r.lastMarkerTime = std::max(r.lastMarkerTime, m.time);
        }
        requests.push_back(r);
    }
    // Compared with an empty list instead of tested for emptiness, so that a failure prints the
    // problems found.
    EXPECT_EQ(CheckCraniotomyModels(requests), std::vector<std::string>{});

    // The first request has a name without any models, and its space is gone in the object names
    // expected below. The second is a real site with wrong details: a bone and a structure without
    // their side suffix, an unknown hotspot and a marker time far past the clip.
    requests = {{"Frontal Orbital", {}, {}, {}, 0},
                {"Pterional", {"Parietal"}, "Hemisphere", {"HS_Nowhere"}, 9999}};
    auto problems = CheckCraniotomyModels(requests);
    auto has = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Frontal Orbital: no bone flap CR_FrontalOrbital"));
    EXPECT_TRUE(has("no skin area Hole_FrontalOrbital"));
    EXPECT_TRUE(has("no operation-field template 3D_Animations/FrontalOrbital"));
    EXPECT_TRUE(has("Pterional: no bone Parietal"));
    EXPECT_TRUE(has("no deformable structure Hemisphere"));
    EXPECT_TRUE(has("no hotspot HS_Nowhere"));
    EXPECT_TRUE(has("ends before its last marker"));
    // The check leaves nothing behind in the scene.
    EXPECT_EQ(FindObject("CraniotomyModelCheck"), nullptr);
}

// ---- patient, bed, positioning rig ---------------------------------------------------------

TEST_F(ModelsTest, PositionIdSelectsThePose) {
    PatientParts p = BuildPatientAndBed(root);
    ASSERT_NE(p.animator, nullptr);
    // After going through the ids in order it jumps from 7 back to 2 and then to 0, so changes
    // between ids that are not neighbours are covered. Ending on 0 matters, as the check of the
    // blend below starts from there.
    for (int id : {0, 1, 2, 3, 4, 5, 6, 7, 2, 0}) {
        SCOPED_TRACE(id);
        p.animator->SetInteger("PositionID", id);
        // The update by zero lets the animator see the new id before time passes; the next one
        // then runs past the end of the blend.
        p.animator->Update(0);
        p.animator->Update(kPositionBlendSeconds + 0.1f);
        EXPECT_TRUE(p.animator->GetCurrentAnimatorStateInfo(0).IsName(PositionStateName(id)));
        // Each id turns the body by a further 45 degrees, so id 3 means 135 and id 7 means 315.
        // Comparing orientations avoids trouble with 315 and -45 being the same turn.
        Quaternion want = Quaternion::Euler(0, 0, 45.0f * id);
        EXPECT_LT(Quaternion::Angle(p.patientPose->transform().localRotation(), want), 0.5f);
        EXPECT_NEAR(p.patientPose->transform().localPosition().y, PositionLift(id), 1e-4f);
    }
    // The body turns over the blend rather than jumping.
    p.animator->SetInteger("PositionID", 2);
    // Goes from 0 to 90 degrees and stops halfway through the blend. An even blend would be near
    // 45; the wide limits of 10 and 80 leave room for easing but exclude both a jump and a
    // standstill.
    p.animator->Update(0);
    p.animator->Update(kPositionBlendSeconds * 0.5f);
    float angle =
        Quaternion::Angle(p.patientPose->transform().localRotation(), Quaternion::identity());
    EXPECT_GT(angle, 10.0f);
    EXPECT_LT(angle, 80.0f);
    EXPECT_NE(p.surgicalBed->FindChild("TableTop"), nullptr);
}

TEST_F(ModelsTest, TheMayfieldClipScrubsWithTheHeadRotation) {
    PositioningRigParts rig = BuildPositioningRig(head.headRig);
    ASSERT_NE(rig.mayfieldAnim, nullptr);
    ASSERT_NE(rig.mayfieldAnim->GetState("MayfieldClamp"), nullptr);
    rig.mayfieldAnim->Play("MayfieldClamp");
    // Stops the clip from running on its own, so the time set by hand below is the sole thing that
    // moves the ring.
    rig.mayfieldAnim->GetState("MayfieldClamp")->speed = 0;
    // Stops short of 360, which as an orientation is the same as 0 and could not tell the end of
    // the turn from its start.
    for (float a : {0.0f, 45.0f, 90.0f, 180.0f, 315.0f}) {
        SCOPED_TRACE(a);
        // Dividing the angle by the clip's turning rate gives the time at which the ring has
        // turned that far. Sample then applies it at once, without waiting for a frame.
        rig.mayfieldAnim->GetState("MayfieldClamp")->time = a / kMayfieldDegreesPerSecond;
        rig.mayfieldAnim->Sample();
        EXPECT_LT(Quaternion::Angle(rig.mayfieldRing->transform().localRotation(),
                                    Quaternion::Euler(0, 0, a)),
                  0.5f);
        // Held while scrubbed: frames do not move it on.
        Frames(3);
        EXPECT_LT(Quaternion::Angle(rig.mayfieldRing->transform().localRotation(),
                                    Quaternion::Euler(0, 0, a)),
                  0.5f);
    }
    for (const char* name : {"Mayfield_Pivot"})
        EXPECT_NE(rig.mayfieldModel->FindDescendant(name), nullptr);
    EXPECT_NE(rig.mayfieldBase->FindChild("Mayfield_Arm01"), nullptr);
}

TEST_F(ModelsTest, TheRigTurnsTheHeadAboutItsAnatomicalAxesAndTheHandlesCanBeGrabbed) {
    PositioningRigParts rig = BuildPositioningRig(head.headRig);
    Transform& h = head.headRig->transform();
    // Compares directions and ignores length. A dot product of 0.999 allows about 2.6 degrees, and
    // the sign counts: an axis pointing the opposite way gives -1 and fails.
    auto same = [](Vector3 a, Vector3 b) {
        return Vector3::Dot(a.normalized(), b.normalized()) > 0.999f;
    };
    // Rotation about the head's long axis, flexion about its left-right axis, tilt about the
    // axis through the face.
    EXPECT_TRUE(same(rig.hpRotation->transform().forward(), -h.up()));
    EXPECT_TRUE(same(rig.hpFlexoExt->transform().right(), h.right()));
    EXPECT_TRUE(same(rig.hpTilt->transform().up(), h.forward()));
    struct Grab {
        SceneObject* handle;
        const char* name;
    } grabs[] = {{rig.axisRotation, "Axis_Rotation"},
                 {rig.axisFlexoExt, "Axis_FlexoExt"},
                 {rig.axisTilt, "Axis_Tilt"}};
    for (const auto& g : grabs) {
        SCOPED_TRACE(g.name);
        // One handle is switched on at a time, so that the ray cannot strike another of the three
        // rings first.
        g.handle->SetActive(true);
        const MeshCollider* collider = g.handle->GetComponent<MeshCollider>();
        ASSERT_NE(collider, nullptr);
        // Aim at a point of the ring from outside, along the ring's own radius.
        Vector3 onRing = g.handle->transform().TransformPoint(collider->vertices().front());
        Vector3 ringCentre = g.handle->transform().position();
        // The ray starts 0.5 beyond the ring and runs back along this direction, so it meets the
        // ring's outer side first.
        Vector3 outward = (onRing - ringCentre).normalized();
        RaycastHit hit;
        // Fatal, since the collider in the hit is read straight afterwards and is filled in by a
        // successful cast. The name check that follows proves that nothing else stands in front of
        // the handle.
        ASSERT_TRUE(Physics::Raycast(onRing + outward * 0.5f, -outward, hit, 1000));
        EXPECT_NE(hit.collider->object().name().find(g.name), std::string::npos)
            << hit.collider->object().name();
        g.handle->SetActive(false);
    }
}

}  // namespace
