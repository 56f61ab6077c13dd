// The training box on the real "NS_BoxAR" scene and the simulated back-end: a box marker shows
// its model in the skin view; the three views set the model's roots as the table says; the
// region buttons of the craniotomy with their descriptions and the indicator; the mini swap and
// its return; the lock; a second box marker; "Transsphenoidal" opening in the bones view; the
// menu and the screen's sleep; and a script driving the whole scene.
#include <gtest/gtest.h>

#include "app/scene_names.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "catalog/content_check.h"
#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "engine/ar/simulated_ar.h"
#include "engine/core/config.h"
#include "engine/platform/application.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "scenes/box_ar_scene.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Every test calls Open first, because the other helpers and the checks read the three component
// pointers it fills. From there a test places markers in the simulated AR service or raises button
// events, runs a few frames, and reads the result back from the public fields of box, ui and
// tracking and from the shared session of DataService.
class BoxArTest : public AppTest {
  protected:
    // Returns void because gtest's ASSERT macros return from the function they stand in.
    void Open(const std::string& scene = SceneNames::BoxAR) {
        // The session belongs to the DataService singleton and not to the scene, so the view is
        // cleared before loading; otherwise the scene would start with whatever the code before it
        // left there.
        DataService::Instance().currentSession.currentArView = Session::ArView::Null;
        ASSERT_TRUE(engine->LoadSceneNow(scene));
        Seconds(1);
        box = FindObjectOfType<NS_BoxAr>();
        ui = FindObjectOfType<BoxArUi>();
        tracking = FindObjectOfType<ImageTracking>();
        ASSERT_TRUE(box && ui && tracking);
    }
    SimulatedArService& room() {
        // Casting to a reference throws std::bad_cast when the running service is not the
        // simulated one, so no caller has to test for null.
        return dynamic_cast<SimulatedArService&>(ArSystem::Of(*engine).service());
    }
    // Placing the same marker again with another position moves it, which is how the lock test
    // uses this. The tilt of 70 degrees stays the same for every call, and the two frames give
    // tracking time to react before the caller checks anything.
    void Show(const std::string& marker, Vector3 at = {0, -0.05f, 0.7f}) {
        room().PlaceMarker(marker, {at, Quaternion::Euler(70, 0, 0)});
        Frames(2);
    }
    // Raises the button's event directly instead of simulating a pointer, so a click here does not
    // show that the button is visible or can be reached on screen. A null button fails the check
    // and leaves the helper before it is used.
    void Click(Button* b) {
        ASSERT_NE(b, nullptr);
        b->onClick.Raise();
        Frames(1);
    }
    // Reads the controller's own list in its order, not the children of ButtonRoot, so the names
    // can be compared with an expected sequence.
    std::vector<std::string> RegionButtons() const {
        std::vector<std::string> names;
        for (SceneObject* b : box->newButtons) names.push_back(b->name());
        return names;
    }
    const std::string& Description() const { return box->roiDescription->text(); }
    // An empty string means that no craniotomy is chosen. The function shares its name with the
    // type used in Open; Session::ArView still resolves there because lookup before :: considers
    // only namespaces and types.
    std::string Session() const {
        const DataType* c = DataService::Instance().currentSession.Craniotomy;
        return c ? c->name : "";
    }

    // Pointers to components of the loaded scene, not owned here and found anew by each Open.
    NS_BoxAr* box = nullptr;
    BoxArUi* ui = nullptr;
    ImageTracking* tracking = nullptr;
};

