// The aneurysm AR module's controller: taking the marker's model over (first craniotomy and case,
// the buttons once), the button tints, the masks by name, the view toggles, the looks per case,
// the case text from the lesson hint, the shared aneurysmSelected, and the model moved between
// the hybrid and the mental view with the AR session paused and resumed.
#include <gtest/gtest.h>

#include "ar/image_tracking.h"
#include "engine/ar/ar_components.h"
#include "tests/modules/aneurysm_fixture.h"
#include "ui/small_behaviours.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Drives one controller against a model with two craniotomies and three cases: tests raise its
// buttons and toggles or call its methods, then read the session, the model's objects and the
// events it announced. SetUp builds the model before the screen, which takes its material, and
// lets time pass until the controller is connected, since a press before that would not be heard.
// Tests that need the controller to hold the model call TakeOver next. The session is shared with
// the rest of the application, so a case set there before the takeover decides what is shown.
class AneurysmController : public EngineTest {
  protected:
    void SetUp() override {
        DataService::Instance();  // the real catalog
        model = std::make_unique<TestAneurysmModel>();
        screen = std::make_unique<TestAneurysmScreen>();
        screen->UseModelMaterial(*model);
        c = screen->controller;
        Seconds(0.6);  // the controller connects its sources after half a second
    }
    void TakeOver() {
        c->SetupAneurysm(model->object);
        Frames(1);
    }
    // Keeps the order of the buttons, so comparing the names also checks that they follow the
    // order of the model's entries.
    std::vector<std::string> Names(const std::vector<Button*>& buttons) {
        std::vector<std::string> out;
        for (Button* b : buttons) out.push_back(b->object().name());
        return out;
    }
    Session& session() { return DataService::Instance().currentSession; }

    std::unique_ptr<TestAneurysmModel> model;
    std::unique_ptr<TestAneurysmScreen> screen;
    NS_Aneurysm* c = nullptr;
};

TEST_F(AneurysmController, TakesTheModelOverWithItsFirstCraniotomyAndCaseAndEndsInTheHybridView) {
    int found = 0;
    std::vector<SceneObject*> animationRoots;
    // Both subscriptions come before the takeover because the events are raised during it.
    auto f = c->OnArBoxFound.Subscribe([&] { ++found; });
    auto s = c->OnCraniotomySelected.Subscribe(
        [&](SceneObject*, SceneObject* root) { animationRoots.push_back(root); });
    TakeOver();

    EXPECT_EQ(found, 1);
    EXPECT_EQ(c->currentReference, model->reference);
    EXPECT_EQ(c->lastObjectSpawned, model->object);
    EXPECT_EQ(c->currentCraniotomy, &model->Craniotomy(0));
    EXPECT_EQ(c->currentAneurysmSelected, &model->Case(0));
    // Calling front() needs at least one entry. Only the first announcement is checked, since it
    // must be the model's first craniotomy.
    ASSERT_FALSE(animationRoots.empty());
    EXPECT_EQ(animationRoots.front(), model->Craniotomy(0).root_Animation);
    EXPECT_EQ(Names(c->aneurysmButtons),
              (std::vector<std::string>{"Button Pterional", "Button Mini Pterional"}));
    EXPECT_EQ(Names(c->caseToggle),
              (std::vector<std::string>{"ButtonACoA", "ButtonMCA", "ButtonPCoA"}));
    EXPECT_EQ(c->caseToggle[1]->GetComponentInChildren<Text>(true)->text(), "MCA");

    // Hybrid: the model on the marker's parent, the UI hidden until the marker is seen again.
    EXPECT_EQ(model->reference->root_toMove->parent(), model->reference->hybridRotation);
    EXPECT_FALSE(c->root_UI->activeSelf());
    EXPECT_TRUE(c->Panel_ARHelp->activeSelf());
    EXPECT_TRUE(c->arCamera->activeSelf());
    EXPECT_FALSE(c->normalCamera->activeSelf());
    EXPECT_TRUE(c->Toggle_Craniotomies->isOn());
    // No case in the session yet: the first case is shown and stored.
    EXPECT_EQ(c->Text_CaseSelected->text(), "ACoA");
    EXPECT_EQ(session().aneurysmSelected, "ACoA");

    // The same model again, and a model of another kind, change nothing.
    c->SetupAneurysm(model->object);
    // A reference of the box type stands for a marker of the other kind; together with null and
    // the repeated model it covers the three calls that must be ignored.
    SceneObject* box = CreateObject("Box_Pterional");
    box->AddComponent<ArReference>()->thisType = ArReference::Type::BoxAr;
    c->SetupAneurysm(box);
    c->SetupAneurysm(nullptr);
    Frames(1);
    EXPECT_EQ(found, 1);
    // Had any of the calls built buttons again, there would be four for the craniotomies here and
    // six for the cases below.
    EXPECT_EQ(c->aneurysmButtons.size(), 2u);
    EXPECT_EQ(c->root_ButtonsForMental->children().size(), 3u);
}

