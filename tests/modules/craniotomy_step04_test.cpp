// Step 4: the opening phase played marker by marker, the slider rules, drawing mode, the head pose
// and craniotomies whose content is incomplete.
#include "modules/craniotomy/ns_craniotomies_step04.h"

#include "engine/input/input.h"
#include "engine/math/quaternion.h"
#include "tests/modules/craniotomy_b_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Compares whole rotations, not Euler triples, because one rotation can be written as several
// triples: a turn of -57 degrees may be read back as 303. The result is one angle in degrees.
float AngleBetween(const Transform& t, Vector3 euler) {
    return Quaternion::Angle(t.localRotation(), Quaternion::Euler(euler));
}

// Fixture that hands the step its scene objects and event sources before its first frame, then
// drives it through buttons, slider and events. Expected times come from the shared test record:
// opening markers at 0, 2 and 4, first closing marker at 5.
class Step04Test : public OperationFieldTest {
  protected:
    // Creates the step (it starts on the next frame) with the camera events recorded.
    NS_Craniotomies_Step04* MakeStep() {
        step = CreateObject("Controller")->AddComponent<NS_Craniotomies_Step04>();
        Wire(step);
        step->Button_Next = next;
        // The step listens to the fixture's own event, so a test can switch drawing on and off
        // without a module screen.
        step->drawToggledSource = &drawToggled;
        Record(step);
        // Subscribed before the first frame, because the step sends its camera pose while it
        // starts.
        cams += step->OnSetCameraPos.Subscribe(
            [this](Vector3 p, float d, float) { camPos = p, camPosDuration = d; });
        cams += step->OnSetCameraRot.Subscribe([this](Vector3 r, float, float) { camRot = r; });
        cams +=
            step->OnSetCameraDistance.Subscribe([this](float v, float, float) { camDistance = v; });
        return step;
    }
    // The single frame runs the start of the step. Tests that must set something more on it
    // beforehand call MakeStep and run the frame themselves.
    NS_Craniotomies_Step04* Started() {
        MakeStep();
        Frames(1);
        return step;
    }
    // Plays until the playback stops (or the time runs out).
    void PlayUntilStopped(double maxSeconds = 20) {
        // Counts 1/60 s per frame, so a playback that never stops ends after about 1200 frames.
        // Nothing is asserted here; the caller has to check where the slider and the step ended
        // up.
        for (double t = 0; t < maxSeconds && step->isPlaying; t += 1.0 / 60) Frames(1);
    }
    // The test clip moves the flap along x by one unit per second, so this reads back the clip
    // time that is really posed.
    float FlapX() const { return Flap()->transform().localPosition().x; }

    // Points into the scene and is not owned here; after Destroy it must not be used until Started
    // has set it again.
    NS_Craniotomies_Step04* step = nullptr;
    Event<bool> drawToggled;  // stands for the module screen's class-wide drawing toggle
    SubscriptionSet cams;
    Vector3 camPos, camRot;
    // -1 means that no event has arrived yet; no test expects it as a real value.
    float camPosDuration = -1, camDistance = -1;
};