TEST_F(BoxArTest, ABoxMarkerShowsItsModelInTheSkinViewAndTheThreeViewsSetItsRoots) {
    Open();
    EXPECT_TRUE(box->panel_AR->activeSelf());
    EXPECT_FALSE(box->panel_Main->activeSelf());
    EXPECT_FALSE(engine->application().screenSleep) << "the screen stays awake";
    int found = 0;
    // Subscribed before the marker is placed, so the count covers this marker alone. A second
    // announcement within the frames that Show runs would make it 2 and fail the check.
    auto sub = box->OnArBoxFound.Subscribe([&] { ++found; });
    Show("Box_Pterional");
    ASSERT_NE(box->reference, nullptr);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(box->currentSelected->name(), "Box_Pterional");
    EXPECT_EQ(ui->currentState, BoxArUi::BoxState::Box);
    EXPECT_TRUE(box->panel_Main->activeSelf());
    EXPECT_FALSE(box->panel_AR->activeSelf());
    EXPECT_EQ(Session(), "Pterional");
    EXPECT_EQ(box->Text_Title->text(), "Pterional approach");
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Skin);
    // rfind with position 0 can match only at the very start, so a result of 0 means "begins with"
    // and anything else gives npos. The same idiom is used for the other prefix checks.
    EXPECT_EQ(Description().rfind("<b>\nDescription</b>\n", 0), 0u);
    EXPECT_NE(Description().find("\n\n<b>Positioning </b>\n"), std::string::npos);
    EXPECT_TRUE(box->toggle_Swap->object().activeSelf()) << "the model has a mini variant";

    // One view's expected outcome. After the button and the state come the value announced by
    // OnSetAnimationView and whether the region buttons show; the last six flags are the active
    // states of the Root_ objects, in the order of the checks in the loop.
    struct Row {
        Button* button;
        NS_BoxAr::ViewState state;
        bool animationView, regions;
        bool animation, bones, head, cut, area, mask;
    };
    // The model opens in the skin view, so Bones comes first and Skin last: each click then really
    // changes the view, and the last row proves the way back. Bones and Animation differ in the
    // opening, the head and the region buttons, while the bones, the cut and the mask stay on in
    // both.
    const Row rows[] = {
        {box->Button_Bones, NS_BoxAr::ViewState::Bones, false, true,  //
         false, true, true, true, false, true},
        {box->Button_Animation, NS_BoxAr::ViewState::Animation, true, false,  //
         true, true, false, true, false, true},
        {box->Button_Skin, NS_BoxAr::ViewState::Skin, false, false,  //
         false, false, true, false, true, true},
    };
    std::vector<bool> announced;
    // Keeps each announced value in order; the loop compares the latest one with its row, so the
    // clicks should leave false, true, false as the values read.
    auto view = box->OnSetAnimationView.Subscribe([&](bool v) { announced.push_back(v); });
    for (const Row& row : rows) {
        Click(row.button);
        SCOPED_TRACE(static_cast<int>(row.state));
        const BoxArReference& r = *box->reference;
        EXPECT_EQ(box->currentState, row.state);
        EXPECT_EQ(announced.back(), row.animationView);
        EXPECT_EQ(box->ButtonRoot->activeSelf(), row.regions);
        // The swap toggle is expected to vanish in the animation view alone: the Animation row has
        // animationView true, so the toggle must be inactive there and active in the other two.
        EXPECT_EQ(box->toggle_Swap->object().activeSelf(), !row.animationView);
        EXPECT_EQ(r.Root_Animation->activeSelf(), row.animation);
        EXPECT_EQ(r.Root_SkullBones->activeSelf(), row.bones);
        EXPECT_EQ(r.Root_PatientHead->activeSelf(), row.head);
        EXPECT_EQ(r.Root_Craniotomy->activeSelf(), row.cut);
        EXPECT_EQ(r.Root_CraniotomyArea->activeSelf(), row.area);
        EXPECT_EQ(r.Root_Mask->activeSelf(), row.mask);
    }
    // The opening's hotspots wait under TimeStamp_Main for the timeline.
    SceneObject* stamps = box->reference->Root_Animation->FindChild("TimeStamp_Main");
    ASSERT_NE(stamps, nullptr);
    const AnimationData* pterional = DataService::Instance().FindAnimation("Pterional");
    ASSERT_NE(pterional, nullptr);
    for (const AnimationValue& m : pterional->openingValues)
        EXPECT_NE(stamps->FindChild(m.objectToInteract), nullptr) << m.objectToInteract;
}