TEST_F(AneurysmController, AModelWithoutCraniotomiesOrCasesIsRefusedAndLogged) {
    // Round 0 takes away the craniotomies and round 1 the cases, so each list is shown to be
    // required by itself.
    for (int which = 0; which < 2; ++which) {
        TestAneurysmModel empty("AR Aneurysm_Empty" + std::to_string(which));
        if (which == 0)
            empty.reference->possibleCraniotomies.clear();
        else
            empty.reference->possibleAneurysm.clear();
        // Clearing the log keeps the first round's message from passing the check in the second.
        log.Clear();
        c->SetupAneurysm(empty.object);
        EXPECT_EQ(c->currentReference, nullptr);
        EXPECT_TRUE(c->aneurysmButtons.empty());
        EXPECT_TRUE(log.Contains("needs at least one of each")) << which;
        // Nothing the view handlers do needs the model they do not have.
        c->SetAnimationView(true);
        c->SetMaskView(true);
        c->SetCraniotomiesView(true);
        c->SetCase("ACoA");
        c->SetCraniotomy("Pterional");
        // Switched on and off again, so that both directions of the look change run without a
        // model. No expectation follows; what counts is that the calls return.
        c->Toggle_Angio->SetIsOn(true);
        c->Toggle_Angio->SetIsOn(false);
        c->Back();
    }
}