TEST_F(Step04Test, EntryPosesTheHeadLoadsTheFieldAndWaitsAtTheFirstMarker) {
    Started();
    SceneObject* model = HeadRoot->FindChild(kTestCranioKey);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(HeadRoot->transform().parent(), &HP_Tilt->transform());
    // Target (10 + first allowed position 1 x 45, 20, 30), nothing left over from positioning.
    EXPECT_LT(AngleBetween(HP_Rotation->transform(), {0, 0, 55}), 0.01f);
    // The three pose components go to three joints: the first turns about z, the second about x
    // with its sign reversed (20 becomes -20), the third about y.
    EXPECT_LT(AngleBetween(HP_FlexoExt->transform(), {-20, 0, 0}), 0.01f);
    EXPECT_LT(AngleBetween(HP_Tilt->transform(), {0, 30, 0}), 0.01f);
    EXPECT_NEAR(SceneRoot->transform().eulerAngles().y, 30, 0.01f);
    // Only the renderer of a hidden bone is switched off, while the craniotomy flaps below are
    // switched as whole objects.
    EXPECT_FALSE(HeadModel->FindChild("Bone_Hidden")->GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(HeadModel->FindChild("Bone_Shown")->GetComponent<MeshRenderer>()->enabled());
    EXPECT_TRUE(CraniotomiesModel->FindChild(std::string("CR_") + kTestCranioKey)->activeSelf());
    EXPECT_FALSE(CraniotomiesModel->FindChild("CR_Other")->activeSelf());
    EXPECT_EQ(textCR->text(), kTestCranioName);

    // The slider covers only the opening phase and ends at 5, while the step still keeps the
    // length of the whole clip.
    EXPECT_FLOAT_EQ(slider->maxValue(), 5);  // the first closing marker
    EXPECT_FLOAT_EQ(step->WholeAnimationLenght, kClipLength);
    ASSERT_EQ(marksParent->object().children().size(), 3u);
    std::vector<float> marks;
    for (const auto& m : marksParent->object().children())
        marks.push_back(m->GetComponent<RectTransform>()->anchoredPosition().x);
    // Marks are placed in proportion to the slider range: times 0, 2 and 4 on a range of 5 give 0,
    // 400 and 800, which is 200 units per second.
    EXPECT_EQ(marks, (std::vector<float>{0, 400, 800}));

    EXPECT_EQ(camPos, FindObject("AnimCamera")->transform().position());
    EXPECT_FLOAT_EQ(camPosDuration, 1);
    EXPECT_EQ(camRot, (Vector3{60, 0, 0}));
    EXPECT_FLOAT_EQ(camDistance, 0.4f);

    // Entering the step already announces the object of the first marker, though nothing has been
    // played.
    EXPECT_EQ(announced, (std::vector<std::string>{"HS_Skin"}));
    EXPECT_EQ(markerText->text(), "");  // not written before the playback starts
    EXPECT_TRUE(floating->interactable());
    EXPECT_FALSE(step->isPlaying);
    EXPECT_FALSE(nextContainer->activeSelf());
    // The marker at 0 counts as reached on entry, so the first stop is the second one.
    EXPECT_FLOAT_EQ(step->nextAnimationValue.time, 2);
}

TEST_F(Step04Test, FloatingButtonPlaysFromMarkerToMarkerAndStopsAtTheEnd) {
    Started();
    floating->onClick.Raise();
    // The text belongs to the marker being left, so it is written on the click and not on arrival.
    EXPECT_EQ(markerText->text(), "\n<b>Skin</b>\n\nIncise the skin\n");
    EXPECT_FALSE(floating->interactable());
    PlayUntilStopped();
    // Playback advances in whole frames and may overshoot the marker a little; 0.05 leaves room
    // for three frames of 1/60 s.
    EXPECT_GE(slider->value(), 2);
    EXPECT_LT(slider->value(), 2.05f);
    EXPECT_NEAR(FlapX(), slider->value(), 1e-3f);  // the clip follows the slider
    // On arrival the next object is announced at once, while its text waits for the next click.
    EXPECT_EQ(announced.back(), "HS_Bone");
    EXPECT_TRUE(floating->interactable());
    EXPECT_TRUE(nextContainer->activeSelf());

    floating->onClick.Raise();
    EXPECT_EQ(markerText->text(), "\n<b>Bone</b>\n\nDrill the bone\n");
    PlayUntilStopped();
    EXPECT_EQ(announced.back(), "HS_Dura");

    // After the last marker the playback runs to the end of the phase and stops there without a
    // marker event (the end lies beyond 98 %).
    floating->onClick.Raise();
    EXPECT_EQ(markerText->text(), "\n<b>Dura</b>\n\nOpen the dura\n");
    // The count is compared, not the last name, so that a repeated announcement of the same object
    // would be noticed too.
    std::size_t before = announced.size();
    PlayUntilStopped();
    Frames(3);
    EXPECT_FALSE(step->isPlaying);
    EXPECT_FLOAT_EQ(slider->value(), 5);
    EXPECT_EQ(announced.size(), before);

    next->onClick.Raise();
    previous->onClick.Raise();
}

// With a range of 5 the limit lies at 4.9. A marker at 4.5 (90 %) is announced and frees the
// button; one at 4.95 (99 %) does neither.
TEST_F(Step04Test, NoMarkerEventPastNinetyEightPercent) {
    struct Case {
        float markerTime;
        bool announced;
    };
    for (Case c : {Case{4.5f, true}, Case{4.95f, false}}) {
        SCOPED_TRACE(c.markerTime);
        animation->openingValues[2].time = c.markerTime;
        announced.clear();
        Started();
        step->UpdateUi(2);  // past the second marker: the next stop is the third
        // Setting the value runs the slider's change handling at once, so the marker is met
        // without playback and without a frame in between.
        slider->SetValue(c.markerTime);
        EXPECT_FALSE(step->isPlaying);
        // The entry has announced HS_Skin by now, so the list is not empty in either case; only
        // the last name tells whether the third marker fired.
        EXPECT_EQ(!announced.empty() && announced.back() == "HS_Dura", c.announced);
        EXPECT_EQ(floating->interactable(), c.announced);
        // The old step must be gone before the next pass builds another, or both would react to
        // the same slider and button.
        Destroy(&step->object());
        Frames(1);
    }
}

TEST_F(Step04Test, SliderBackAtZeroStopsAndReturnsToTheFirstMarker) {
    Started();
    floating->onClick.Raise();
    PlayUntilStopped();
    floating->onClick.Raise();
    // Half a second into the second leg, about 2.5, well before the marker at 4.
    Frames(30);
    ASSERT_TRUE(step->isPlaying);
    announced.clear();
    slider->SetValue(0);
    EXPECT_FALSE(step->isPlaying);
    EXPECT_EQ(markerText->text(), "\n<b>Skin</b>\n\nIncise the skin\n");
    EXPECT_EQ(announced, (std::vector<std::string>{"HS_Skin"}));
    EXPECT_TRUE(floating->interactable());
    EXPECT_FLOAT_EQ(step->nextAnimationValue.time, 2);
    // The container and the clip pose are only brought up to date by the next frame, unlike the
    // state checked above.
    Frames(1);
    EXPECT_FALSE(nextContainer->activeSelf());
    EXPECT_NEAR(FlapX(), 0, 1e-4f);
}

// Released at 3, the last marker passed is 2 and the next stop is 4. A release exactly on 2 counts
// as passed, so playback goes on to 4 and does not stop again on the spot. Released at 1, it is
// still in the Skin leg and stops at 2.
TEST_F(Step04Test, ScrubbingNeverStopsAtMarkersAndReleaseResumesBeyondTheReleasePoint) {
    struct Case {
        float release;
        const char* text;  // the last marker at or before the release point
        float next;        // the first marker beyond it
    };
    for (Case c : {Case{3, "Bone", 4}, Case{2, "Bone", 4}, Case{1, "Skin", 2}}) {
        SCOPED_TRACE(c.release);
        Started();
        // The drag is given both as a held mouse button and as a pointer call; the frame between
        // them lets the button state arrive first.
        Input::Simulator().PressMouseButton(0);
        Frames(1);
        step->PointerDown();
        EXPECT_FALSE(floating->interactable());
        announced.clear();
        slider->SetValue(4);  // dragged over the second marker: no stop while held
        slider->SetValue(c.release);
        // HS_Skin is tolerated, but neither HS_Bone nor HS_Dura may appear, although the drag went
        // over both markers.
        EXPECT_TRUE(announced.empty() || announced.back() == "HS_Skin");
        // The button goes up a frame before PointerUp, so that it no longer counts as held when
        // playback resumes.
        Input::Simulator().ReleaseMouseButton(0);
        Frames(1);
        step->PointerUp();
        EXPECT_TRUE(step->isPlaying);
        EXPECT_NE(markerText->text().find(c.text), std::string::npos) << markerText->text();
        EXPECT_FLOAT_EQ(step->nextAnimationValue.time, c.next);
        PlayUntilStopped();
        EXPECT_GE(slider->value(), c.next);
        Destroy(&step->object());
        Frames(1);
    }
}

// With the slider still at 0 there is no position to resume from, so the step keeps waiting for
// the button.
TEST_F(Step04Test, ReleaseAtZeroDoesNotResume) {
    Started();
    step->PointerDown();
    step->PointerUp();
    EXPECT_FALSE(step->isPlaying);
}

TEST_F(Step04Test, DrawingStopsThePlaybackAndEndingItStaysAtTheMarkerOrResumes) {
    Started();
    floating->onClick.Raise();
    // About 0.5 s in, so the pause falls between the markers at 0 and 2.
    Frames(30);  // between the first and the second marker
    drawToggled.Raise(true);
    EXPECT_FALSE(step->isPlaying);
    EXPECT_FALSE(floating->interactable());
    drawToggled.Raise(false);
    EXPECT_TRUE(step->isPlaying);  // paused between markers: resumes

    PlayUntilStopped();
    ASSERT_EQ(announced.back(), "HS_Bone");
    drawToggled.Raise(true);
    // Cleared so that the single HS_Bone expected below can only come from the end of drawing,
    // which announces the marker again.
    announced.clear();
    drawToggled.Raise(false);
    EXPECT_FALSE(step->isPlaying);  // stopped at the marker: stays there
    EXPECT_EQ(announced, (std::vector<std::string>{"HS_Bone"}));
    EXPECT_TRUE(floating->interactable());
}

// The position at 0 is treated like a stop at a marker: the first object is announced again and
// nothing starts, which the ten further frames confirm.
TEST_F(Step04Test, DrawingAtTheStartEndsBackAtTheStart) {
    Started();
    drawToggled.Raise(true);
    announced.clear();
    drawToggled.Raise(false);
    EXPECT_FALSE(step->isPlaying);
    EXPECT_FALSE(step->isStarted);
    EXPECT_TRUE(floating->interactable());
    EXPECT_EQ(announced, (std::vector<std::string>{"HS_Skin"}));
    Frames(10);
    EXPECT_FLOAT_EQ(slider->value(), 0);
}

// The event outlives the step, so the step has to drop its listener when destroyed; a listener
// left behind would be called on a dead object.
TEST_F(Step04Test, DestroyingTheStepLeavesTheClassWideDrawingToggle) {
    Started();
    EXPECT_EQ(drawToggled.ListenerCount(), 1u);
    Destroy(&step->object());
    Frames(1);
    EXPECT_EQ(drawToggled.ListenerCount(), 0u);
    drawToggled.Raise(true);  // nobody left to call
}

TEST_F(Step04Test, LeftSideMirrorsTheFieldAndThePoseAndKeepsThePositioningDifferences) {
    data->currentSession.currentCraniotomySide = Session::CraniotomySide::Left;
    data->currentSession.RotationChosen = {2, -3, 4};
    Event<> arExit;
    // Has to be set before the first frame, in which the step starts.
    MakeStep()->arExitSource = &arExit;
    Frames(1);
    EXPECT_EQ(HeadRoot->transform().localScale(), (Vector3{-1, 1, 1}));
    // v = (55 + 2, 20 - 3, 30 + 4) mirrored to (-57, 17, -34).
    EXPECT_LT(AngleBetween(HP_Rotation->transform(), {0, 0, -57}), 0.01f);
    EXPECT_LT(AngleBetween(HP_FlexoExt->transform(), {-17, 0, 0}), 0.01f);
    EXPECT_LT(AngleBetween(HP_Tilt->transform(), {0, -34, 0}), 0.01f);
    // 330 is -30 degrees: the scene turn is mirrored as well, but takes the planned 30 without the
    // positioning difference of 4 that the head tilt includes.
    EXPECT_NEAR(SceneRoot->transform().eulerAngles().y, 330, 0.01f);

    SceneRoot->transform().SetEulerAngles({0, 90, 0});  // as the AR view may leave it
    arExit.Raise();
    EXPECT_NEAR(SceneRoot->transform().eulerAngles().y, 330, 0.01f);
}

// Incomplete content shows what it can, logs what is missing and never crashes the step.
TEST_F(Step04Test, IncompleteContentIsLoggedAndNeverCrashes) {
    // Each case damages one thing, then gives the model and slider range still expected. Without a
    // record or a closing marker the range is 10 and not 5; without a model it is 0.
    struct Case {
        const char* what;
        void (*spoil)(AnimationData&, Craniotomy&);
        bool model;
        float sliderMax;
    };
    const Case cases[] = {
        {"no animation record", [](AnimationData& a, Craniotomy&) { a.Name = "Nobody"; }, true, 10},
        {"one opening marker", [](AnimationData& a, Craniotomy&) { a.openingValues.resize(1); },
         true, 5},
        {"no opening marker", [](AnimationData& a, Craniotomy&) { a.openingValues.clear(); }, true,
         5},
        {"no closing marker", [](AnimationData& a, Craniotomy&) { a.closingValues.clear(); }, true,
         10},
        {"missing hotspot object",
         [](AnimationData& a, Craniotomy&) {
             a.openingValues[0].objectToInteract = a.openingValues[1].objectToInteract = "HS_Gone";
         },
         true, 5},
        {"no animation model",
         [](AnimationData&, Craniotomy& c) { c.name = "Test Cranio Nomodel"; }, false, 0},
        {"no allowed position", [](AnimationData&, Craniotomy& c) { c.AllowedPositions.clear(); },
         true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The records are shared by all passes, so they are copied before the damage and put back
        // at the end.
        AnimationData saved = *animation;
        Craniotomy savedCraniotomy = *craniotomy;
        c.spoil(*animation, *craniotomy);
        announced.clear();
        log.Clear();
        Started();
        EXPECT_GT(log.Count(Log::Level::Warning) + log.Count(Log::Level::Error), 0);
        // The key is built from the current name, so in the case without a model this looks for
        // the renamed craniotomy.
        EXPECT_EQ(HeadRoot->FindChild(OperationField::Key(craniotomy->name)) != nullptr, c.model);
        EXPECT_FLOAT_EQ(slider->maxValue(), c.sliderMax);
        // Every kind of input is tried on the damaged content. Twelve seconds are longer than the
        // largest range of 10, so a playback can run to its end.
        floating->onClick.Raise();
        Seconds(12);
        floating->onClick.Raise();
        Seconds(12);
        slider->SetValue(0);
        step->PointerDown();
        step->PointerUp();
        drawToggled.Raise(true);
        drawToggled.Raise(false);
        Frames(2);
        for (const auto& name : announced) EXPECT_NE(name, "HS_Gone");
        Destroy(&step->object());
        // The model hangs under the head, not under the step, and would survive it. It is removed
        // before the name is restored, because the key depends on that name.
        if (SceneObject* model = HeadRoot->FindChild(OperationField::Key(craniotomy->name)))
            Destroy(model);
        for (const auto& m : marksParent->object().children()) Destroy(m.get());
        Frames(1);
        *animation = saved;
        *craniotomy = savedCraniotomy;
        // Reset silently and before the maximum, so that the next pass starts from a plain slider
        // and its range can only come from the new step.
        slider->SetValueWithoutNotify(0);
        slider->SetMaxValue(1);
    }
}

// Without a craniotomy there is neither a model nor a marker, yet the button must still be
// harmless to press.
TEST_F(Step04Test, NoCraniotomyInTheSessionIsLogged) {
    data->currentSession.Craniotomy = nullptr;
    Started();
    floating->onClick.Raise();
    Frames(5);
    EXPECT_GT(log.Count(Log::Level::Error), 0);
    EXPECT_EQ(HeadRoot->children().size(), 2u);  // bones and flaps only
}

}  // namespace
