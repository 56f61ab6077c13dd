// The catalog reader on catalog and marker texts: fields and their conversions, where records are
// found, and how a fault stops the reading with the records before it kept.
#include "catalog/catalog_reader.h"

#include <gtest/gtest.h>

#include "tests/catalog/catalog_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// The records are held through pointers to their base type. The cast throws if the record is of
// another kind and at() throws if there is none, so either ends the test. The reference is good
// only as long as d lives.
const Craniotomy& CraniotomyAt(const CatalogData& d, std::size_t i) {
    return dynamic_cast<const Craniotomy&>(*d.Craniotomies.at(i));
}
// The same access for regions, whose own fields are likewise out of reach through the base type.
const Roi& RoiAt(const CatalogData& d, std::size_t i) {
    return dynamic_cast<const Roi&>(*d.Rois.at(i));
}

// Covers each kind with one record, with a backslash and n put into several fields to show which
// of them turn it into a line break and which keep the two characters.
TEST(CatalogReader, ReadsEveryFieldWithItsConversion) {
    CatalogData d;
    auto fault = CatalogReader::ReadCatalog(
        CatalogXml(CraniotomyXml(0, "FarLateral",
                                 {{"Description", "Line one\\nLine two"},
                                  {"Positioning", "Lateral\\nHead down"},
                                  {"AllowedROIs", "3,5"},
                                  {"AllowedPositions", "2"},
                                  {"BonesToHide", "Occipital, Temporal_L"},
                                  {"HeadPositioning", "Keep\\nas typed"}}) +
                   RoiXml(0, "SylvianFissure", {{"Anatomy", "M1\\nM2"}}) +
                   PositionXml(0, "ParkBench", {{"Description", "Lateral\\ndecubitus"}})),
        d);
    ASSERT_FALSE(fault) << *fault;
    ASSERT_EQ(d.Craniotomies.size(), 1u);
    const Craniotomy& c = CraniotomyAt(d, 0);
    EXPECT_EQ(c.genre, DataType::Genre::Craniotomy);
    EXPECT_EQ(c.ID, 0);
    EXPECT_EQ(c.name, "Far Lateral");  // craniotomy names are split into words
    EXPECT_EQ(c.description, "Line one\nLine two");
    EXPECT_EQ(c.positioning, "Lateral\nHead down");
    EXPECT_EQ(c.headRotation, Vector3(10, -20, 30));
    EXPECT_EQ(c.AllowedRois, (std::vector<int>{3, 5}));
    EXPECT_EQ(c.AllowedLabels, (std::vector<int>{1, 2}));
    EXPECT_EQ(c.AllowedPositions, (std::vector<int>{2}));
    // The list is split at the comma alone, so the blank after it stays part of the second name.
    EXPECT_EQ(c.BonesToHide, (std::vector<std::string>{"Occipital", " Temporal_L"}));
    EXPECT_EQ(c.rotationOffset, 15.0f);
    EXPECT_EQ(c.cameraRotationOffset, 40.0f);
    EXPECT_EQ(c.deformToDisable, "Brain_Static");
    EXPECT_EQ(c.headPositioning.positioning, "Keep\\nas typed");  // taken as it stands
    EXPECT_EQ(c.headPositioning.redFlags, "Avoid flexion");
    EXPECT_EQ(c.headPositioning.anatomicalLandmarks, "Keyhole");

    const Roi& r = RoiAt(d, 0);
    EXPECT_EQ(r.genre, DataType::Genre::Roi);
    EXPECT_EQ(r.name, "SylvianFissure");  // ROI names keep their form
    EXPECT_EQ(r.fullName, "SylvianFissure region");
    EXPECT_EQ(r.Anatomy, "M1\\nM2");  // no line breaks outside descriptions
    // The region's element carries no description, and that is not a fault.
    EXPECT_EQ(r.description, "");
    EXPECT_EQ(r.Pathologies, "Tumours");
    EXPECT_EQ(r.Approaches, "Direct");

    ASSERT_EQ(d.Positions.size(), 1u);
    EXPECT_EQ(d.Positions[0]->genre, DataType::Genre::Position);
    EXPECT_EQ(d.Positions[0]->name, "ParkBench");
    EXPECT_EQ(d.Positions[0]->description, "Lateral\ndecubitus");
    // The list's element type is the base, so the cast checks that a real Position was made.
    EXPECT_NE(dynamic_cast<const Position*>(d.Positions[0].get()), nullptr);
}

