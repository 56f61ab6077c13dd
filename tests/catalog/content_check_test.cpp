// The content check on small content folders: a sound catalog passes, each kind of problem gives
// its own line, and added checks run on the same catalog.
#include "catalog/content_check.h"

#include <gtest/gtest.h>

#include "tests/catalog/catalog_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Puts each problem on its own line, so a failed expectation prints the whole list. An empty list
// gives an empty string.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Matches a substring in any line, so a test can look for one problem without fixing its place in
// the list or the path in front of it.
bool Has(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

class ContentCheckTest : public ::testing::Test {
  protected:
    // The baseline that other tests then spoil in one place. Each list has IDs 0 and 1, the
    // allowed entries stay within two records, and the last opening marker comes before the first
    // closing one (50 before 100, 60 before 90). A marker file is tied to its craniotomy by the
    // part of its name after the underscore.
    void WriteSound() {
        content.WriteCatalog(CraniotomyXml(0, "Pterional", {{"AllowedROIs", "0,1"}}) +
                             CraniotomyXml(1, "FarLateral", {{"AllowedPositions", "1"}}) +
                             RoiXml(0, "R0") + RoiXml(1, "R1") + PositionXml(0, "Supine") +
                             PositionXml(1, "Lateral"));
        content.WriteMarkers("NS_Pterional", MarkerXml({"0", "50"}, {"100", "150"}));
        content.WriteMarkers("NS_FarLateral", MarkerXml({"0", "25", "60"}, {"90"}));
    }
    ContentFolder content;
};

TEST_F(ContentCheckTest, ASoundCatalogHasNoProblemsAndTheRootComesBack) {
    WriteSound();
    // The root is shared by the whole process, and the check must read from another folder. A
    // recognisable value set beforehand shows that the check puts back what it found.
    Resources::SetRoot("/previous/root");
    auto problems = CheckCatalogContent(content.path());
    EXPECT_TRUE(problems.empty()) << Joined(problems);
    EXPECT_EQ(Resources::Root(), "/previous/root");
}

TEST_F(ContentCheckTest, AMissingCatalogIsOneProblem) {
    // Nothing has been written to the folder. The exact count shows that a missing catalog does
    // not also produce follow-on lines about empty lists or animations.
    auto problems = CheckCatalogContent(content.path());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "XML_Files/NS_Craniotomies: the catalog resource is missing, so nothing loads");
}

TEST_F(ContentCheckTest, IdsAllowedListsAndAnimationsEachGiveTheirLine) {
    // IDs are compared with the record's place in its own list. The craniotomies carry 0, 2, 2:
    // the second is reported because 1 is expected, while the third has the 2 its place calls for.
    // The ROIs carry 1, 1, so just the first is reported.
    content.WriteCatalog(
        CraniotomyXml(0, "Pterional", {{"AllowedROIs", "0,2"}}) +
        CraniotomyXml(2, "FarLateral", {{"AllowedPositions", "-1"}}) +  // ID out of order
        CraniotomyXml(2, "MiniPterional") +                             // no marker file
        RoiXml(1, "R0") + RoiXml(1, "R1") + PositionXml(0, "Supine"));
    content.WriteMarkers("NS_Pterional", MarkerXml({"0", "50"}, {"100"}));
    // Frames 0, 60, 40, 120 give one order problem, at 40 after 60; 120 is later than both. With
    // no closing markers there is no first closing frame to compare the openings with.
    content.WriteMarkers("NS_FarLateral", MarkerXml({"0", "60", "40", "120"}, {}));
    // A second file for the same animation, since the text before the underscore does not count.
    // It brings two problems: too few opening markers, and a name defined twice.
    content.WriteMarkers("Old_FarLateral", MarkerXml({"0"}, {"10"}));
    auto problems = CheckCatalogContent(content.path());
    // The whole vector is compared, so the order of the lines is part of the contract: IDs,
    // allowed lists, each marker file, animations defined twice, then craniotomies without an
    // animation.
    const std::vector<std::string> expected = {
        "XML_Files/NS_Craniotomies: Craniotomy \"Far Lateral\" has ID 2 where 1 is expected (IDs "
        "run 0, 1, 2, ... in "
        "document order)",
        "XML_Files/NS_Craniotomies: ROI \"R0\" has ID 1 where 0 is expected (IDs run 0, 1, 2, ... "
        "in document order)",
        "XML_Files/NS_Craniotomies: Craniotomy \"Pterional\": AllowedROIs entry 2 is outside the "
        "ROI list (0 to 1)",
        "XML_Files/NS_Craniotomies: Craniotomy \"Far Lateral\": AllowedPositions entry -1 is "
        "outside the position list "
        "(0 to 0)",
        // marker files in name order: NS_FarLateral, NS_Pterional, Old_FarLateral
        "XML_Files/NS_Craniotomies_Animations/NS_FarLateral: animation \"FarLateral\" has no "
        "closing marker "
        "(CL_TimeMarker); at least 1 is needed",
        "XML_Files/NS_Craniotomies_Animations/NS_FarLateral: animation \"FarLateral\": TimeMarker "
        "3 \"Open 3\" (frame "
        "40) is not after the marker before it (frame 60)",
        "XML_Files/NS_Craniotomies_Animations/Old_FarLateral: animation \"FarLateral\" has 1 "
        "opening marker(s) "
        "(TimeMarker); at least 2 are needed",
        "XML_Files/NS_Craniotomies_Animations: animation \"FarLateral\" is defined by "
        "XML_Files/NS_Craniotomies_Animations/NS_FarLateral, "
        "XML_Files/NS_Craniotomies_Animations/Old_FarLateral; "
        "only the last is used",
        "XML_Files/NS_Craniotomies: Craniotomy \"Mini Pterional\" has no animation "
        "\"MiniPterional\" (a marker file in "
        "XML_Files/NS_Craniotomies_Animations named \"MiniPterional\" or ending in "
        "\"_MiniPterional\")",
    };
    EXPECT_EQ(problems, expected) << Joined(problems);
}

