// The aneurysm model: every case carries what the module looks up, the vessels have their real
// calibres and lie in the cisterns on the scanned brain, every craniotomy is a catalog one with
// its marker file, the case texts read or fail by file, line and field, and a look switch
// allocates nothing once made.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "bench/support/counting_allocator.h"
#include "catalog/text_format.h"
#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "lessons/chapter_reader.h"
#include "scenes/models/aneurysm_model.h"
#include "scenes/models/head_anatomy.h"
#include "scenes/models/model_check.h"
#include "scenes/models/operation_field.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::models;

namespace {

// Checks the built aneurysm model against the data it has to agree with: the craniotomy catalog,
// the marker files, the chapter's hints and the vessel geometry. AneurysmModelTest builds a model
// before each of its tests. AneurysmVessels is the bare engine fixture, for tests that need the
// geometry alone or must change the resources before building. Names tie the parts together: a
// case's name finds its shape, text and hint entry, and a craniotomy's name gives the key for its
// objects and files. The case texts are also tested by themselves, from XML strings.
class AneurysmModelTest : public trephine::testing::EngineTest {
  protected:
    // gtest makes a new fixture object for each test, so a test that switches materials leaves the
    // model of the next one untouched.
    void SetUp() override { model = BuildAneurysmModel(CreateObject("SceneRoot")); }
    AneurysmModel model;
};

// The catalog's craniotomy names as the app shows them.
std::set<std::string> CatalogNames() {
    std::set<std::string> names;
    auto text = Resources::LoadText("XML_Files/NS_Craniotomies");
    // EXPECT with a plain return, because the ASSERT macros work only in functions that return
    // void. On a missing file the caller gets an empty set and its own lookups fail too.
    EXPECT_TRUE(text.has_value());
    if (!text) return names;
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_string(text->c_str()));
    // The XPath finds Craniotomy elements at any depth. Each Name goes through FormatString before
    // it is stored, since the model holds the displayed names and not the raw attribute values.
    for (auto n : doc.select_nodes("//Craniotomy"))
        names.insert(
            TextFormat::FormatString(n.node().attribute("Name").as_string(), false, false, true));
    return names;
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char may hold for non-ASCII bytes.
    for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// A null on either side gives false, so a missing object shows up as a failed expectation and not
// as a crash.
bool IsUnder(const SceneObject* o, const SceneObject* ancestor) {
    return o && ancestor && o->transform().IsChildOf(ancestor->transform());
}

TEST_F(AneurysmModelTest, EveryCaseHasItsTargetPivotRendererAndBothLooks) {
    // A lower bound, so further cases may be added. The four names below must be present whatever
    // else the model holds.
    ASSERT_GE(model.cases.size(), 4u);
    std::set<std::string> names;
    for (const auto& c : model.cases) names.insert(c.name);
    for (const char* wanted : {"ACoA", "MCA", "PCoA", "BasilarTip"})
        EXPECT_TRUE(names.count(wanted)) << wanted;
    ASSERT_NE(model.risonanza, nullptr);
    std::set<const Material*> angiographies;
    for (const auto& c : model.cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.target, nullptr);
        // The object's name is derived from the case's: the case MCA has the object MCA_Case.
        EXPECT_EQ(c.target->name(), c.name + "_Case");
        EXPECT_EQ(c.target->parent(), model.root_PossibleAneurysm);
        EXPECT_FALSE(c.target->activeSelf()) << "a case is shown only while chosen";
        // The feedback marker goes to the first child of the case's object.
        ASSERT_FALSE(c.target->children().empty());
        EXPECT_EQ(c.target->children().front().get(), c.pivot);
        ASSERT_NE(c.renderer, nullptr);
        EXPECT_TRUE(IsUnder(&c.renderer->object(), c.target));
        // All cases start in the one shared MR material, whereas each must have an angiography
        // material of its own.
        EXPECT_EQ(c.renderer->sharedMaterial(), model.risonanza);
        EXPECT_GT(c.renderer->mesh()->triangleCount(), 0);
        ASSERT_NE(c.angiography, nullptr);
        EXPECT_NE(c.angiography, model.risonanza);
        // insert().second is false when the pointer is already in the set, so two cases sharing
        // one angiography material fail here.
        EXPECT_TRUE(angiographies.insert(c.angiography.get()).second) << "one look per case";
        EXPECT_EQ(c.angiography->shading, Material::Shading::Dense);
        EXPECT_NE(c.fullName, c.name) << "the case text was not found";
        EXPECT_FALSE(c.craniotomies.empty());
        // The empty test comes first, so Resolve is asked only about a path that was really given.
        EXPECT_TRUE(!c.sprite.empty() && Resources::Resolve(c.sprite)) << "no picture";
    }
    EXPECT_EQ(model.risonanza->shading, Material::Shading::Bright);
    // The MR field is dark and the angiogram's light.
    EXPECT_LT(model.colorCamRisonanza.g, 0.2f);
    EXPECT_GT(model.colorCamAngiography.g, 0.7f);
}

