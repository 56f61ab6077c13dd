// The catalog service as a component: loading when created, the one-instance contract, lookups and
// the session operations.
#include "catalog/data_service.h"

#include <gtest/gtest.h>

#include "engine/resources/resources.h"
#include "tests/catalog/catalog_fixture.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::testing;
using Genre = DataType::Genre;

namespace {

// The service reads the content folder when it is created, and the constructor creates none. A
// test can therefore still rewrite the catalog or move the root, as long as it does so before its
// first call to Instance().
class DataServiceTest : public EngineTest {
  protected:
    DataServiceTest() {
        // The entries are picked to resolve differently. "2,0" starts with an index other than 0,
        // 7 lies beyond the three ROIs, and -1 lies before the first position. FarLateral is both
        // a craniotomy and an ROI, which shows how each kind treats its name.
        content.WriteCatalog(
            CraniotomyXml(0, "Pterional", {{"AllowedROIs", "2,0"}, {"AllowedPositions", "1"}}) +
            CraniotomyXml(1, "FarLateral", {{"AllowedROIs", "7"}}) +
            CraniotomyXml(2, "MiniPterional", {{"AllowedPositions", "-1"}}) +
            RoiXml(0, "Sylvian_Fissure") + RoiXml(1, "FarLateral") + RoiXml(2, "Frontal_Lobe") +
            PositionXml(0, "Supine") + PositionXml(1, "Lateral"));
        // Both files define the animation Pterional. The camera distances 30 and 45 tell the
        // lookups which file a record came from.
        content.WriteMarkers("NS_Pterional", MarkerXml({"0", "50"}, {"100"}, "30"));
        content.WriteMarkers("XX_Pterional", MarkerXml({"0", "25"}, {"75"}, "45"));
        Resources::SetRoot(content.path());
        // Each load of this scene adds another DataService, so loading it twice produces a
        // duplicate.
        Registry::Get().RegisterScene("CatalogTest_Holder", [](Scene&) {
            CreateObject("Holder")->AddComponent<DataService>();
        });
        Registry::Get().RegisterScene("CatalogTest_Empty", [](Scene&) {});
    }
    ContentFolder content;
};

TEST_F(DataServiceTest, LoadsWhenCreatedAndKeepsItsObjectAcrossLoads) {
    // No scene has been loaded, so this call makes the service along with an object to hold it.
    DataService& s = DataService::Instance();
    EXPECT_EQ(&DataService::Instance(), &s);
    EXPECT_EQ(s.object().name(), "New Object");
    // Living in the persistent scene is what lets the object outlast the scene load further down.
    EXPECT_EQ(s.object().scene(), &engine->persistent());
    ASSERT_EQ(s.Craniotomies.size(), 3u);
    EXPECT_EQ(s.Rois.size(), 3u);
    EXPECT_EQ(s.Positions.size(), 2u);
    ASSERT_EQ(s.Animations.size(), 2u);  // in resource name order
    EXPECT_EQ(s.Animations[0].camDistance, 30.0f);
    EXPECT_EQ(log.Count(Log::Level::Error), 0) << log.All();

    engine->LoadSceneNow("CatalogTest_Empty");
    EXPECT_EQ(DataService::Existing(), &s);
    EXPECT_EQ(FindObjectsOfType<DataService>().size(), 1u);
}

TEST_F(DataServiceTest, LookupsByNameAndKind) {
    DataService& s = DataService::Instance();
    EXPECT_EQ(s.GetAList(Genre::Craniotomy), &s.Craniotomies);
    EXPECT_EQ(s.GetAList(Genre::Roi), &s.Rois);
    EXPECT_EQ(s.GetAList(Genre::Position), &s.Positions);
    // 7 is not one of the three kinds. The lookup answers with null, so callers have to test the
    // result.
    EXPECT_EQ(s.GetAList(static_cast<Genre>(7)), nullptr);

    // The same raw name ends up in two forms: the craniotomy is stored as "Far Lateral" and the
    // ROI stays "FarLateral". A lookup must use the stored form, which is why the unspaced name
    // finds no craniotomy.
    EXPECT_EQ(s.GetSpecificType("Far Lateral", Genre::Craniotomy), s.Craniotomies[1].get());
    EXPECT_EQ(s.GetSpecificType("FarLateral", Genre::Roi), s.Rois[1].get());  // ROI names as typed
    EXPECT_EQ(s.GetSpecificType("FarLateral", Genre::Craniotomy), nullptr);
    EXPECT_EQ(s.GetSpecificType("far lateral", Genre::Craniotomy), nullptr);  // case-sensitive
    EXPECT_EQ(s.GetSpecificType("Supine", static_cast<Genre>(7)), nullptr);
    EXPECT_EQ(s.GetACraniotomy("Mini Pterional"), s.Craniotomies[2].get());
    // The name exists, but as an ROI. This lookup searches the craniotomies alone.
    EXPECT_EQ(s.GetACraniotomy("Sylvian_Fissure"), nullptr);

    // The cast checks the kind of record: an ROI comes back as itself, while a craniotomy or null
    // gives null.
    EXPECT_EQ(DataService::GetSpecificCastedROi(s.Rois[0].get()), s.Rois[0].get());
    EXPECT_EQ(DataService::GetSpecificCastedROi(s.Craniotomies[0].get()), nullptr);
    EXPECT_EQ(DataService::GetSpecificCastedROi(nullptr), nullptr);

    const AnimationData* a = s.FindAnimation("Pterional");  // two files name it: the last one wins
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->camDistance, 45.0f);
    // The craniotomy is in the catalog but has no marker file, so there is no animation to find.
    EXPECT_EQ(s.FindAnimation("FarLateral"), nullptr);
}