// Records are scattered over several levels and mixed by kind. Each list has to come out in
// document order, whatever the elements around the records are called.
TEST(CatalogReader, FindsRecordsAtAnyDepthInDocumentOrderUnderAnyRoot) {
    std::string text =
        "<Whatever><A>" + PositionXml(0, "Supine") + CraniotomyXml(0, "Pterional") + "<B>" +
        RoiXml(0, "R0") + CraniotomyXml(1, "MiniPterional") + "</B></A>" + RoiXml(1, "R1") +
        "<Craniotomies>" + CraniotomyXml(2, "Retrosigmoid") +
        "</Craniotomies><roi ID=\"9\"/></Whatever>";  // element names are case-sensitive
    CatalogData d;
    ASSERT_FALSE(CatalogReader::ReadCatalog(text, d));
    ASSERT_EQ(d.Craniotomies.size(), 3u);
    EXPECT_EQ(d.Craniotomies[0]->name, "Pterional");
    EXPECT_EQ(d.Craniotomies[1]->name, "Mini Pterional");
    EXPECT_EQ(d.Craniotomies[2]->name, "Retrosigmoid");
    // The lower-case element at the end has only an ID. Taken for a region it would either add a
    // third entry or be a fault for its missing attributes.
    ASSERT_EQ(d.Rois.size(), 2u);
    EXPECT_EQ(d.Rois[1]->name, "R1");
    EXPECT_EQ(d.Positions.size(), 1u);
}

// Each fault stops the reading where it is; what was appended before stays.
TEST(CatalogReader, AFaultStopsTheReadingAndKeepsEarlierRecords) {
    // One way to break the second craniotomy, with a part of the message that the fault must
    // contain.
    struct Case {
        const char* what;
        Attributes broken;
        const char* message;
    };
    // Each entry spoils a single attribute. Together they fix the number rules: the whole text
    // must be a number, so "1x" fails, offsets start at 0 and take no decimals, and a list may be
    // neither empty nor have an empty item.
    const Case cases[] = {
        {"missing attribute",
         {{"AnatomicalLandmarks", std::nullopt}},
         "attribute \"AnatomicalLandmarks\" is missing"},
        {"bad ID", {{"ID", "one"}}, "attribute \"ID\" \"one\" is not a whole number"},
        {"ID with trailing text", {{"ID", "1x"}}, "\"ID\""},
        {"negative RotationOffset",
         {{"RotationOffset", "-5"}},
         "\"RotationOffset\" \"-5\" is not a whole number from 0"},
        {"negative cameraRotationOffset",
         {{"cameraRotationOffset", "-1"}},
         "\"cameraRotationOffset\""},
        {"decimal offset", {{"RotationOffset", "1.5"}}, "\"RotationOffset\""},
        {"short HeadRotation",
         {{"HeadRotation", "10,20"}},
         "\"HeadRotation\" \"10,20\" is not three whole numbers"},
        {"bad list", {{"AllowedROIs", "1,,2"}}, "\"AllowedROIs\""},
        {"empty list", {{"AllowedLabels", ""}}, "\"AllowedLabels\" \"\""},
    };
    for (const Case& c : cases) {
        // A fresh result for each case, since records are added to what it already holds.
        CatalogData d;
        std::string text =
            CatalogXml(CraniotomyXml(0, "Pterional") + CraniotomyXml(1, "FarLateral", c.broken) +
                       CraniotomyXml(2, "Retrosigmoid") + RoiXml(0, "R0") + PositionXml(0, "P0"));
        auto fault = CatalogReader::ReadCatalog(text, d);
        ASSERT_TRUE(fault) << c.what;
        EXPECT_NE(fault->find(c.message), std::string::npos) << c.what << ": " << *fault;
        EXPECT_NE(fault->find("XML_Files/NS_Craniotomies, line 4: Craniotomy \"FarLateral\""),
                  std::string::npos)
            << *fault;
        // The third craniotomy has no mistake, so a count of 1 shows that the reader stopped and
        // did not just skip the broken record.
        ASSERT_EQ(d.Craniotomies.size(), 1u) << c.what;
        EXPECT_EQ(d.Craniotomies[0]->name, "Pterional");
        EXPECT_TRUE(d.Rois.empty()) << c.what;  // read after the craniotomies, so never reached
        EXPECT_TRUE(d.Positions.empty()) << c.what;
    }
}