TEST_F(AneurysmModelTest, ThePivotSitsOnTheAneurysmOfItsCase) {
    for (const auto& c : model.cases) {
        SCOPED_TRACE(c.name);
        // Stays null when no shape carries the case's name, and the assertion after the loop stops
        // the test before the pointer is used.
        const AneurysmShape* shape = nullptr;
        for (const auto& s : AneurysmShapes())
            if (s.caseName == c.name) shape = &s;
        ASSERT_NE(shape, nullptr);
        // Within the dome: no farther from the neck than the aneurysm is tall.
        Vector3 pivot = c.pivot->transform().localPosition();
        // Positions are in metres and the shape's sizes in millimetres, hence the factor 0.001.
        // For a height of 6 mm the pivot may be at most 0.006 from the neck.
        EXPECT_LE(Vector3::Distance(pivot, shape->neck), shape->heightMm * 0.001f);
        EXPECT_GT(shape->domeMm, shape->neckMm) << "a saccular aneurysm is wider than its neck";
        // The projection has to be a unit vector: the top of the dome is computed as neck plus
        // projection times height, so any other length would move the top.
        EXPECT_NEAR(shape->projection.magnitude(), 1.0f, 1e-4f);
        // A daughter sac sits on the dome, not beside it.
        if (shape->blebMm > 0) {
            // The bleb may reach past the dome by half its own size. With a height of 6 mm and a
            // bleb of 2 mm the limit is 7 mm, or 0.007 in scene units.
            EXPECT_LE(Vector3::Distance(shape->bleb, shape->neck),
                      (shape->heightMm + shape->blebMm * 0.5f) * 0.001f);
        }
    }
}

// Lumen diameters in millimetres of the adult circle, as measured on angiography.
using AneurysmVessels = trephine::testing::EngineTest;

TEST_F(AneurysmVessels, CalibresAreThoseOfTheRealArteries) {
    struct Range {
        const char* prefix;
        float lo, hi;
    };
    // Limits in millimetres, keyed by the start of the segment's name, so the segments of both
    // sides can share a row.
    const Range ranges[] = {{"ICA", 3.8f, 5.2f},  {"M1", 2.5f, 3.5f},      {"M2", 1.4f, 2.5f},
                            {"A1", 1.6f, 2.6f},   {"A2", 1.6f, 2.4f},      {"ACom", 1.0f, 2.0f},
                            {"PCom", 1.0f, 1.6f}, {"Basilar", 3.0f, 4.2f}, {"P1", 1.7f, 2.5f},
                            {"P2", 1.5f, 2.4f}};
    const auto& circle = CircleOfWillis();
    ASSERT_FALSE(circle.empty()) << "the head model could not be read";
    std::set<std::string> seen;
    for (const auto& s : circle) {
        SCOPED_TRACE(s.name);
        const Range* r = nullptr;
        // rfind with position 0 is a starts-with test. Among several matching rows the longest
        // prefix wins, so the order of the table does not matter even if one prefix extends
        // another.
        for (const auto& range : ranges)
            if (s.name.rfind(range.prefix, 0) == 0 &&
                (!r || std::string(range.prefix).size() > std::string(r->prefix).size()))
                r = &range;
        ASSERT_NE(r, nullptr) << "no calibre known for this segment";
        seen.insert(r->prefix);
        // Both ends must lie in the same range. An M1 segment that starts at 3.0 and ends at 2.4
        // would fail, because 2.4 is below the lower limit of 2.5.
        for (float d : {s.diameterMm, s.distalDiameterMm}) {
            EXPECT_GE(d, r->lo);
            EXPECT_LE(d, r->hi);
        }
        EXPECT_LE(s.distalDiameterMm, s.diameterMm) << "arteries narrow as they go";
    }
    // Each segment adds the prefix it matched, so the counts agree only if every row of the table
    // was matched at least once.
    EXPECT_EQ(seen.size(), std::size(ranges)) << "a part of the circle is missing";
}