TEST_F(DataServiceTest, ADuplicateLoadsItsOwnCopyAndIsDestroyed) {
    engine->LoadSceneNow("CatalogTest_Holder");
    DataService* first = DataService::Existing();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->object().name(), "Holder");

    engine->LoadSceneNow("CatalogTest_Holder");  // the scene's own copy is now a duplicate
    // Both objects are called "Holder". Searching the active scene finds the newly loaded one,
    // because the first has moved out of reach of scene loads.
    SceneObject* holder = SceneManager::ActiveScene()->Find("Holder");
    ASSERT_NE(holder, nullptr);
    // Destruction is only marked here and carried out with the next frame, so the duplicate can
    // still be inspected.
    EXPECT_TRUE(holder->destroyPending());
    auto* duplicate = dynamic_cast<DataService*>(holder->components().at(0).get());
    ASSERT_NE(duplicate, nullptr);
    EXPECT_NE(duplicate, first);
    EXPECT_EQ(duplicate->Craniotomies.size(), 3u);  // it loaded its own copy all the same
    // Taken while the duplicate is alive. After the frame the raw pointer would dangle, whereas
    // the Ref turns false and can be tested.
    Ref<DataService> duplicateRef(duplicate);
    Frames(1);
    EXPECT_FALSE(duplicateRef);
    EXPECT_EQ(FindObjectsOfType<DataService>(), std::vector<DataService*>{first});
    EXPECT_EQ(&DataService::Instance(), first);
}

TEST_F(DataServiceTest, AMissingCatalogLoadsNothingSilently) {
    // Has to come before Instance(), since the catalog is read once, at creation. No log entry of
    // any level is expected, so a caller learns of the missing catalog from the empty lists.
    Resources::SetRoot(content.path() + "/nowhere");
    DataService& s = DataService::Instance();
    EXPECT_TRUE(s.Craniotomies.empty() && s.Rois.empty() && s.Positions.empty() &&
                s.Animations.empty());
    EXPECT_TRUE(log.entries().empty()) << log.All();
}

TEST_F(DataServiceTest, ABrokenCatalogIsLoggedAndKeepsWhatCameBefore) {
    // The second record gives two numbers for a rotation that needs three. Loading keeps the
    // record before it and stops there, so the marker files are never read and Animations stays
    // empty even though they exist.
    content.WriteCatalog(CraniotomyXml(0, "Pterional") +
                         CraniotomyXml(1, "FarLateral", {{"HeadRotation", "1,2"}}));
    DataService& s = DataService::Instance();
    ASSERT_EQ(s.Craniotomies.size(), 1u);
    EXPECT_TRUE(s.Animations.empty());
    EXPECT_EQ(log.Count(Log::Level::Error), 1);
    EXPECT_TRUE(log.Contains(
        "catalog loading stopped: XML_Files/NS_Craniotomies, line 4: Craniotomy \"FarLateral\""))
        << log.All();
}

