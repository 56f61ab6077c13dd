// The aneurysm mental training steps: the hotspot step storing the aneurysm in the session, the
// case step (first case without a session case, re-pressed on reopening, the looks), the
// craniotomy step's set-up on the session's case and its ghost head, step 4's lesson description
// rebuilt from the hint, and the marker on the case chosen earlier.
#include <gtest/gtest.h>

#include "app/scene_names.h"
#include "engine/scene/scene.h"
#include "interaction/camera_controller.h"
#include "lessons/overview_lesson_behaviour.h"
#include "modules/aneurysm/aneurysm_mental_steps.h"
#include "tests/modules/aneurysm_fixture.h"
#include "ui/small_behaviours.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Runs the mental training steps on scenes built in code and checks what they leave in the
// session, the widgets and the model. For steps 1 to 3 the panel is created inactive, its fields
// are wired, and then it is activated, so the step never opens half wired. The shared session
// carries the chosen aneurysm: a test writes `aneurysmSelected` before opening a panel, or reads
// it after a press. Events raised by a step are collected in vectors, which lets a test check
// their content and, after a clear, their exact number.
class AneurysmMentalSteps : public EngineTest {
  protected:
    // Requests the service before the test body, so whatever its first use sets up is done before
    // a panel is built.
    void SetUp() override { DataService::Instance(); }
    // Hands out the live session by reference, so an assignment in a test is what the steps read.
    Session& session() { return DataService::Instance().currentSession; }

  public:
    // `CasePanel` is not derived from this fixture and cannot reach the protected helper, hence
    // this public way in.
    Button* MakeButtonPublic(const std::string& name, SceneObject* parent) {
        return MakeButton(name, parent);
    }

  protected:
    Button* MakeButton(const std::string& name, SceneObject* parent) {
        SceneObject* o = CreateObject(name, parent);
        // The alpha starts at 1, so the later check for 0.3 on a button that is not chosen passes
        // only if the step has dimmed it.
        o->AddComponent<Image>()->SetColor({0.5f, 0.6f, 0.7f, 1});
        return o->AddComponent<Button>();
    }
};

// ---- Step 1 -----------------------------------------------------------------------------------

struct HotspotPanel {
    SceneObject* panel = CreateObject("Step01");
    Aneurysm_Mental_Step01* step = nullptr;
    std::vector<std::string> texts;
    int completed = 0;
    Subscription t, d;

    HotspotPanel() {
        // Switched off before the step is added, so that opening the panel waits until the
        // hotspots are in place.
        panel->SetActive(false);
        step = panel->AddComponent<Aneurysm_Mental_Step01>();
        step->back = CreateObject("back");
        // Two made-up sprite names, so the state of a hotspot can be read from its image as plain
        // text.
        step->notSelected = "off";
        step->selected = "on";
        for (const std::string& name : kTestCases) {
            SceneObject* o = CreateObject("Hotspot_" + name, panel);
            // The image sits on the same object as the button, where the tests look for it through
            // the button's `GetComponent`.
            o->AddComponent<Image>();
            UiHotspot h;
            h.component = o->AddComponent<Button>();
            h.txt = CreateObject("txt", o)->AddComponent<Text>();
            h._name = name;
            // The description differs from the name, so the text raised by the step cannot be
            // confused with the hotspot's label.
            h.description = "About " + name;
            h.pulsing = o->AddComponent<PulsingFX>();
            step->hotspots.push_back(h);
        }
        // Both callbacks capture `this`, so the panel must stay where it was built. The returned
        // subscriptions are kept as members beside the data that they fill.
        t = step->OnTextChanged.Subscribe([this](const std::string& s) { texts.push_back(s); });
        d = step->OnStepCompleted.Subscribe([this] { ++completed; });
    }
    const UiHotspot& Hotspot(std::size_t i) const { return step->hotspots[i]; }
};