// The nearest of the mesh's vertices and its normal.
struct Nearest {
    // Larger than any distance in the head, so the first vertex replaces it. With no vertices at
    // all it stays, and the 6 mm limit in the cistern test then fails instead of passing
    // unnoticed.
    float distance = 1e9f;
    Vector3 point, normal;
};
// A plain search over all vertices, so the distance is to the nearest vertex and not to the
// nearest point of a triangle. It relies on normals being indexed like vertices, and on the point
// and the meshes sharing one coordinate frame.
Nearest NearestOn(const std::vector<std::shared_ptr<const Mesh>>& meshes, Vector3 p) {
    Nearest n;
    for (const auto& m : meshes)
        for (std::size_t i = 0; i < m->vertices().size(); ++i) {
            float d = Vector3::Distance(m->vertices()[i], p);
            if (d < n.distance) n = {d, m->vertices()[i], m->normals()[i]};
        }
    return n;
}

TEST_F(AneurysmVessels, TheCircleLiesInTheCisternsOnTheBrainAboveTheSella) {
    auto a = HeadAnatomy::Load();
    std::vector<std::shared_ptr<const Mesh>> brain, bone = {a->Get("Skull")};
    for (const char* n : {"FrontalLobe_L", "FrontalLobe_R", "TemporalLobe_L", "TemporalLobe_R",
                          "Insula_L", "Insula_R", "Brainstem"})
        brain.push_back(a->Get(n));
    for (const auto& s : CircleOfWillis()) {
        SCOPED_TRACE(s.name);
        float farthest = 0;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            const Vector3 p = s.points[i];
            // Runs from 0 at the first point to 1 at the last, by index and not by arc length. A
            // segment needs at least two points, otherwise the divisor is zero.
            float t = i / static_cast<float>(s.points.size() - 1);
            // The radius in metres at this point, interpolated between the two ends; 0.0005 halves
            // the diameter and converts millimetres. From 3.0 to 2.6 mm, the middle (t = 0.5) has
            // 2.8 mm across, so r is 0.0014.
            float r = 0.0005f * (s.diameterMm + (s.distalDiameterMm - s.diameterMm) * t);
            Nearest b = NearestOn(brain, p);
            // Subtracting the radius measures the gap from the vessel's wall, not from its centre
            // line. The largest gap along the segment is kept and checked after the loop.
            farthest = std::max(farthest, b.distance - r);
            // Not sunk into the brain: the centre line stays outside its surface, or at most a
            // millimetre in where the scan's cistern is narrower than the artery (the basilar
            // between the clivus and the pons); the bone always wins.
            EXPECT_GT(Vector3::Dot(p - b.point, b.normal.normalized()), -0.001f) << "point " << i;
            // The dot product with the nearest vertex's normal is the signed distance along that
            // normal. A positive value means the point is on the side the normal faces, which for
            // the bone is required without the tolerance the brain gets.
            Nearest k = NearestOn(bone, p);
            EXPECT_GT(Vector3::Dot(p - k.point, k.normal.normalized()), 0.0f)
                << "point " << i << " is inside the bone";
        }
        // In a cistern: the vessel runs along the brain, never out in the middle of the skull.
        EXPECT_LT(farthest, 0.006f);
    }
    // Every dome stays in the cranial cavity, whichever way it points.
    for (const auto& shape : AneurysmShapes()) {
        // The projection has unit length, so this is the point heightMm from the neck along the
        // dome's axis. Only this tip is tested against the bone.
        const Vector3 top = shape.neck + shape.projection * (shape.heightMm * 0.001f);
        Nearest k = NearestOn(bone, top);
        EXPECT_GT(Vector3::Dot(top - k.point, k.normal.normalized()), 0.0f) << shape.caseName;
    }
    // The circle sits on the diaphragma sellae: its junctions above the gland.
    const float glandTop = a->Get("PituitaryGland")->bounds().max().y;
    for (const auto& s : CircleOfWillis())
        if (s.name == "ACom" || s.name.rfind("A1", 0) == 0 || s.name.rfind("P1", 0) == 0) {
            // All points of these segments must be higher than the gland's highest point, with y
            // as the upward axis.
            for (const auto& p : s.points) EXPECT_GT(p.y, glandTop) << s.name;
        }
}