// Kinds are read as craniotomies, regions, positions. A fault in the second region therefore
// leaves the craniotomy and the first region in place, and the position is never reached.
TEST(CatalogReader, AFaultInALaterKindKeepsTheKindsBeforeIt) {
    CatalogData d;
    auto fault = CatalogReader::ReadCatalog(
        CatalogXml(CraniotomyXml(0, "Pterional") + RoiXml(0, "R0") +
                   RoiXml(1, "R1", {{"FullName", std::nullopt}}) + PositionXml(0, "P0")),
        d);
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("ROI \"R1\": attribute \"FullName\" is missing"), std::string::npos)
        << *fault;
    EXPECT_EQ(d.Craniotomies.size(), 1u);
    EXPECT_EQ(d.Rois.size(), 1u);
    EXPECT_TRUE(d.Positions.empty());

    // A position as the only record, to see that the last kind reports its faults with its own
    // element name.
    CatalogData p;
    fault = CatalogReader::ReadCatalog(CatalogXml(PositionXml(0, "P0", {{"ID", "-"}})), p);
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("Position \"P0\""), std::string::npos);
}

TEST(CatalogReader, ElementsWithManyExtraAttributesStillRead) {
    Attributes extra;
    // The names sort between "Description" and "HeadPositioning", so the writer puts real
    // attributes both before and after these forty.
    for (int i = 0; i < 40; ++i) extra["Extra" + std::to_string(i)] = "x";
    CatalogData d;
    auto fault = CatalogReader::ReadCatalog(CatalogXml(CraniotomyXml(0, "Pterional", extra) +
                                                       CraniotomyXml(1, "FarLateral",
                                                                     [&] {
                                                                         // A copy of the extras with one required attribute
                                                                         // taken out: among more than fifty attributes the
                                                                         // reader still has to notice the one that is
                                                                         // missing.
                                                                         Attributes broken = extra;
                                                                         broken["RedFlags"] =
                                                                             std::nullopt;
                                                                         return broken;
                                                                     }())),
                                            d);
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("Craniotomy \"FarLateral\": attribute \"RedFlags\" is missing"),
              std::string::npos)
        << *fault;
    ASSERT_EQ(d.Craniotomies.size(), 1u);
    // Read from the first record, which is complete, so the extras did not hide a real attribute.
    EXPECT_EQ(CraniotomyAt(d, 0).headPositioning.anatomicalLandmarks, "Keyhole");
}

TEST(CatalogReader, MalformedXmlIsAFaultWithNothingRead) {
    // In order: no text, an unclosed root, a wrong end tag, plain text, and a repeated attribute
    // together with a wrong end tag.
    for (const char* text : {"", "<Catalog>", "<Catalog><Craniotomy ID=\"0\"></Catalog>",
                             "not xml at all <", "<a b=\"1\" b=\"2\"><c></a>"}) {
        CatalogData d;
        auto fault = CatalogReader::ReadCatalog(text, d);
        ASSERT_TRUE(fault) << text;
        EXPECT_NE(fault->find("XML_Files/NS_Craniotomies"), std::string::npos);
        // Empty even for the text in which a craniotomy's start tag comes before the mistake.
        EXPECT_TRUE(d.Craniotomies.empty());
    }
}