TEST_F(DataServiceTest, SessionDefaultsAndSimpleOperations) {
    DataService& s = DataService::Instance();
    // A reference into the service, so the checks below see each change made through its methods.
    Session& session = s.currentSession;
    EXPECT_EQ(session.Craniotomy, nullptr);
    EXPECT_EQ(session.currentCraniotomySide, Session::CraniotomySide::Right);
    EXPECT_EQ(session.currentArView, Session::ArView::Null);
    EXPECT_EQ(session.currentArSelection, ArState::Off);
    EXPECT_TRUE(session.aneurysmSelected.empty());
    EXPECT_FALSE(session.isArSupported);
    EXPECT_EQ(session.RotationChosen, Vector3::zero());
    EXPECT_EQ(session.bookmark.chapter, nullptr);

    s.ChangeSide(true);
    EXPECT_EQ(session.currentCraniotomySide, Session::CraniotomySide::Left);
    s.ChangeSide(false);
    EXPECT_EQ(session.currentCraniotomySide, Session::CraniotomySide::Right);

    s.SaveUserSelection(s.Rois[1].get());
    s.SaveUserSelection(s.Craniotomies[1].get());
    s.SaveUserSelection(s.Positions[0].get());
    // Null is ignored and does not clear a selection: the three records saved above are still
    // returned below.
    s.SaveUserSelection(nullptr);
    EXPECT_EQ(Roi().genre, Genre::Position);  // a fresh record reads as a Position until loaded
    Position odd;
    // Needed because a fresh record would otherwise pass as a Position. The genre field decides
    // where a selection goes, not the C++ type: this Position with genre 7 leaves the selected
    // position alone.
    odd.genre = static_cast<Genre>(7);  // a record of no known kind changes nothing
    s.SaveUserSelection(&odd);
    EXPECT_EQ(session.Roi, s.Rois[1].get());
    EXPECT_EQ(s.CastToCraniotomy(), s.Craniotomies[1].get());
    EXPECT_EQ(s.CastToRoi(), s.Rois[1].get());
    EXPECT_EQ(s.CastToPosition(), s.Positions[0].get());
    EXPECT_EQ(s.CastChild(Genre::Roi), s.Rois[1].get());
    EXPECT_EQ(s.CastChild(Genre::Craniotomy), s.Craniotomies[1].get());
    EXPECT_EQ(s.CastChild(Genre::Position), s.Positions[0].get());
    EXPECT_EQ(s.CastChild(static_cast<Genre>(9)), nullptr);

    s.SetCraniotomy("Mini Pterional");
    EXPECT_EQ(session.Craniotomy, s.Craniotomies[2].get());
    // An unknown name keeps the craniotomy chosen before instead of clearing it.
    s.SetCraniotomy("Nowhere");
    EXPECT_EQ(session.Craniotomy, s.Craniotomies[2].get());
}

TEST_F(DataServiceTest, InitCraniotomyTakesTheFirstAllowedEntriesAsListPositions) {
    DataService& s = DataService::Instance();
    Session& session = s.currentSession;
    // Left is set first so that the reset to Right by InitCraniotomy shows; Right is also the
    // default and would prove nothing.
    s.ChangeSide(true);
    session.aneurysmSelected = "MCA";
    session.currentArView = Session::ArView::Bones;
    s.InitCraniotomy("Pterional");
    EXPECT_EQ(session.Craniotomy, s.Craniotomies[0].get());
    // Just the first entry of an allowed list is used, as an index from 0. "2,0" picks Rois[2],
    // and the 0 after it plays no part.
    EXPECT_EQ(session.Roi, s.Rois[2].get());  // AllowedROIs "2,0": position 2
    EXPECT_EQ(session.Position, s.Positions[1].get());
    EXPECT_EQ(session.currentCraniotomySide, Session::CraniotomySide::Right);
    EXPECT_TRUE(session.isArSupported);
    EXPECT_EQ(session.aneurysmSelected, "MCA");  // the other fields stay
    EXPECT_EQ(session.currentArView, Session::ArView::Bones);
    EXPECT_EQ(log.Count(Log::Level::Error), 0);
}