TEST_F(BoxArTest, RegionButtonsOfTheCraniotomyDescribeTheRegionAndMarkItsPlace) {
    Open();
    Show("Box_Pterional");
    Click(box->Button_Bones);
    const auto* c = DataService::Instance().GetACraniotomy("Pterional");
    // The expected order comes from walking the catalog's region list and keeping the allowed IDs,
    // not from the order of AllowedRois. With regions 1, 2, 3 in the catalog and 3, 1 allowed, the
    // buttons must read 1, 3.
    std::vector<std::string> expected;
    for (const auto& r : *DataService::Instance().GetAList(DataType::Genre::Roi))
        if (std::count(c->AllowedRois.begin(), c->AllowedRois.end(), r->ID))
            expected.push_back(r->name);
    EXPECT_EQ(RegionButtons(), expected) << "the allowed regions, in catalog order";
    std::vector<std::pair<SceneObject*, Color>> selected;
    auto sub = ui->OnButtonSelected.Subscribe([&](SceneObject* b, Color col) {
        selected.push_back({b, col});
    });

    // Takes the third button, so a controller that always picked the first region would not pass.
    // The craniotomy must therefore allow at least three regions.
    SceneObject* button = box->newButtons[2];
    Click(button->GetComponent<Button>());
    ASSERT_NE(box->currentRoi, nullptr);
    EXPECT_EQ(box->currentRoi->name, button->name());
    // Compares the whole text, so the heading, the order of the three sections, the blank lines
    // between them and the single closing line break are all fixed by this check.
    EXPECT_EQ(Description(), "<b>\n" + box->currentRoi->fullName + "</b>\n\n<b>Anatomy</b>\n" +
                                 box->currentRoi->Anatomy + "\n\n<b>Pathologies</b>\n" +
                                 box->currentRoi->Pathologies + "\n\n<b>Approaches</b>\n" +
                                 box->currentRoi->Approaches + "\n");
    EXPECT_TRUE(box->roiIndicator->activeSelf());
    // The indicator is moved by changing its parent: it must hang under an object named like the
    // region, and a local position of zero puts it exactly on that object's origin.
    ASSERT_NE(box->roiIndicator->parent(), nullptr);
    EXPECT_EQ(box->roiIndicator->parent()->name(), button->name());
    EXPECT_EQ(box->roiIndicator->transform().localPosition(), Vector3::zero());
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected[0].first, button);

    // A second box marker hides the first model and rebuilds the buttons for its craniotomy.
    room().HideMarker("Box_Pterional");
    Show("Box_Retrosigmoid");
    // The first model is only switched off and keeps its entry in spawnedModels; at() would throw
    // if the entry had been removed.
    EXPECT_FALSE(tracking->spawnedModels.at("Box_Pterional")->activeSelf());
    EXPECT_EQ(Session(), "Retrosigmoid");
    EXPECT_EQ(box->Text_Title->text(), "Retrosigmoid approach");
    EXPECT_FALSE(box->toggle_Swap->object().activeSelf()) << "no mini variant";
    const auto* rs = DataService::Instance().GetACraniotomy("Retrosigmoid");
    EXPECT_EQ(RegionButtons().size(), rs->AllowedRois.size());
    // newButtons is already rebuilt here, but the child count would still include old buttons
    // waiting to be removed, so they get one more frame before the children are counted.
    Frames(1);
    EXPECT_EQ(box->ButtonRoot->transform().childCount(), static_cast<int>(rs->AllowedRois.size()))
        << "the previous buttons are gone";
}