TEST_F(AneurysmMentalSteps, StepOnePicksTheFirstHotspotAtFirstOpeningAndTheSessionsAfterwards) {
    HotspotPanel p;
    p.panel->SetActive(true);
    Frames(1);
    EXPECT_EQ(session().aneurysmSelected, "ACoA");
    // Comparing the whole vector also proves that the text was raised once; a second press at
    // opening would add another entry.
    EXPECT_EQ(p.texts, std::vector<std::string>{"About ACoA"});
    EXPECT_EQ(p.completed, 1);
    EXPECT_EQ(p.Hotspot(0).component->GetComponent<Image>()->sprite, "on");
    EXPECT_TRUE(p.Hotspot(0).txt->object().activeSelf());
    EXPECT_TRUE(p.Hotspot(0).pulsing->enabled());
    // The label was created without text, so the step itself must have filled it from `_name`.
    EXPECT_EQ(p.Hotspot(0).txt->text(), "ACoA");
    EXPECT_FALSE(p.Hotspot(1).txt->object().activeSelf());
    EXPECT_FALSE(p.Hotspot(1).pulsing->enabled());
    EXPECT_FALSE(p.step->back->activeSelf());

    // Raising the event stands for a click. No frame runs before the checks, so the press has to
    // take effect at once.
    p.Hotspot(2).component->onClick.Raise();
    EXPECT_EQ(session().aneurysmSelected, "PCoA");
    EXPECT_EQ(p.Hotspot(0).component->GetComponent<Image>()->sprite, "off");

    // Reopened with a case chosen elsewhere (in any case): that hotspot is pressed.
    p.panel->SetActive(false);
    session().aneurysmSelected = "mca";
    p.panel->SetActive(true);
    // The session went in as "mca" and comes out as "MCA": the match ignores case, and the press
    // then stores the hotspot's own spelling. No frame has run since the panel opened, so this
    // happens during activation.
    EXPECT_EQ(session().aneurysmSelected, "MCA");
    EXPECT_EQ(p.texts.back(), "About MCA");
    EXPECT_TRUE(p.Hotspot(1).pulsing->enabled());
}

// ---- Step 2 -----------------------------------------------------------------------------------

struct CasePanel {
    // Declared before the other members and so built first; the constructor body below reads its
    // reference and material.
    TestAneurysmModel model;
    SceneObject* panel = CreateObject("Step02");
    SceneObject* pivot = CreateObject("CameraDummy");
    Aneurysm_Mental_Step02* step = nullptr;
    std::vector<std::string> texts;
    std::vector<std::pair<SceneObject*, Color>> pressed;
    Subscription t, b;

    explicit CasePanel(AneurysmMentalSteps& test) {
        panel->SetActive(false);
        step = panel->AddComponent<Aneurysm_Mental_Step02>();
        step->_aneurysmReference = model.reference;
        step->cameraController = CreateObject("CameraController");
        // The camera is a child of the pivot, so the step can centre it on a case by moving the
        // pivot.
        step->normalCamera = CreateObject("Main Camera", pivot);
        step->normalCameraComponent = step->normalCamera->AddComponent<Camera>();
        step->aneurysmRoot = model.reference->root_PossibleAneurysm;
        step->aneurysmFeedback = CreateObject("AneurysmFeedback");
        // One entry, filed in lower case, covers two paths: "MCA" must find it regardless of case,
        // while "ACoA" and "PCoA" find nothing.
        step->descriptions = {{"mca", "Middle cerebral bifurcation"}};
        for (const std::string& name : kTestCases) {
            UIAneurysmButton button;
            button.component = test.MakeButtonPublic("Case_" + name, panel);
            button.text = CreateObject("Text", &button.component->object())->AddComponent<Text>();
            step->buttonsAneurysm.push_back(button);
        }
        step->toggle_Angio = CreateObject("toggle_Angio")->AddComponent<Toggle>();
        step->toggleAR = CreateObject("toggleAR")->AddComponent<Toggle>();
        step->next = CreateObject("next")->AddComponent<Button>();
        // Hidden at the start, so finding it shown later proves that the step has revealed it.
        step->next->object().SetActive(false);
        step->back = CreateObject("back")->AddComponent<Button>();
        // The very instance the cases wear, so a restored MR look can be checked by comparing
        // pointers.
        step->risonanza = model.mr;
        t = step->OnTextChanged.Subscribe([this](const std::string& s) { texts.push_back(s); });
        // Keeps the object together with its colour, in the order raised, so the last entry tells
        // how the latest press was announced.
        b = step->OnButtonPressed.Subscribe(
            [this](SceneObject* o, Color c) { pressed.emplace_back(o, c); });
    }
};