TEST_F(AneurysmModelTest, EveryCraniotomyIsInTheCatalogWithItsMarkerFileAndParts) {
    const auto catalog = CatalogNames();
    std::set<std::string> markerFiles;
    for (const auto& r : Resources::LoadAllText("XML_Files/NS_Craniotomies_Animations"))
        markerFiles.insert(r.name);
    ASSERT_FALSE(model.craniotomies.empty());
    EXPECT_EQ(model.craniotomies.front().name, "Pterional") << "the module's default craniotomy";
    std::set<std::string> offered;
    for (const auto& c : model.craniotomies) {
        SCOPED_TRACE(c.name);
        // Collected for the last loop of the test, which looks up the names that the cases offer.
        offered.insert(c.name);
        EXPECT_TRUE(catalog.count(c.name)) << "not a catalog craniotomy";
        // The key, not the displayed name, goes into file and object names: the marker file is NS_
        // plus the key and the mask is Hole_ plus the key.
        const std::string key = CraniotomyKey(c.name);
        EXPECT_TRUE(markerFiles.count("NS_" + key)) << "no marker file";
        ASSERT_NE(c.root_Craniotomy, nullptr);
        EXPECT_TRUE(IsUnder(c.root_Craniotomy, model.root_PossibleCraniotomies));
        // Asserted, not just expected, because front() on an empty list is undefined.
        ASSERT_GT(c.root_Craniotomy->children().size(), 0u);
        EXPECT_NE(c.root_Craniotomy->children().front()->GetComponent<MeshRenderer>(), nullptr);
        EXPECT_FALSE(c.startingMaterials.empty());
        // All craniotomies point to the same head model as their bones, not to copies.
        EXPECT_EQ(c.bones, model.head.headModel);
        ASSERT_NE(c.mask, nullptr);
        EXPECT_FALSE(c.mask->activeSelf()) << "masks are shown by the module only";
        // The object is inactive but its renderer is enabled, so activating the object is enough
        // to show the mask.
        EXPECT_TRUE(c.mask->GetComponent<MeshRenderer>()->enabled());
        EXPECT_EQ(c.mask->name(), "Hole_" + key);
        ASSERT_NE(c.target, nullptr);
        EXPECT_FALSE(c.target->activeSelf());
        EXPECT_GT(c.target->GetComponent<MeshFilter>()->sharedMesh->triangleCount(), 0);
        // The opening animation: its player, and every marker's hotspot under TimeStamp_Main.
        ASSERT_NE(c.root_Animation, nullptr);
        EXPECT_FALSE(c.root_Animation->activeSelf());
        auto* animator = c.root_Animation->GetComponent<Animator>();
        ASSERT_NE(animator, nullptr);
        SceneObject* hotspots = c.root_Animation->FindChild("TimeStamp_Main");
        ASSERT_NE(hotspots, nullptr);
        const auto markers = FieldMarkers(key);
        // Without this an empty marker list would let the hotspot loop pass without checking
        // anything.
        ASSERT_FALSE(markers.empty());
        for (const auto& m : markers)
            EXPECT_NE(hotspots->FindChild(m.hotspot), nullptr) << m.hotspot;
    }
    // What a case offers is among the model's craniotomies, so its buttons find their parts.
    for (const auto& c : model.cases)
        for (const auto& name : c.craniotomies)
            EXPECT_TRUE(offered.count(name)) << c.name << ": " << name;
}

