// The toggles that swap their look, the text-naming toggle and the pulsing highlight.
#include <gtest/gtest.h>

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "tests/support/app_fixture.h"
#include "ui/small_behaviours.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

class SmallBehaviours : public AppTest {
  protected:
    void SetUp() override {
        engine->LoadSceneNow("NS_Dashboard");
        Frames(1);
    }
};

TEST_F(SmallBehaviours, ASwapToggleChangesColourTextAndOnlyAPictureItHas) {
    SceneObject* o = CreateObject("Swap");
    auto* toggle = o->AddComponent<Toggle>();
    auto* text = CreateObject("Label", o)->AddComponent<Text>();
    auto* image = CreateObject("Icon", o)->AddComponent<Image>();
    image->sprite = "Training/Icons/mental";
    auto* swap = o->AddComponent<ToggleSwapColor>();
    swap->toCheck = toggle;
    swap->text = text;
    swap->component = image;
    swap->activeColor = Color{0, 1, 0, 1};
    swap->disabledColor = Color{1, 0, 0, 1};
    swap->activeName = "On air";
    swap->disabledName = "Off";
    swap->disableImage = "Training/Icons/manual";
    Frames(1);
    toggle->SetIsOn(true);  // no active picture: the image keeps its own
    EXPECT_EQ(text->text(), "On air");
    EXPECT_EQ(text->color().g, 1);
    EXPECT_EQ(image->sprite, "Training/Icons/mental");
    toggle->SetIsOn(false);
    EXPECT_EQ(text->text(), "Off");
    EXPECT_EQ(image->sprite, "Training/Icons/manual");
    // A key frame of the endoscopic animation shows the disabled look whatever the state.
    toggle->SetIsOnWithoutNotify(true);
    text->SetText("On air");
    swap->KeyframeReached(false);
    EXPECT_EQ(text->text(), "On air");
    swap->KeyframeReached(true);
    EXPECT_EQ(text->text(), "Off");
    EXPECT_EQ(text->color().r, 1);
    swap->SwapColor(true);  // the colour alone
    EXPECT_EQ(text->color().g, 1);
    EXPECT_EQ(text->text(), "Off");
}

TEST_F(SmallBehaviours, ANamingToggleWritesItsStateAndAPulseKeepsItsObjectsScale) {
    SceneObject* o = CreateObject("Name");
    auto* toggle = o->AddComponent<Toggle>();
    auto* text = o->AddComponent<Text>();
    auto* name = o->AddComponent<ToggleSwapTextName>();
    name->toCheck = toggle;
    name->toChange = text;
    name->trueValue = "Skin";
    name->falseValue = "Bones";
    Frames(1);
    toggle->SetIsOn(true);
    EXPECT_EQ(text->text(), "Skin");
    toggle->SetIsOn(false);
    EXPECT_EQ(text->text(), "Bones");

    SceneObject* hotspot = CreateObject("Hotspot");
    auto* pulse = hotspot->AddComponent<PulsingFX>();
    pulse->transitionTime = 0.5f;
    Frames(10);
    EXPECT_NE(hotspot->transform().localScale().x, 1.0f);  // pulsing
    Seconds(3);  // one pulse after another, never piling up: it comes back to its own size
    float largest = 0;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        largest = std::max(largest, hotspot->transform().localScale().x);
    }
    EXPECT_LE(largest, 1.5f + 1e-3f);
}

}  // namespace