TEST_F(AneurysmMentalSteps,
       StepTwoPressesTheFirstCaseWithoutASessionCaseAndTheSessionsOnReopening) {
    CasePanel p(*this);
    p.panel->SetActive(true);
    Frames(1);
    EXPECT_EQ(session().aneurysmSelected, "ACoA");
    // Compares addresses: the step must point into the model's own list of cases rather than hold
    // a copy.
    EXPECT_EQ(p.step->currentAneurysmSelected, &p.model.Case(0));
    EXPECT_EQ(p.step->buttonsAneurysm[0].component->GetComponent<Image>()->color(),
              kAneurysmSelectionTint);
    EXPECT_NEAR(p.step->buttonsAneurysm[1].component->GetComponent<Image>()->color().a, 0.3f,
                1e-6f);
    EXPECT_EQ(p.step->buttonsAneurysm[1].description, "MCA\nMiddle cerebral bifurcation");
    // A case without a description still gets its name and the line break, with nothing after it.
    EXPECT_EQ(p.step->buttonsAneurysm[2].description, "PCoA\n");
    EXPECT_TRUE(p.step->next->object().activeSelf());
    // Stops the test here if nothing was recorded, because `back()` on an empty vector is
    // undefined.
    ASSERT_FALSE(p.pressed.empty());
    EXPECT_EQ(p.pressed.back().second, kAneurysmSelectionTint);
    EXPECT_TRUE(p.model.Case(0).target->activeSelf());
    EXPECT_FALSE(p.model.Case(1).target->activeSelf());
    // The pivot must have moved onto the chosen case's own pivot. The cases are 0.01 apart along
    // x, far more than this tolerance, so a neighbour would fail the check.
    EXPECT_LT(Vector3::Distance(p.pivot->transform().position(),
                                p.model.Case(0).pivot->transform().position()),
              1e-5f);

    // The angiography look on the chosen case, then reopening re-presses the session's case and
    // leaving restores the MR look on every case.
    p.step->buttonsAneurysm[1].component->onClick.Raise();
    EXPECT_EQ(session().aneurysmSelected, "MCA");
    EXPECT_EQ(p.texts.back(), "MCA\nMiddle cerebral bifurcation");
    // Set after the second case was pressed, so the look has to follow the current choice and not
    // the one made at opening.
    p.step->toggle_Angio->SetIsOn(true);
    EXPECT_EQ(p.model.Case(1).renderer->sharedMaterial(), p.model.Case(1).angiography);
    EXPECT_EQ(p.step->normalCameraComponent->backgroundColor, p.step->colorCamAngiography);
    p.panel->SetActive(false);
    // Goes through all the cases, because one left in angiography would carry the wrong look into
    // whatever shows the model next.
    for (std::size_t i = 0; i < kTestCases.size(); ++i)
        EXPECT_EQ(p.model.Case(i).renderer->sharedMaterial(), p.model.mr);
    EXPECT_FALSE(p.step->toggle_Angio->isOn());
    EXPECT_EQ(p.step->normalCameraComponent->backgroundColor, p.step->colorCamRisonanza);
    EXPECT_FALSE(p.step->aneurysmRoot->activeSelf());

    // Emptied so that the exact comparison below counts just the texts raised by reopening.
    p.texts.clear();
    p.panel->SetActive(true);
    EXPECT_EQ(p.texts, std::vector<std::string>{"MCA\nMiddle cerebral bifurcation"});
    EXPECT_TRUE(p.model.Case(1).target->activeSelf());
    EXPECT_TRUE(p.step->aneurysmRoot->activeSelf());
}

TEST_F(AneurysmMentalSteps, StepTwoWithMoreButtonsThanCasesUsesWhatTheModelHasAndLogs) {
    CasePanel p(*this);
    // Three buttons already exist by now, so dropping the last case before the panel opens leaves
    // button 2 without a partner. The session's MCA at index 1 remains valid.
    p.model.reference->possibleAneurysm.pop_back();
    session().aneurysmSelected = "MCA";
    p.panel->SetActive(true);
    Frames(1);
    EXPECT_TRUE(log.Contains("3 case buttons for 2 cases"));
    EXPECT_EQ(p.step->buttonsAneurysm[2].reference, nullptr);
    p.step->buttonsAneurysm[2].component->onClick.Raise();  // wired to nothing
    // The press on the unmatched button must leave the selection on MCA, which opening the panel
    // had chosen.
    EXPECT_EQ(p.step->currentAneurysmSelected, &p.model.Case(1));
}

// ---- Step 3 -----------------------------------------------------------------------------------