TEST_F(BoxArTest, TheMiniSwapTwiceReturnsToTheStartAndRewritesTheBonesDescription) {
    Open();
    Show("Box_Pterional");
    // The swap changes this one component in place, so the reference stays valid and shows the
    // variant's values after the first toggle and the full version's after the second.
    BoxArReference& r = *box->reference;
    // Saved before the swap, because Root_Animation is overwritten with the variant's root and the
    // return can only be proved against the earlier pointer.
    SceneObject* startRoot = r.Root_Animation;
    Click(box->Button_Bones);
    // Puts a region's text in the description first. Without this step the craniotomy's text might
    // be there already, and the later check could not tell whether the swap had rewritten it.
    Click(box->newButtons[0]->GetComponent<Button>());
    ASSERT_EQ(Description().rfind("<b>\nDescription</b>", 0), std::string::npos);
    std::vector<SceneObject*> roots;
    auto sub = box->OnCraniotomySelected.Subscribe(
        [&](SceneObject*, SceneObject* root) { roots.push_back(root); });

    box->toggle_Swap->SetIsOn(true);
    Frames(1);
    EXPECT_TRUE(r.isCurrentlyMini);
    EXPECT_EQ(r.animationName, "MiniPterional");
    EXPECT_EQ(r.Root_Animation, r.miniVersion.Root_Animation);
    EXPECT_EQ(Session(), "Mini Pterional");
    EXPECT_EQ(box->Text_Title->text(), "Mini Pterional approach");
    // The swap must keep the chosen view: the bones view was open before it and has to be open
    // after it, now with the variant's cut active and the full one hidden.
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Bones);
    EXPECT_EQ(Description().rfind("<b>\nDescription</b>\n", 0), 0u) << "the craniotomy's text";
    EXPECT_NE(Description().find("mini-pterional"), std::string::npos);
    EXPECT_TRUE(r.Root_Craniotomy->FindChild("CR_MiniPterional")->activeSelf());
    EXPECT_FALSE(r.Root_Craniotomy->FindChild("CR_Pterional")->activeSelf());
    const auto* mini = DataService::Instance().GetACraniotomy("Mini Pterional");
    EXPECT_EQ(RegionButtons().size(), mini->AllowedRois.size()) << "the variant's own regions";

    box->toggle_Swap->SetIsOn(false);
    Frames(1);
    EXPECT_FALSE(r.isCurrentlyMini);
    EXPECT_EQ(r.animationName, "Pterional");
    EXPECT_EQ(r.Root_Animation, startRoot);
    EXPECT_EQ(Session(), "Pterional");
    EXPECT_TRUE(r.Root_Craniotomy->FindChild("CR_Pterional")->activeSelf());
    // Two toggles must give exactly two announcements, the variant's root and then the starting
    // one. miniVersion is read after the return, so this also requires it to still hold the
    // variant's own root.
    EXPECT_EQ(roots, (std::vector<SceneObject*>{r.miniVersion.Root_Animation, startRoot}));
}

TEST_F(BoxArTest, TheLockKeepsTheModelWhereItIsAndUnlockingFollowsTheMarkerAgain) {
    Open();
    Show("Box_Pterional");
    SceneObject* model = box->currentSelected;
    const Vector3 at = model->transform().position();
    // Off means locked here: with the toggle off the model ignores the marker, and with it on the
    // model follows.
    box->toggle_Lock->SetIsOn(false);
    Show("Box_Pterional", {0.1f, -0.05f, 0.7f});
    EXPECT_EQ(model->transform().position(), at);
    box->toggle_Lock->SetIsOn(true);
    Frames(1);
    // The marker moved by 0.1 along one axis, so a distance above 0.05 asks for at least half of
    // that after one frame. The model need not have arrived exactly, but it must clearly have left
    // its old place.
    EXPECT_GT(Vector3::Distance(model->transform().position(), at), 0.05f);
}