TEST_F(AneurysmModelTest, StepFourFindsAHintEntryForEveryCase) {
    const ApproachData* chapter = ChapterLibrary::Find("Aneurysm Approach");
    ASSERT_NE(chapter, nullptr);
    // The lessons whose description is rebuilt from the chosen aneurysm: IDs 3 and 4.
    for (int id : {3, 4}) {
        // The id is used as an index from 0, so the list must be longer than it: for id 4 at least
        // five lessons.
        ASSERT_GT(chapter->mentalTraining.size(), static_cast<std::size_t>(id));
        const Hint& hint = chapter->mentalTraining[id]->hint;
        for (const auto& c : model.cases) {
            // The names are compared without regard to case, and an entry whose name fits but
            // which has no descriptions does not count.
            bool found = false;
            for (const auto& d : hint.possibleDescriptions)
                if (Lower(d.name) == Lower(c.name) && !d.descriptions.empty()) found = true;
            EXPECT_TRUE(found) << "lesson " << id << " has no hint entry for " << c.name;
        }
    }
}

TEST_F(AneurysmModelTest, TheLookSwitchAllocatesNothingAfterTheFirst) {
    Camera* camera = CreateObject("Camera")->AddComponent<Camera>();
    auto lookAt = [&](bool angio) {
        for (const auto& c : model.cases)
            c.renderer->SetSharedMaterial(angio ? c.angiography : model.risonanza);
        camera->backgroundColor = angio ? model.colorCamAngiography : model.colorCamRisonanza;
    };
    // Both looks are applied once before counting, so whatever is made on first use stays out of
    // the measurement.
    lookAt(true);
    lookAt(false);
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    // Even passes choose the angiogram and odd ones the MR look. The warm-up ended on MR, so each
    // of the 20 calls is a real change of material.
    for (int i = 0; i < 20; ++i) lookAt(i % 2 == 0);
    // Disarmed before the expectation, so that allocations by gtest itself are not counted.
    bench::ArmAllocationCounter(false);
    EXPECT_EQ(bench::AllocationCount(), 0u);
}

TEST_F(AneurysmVessels, WithoutTheHeadModelEveryPartIsStillThereAndTheLogSaysWhy) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("trephine-aneurysm-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    // The folder exists but is empty, so what is missing is the head model itself and not its
    // directory.
    std::filesystem::create_directories(dir / "Models/Anatomy");
    // Must come before the model is built. That is why this test uses the bare fixture, whose
    // SetUp builds no model.
    Resources::SetGeneratedRoot(dir.string());
    AneurysmModel model = BuildAneurysmModel(CreateObject("Root"));
    EXPECT_TRUE(log.Contains("Models/Anatomy/Head")) << log.All();
    ASSERT_EQ(model.cases.size(), 4u);
    for (const auto& c : model.cases) {
        EXPECT_NE(c.target, nullptr);
        EXPECT_NE(c.pivot, nullptr);
        ASSERT_NE(c.renderer, nullptr);
        // The renderer still has a mesh, one with no triangles, so code that reads the mesh needs
        // no special case.
        EXPECT_EQ(c.renderer->mesh()->triangleCount(), 0) << "nothing to draw, nothing invented";
    }
    EXPECT_FALSE(model.craniotomies.empty());
    EXPECT_TRUE(CircleOfWillis().empty());
    std::filesystem::remove_all(dir);
}

// ---- the case texts -------------------------------------------------------------------------

const char* kGoodCase = R"(<Cases>
  <Case Name="MCA" FullName="Middle cerebral artery aneurysm" Craniotomies="Pterional, Mini Pterional">
    <Title>Bifurcation</Title>
    <Paragraph Title="Anatomy">The M1
       divides.\nTwo trunks.</Paragraph>
    <Hint>Secure M1.</Hint>
  </Case>
</Cases>)";

TEST(AneurysmCases, ReadIntoPlainRecords) {
    auto cases = ReadAneurysmCases(kGoodCase, "Aneurysm/Test");
    ASSERT_EQ(cases.size(), 1u);
    const auto& c = cases[0];
    EXPECT_EQ(c.name, "MCA");
    EXPECT_EQ(c.fullName, "Middle cerebral artery aneurysm");
    // The attribute is split at the comma and trimmed, while the space inside "Mini Pterional" is
    // kept.
    EXPECT_EQ(c.craniotomies, (std::vector<std::string>{"Pterional", "Mini Pterional"}));
    EXPECT_EQ(c.title, "Bifurcation");
    ASSERT_EQ(c.paragraphs.size(), 1u);
    EXPECT_EQ(c.paragraphs[0].title, "Anatomy");
    // The line break and indentation in the XML collapse to one space. The backslash and n, two
    // plain characters in the raw string, become a real line break.
    EXPECT_EQ(c.paragraphs[0].text, "The M1 divides.\nTwo trunks.");
    EXPECT_EQ(c.hints, (std::vector<std::string>{"Secure M1."}));
    EXPECT_EQ(FindAneurysmCase(cases, "MCA").fullName, c.fullName);
}