TEST_F(AneurysmMentalSteps, StepThreeShowsTheSessionsCaseOnTheHeadAndPressesTheFirstCraniotomy) {
    TestAneurysmModel model;
    SceneObject* panel = CreateObject("Step03");
    panel->SetActive(false);
    auto* step = panel->AddComponent<Aneurysm_Mental_Step03>();
    step->_aneurysmReference = model.reference;
    step->aneurysmSelected = CreateObject("aneurysmSelected")->AddComponent<Text>();
    SceneObject* pivot = CreateObject("CameraDummy");
    pivot->transform().SetLocalEulerAngles({20, 30, 0});
    step->cameraController = CreateObject("CameraController");
    step->camera = step->cameraController->AddComponent<CameraController>();
    // A start value other than zero, so the zero expected later can come only from the step
    // resetting it.
    step->camera->NextRot = {15, 5};
    step->normalCamera = CreateObject("Main Camera", pivot);
    // The lens is not given to the step in a field; its expected move to z = -0.5 has to come
    // through the camera object above it.
    SceneObject* lens = CreateObject("Lens", step->normalCamera);
    step->craniotomiesRoot = CreateObject("Craniotomies");
    step->rootPossibleCraniotomies = CreateObject("PossibleCraniotomies");
    step->root_aneurysm = CreateObject("root_aneurysm");
    // The case heads are named after the case plus "_Head" and start hidden, so the step must find
    // the right one by name and show it.
    for (const std::string& name : kTestCases) {
        SceneObject* c = CreateObject(name + "_Head", step->root_aneurysm);
        // The dome lies about 0.03 away from its head's origin, so the pivot check tells centring
        // on the dome from centring on the head.
        CreateObject("Dome", c)->transform().SetLocalPosition({0.03f, 0.01f, 0});
        c->SetActive(false);
    }
    step->aneurysmFeedback = CreateObject("AneurysmFeedback");
    step->skinHead = CreateObject("skinHead");
    step->ghostHead = CreateObject("ghostHead");
    step->toggleGhost = CreateObject("toggleGhost")->AddComponent<Toggle>();
    step->toggleAR = CreateObject("toggleAR")->AddComponent<Toggle>();
    for (const std::string& name : kTestCraniotomies) {
        // Just the button itself is filled in. Its place in the list ties it to the model's
        // craniotomy, as the check for `Craniotomy(0)` after the first press shows.
        UICraniotomiesButton b;
        b.component = MakeButton("Craniotomy_" + name, panel);
        step->buttonsCraniotomies.push_back(b);
    }
    std::vector<std::string> texts;
    // `texts` is captured by reference and declared first, so it outlives the subscription at the
    // end of the test.
    auto t = step->OnTextChanged.Subscribe([&](const std::string& s) { texts.push_back(s); });

    session().aneurysmSelected = "pcoa";
    panel->SetActive(true);
    Frames(2);  // the set-up runs a frame after the panel opens
    SceneObject* pcoa = step->root_aneurysm->FindChild("PCoA_Head");
    EXPECT_TRUE(pcoa->activeSelf());
    EXPECT_FALSE(step->root_aneurysm->FindChild("ACoA_Head")->activeSelf());
    // The marker is re-parented to the dome, so it follows the case wherever the head is moved.
    EXPECT_EQ(step->aneurysmFeedback->parent(), pcoa->FindChild("Dome"));
    // The text shows the session's spelling unchanged, "pcoa", although the model found for it is
    // spelled "PCoA".
    EXPECT_EQ(step->aneurysmSelected->text(), "pcoa");
    EXPECT_EQ(lens->transform().localPosition(), (Vector3{0, 0, -0.5f}));
    EXPECT_EQ(step->camera->NextRot, (Vector2{0, 0}));
    EXPECT_LT(Vector3::Distance(pivot->transform().position(),
                                pcoa->FindChild("Dome")->transform().position()),
              1e-5f);
    // The first craniotomy pressed: in the session, its target and model shown, its text raised.
    const Craniotomy* pterional = DataService::Instance().GetACraniotomy("Pterional");
    EXPECT_EQ(DataService::Instance().currentSession.Craniotomy, pterional);
    EXPECT_EQ(step->currentCraniotomySelected, &model.Craniotomy(0));
    EXPECT_TRUE(model.Craniotomy(0).target->activeSelf());
    EXPECT_TRUE(model.Craniotomy(0).root_Craniotomy->activeSelf());
    EXPECT_FALSE(model.Craniotomy(1).root_Craniotomy->activeSelf());
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), pterional->description);
    EXPECT_TRUE(step->skinHead->activeSelf());
    EXPECT_FALSE(step->ghostHead->activeSelf());

    // Turning the ghost on swaps the two heads and also hides the craniotomy models; the checks
    // below cover all three.
    step->toggleGhost->SetIsOn(true);
    EXPECT_TRUE(step->ghostHead->activeSelf());
    EXPECT_FALSE(step->skinHead->activeSelf());
    EXPECT_FALSE(step->rootPossibleCraniotomies->activeSelf());

    // Whatever hides the case models, they are back after the frame.
    step->root_aneurysm->SetActive(false);
    Frames(1);
    EXPECT_TRUE(step->root_aneurysm->activeSelf());

    // Closing the panel must undo the ghost view, or the next user of the scene would find the
    // skin head hidden.
    panel->SetActive(false);
    EXPECT_FALSE(step->toggleGhost->isOn());
    EXPECT_TRUE(step->skinHead->activeSelf());
}

