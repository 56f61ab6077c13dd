// The endoscopic approach under its slider: the stops at each marker and the resume, the
// slider's maximum, the end of the played part, the slider's press and release, the endoscope
// mode's jump to the next marker, and marker files out of step with the model.
#include <gtest/gtest.h>

#include "catalog/data_service.h"
#include "engine/input/input.h"
#include "tests/modules/tns_fixture.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

constexpr const char* kScene = "Endoscope step under test";

class TnsAnimationTest : public EngineTest {
  protected:
    void Load(float sliderMax = 40, std::vector<std::string> hotspots = kTnsHotspots) {
        Registry::Get().RegisterScene(
            kScene, [sliderMax, hotspots](Scene&) { parts = BuildTnsStep(sliderMax, hotspots); });
        engine->LoadSceneNow(kScene);
        announced.clear();
        keyframes.clear();
        subs += a().OnTimeStampChange.Subscribe(
            [this](SceneObject* o) { announced.push_back(o ? o->name() : "(none)"); });
        subs += a().OnKeyframeReached.Subscribe([this](bool v) { keyframes.push_back(v); });
        Seconds(0.2);  // the step shows the approach's first tenth of a second as it starts
    }
    static TNS_AnimationController& a() { return *parts.animation; }
    static TNS_Step02& s() { return *parts.step; }
    static Slider& slider() { return *a().Slider_Animation; }
    static float Endoscope() {
        return a().Root_Animation->FindDescendant("Endoscope")->transform().localPosition().z;
    }
    void PressNext() { a().button_nextFrame->onClick.Raise(); }
    // Plays until play stops by itself (bounded).
    void PlayOn() {
        for (int i = 0; i < 60 * 70 && a().isAnimationPlaying; ++i) Frames(1);
    }

    static TnsStepParts parts;
    std::vector<std::string> announced;
    std::vector<bool> keyframes;
    SubscriptionSet subs;
};
TnsStepParts TnsAnimationTest::parts;

TEST_F(TnsAnimationTest, TheSlidersMaximumBecomesThePlayedPartOnlyWhenAuthoredAt40) {
    Load(40);
    EXPECT_FLOAT_EQ(slider().maxValue(), 50);  // the first closing marker
    EXPECT_FLOAT_EQ(a().WholeAnimationLenght, kTnsClipLength);
    EXPECT_EQ(a().timeMarkers.size(), 8u);
    // The ticks stand along the bar in proportion to their times.
    auto x = [](SceneObject* t) { return t->GetComponent<RectTransform>()->anchoredPosition().x; };
    EXPECT_FLOAT_EQ(x(a().timeMarkers[1]), 400.0f / 50 * 6);
    Load(60);
    EXPECT_FLOAT_EQ(slider().maxValue(), 60);
}

TEST_F(TnsAnimationTest, PlayStopsAtEachMarkerAnnouncesItsHotspotAndResumesWithNext) {
    Load();
    ASSERT_TRUE(a().isAnimationSelected);  // the step opened the view as it started
    EXPECT_TRUE(a().Panel_UI->activeSelf());
    EXPECT_EQ(announced.front(), "HS_Nostril");
    announced.clear();

    PressNext();
    EXPECT_EQ(keyframes.back(), false);
    EXPECT_TRUE(a().isAnimationPlaying);
    EXPECT_FALSE(a().button_nextFrame->interactable());
    PlayOn();
    EXPECT_NEAR(slider().value(), 6, 0.02);
    EXPECT_NEAR(Endoscope(), 6, 0.05);  // the clip shows the slider's time
    EXPECT_EQ(announced.back(), "HS_MiddleTurbinate");
    EXPECT_TRUE(a().button_nextFrame->interactable());
    EXPECT_EQ(keyframes.back(), true);
    EXPECT_FALSE(s().Toggle_Pause->isOn());  // turned off without pausing anything
    EXPECT_NE(a().Text_TimeMarkers->text().find("Nasal phase"), std::string::npos);

    PressNext();
    PlayOn();
    EXPECT_NEAR(slider().value(), 12, 0.02);
    EXPECT_EQ(announced.back(), "HS_NasoseptalFlap");
    EXPECT_NE(a().Text_TimeMarkers->text().find("Middle turbinate"), std::string::npos);
}

TEST_F(TnsAnimationTest, PastTheLastMarkerPlayEndsAtThePartsEndWithoutAnnouncingIt) {
    Load();
    slider().SetValue(42);  // the last opening marker
    a().UpdateUi(42);
    EXPECT_FLOAT_EQ(a().nextAnimationValue->time, 50);
    announced.clear();
    PressNext();
    PlayOn();
    EXPECT_FLOAT_EQ(slider().value(), 50);
    EXPECT_FALSE(a().isAnimationPlaying);
    EXPECT_TRUE(announced.empty());  // the last 2 % of the bar announces nothing
    EXPECT_FALSE(a().button_nextFrame->interactable());
    EXPECT_EQ(keyframes.back(), true);
}