// A reader that calls itself once for each level would need 200000 nested calls here, more than a
// usual stack holds.
TEST(CatalogReader, DeepNestingNeverExhaustsTheStack) {
    std::string open, close;
    for (int i = 0; i < 200000; ++i) open += "<a>", close += "</a>";
    CatalogData d;
    EXPECT_FALSE(CatalogReader::ReadCatalog(open + PositionXml(0, "Deep") + close, d));
    ASSERT_EQ(d.Positions.size(), 1u);
    AnimationData a;
    // The marker files are read through a separate entry point, so the same depth is tried there
    // too.
    EXPECT_FALSE(CatalogReader::ReadAnimation(
        "NS_Deep",
        open + "<TimeMarker Time=\"1\" Title=\"t\" Description=\"d\" TimeStampPos=\"p\"/>" + close,
        a));
    EXPECT_EQ(a.openingValues.size(), 1u);
}

TEST(AnimationReader, NameTimesAndCameraDistance) {
    AnimationData a;
    // Frame numbers are given as text, with a decimal one among them, and are out of order so that
    // any sorting would be noticed.
    auto fault = CatalogReader::ReadAnimation("NS_Pterional",
                                              MarkerXml({"0", "50", "12.5"}, {"300"}, "35"), a);
    ASSERT_FALSE(fault) << *fault;
    EXPECT_EQ(a.Name, "Pterional");
    EXPECT_EQ(a.camDistance, 35.0f);
    ASSERT_EQ(a.openingValues.size(), 3u);
    EXPECT_EQ(a.openingValues[1].time, 2.0f);  // frame 50 at 25 frames per second
    EXPECT_EQ(a.openingValues[2].time, 0.5f);  // frame 12.5, kept in file order
    EXPECT_EQ(a.openingValues[0].title, "Open 1");
    EXPECT_EQ(a.openingValues[0].description, "Step\nmore");
    EXPECT_EQ(a.openingValues[0].objectToInteract, "Hotspot_1");
    ASSERT_EQ(a.closingValues.size(), 1u);
    // Closing markers are converted like opening ones: frame 300 is 12 seconds.
    EXPECT_EQ(a.closingValues[0].time, 12.0f);
    EXPECT_EQ(a.closingValues[0].objectToInteract, "CL_Hotspot_1");

    struct Case {
        const char* resource;
        const char* name;
    };
    // The name is what follows the last underscore. Without an underscore it is the whole resource
    // name, and with one at the end it is empty, which is no fault.
    for (const Case& c : {Case{"Transsphenoidal", "Transsphenoidal"},
                          {"A_B_FarLateral", "FarLateral"},
                          {"Trail_", ""}}) {
        AnimationData n;
        ASSERT_FALSE(CatalogReader::ReadAnimation(c.resource, MarkerXml({"0", "1"}, {"2"}), n));
        EXPECT_EQ(n.Name, c.name);
        EXPECT_EQ(n.camDistance, 0.0f);  // no CamDistance element
    }
}

// The distance counts only as a direct child of an AnimationProperties root. Anywhere else it is
// passed over without a fault and the value stays 0.
TEST(AnimationReader, CameraDistanceOnlyAtItsPath) {
    struct Case {
        const char* text;
        float distance;
    };
    // The first two texts show that blanks around the number are ignored and that text parted by a
    // comment is joined, so 4 and 2 make 42.
    const Case cases[] = {
        {"<AnimationProperties><CamDistance> 42 </CamDistance></AnimationProperties>", 42},
        {"<AnimationProperties><CamDistance>4<!-- c -->2</CamDistance></AnimationProperties>", 42},
        {"<AnimationProperties><X><CamDistance>42</CamDistance></X></AnimationProperties>", 0},
        {"<Other><CamDistance>42</CamDistance></Other>", 0},
    };
    for (const Case& c : cases) {
        AnimationData a;
        ASSERT_FALSE(CatalogReader::ReadAnimation("NS_X", c.text, a)) << c.text;
        EXPECT_EQ(a.camDistance, c.distance) << c.text;
    }
    AnimationData bad;
    auto fault = CatalogReader::ReadAnimation(
        "NS_X", "<AnimationProperties>\n<CamDistance>near</CamDistance></AnimationProperties>",
        bad);
    ASSERT_TRUE(fault);
    EXPECT_EQ(*fault,
              "XML_Files/NS_Craniotomies_Animations/NS_X, line 2: CamDistance \"near\" is not a "
              "whole number");
}