// ---- Steps 4 and 5 ----------------------------------------------------------------------------

TEST_F(AneurysmMentalSteps, StepFourRebuildsTheLessonDescriptionFromTheHintOrLeavesIt) {
    // One row per outcome: the case held by the session and the lesson description expected
    // afterwards.
    struct Case {
        const char* session;
        const char* expected;
    };
    // "MCA" matches the hint filed as "mca", and each of its texts is put after a line break,
    // which is why the result starts with one. "BA" has no hint, so the authored text stays.
    for (const Case& c :
         {Case{"MCA", "\nFirst text\nSecond text"}, Case{"BA", "Authored description"}}) {
        // Built anew for each row and destroyed at its end, so the second row starts from the
        // authored description and not from the first row's result.
        TestLesson lesson({{"mca", {"First text", "Second text"}}, {"ACoA", {"Other"}}});
        session().aneurysmSelected = c.session;
        // Cleared for each row, so a message can only belong to the case being checked.
        log.Clear();
        CreateObject("Step04")->AddComponent<Aneurysm_Mental_Step04>();
        Frames(1);
        EXPECT_EQ(lesson.lesson.chapterDescription, c.expected) << c.session;
        // Compares two truth values: the message must appear for "BA" and must be absent for
        // "MCA".
        EXPECT_EQ(std::string(c.session) == "BA",
                  log.Contains("has no description for the case \"BA\""));
    }
}

TEST_F(AneurysmMentalSteps, TheLessonHeaderDescribesTheCaseTheFeedbackShowsWithoutOneInTheSession) {
    TestLesson lesson({{"MCA", {"First text", "Second text"}}});
    auto* feedback = CreateObject("Feedback")->AddComponent<AneurysmFeedback>();
    feedback->previousSelection = CreateObject("Previous")->AddComponent<Text>();
    // With the session emptied below, this text is where the header has to get the case from.
    feedback->previousSelection->SetText("mca");
    // Used as a plain object with just its description set; `UpdateUI` is called directly, so no
    // panel has to be opened and no frame run.
    PanelMainFlow header;
    header.description = CreateObject("description")->AddComponent<Text>();
    session().aneurysmSelected.clear();
    header.UpdateUI(&lesson.lesson);
    // The header stores the case it found back in the session, keeping the lower-case spelling of
    // the text.
    EXPECT_EQ(session().aneurysmSelected, "mca");
    EXPECT_EQ(header.description->text(), "\nFirst text\nSecond text");
}

TEST_F(AneurysmMentalSteps, AneurysmFeedbackMarksTheCaseChosenEarlierOrTheFirst) {
    // The empty string stands for a session without a choice, "MCA" for a case chosen in an
    // earlier step.
    for (const char* chosen : {"", "MCA"}) {
        session().aneurysmSelected = chosen;
        SceneObject* root = CreateObject("Feedback");
        root->SetActive(false);
        auto* f = root->AddComponent<AneurysmFeedback>();
        f->feedback = CreateObject("Marker");
        // The marker starts hidden and without a parent, so the step has to both attach it and
        // show it.
        f->feedback->SetActive(false);
        f->previousSelection = CreateObject("Previous")->AddComponent<Text>();
        for (const std::string& name : kTestCases) {
            SceneObject* o = CreateObject(name + "_Model");
            CreateObject("Dome", o);
            // Filled in the order of `kTestCases`, so one index serves the names and the models
            // alike.
            f->toCheck.push_back(o);
        }
        root->SetActive(true);
        Frames(1);
        // An empty choice falls back to index 0, ACoA, which is then also written to the session;
        // "MCA" is at index 1.
        std::size_t expected = std::string(chosen).empty() ? 0 : 1;
        EXPECT_EQ(f->currentSelected, f->toCheck[expected]) << chosen;
        EXPECT_EQ(session().aneurysmSelected, kTestCases[expected]);
        EXPECT_EQ(f->PreviousSelection()->text(), kTestCases[expected]);
        EXPECT_EQ(f->feedback->parent(), f->toCheck[expected]->FindChild("Dome"));
        EXPECT_TRUE(f->feedback->activeSelf());
        // The hiding of the other models is checked for the case chosen earlier; the fallback row
        // makes no statement about them.
        if (expected == 1) {
            EXPECT_FALSE(f->toCheck[0]->activeSelf());
            EXPECT_FALSE(f->toCheck[2]->activeSelf());
        }
    }
}

}  // namespace