TEST_F(DataServiceTest, InitCraniotomyWithWhatDoesNotResolveIsLoggedAndNeverCrashes) {
    DataService& s = DataService::Instance();
    Session& session = s.currentSession;
    // Fills the session first, so the checks below can tell a cleared field from one left over
    // from Pterional.
    s.InitCraniotomy("Pterional");

    s.InitCraniotomy("Unknown");  // nothing changes
    EXPECT_EQ(session.Craniotomy, s.Craniotomies[0].get());
    EXPECT_EQ(session.Roi, s.Rois[2].get());
    EXPECT_TRUE(log.Contains("no craniotomy \"Unknown\""));

    log.Clear();
    // The craniotomy and the position are still set when the ROI fails. The ROI becomes null, so a
    // selection from another craniotomy cannot stay behind.
    s.InitCraniotomy("Far Lateral");  // AllowedROIs 7 of 3: no ROI rather than Pterional's
    EXPECT_EQ(session.Craniotomy, s.Craniotomies[1].get());
    EXPECT_EQ(session.Roi, nullptr);
    EXPECT_EQ(session.Position, s.Positions[0].get());
    EXPECT_EQ(log.Count(Log::Level::Error), 1);
    EXPECT_TRUE(log.Contains("entry 7 of 3")) << log.All();

    // Clearing the log makes the count below cover this one call.
    log.Clear();
    s.InitCraniotomy("Mini Pterional");  // AllowedPositions -1
    EXPECT_EQ(session.Roi, s.Rois[0].get());
    EXPECT_EQ(session.Position, nullptr);
    EXPECT_EQ(log.Count(Log::Level::Error), 1);
}

TEST_F(DataServiceTest, ClearDataEmptiesTheListsAndTheSessionRecords) {
    DataService& s = DataService::Instance();
    // The session points at records owned by the lists. ClearData must null those pointers along
    // with emptying the lists, or they would refer to freed records. The AR flag is a plain value
    // and keeps the true set here.
    s.InitCraniotomy("Pterional");
    s.ClearData();
    EXPECT_TRUE(s.Craniotomies.empty() && s.Rois.empty() && s.Positions.empty() &&
                s.Animations.empty());
    EXPECT_EQ(s.currentSession.Craniotomy, nullptr);
    EXPECT_EQ(s.currentSession.Roi, nullptr);
    EXPECT_EQ(s.currentSession.Position, nullptr);
    EXPECT_EQ(s.CastToCraniotomy(), nullptr);
    EXPECT_TRUE(s.currentSession.isArSupported);
}

TEST_F(DataServiceTest, LoadSpecificSceneLoadsByNameAtTheEndOfTheFrame) {
    engine->LoadSceneNow("CatalogTest_Empty");
    // The request is queued, so the old scene is still active on the next line. Code that follows
    // such a call still runs in the scene it came from.
    DataService::LoadSpecificScene("CatalogTest_Holder");
    EXPECT_EQ(SceneManager::ActiveSceneName(), "CatalogTest_Empty");
    Frames(1);
    EXPECT_EQ(SceneManager::ActiveSceneName(), "CatalogTest_Holder");
}

TEST_F(DataServiceTest, ConversionsAreTheCatalogsOwn) {
    // The text up to the underscore is dropped and a space goes in before the inner capital.
    EXPECT_EQ(DataService::FormatString("Label_TemporalLobe", true, false, true), "Temporal Lobe");
    EXPECT_EQ(DataService::ParseStringIntToList("3,5"), (std::vector<int>{3, 5}));
    // Splitting does not trim: the space after the comma stays in the second entry.
    EXPECT_EQ(DataService::ParseStringToStringList("a, b"), (std::vector<std::string>{"a", " b"}));
    EXPECT_EQ(DataService::ParseStringToVector("1,2,3"), Vector3(1, 2, 3));
    // Angles past a half turn come back negative: 270 - 360 = -90.
    EXPECT_EQ(DataService::ConvertAngle(270), -90);
}

}  // namespace