TEST(AnimationReader, MarkerFaults) {
    struct Case {
        std::string text;
        const char* message;
    };
    // A comma is not taken as a decimal sign, so "1,5" is a fault. The last text breaks off inside
    // a tag and fails as XML before any marker is looked at.
    const Case cases[] = {
        {MarkerXml({"0", "ten"}, {"30"}),
         "TimeMarker: attribute \"Time\" \"ten\" is not a decimal number"},
        {MarkerXml({"0"}, {"1,5"}), "CL_TimeMarker: attribute \"Time\""},
        {"<A><TimeMarker Time=\"1\" Title=\"t\" Description=\"d\"/></A>",
         "attribute \"TimeStampPos\" is missing"},
        {"<A><TimeMarker Time=\"1\"", "not well-formed XML"},
    };
    for (const Case& c : cases) {
        AnimationData a;
        auto fault = CatalogReader::ReadAnimation("NS_Pterional", c.text, a);
        ASSERT_TRUE(fault) << c.text;
        EXPECT_NE(fault->find(c.message), std::string::npos) << *fault;
        // rfind with position 0 can match only at the very start, so this requires the message to
        // begin with the file's resource path.
        EXPECT_EQ(fault->rfind("XML_Files/NS_Craniotomies_Animations/NS_Pterional", 0), 0u)
            << *fault;
    }
}

TEST(CatalogLoad, ACatalogFaultStopsTheAnimationsAndAnAnimationFaultStopsLaterFiles) {
    // The faulty file stands between two good ones, so the result shows both what is kept and what
    // is no longer read.
    std::vector<TextResource> files = {{"NS_A", MarkerXml({"0", "1"}, {"2"})},
                                       {"NS_B", MarkerXml({"0", "x"}, {"2"})},
                                       {"NS_C", MarkerXml({"0", "1"}, {"2"})}};
    CatalogData good;
    auto fault = CatalogReader::Load(CatalogXml(CraniotomyXml(0, "Pterional")), files, good);
    ASSERT_TRUE(fault);
    EXPECT_NE(fault->find("NS_B"), std::string::npos);
    // One entry means that the third file was not read, although it has no mistake.
    ASSERT_EQ(good.Animations.size(), 1u);
    EXPECT_EQ(good.Animations[0].Name, "A");
    // The list of resources grows together with the animations and holds the full path without
    // extension; the faulty file is not in it.
    EXPECT_EQ(good.animationResources,
              (std::vector<std::string>{"XML_Files/NS_Craniotomies_Animations/NS_A"}));

    CatalogData broken;
    // The first marker file would read without a fault, so an empty list shows that the catalog's
    // fault came before any of them.
    ASSERT_TRUE(CatalogReader::Load(CatalogXml(CraniotomyXml(0, "Pterional", {{"ID", "?"}})), files,
                                    broken));
    EXPECT_TRUE(broken.Animations.empty());
}

TEST(CatalogReader, EscapesAndOtherEncodingsAreRead) {
    CatalogData d;
    // The fixture writes values unescaped, so the entities reach the reader as they stand here.
    // The last one is the character with hexadecimal code 41, a capital A.
    ASSERT_FALSE(CatalogReader::ReadCatalog(
        CatalogXml(RoiXml(0, "A&amp;B", {{"Anatomy", "&lt;M1&gt; &#x41;"}})), d));
    EXPECT_EQ(d.Rois[0]->name, "A&B");
    EXPECT_EQ(RoiAt(d, 0).Anatomy, "<M1> A");

    // UTF-16 with a byte-order mark is converted before reading.
    std::string utf8 = "<Catalog>" + PositionXml(0, "Supine") + "</Catalog>", utf16 = "\xFF\xFE";
    // Each character becomes itself and a zero byte, the low byte first as the mark FF FE
    // announces. This works because the text is plain ASCII.
    for (char ch : utf8) utf16 += std::string{ch, '\0'};
    CatalogData w;
    ASSERT_FALSE(CatalogReader::ReadCatalog(utf16, w));
    ASSERT_EQ(w.Positions.size(), 1u);
    EXPECT_EQ(w.Positions[0]->name, "Supine");
}

}  // namespace
