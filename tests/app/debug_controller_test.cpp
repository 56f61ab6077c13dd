// The debug overlay: how published lines meet the shown text, and the connection status it
// raises frame by frame.
#include <gtest/gtest.h>

#include "app/debug_controller.h"
#include "engine/core/config.h"
#include "engine/ui/graphic.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// A minimal source of debug lines: a component, so it can sit in a scene, and an IDebug, so it has
// the event the tests raise.
class Publisher : public Component, public IDebug {};

class DebugOverlay : public EngineTest {
  protected:
    // Builds a publisher and the overlay without linking them; the controller has to find the
    // publisher on its own. Without a text, debugTexT stays null.
    void Build(bool withText) {
        Registry::Get().RegisterScene("Test_Debug", [this, withText](Scene&) {
            publisher = CreateObject("Publisher")->AddComponent<Publisher>();
            SceneObject* o = CreateObject("DebugController");
            debug = o->AddComponent<DebugController>();
            if (withText) {
                o->AddComponent<RectTransform>();
                debug->debugTexT = o->AddComponent<Text>();
            }
        });
        engine->LoadSceneNow("Test_Debug");
        // Subscribed after loading but before the first frame, early enough to catch the status
        // reported at the start.
        statuses = debug->OnConnectionStatus.Subscribe([this](bool s) { raised.push_back(s); });
    }
    void SetOnline(bool online) {
        engine->application().reachability =
            online ? NetworkReachability::ReachableViaCarrierDataNetwork
                   : NetworkReachability::NotReachable;
    }

    Publisher* publisher = nullptr;
    DebugController* debug = nullptr;
    std::vector<bool> raised;
    Subscription statuses;
};

TEST_F(DebugOverlay, LinesReplaceOrAppend) {
    Build(true);
    Frames(1);
    using Mode = DebugController::Mode;
    // Each additive line is appended with a line break, even when it repeats the one before. The
    // suppletive line below drops all earlier text and still gets its own closing break.
    publisher->OnDebugUpdate.Raise("Getting User...", Mode::Additive);
    publisher->OnDebugUpdate.Raise("Getting User...", Mode::Additive);
    EXPECT_EQ(debug->debugTexT->text(), "Getting User...\nGetting User...\n");
    publisher->OnDebugUpdate.Raise("User: a@b.example,\nRegistration Completed!", Mode::Suppletive);
    EXPECT_EQ(debug->debugTexT->text(), "User: a@b.example,\nRegistration Completed!\n");
}

TEST_F(DebugOverlay, LinesAreShownOnlyWithTheDebugSetting) {
    for (bool shown : {false, true}) {
        // Set before the scene is built, so the overlay starts with the value under test. The
        // setting decides only whether the text is enabled; the line is written in both rounds.
        Config::Get().Set(DebugController::kShowSetting, shown);
        Build(true);
        Frames(1);
        publisher->OnDebugUpdate.Raise("Getting User...", DebugController::Mode::Additive);
        EXPECT_EQ(debug->debugTexT->text(), "Getting User...\n") << "kept either way";
        EXPECT_EQ(debug->debugTexT->enabled(), shown);
    }
    // The loop ends with the setting on, so it is switched off again in the shared configuration.
    Config::Get().Set(DebugController::kShowSetting, false);
}

TEST_F(DebugOverlay, WithoutATextLinesAreDropped) {
    Build(false);
    Frames(1);
    // Raising the event with no text to write to must pass without a crash.
    publisher->OnDebugUpdate.Raise("ignored", DebugController::Mode::Additive);
    EXPECT_EQ(debug->debugTexT, nullptr);
}

TEST_F(DebugOverlay, LostConnectionIsRaisedEveryFrameAndItsReturnOnce) {
    SetOnline(true);
    Build(true);
    Frames(3);  // the start reports once, online frames after it nothing
    EXPECT_EQ(raised, std::vector<bool>{true});
    EXPECT_TRUE(debug->CheckForConnection());
    SetOnline(false);
    Frames(3);
    // One entry from the start, then one false for each of the three offline frames.
    EXPECT_EQ(raised, (std::vector<bool>{true, false, false, false}));
    EXPECT_FALSE(debug->lastConnectionStatus);
    SetOnline(true);
    Frames(3);
    // Three frames online again add a single true, for the change and not for each frame.
    EXPECT_EQ(raised, (std::vector<bool>{true, false, false, false, true}));
}

}  // namespace