TEST_F(AneurysmController, PressedButtonsAnnounceTheirTintAndTheButtonsTintThemselves) {
    TakeOver();
    std::vector<std::pair<SceneObject*, Color>> pressed;
    auto sub = c->OnButtonPressed.Subscribe(
        [&](SceneObject* o, Color color) { pressed.emplace_back(o, color); });
    // The pulse has to be there before the UI is shown. The takeover left root_UI hidden, so the
    // buttons have not started yet and pick the pulse up when they do.
    auto* pulse = c->aneurysmButtons[1]->object().AddComponent<PulsingFX>();
    c->root_UI->SetActive(true);  // the marker is seen again: the buttons start
    Frames(1);
    EXPECT_EQ(c->aneurysmButtons[1]->GetComponent<AneurysmButton>()->feedback, pulse);

    c->aneurysmButtons[1]->onClick.Raise();
    c->caseToggle[2]->onClick.Raise();
    // One announcement for each press, in the order pressed; the assertion also guards the two
    // lookups by index.
    ASSERT_EQ(pressed.size(), 2u);
    EXPECT_EQ(pressed[0].first, &c->aneurysmButtons[1]->object());
    EXPECT_EQ(pressed[0].second, c->craniotomiesButtonColor);
    EXPECT_EQ(pressed[1].first, &c->caseToggle[2]->object());
    EXPECT_EQ(pressed[1].second, c->aneurysmButtonColor);
    EXPECT_EQ(c->craniotomiesButtonColor, (Color{73 / 255.0f, 106 / 255.0f, 156 / 255.0f, 1}));
    EXPECT_EQ(c->aneurysmButtonColor, (Color{230 / 255.0f, 149 / 255.0f, 35 / 255.0f, 1}));

    // After the case press: that button in the case tint, every other faded to 0.15.
    EXPECT_EQ(c->caseToggle[2]->GetComponent<Image>()->color(), c->aneurysmButtonColor);
    Color other = c->aneurysmButtons[1]->GetComponent<Image>()->color();
    // Red reads 0.2 and not 73 / 255, about 0.286, which was the tint announced for this button
    // one press earlier. The tint is therefore taken off and not merely made transparent.
    EXPECT_NEAR(other.a, 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(other.r, 0.2f);
    EXPECT_FALSE(pulse->enabled()) << "the pulse stops at the first press";
    // The two choices are independent: choosing a case leaves the craniotomy chosen before it in
    // place.
    EXPECT_EQ(c->currentCraniotomy, &model->Craniotomy(1));
    EXPECT_EQ(c->currentAneurysmSelected, &model->Case(2));
}

TEST_F(AneurysmController, MasksByName) {
    AneurysmReference& r = *model->reference;
    r.SetMasks(true);
    for (auto& cr : r.possibleCraniotomies) EXPECT_TRUE(cr.mask->activeSelf());
    // With a name, only that mask is switched and the others keep their state, so the first one
    // stays on.
    r.SetMasks(false, "Mini Pterional");
    EXPECT_TRUE(model->Craniotomy(0).mask->activeSelf());
    EXPECT_FALSE(model->Craniotomy(1).mask->activeSelf());
    r.SetMasks(false, "pterional");  // exact, case-sensitive: nothing named so
    EXPECT_TRUE(model->Craniotomy(0).mask->activeSelf());
    // Every mask goes off first, so the one found active afterwards was switched on by the named
    // call.
    r.SetMasks(false);
    r.SetMasks(true, "Pterional");
    EXPECT_TRUE(model->Craniotomy(0).mask->activeSelf());
    EXPECT_FALSE(model->Craniotomy(1).mask->activeSelf());
}

TEST_F(AneurysmController, ChoosingACraniotomyShowsItsTextTargetAndMaskOrEveryOutlineInStepTwo) {
    TakeOver();
    std::vector<SceneObject*> roots;
    int completed = 0;
    auto s = c->OnCraniotomySelected.Subscribe([&](SceneObject* m, SceneObject* root) {
        EXPECT_EQ(m, model->object);
        roots.push_back(root);
    });
    auto d = c->OnStepCompleted.Subscribe([&] { ++completed; });

    c->SetCraniotomy("Mini Pterional");
    // The expected text comes from the catalog itself, so the test holds when a description is
    // reworded. The session is compared by pointer: it has to refer to the catalog's own record.
    const Craniotomy* record = DataService::Instance().GetACraniotomy("Mini Pterional");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(c->scrollText->text(), "\n" + record->description);
    EXPECT_EQ(session().Craniotomy, record);
    EXPECT_EQ(c->currentCraniotomySelected, "Mini Pterional");
    // The animation is named without the space: "Mini Pterional" becomes "MiniPterional".
    EXPECT_EQ(model->reference->animationName, "MiniPterional");
    EXPECT_TRUE(model->Craniotomy(1).target->activeSelf());
    EXPECT_FALSE(model->Craniotomy(0).target->activeSelf());
    EXPECT_TRUE(model->Craniotomy(1).mask->activeSelf());
    EXPECT_FALSE(model->Craniotomy(0).mask->activeSelf());
    // Subscribed after the takeover, so the list holds this one choice and nothing from the setup.
    EXPECT_EQ(roots, std::vector<SceneObject*>{model->Craniotomy(1).root_Animation});
    EXPECT_EQ(completed, 1);

    c->isStepTwo = true;
    model->reference->root_PossibleCraniotomies->SetActive(false);
    // The takeover left this toggle on. It has to go off first, or switching it on would be no
    // change to react to.
    c->Toggle_Craniotomies->SetIsOn(false);
    c->Toggle_Craniotomies->SetIsOn(true);
    EXPECT_TRUE(model->reference->root_PossibleCraniotomies->activeSelf());
    EXPECT_FALSE(model->Craniotomy(1).mask->activeSelf()) << "outlines, not the area";
    c->Toggle_Craniotomies->SetIsOn(false);
    EXPECT_FALSE(model->reference->root_PossibleCraniotomies->activeSelf());
}

TEST_F(AneurysmController, ACraniotomyTheCatalogLacksIsChosenWithoutItsTextAndLogged) {
    TakeOver();
    // Renaming the model's entry gives a craniotomy the model knows and the catalog does not. Only
    // the text depends on the catalog, so the target and the selected name must still follow the
    // choice.
    model->Craniotomy(1).name = "Keyhole";
    c->scrollText->SetText("before");
    c->SetCraniotomy("Keyhole");
    EXPECT_EQ(c->scrollText->text(), "before");
    EXPECT_TRUE(log.Contains("no craniotomy \"Keyhole\" in the catalog"));
    EXPECT_TRUE(model->Craniotomy(1).target->activeSelf());
    EXPECT_EQ(c->currentCraniotomySelected, "Keyhole");
}

TEST_F(AneurysmController, TheThreeViewTogglesExcludeOneAnother) {
    TakeOver();
    SceneObject* outlines = model->reference->root_PossibleCraniotomies;
    SceneObject* animation = model->Craniotomy(0).root_Animation;
    std::vector<bool> views;
    auto s = c->OnSetAnimationView.Subscribe([&](bool v) { views.push_back(v); });

    // The toggle is cleared without its event and the outlines are hidden by hand, so finding both
    // on afterwards is the work of the animation toggle.
    c->Toggle_Craniotomies->SetIsOnWithoutNotify(false);
    outlines->SetActive(false);
    c->Toggle_Animation->SetIsOn(true);
    EXPECT_TRUE(c->Toggle_Craniotomies->isOn());
    EXPECT_TRUE(outlines->activeSelf());
    EXPECT_TRUE(animation->activeSelf());
    EXPECT_TRUE(screen->FinishGroup()->activeSelf());
    EXPECT_EQ(views, std::vector<bool>{true});

    // Switching to the areas ends the animation view, which is announced as false, and takes the
    // outlines and the finish buttons with it.
    c->Toggle_Areas->SetIsOn(true);
    EXPECT_EQ(views, (std::vector<bool>{true, false}));
    EXPECT_FALSE(c->Toggle_Animation->isOn());
    EXPECT_FALSE(c->Toggle_Craniotomies->isOn());
    EXPECT_FALSE(animation->activeSelf());
    EXPECT_FALSE(outlines->activeSelf());
    // The area view shows the chosen craniotomy's mask alone, not one for each entry.
    EXPECT_TRUE(model->Craniotomy(0).mask->activeSelf());
    EXPECT_FALSE(model->Craniotomy(1).mask->activeSelf());
    EXPECT_FALSE(screen->FinishGroup()->activeSelf());

    // A chosen craniotomy without a target: the animation and area toggles do nothing.
    model->Craniotomy(0).target = nullptr;
    // Emptied so that any announcement from the two calls below would show. The mask was on before
    // them and must stay on, although the second call asks for it to go.
    views.clear();
    c->SetAnimationView(true);
    c->SetMaskView(false);
    EXPECT_TRUE(views.empty());
    EXPECT_TRUE(model->Craniotomy(0).mask->activeSelf());
}

TEST_F(AneurysmController, ACaseIsShownTitledTextedAndStoredAndTheCameraOrbitsItsPivot) {
    TakeOver();
    // The hint entry is written "mca" and the case is "MCA", so the match must ignore case.
    TestLesson lesson({{"mca", {"First text", "Second text"}}});
    // Moves the camera away from zero, so the zero read below must come from choosing the case.
    c->normalCamera->transform().SetLocalPosition({1, 2, 3});
    c->caseToggle[1]->onClick.Raise();

    AneurysmStruct& mca = model->Case(1);
    // The number in the title is the case's index plus one: MCA is at index 1.
    EXPECT_EQ(c->caseTitle->text(), "Case 2 - MCA");
    EXPECT_EQ(c->Text_CaseSelected->text(), "MCA");
    EXPECT_EQ(c->scrollText->text(), "\nSecond text") << "the last text of the entry stays";
    EXPECT_EQ(session().aneurysmSelected, "MCA");
    EXPECT_TRUE(mca.target->activeSelf());
    EXPECT_FALSE(model->Case(0).target->activeSelf());
    EXPECT_FALSE(model->Case(2).target->activeSelf());
    EXPECT_FALSE(c->Panel_Select->activeSelf());
    EXPECT_EQ(c->rect_Text->anchoredPosition(), (Vector2{30, 0}));
    EXPECT_EQ(c->normalCamera->transform().localPosition(), Vector3{});
    // Compared by distance with a small tolerance, as world positions go through the parents'
    // transforms and may be off by rounding.
    EXPECT_LT(Vector3::Distance(screen->orbitPivot->transform().position(),
                                mca.pivot->transform().position()),
              1e-5f);
    EXPECT_EQ(c->aneurysmFeedback->parent(), mca.pivot);

    // A case with no hint entry leaves the text as it was.
    c->scrollText->SetText("kept");
    c->SetCase("PCoA");
    EXPECT_EQ(c->scrollText->text(), "kept");
    EXPECT_TRUE(log.Contains("no description of the case \"PCoA\""));
    EXPECT_EQ(c->caseTitle->text(), "Case 3 - PCoA");

    // A case without a target changes nothing after the cases before it.
    model->Case(2).target = nullptr;
    c->SetCase("PCoA");
    EXPECT_EQ(session().aneurysmSelected, "PCoA");
    EXPECT_EQ(c->currentAneurysmSelected, &model->Case(2));
    EXPECT_FALSE(model->Case(1).target->activeSelf());
}

TEST_F(AneurysmController, TheLookSwitchesPerCaseAndTurningItOffRestoresMrOnEveryCase) {
    TakeOver();
    const auto& mr = model->mr;
    c->SetCase("ACoA");
    c->Toggle_Angio->SetIsOn(true);
    EXPECT_EQ(model->Case(0).renderer->sharedMaterial(), model->Case(0).angiography);
    EXPECT_EQ(c->normalCameraComponent->backgroundColor, c->colorCamAngiography);

    c->SetCase("PCoA");  // still in the angiography look: the new case takes its own
    EXPECT_EQ(model->Case(2).renderer->sharedMaterial(), model->Case(2).angiography);
    EXPECT_EQ(model->Case(0).renderer->sharedMaterial(), model->Case(0).angiography);

    c->Toggle_Angio->SetIsOn(false);
    // By now two cases wear the angiography material, ACoA and PCoA. Checking all three shows that
    // switching off restores more than the current case.
    for (std::size_t i = 0; i < kTestCases.size(); ++i)
        EXPECT_EQ(model->Case(i).renderer->sharedMaterial(), mr) << kTestCases[i];
    EXPECT_EQ(c->normalCameraComponent->backgroundColor, c->colorCamRisonanza);

    // A case without a surface or an angiography material is skipped.
    model->Case(1).renderer = nullptr;
    model->Case(2).angiography = nullptr;
    // MCA has no surface to paint when the look goes on. PCoA has one but no angiography material,
    // so it must keep the one it has.
    c->SetCase("MCA");
    c->Toggle_Angio->SetIsOn(true);
    c->SetCase("PCoA");
    EXPECT_EQ(model->Case(2).renderer->sharedMaterial(), mr);
}

TEST_F(AneurysmController, TheMentalViewPausesTheArSessionAndTheHybridViewResumesIt) {
    SceneObject* ar = CreateObject("AR Session Origin");
    auto* session_ = ar->AddComponent<ArSession>();
    // The session and the tracking are assigned before the takeover, which already ends in the
    // hybrid view and so is the first to use them.
    c->arSession = session_;
    auto* tracking = CreateObject("ImageTracking")->AddComponent<ImageTracking>();
    c->imageTracking = tracking;
    TakeOver();
    int toggled = 0;
    // Subscribed after the takeover, so the hybrid view it ends in isn't counted and the first
    // switch below makes the count 1.
    auto t = c->OnHybridToggled.Subscribe([&] { ++toggled; });

    c->SetMentalVisualization();
    EXPECT_FALSE(session_->enabled());
    EXPECT_TRUE(tracking->isSessionPaused);
    EXPECT_EQ(model->reference->root_toMove->parent(), model->reference->mentalRotation);
    // The mental view sets the model 0.07 below its rotation parent in world height, whereas the
    // hybrid view puts it exactly on its parent, at local zero.
    EXPECT_NEAR(model->reference->root_toMove->transform().position().y,
                model->reference->mentalRotation->transform().position().y - 0.07f, 1e-5f);
    EXPECT_EQ(model->object->transform().position(), Vector3{});
    EXPECT_TRUE(c->normalCamera->activeSelf());
    EXPECT_FALSE(c->arCamera->activeSelf());
    EXPECT_TRUE(c->Panel_Mental->activeSelf());
    EXPECT_FALSE(c->Panel_Hybrid->activeSelf());
    EXPECT_EQ(toggled, 1);

    c->Button_Next->onClick.Raise();  // to the hybrid view
    EXPECT_TRUE(session_->enabled());
    EXPECT_FALSE(tracking->isSessionPaused);
    EXPECT_TRUE(tracking->enabled());
    EXPECT_EQ(model->reference->root_toMove->parent(), model->reference->hybridRotation);
    EXPECT_EQ(model->reference->root_toMove->transform().localPosition(), Vector3{});
    EXPECT_FALSE(c->root_UI->activeSelf());
    EXPECT_TRUE(c->Panel_ARHelp->activeSelf());
    EXPECT_EQ(toggled, 2);

    c->Back();  // to the case view again, on the chosen case
    EXPECT_FALSE(session_->enabled());
    EXPECT_TRUE(tracking->isSessionPaused);
    EXPECT_FALSE(c->Panel_ARHelp->activeSelf());
    EXPECT_TRUE(c->normalCamera->activeSelf());
    EXPECT_FALSE(c->Toggle_Craniotomies->isOn());
    // No case was pressed in this test, so the chosen one is still the first, taken during the
    // takeover.
    EXPECT_TRUE(model->Case(0).target->activeSelf());
    EXPECT_EQ(toggled, 3);
}

TEST_F(AneurysmController, TheHybridViewShowsTheSessionsCaseAndTheLookGoesBackToMr) {
    TakeOver();
    c->SetMentalVisualization();
    session().aneurysmSelected = "PCoA";
    // Choosing a case writes it to the session, so MCA replaces the PCoA set just above and is
    // what the hybrid view must show.
    c->SetCase("MCA");
    c->Toggle_Angio->SetIsOn(true);
    c->SetHybridVisualization();
    // The switch has to go off together with the materials; otherwise it would show a look the
    // model no longer has.
    EXPECT_FALSE(c->Toggle_Angio->isOn());
    EXPECT_EQ(c->Text_CaseSelected->text(), "MCA");
    for (std::size_t i = 0; i < kTestCases.size(); ++i)
        EXPECT_EQ(model->Case(i).renderer->sharedMaterial(), model->mr);
}

TEST_F(AneurysmController, TheCaseChosenInTheMentalTrainingIsTheOneTheArModuleShows) {
    // Set before the takeover, which keeps a case already in the session; only an empty one is
    // filled with the first case.
    session().aneurysmSelected = "PCoA";  // as the mental steps leave it
    TakeOver();
    EXPECT_EQ(c->Text_CaseSelected->text(), "PCoA");
    EXPECT_EQ(session().aneurysmSelected, "PCoA");
    c->caseToggle[0]->onClick.Raise();  // and a case chosen here is the steps' case
    EXPECT_EQ(session().aneurysmSelected, "ACoA");
}

TEST_F(AneurysmController, TheBoxMarkerResetsToTheMentalPanelAndTheModelCanBeTakenOverAgain) {
    TakeOver();
    c->ResetToMental();
    // Forgetting the last object is what lets the same model be taken over again: while it is
    // remembered, a repeated setup is ignored.
    EXPECT_EQ(c->lastObjectSpawned, nullptr);
    EXPECT_TRUE(c->Panel_Mental->activeSelf());
    EXPECT_FALSE(c->Panel_Hybrid->activeSelf());
    EXPECT_FALSE(c->aneurysmFeedback->activeSelf());
    TakeOver();
    EXPECT_EQ(c->aneurysmButtons.size(), 2u);
    Frames(1);
    // Two children and not four: the second takeover must replace the buttons of the first.
    EXPECT_EQ(c->root_ButtonsForHybrid->children().size(), 2u) << "one set of buttons";
}

TEST_F(AneurysmController, ThePanelCaseSlidesOutAndBack) {
    c->Panel_Case->transform().SetLocalPosition({-400, 50, 0});
    // The position the panel returns to is set to match where it was just placed. No model is
    // needed here, as the panel belongs to the screen.
    c->startingPos_case = -400;
    c->Toggle_PanelCase->SetIsOn(true);
    Seconds(0.6);
    // The panel travels 1200 to the right, from -400 to 800, and keeps its height of 50.
    EXPECT_NEAR(c->Panel_Case->transform().localPosition().x, 800, 1e-3f);
    EXPECT_NEAR(c->Panel_Case->transform().localPosition().y, 50, 1e-3f);
    c->Toggle_PanelCase->SetIsOn(false);
    Seconds(0.6);
    EXPECT_NEAR(c->Panel_Case->transform().localPosition().x, -400, 1e-3f);
}

}  // namespace