TEST_F(ContentCheckTest, MarkersMustStayInsideTheirPhase) {
    WriteSound();
    // Equal frames count as out of order. Opening 1 at -5 is before frame 0, openings 2 and 3 at
    // 100 and 120 do not come before the first closing at 100, and closing 2 repeats frame 100.
    // That makes four problems, with markers numbered from 1.
    content.WriteMarkers("NS_Pterional", MarkerXml({"-5", "100", "120"}, {"100", "100"}));
    auto problems = CheckCatalogContent(content.path());
    EXPECT_TRUE(Has(problems, "TimeMarker 1 \"Open 1\" (frame -5) is before frame 0"))
        << Joined(problems);
    EXPECT_TRUE(Has(
        problems,
        "CL_TimeMarker 2 \"Close 2\" (frame 100) is not after the marker before it (frame 100)"));
    EXPECT_TRUE(
        Has(problems,
            "TimeMarker 2 \"Open 2\" (frame 100) is not before the first closing marker (frame "
            "100), so the opening phase never reaches it"));
    EXPECT_TRUE(Has(problems,
                    "TimeMarker 3 \"Open 3\" (frame 120) is not before the first closing marker"));
    EXPECT_EQ(problems.size(), 4u) << Joined(problems);
}

TEST_F(ContentCheckTest, ALoaderFaultIsReportedWithWhatStillLoaded) {
    WriteSound();
    // Takes the place of the sound marker file. A Time that is not a number stops the loader,
    // unlike a bad frame order, which is reported after loading.
    content.WriteMarkers("NS_FarLateral",
                         "<AnimationProperties><TimeMarker Time=\"x\"/></AnimationProperties>");
    auto problems = CheckCatalogContent(content.path());
    ASSERT_FALSE(problems.empty());
    // The loader fault comes first because the missing-animation lines further down follow from
    // it.
    EXPECT_EQ(problems[0],
              "XML_Files/NS_Craniotomies_Animations/NS_FarLateral, line 1: TimeMarker: attribute "
              "\"Time\" \"x\" is not a "
              "decimal number (loading stops here: later records and animation files are missing)");
    // NS_Pterional sorts after NS_FarLateral, so it never loaded either.
    EXPECT_TRUE(Has(problems, "Craniotomy \"Pterional\" has no animation \"Pterional\""))
        << Joined(problems);
}

TEST_F(ContentCheckTest, AddedChecksRunOnTheLoadedCatalog) {
    WriteSound();
    // Static, so the lambda can write to them without a capture and the values can still be read
    // after the check has run.
    static std::size_t seenCraniotomies = 0;
    static std::string seenDir;
    int id =
        AddContentCheck([](const ContentCheckContext& context, std::vector<std::string>& problems) {
            seenCraniotomies = context.catalog.Craniotomies.size();
            seenDir = context.contentDir;
            if (context.catalogFound) problems.push_back("scene check ran");
        });
    auto problems = CheckCatalogContent(content.path());
    // Registered checks outlast a single call, so this one is removed before the second run. That
    // run must then be empty, and later tests in the same process are not affected.
    RemoveContentCheck(id);
    EXPECT_EQ(problems, std::vector<std::string>{"scene check ran"});
    EXPECT_TRUE(CheckCatalogContent(content.path()).empty());
    EXPECT_EQ(seenCraniotomies, 2u);
    EXPECT_EQ(seenDir, content.path());
}

}  // namespace