TEST_F(BoxArTest, TheOneMarkerSceneShowsTheHeadWithItsCraniotomyViews) {
    Open(SceneNames::OneMarker);
    // Exactly one model is expected in this scene, yet it is driven through the same NS_BoxAr
    // controller, so title, region buttons and animation view are checked as for the box.
    ASSERT_EQ(tracking->spawnedModels.size(), 1u);
    Show("Palomir_Pterional");
    ASSERT_NE(box->reference, nullptr);
    EXPECT_EQ(box->Text_Title->text(), "Pterional approach");
    Click(box->Button_Bones);
    EXPECT_FALSE(box->newButtons.empty());
    Click(box->Button_Animation);
    EXPECT_TRUE(box->reference->Root_Animation->activeSelf());
}

TEST_F(BoxArTest, TheTranssphenoidalModelOpensInTheBonesViewWithoutTheSkinButton) {
    const BoxModelSpec spec{"Box_Transsphenoidal", "Transsphenoidal", ""};
    // The spec is captured by value because the builder runs later, when Open loads the scene, and
    // the registry may hold the function longer than this test's local variable lives.
    Registry::Get().RegisterScene("BoxArTranssphenoidal",
                                  [spec](Scene&) { BuildBoxArScene({spec}, "Test"); });
    Open("BoxArTranssphenoidal");
    // The image is handed straight to the tracker instead of being placed as a marker in the
    // simulated room, so this test does not depend on the service recognising that name.
    TrackedImage image;
    image.id = 1;
    image.referenceName = spec.markerName;
    image.trackingState = TrackingState::Tracking;
    tracking->UpdateImage(image);
    Frames(1);
    ASSERT_NE(box->reference, nullptr);
    EXPECT_EQ(box->currentState, NS_BoxAr::ViewState::Bones);
    EXPECT_FALSE(box->Button_Skin->object().activeSelf());
    Click(box->Button_Animation);
    // This model has its own animation view. Where the Pterional model keeps bones, cut and mask
    // on and the area off, here those three are off and the area stays on.
    const BoxArReference& r = *box->reference;
    EXPECT_TRUE(r.Root_Animation->activeSelf());
    EXPECT_FALSE(r.Root_SkullBones->activeSelf());
    EXPECT_FALSE(r.Root_Craniotomy->activeSelf());
    EXPECT_TRUE(r.Root_CraniotomyArea->activeSelf());
    EXPECT_FALSE(r.Root_Mask->activeSelf());
}

TEST_F(BoxArTest, EveryMenuEntryReturnsToTheNeutralLastEntryAndExitLetsTheScreenSleep) {
    Open();
    Show("Box_Pterional");
    Dropdown* menu = ui->HamburgerMenu;
    // The neutral entry is found by its position at the end of the list, so a new entry has to go
    // before it. Each choice must set the value back to it, which lets the same entry be chosen
    // again.
    const int last = static_cast<int>(menu->options().size()) - 1;
    for (int entry : {0, 1, 2}) {
        menu->SetValue(entry);
        Frames(1);
        EXPECT_EQ(menu->value(), last) << entry;
    }
    // Read after all three entries have run, so these checks see their combined result: the
    // bibliography is open, the credits are closed and the last link opened was a mail link.
    EXPECT_TRUE(ui->panel_Bibliography->activeSelf());
    EXPECT_FALSE(ui->panel_Credits->activeSelf());
    EXPECT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back().rfind("mailto:", 0), 0u);
    int popUps = 0;
    auto sub = ui->OnPopUp.Subscribe([&] { ++popUps; });
    menu->SetValue(3);
    Frames(1);
    EXPECT_EQ(popUps, 1);
    // Open left the screen kept awake, so a true value here can only come from the exit entry or
    // from an entry chosen before it.
    EXPECT_TRUE(engine->application().screenSleep);
    EXPECT_EQ(menu->value(), last);
}