TEST_F(TnsAnimationTest, DraggingPastMarkersStopsAtNoneAndReleaseShowsTheLastPassed) {
    Load();
    PressNext();
    Frames(2);
    a().PointerDown();
    EXPECT_FALSE(a().isAnimationPlaying);
    auto& mouse = InputSystem::Current().simulator;
    mouse.PressMouseButton(0);
    Frames(1);
    announced.clear();
    for (float t : {8.0f, 15.0f, 20.0f}) slider().SetValue(t);
    EXPECT_TRUE(announced.empty());
    mouse.ReleaseMouseButton(0);
    Frames(1);
    s().Toggle_Pause->SetIsOnWithoutNotify(false);
    a().isPaused = false;
    a().PointerUp();
    EXPECT_TRUE(a().isAnimationPlaying);
    EXPECT_EQ(a().Text_TimeMarkers->text().rfind("Sphenoid ostium", 0), 0u);
    EXPECT_FLOAT_EQ(a().nextAnimationValue->time, 24);
    EXPECT_TRUE(s().Toggle_Pause->isOn());  // the release turned play back on

    // Released at 0, or while paused by the user, play does not resume.
    slider().SetValue(0);
    a().PointerUp();
    EXPECT_FALSE(a().isAnimationPlaying);
    slider().SetValue(10);
    a().isPaused = true;
    a().PointerUp();
    EXPECT_FALSE(a().isAnimationPlaying);
}

TEST_F(TnsAnimationTest, EndoscopeModeJumpsToTheNextMarkerAndHoldsTheSlider) {
    Load();
    PressNext();
    Frames(30);  // half a second into the first stage
    s().Toggle_Endoscope->SetIsOn(true);
    EXPECT_FLOAT_EQ(slider().value(), 6);
    EXPECT_FALSE(a().isAnimationPlaying);
    EXPECT_TRUE(a().isPaused);
    EXPECT_FALSE(slider().interactable());
    EXPECT_FALSE(a().button_nextFrame->object().activeSelf());
    EXPECT_FALSE(s().Toggle_Pause->object().activeSelf());
    Frames(30);
    EXPECT_FLOAT_EQ(slider().value(), 6);  // time stays while the endoscope has it

    s().cameraDummy->transform().SetLocalEulerAngles({10, 20, 0});
    s().Toggle_Endoscope->SetIsOn(false);
    EXPECT_TRUE(slider().interactable());
    EXPECT_TRUE(a().button_nextFrame->object().activeSelf());
    EXPECT_TRUE(s().Toggle_Pause->object().activeSelf());
    EXPECT_EQ(s().cameraDummy->transform().localRotation(), Quaternion::identity());
}

TEST_F(TnsAnimationTest, MarkerFilesOutOfStepWithTheModelAreLoggedAndPlayedThrough) {
    // Fewer hotspots than markers: the model lacks two, and has one no marker names.
    std::vector<std::string> hotspots = kTnsHotspots;
    hotspots.erase(hotspots.begin() + 1, hotspots.begin() + 3);
    hotspots.push_back("HS_Extra");
    Load(40, hotspots);
    EXPECT_TRUE(log.Contains("HS_MiddleTurbinate"));
    EXPECT_TRUE(log.Contains("HS_Extra"));
    announced.clear();
    PressNext();
    PlayOn();
    EXPECT_NEAR(slider().value(), 6, 0.02);  // the stop is kept without its hotspot
    EXPECT_EQ(announced.size(), 1u);         // the last hotspot found stays the target
    EXPECT_EQ(announced.back(), "HS_Nostril");
    PressNext();
    PlayOn();
    PressNext();
    PlayOn();
    EXPECT_NEAR(slider().value(), 18, 0.02);
    EXPECT_EQ(announced.back(), "HS_SphenoidOstium");
}

TEST_F(TnsAnimationTest, ASliderEndingBeforeTheNextStopEndsPlayThereLogged) {
    Load(28);  // authored shorter than the part
    slider().SetValue(26);
    a().UpdateUi(26);
    PressNext();
    PlayOn();
    EXPECT_FLOAT_EQ(slider().value(), 28);
    EXPECT_FALSE(a().isAnimationPlaying);
    EXPECT_TRUE(log.Contains("fine della barra"));
}

TEST_F(TnsAnimationTest, PreviousFrameGoesToTheStartOfThePreviousSegment) {
    Load();
    // From inside a segment to the start of the one before; from the first two segments to the
    // first marker; past the last marker (the end of the part has no title) nothing moves.
    for (auto [at, back] : {std::pair{20.0f, 12.0f}, {4.0f, 0.0f}, {44.0f, 44.0f}}) {
        slider().SetValue(at);
        a().UpdateUi(at);
        a().PreviousFrame();
        EXPECT_FLOAT_EQ(slider().value(), back) << at;
    }
}

TEST_F(TnsAnimationTest, TheTriggerMovesItsTargetToTheLayerWhileTheScaleIsZero) {
    Load();
    SceneObject* o = CreateObject("Trigger");
    auto* t = o->AddComponent<TNS_AnimationTrigger>();
    t->trigger = CreateObject("Scaled");
    t->target = CreateObject("Target");
    t->layerNumber = 9;
    t->trigger->transform().SetLocalScale(Vector3::zero());
    Frames(1);
    EXPECT_EQ(t->target->layer(), 9);
    t->trigger->transform().SetLocalScale({0.5f, 0.5f, 0.5f});
    Frames(1);
    EXPECT_EQ(t->target->layer(), 0);
}

}  // namespace