TEST(AneurysmCases, EveryFaultNamesFileLineAndField) {
    const std::string head = "<Cases>\n";
    const std::string open =
        "<Case Name=\"MCA\" FullName=\"M\" Craniotomies=\"Pterional\">\n<Title>T</Title>\n";
    struct Fault {
        const char* what;
        std::string text;
        int line;
        const char* field;
    };
    const Fault faults[] = {
        {"a case without text", head + open + "</Case>\n</Cases>", 2, "Paragraph"},
        {"an empty paragraph",
         head + open + "<Paragraph Title=\"A\">  </Paragraph>\n</Case></Cases>", 4, "Paragraph"},
        {"a paragraph without title", head + open + "<Paragraph>x</Paragraph>\n</Case></Cases>", 4,
         "Title"},
        {"no full name", head + "<Case Name=\"MCA\" Craniotomies=\"Pterional\"/>\n</Cases>", 2,
         "FullName"},
        {"no craniotomy", head + "<Case Name=\"MCA\" FullName=\"M\" Craniotomies=\" \"/></Cases>",
         2, "Craniotomies"},
        {"a name with an underscore",
         head + "<Case Name=\"M_CA\" FullName=\"M\" Craniotomies=\"P\"/></Cases>", 2, "Name"},
        {"a name given twice",
         head + open + "<Paragraph Title=\"A\">x</Paragraph></Case>\n" + open +
             "<Paragraph Title=\"A\">x</Paragraph></Case></Cases>",
         5, "Name"},
        {"an unknown element", head + "<Patient/>\n</Cases>", 2, "Patient"},
        {"no case at all", head + "</Cases>", 1, "Case"},
        {"broken XML", head + "<Case Name=\"MCA\"\n</Cases>", 3, "(file)"},
    };
    for (const auto& f : faults) {
        SCOPED_TRACE(f.what);
        try {
            ReadAneurysmCases(f.text, "Aneurysm/Test");
            // Reached only when nothing was thrown. An exception of another type passes the catch
            // and gtest reports it as a failure.
            ADD_FAILURE() << "read without error";
        } catch (const AneurysmCaseError& e) {
            EXPECT_EQ(e.file, "Aneurysm/Test");
            EXPECT_EQ(e.line, f.line) << e.what();
            EXPECT_EQ(e.field, f.field) << e.what();
        }
    }
    auto cases = ReadAneurysmCases(kGoodCase, "Aneurysm/Test");
    try {
        FindAneurysmCase(cases, "Vertebral");
        ADD_FAILURE() << "an unknown case was found";
    } catch (const AneurysmCaseError& e) {
        EXPECT_EQ(e.field, "Name");
        // The message must contain the name that was asked for, so the log shows which case was
        // missing.
        EXPECT_NE(std::string(e.what()).find("Vertebral"), std::string::npos);
    }
}

TEST_F(AneurysmModelTest, AuthoredCasesHaveEveryParagraphATeacherGives) {
    auto cases = LoadAneurysmCases();
    for (const auto& c : model.cases) {
        SCOPED_TRACE(c.name);
        // The lookup throws for an unknown name, so a model case without an authored text fails
        // the test here.
        const AneurysmCaseText& text = FindAneurysmCase(cases, c.name);
        std::set<std::string> titles;
        // Only the wanted titles are looked up in this set, so a case may have further paragraphs
        // and any order.
        for (const auto& p : text.paragraphs) titles.insert(p.title);
        for (const char* wanted :
             {"Presentation", "Anatomy", "Choice of approach", "Clipping strategy", "Risks"})
            EXPECT_TRUE(titles.count(wanted)) << wanted;
        EXPECT_FALSE(text.hints.empty());
    }
}

}  // namespace