TEST_F(BoxArTest, TheDesktopKeysShowAModelWithoutItsMarkerAndAnnounceTheMarkerFoundAgain) {
    Open();
    int again = 0;
    auto sub = tracking->OnMarkerFindAgainAfterMental.Subscribe([&] { ++again; });
    ASSERT_EQ(RunScript("key V\nframes 2\nexpect-active panel_Main true\nkey N\nframes 2\n"), 0)
        << scriptErrors;
    ASSERT_NE(box->reference, nullptr);
    // Compares the objects that carry the two components, not the component pointers, so it proves
    // that both sit on one model.
    EXPECT_EQ(&box->reference->object(), &box->referenceTest->object());
    EXPECT_EQ(again, 1);
    EXPECT_TRUE(tracking->hasMarkerAgain);
}

TEST_F(BoxArTest, TheContentCheckKnowsTheBoxModelsAndNamesWhatAModelLacks) {
    CatalogData catalog;
    CatalogReader::LoadResources(catalog);
    ContentCheckContext context{trephine::testing::ContentDir(), catalog, true};
    std::vector<std::string> problems;
    CheckBoxArContent(context, problems);
    // gtest evaluates the streamed message only when the check fails, so front() is never called
    // on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    // Two deliberately wrong entries. The problems are appended entry by entry in the order
    // expected below, and the list must still be empty from the first check. The variant's name
    // loses its space when an animation or model is looked up, so "Mini Nothing" is reported as
    // "MiniNothing".
    CheckBoxModels(
        {{"Box_Unknown", "Pterional", ""}, {"Box_Pterional", "Bifrontal", "Mini Nothing"}}, context,
        problems);
    const std::vector<std::string> expected = {
        "box model Box_Unknown: no reference image of that name in AR/ReferenceImages",
        "box model Box_Unknown: the name must be <label>_Pterional",
        "box model Box_Pterional: the name must be <label>_Bifrontal",
        "box model Box_Pterional: no catalog craniotomy \"Mini Nothing\"",
        "box model Box_Pterional: no animation \"MiniNothing\" with opening markers",
        "box model Box_Pterional: no opening model \"3D_Animations/MiniNothing\""};
    EXPECT_EQ(problems, expected);
}

TEST_F(BoxArTest, AScriptDrivesTheBoxFromTheDashboardToTheOpening) {
    // Set before the dashboard loads, so that web requests go to the local machine and the test
    // needs no outside server.
    Config::Get().Set("webServiceBaseUrl", "http://127.0.0.1:9/wp-json/plugin-tarvessa-api/v1/");
    engine->LoadSceneNow(SceneNames::Dashboard);
    // Marks the disclaimer as accepted beforehand, because the script has no step that would
    // confirm it.
    SavingsController::Instance().SetDisclaimerValueToTrue();
    Seconds(0.6);
    // The longer waits follow the steps that change the scene or the fullscreen state, so the next
    // line finds its object ready. A slash names an object under a parent, and names with spaces
    // need quotes.
    const std::string script =
        "click \"LoginParent/Button_SkipLogin\"\n"
        "toggle Toggle_Section_AR on\n"
        "click Button_BoxAr\n"
        "seconds 1.5\n"
        "expect-scene NS_BoxAR\n"
        "expect-active panel_AR true\n"
        "ar-marker Box_Pterional 0 -0.05 0.7 0 70 -80\n"
        "seconds 0.5\n"
        "expect-text Text_Title \"Pterional approach\"\n"
        "expect-active Button_Skin true\n"
        "click Button_Bones\n"
        "click \"ButtonRoot/Sylvian Fissure\"\n"
        "expect-contains roiDescription \"<b>Anatomy</b>\"\n"
        "expect-active roiIndicator true\n"
        "toggle toggle_Swap on\n"
        "expect-text Text_Title \"Mini Pterional approach\"\n"
        "click Button_Animation\n"
        "expect-active toggle_Swap false\n"
        "expect-active \"Box_Pterional/MiniPterional\" true\n"
        "click Button_EnterFullscreen\n"
        "seconds 1.5\n"
        "click Button_ExitFullscreen\n"
        "seconds 1.5\n"
        "click Button_Skin\n"
        "expect-active toggle_Swap true\n";
    EXPECT_EQ(RunScript(script), 0) << scriptErrors;
}

}  // namespace
