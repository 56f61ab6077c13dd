// The offline notice, the locked account buttons and the two connection pop-ups.
#include <gtest/gtest.h>

#include "account/connectivity.h"
#include "catalog/savings_controller.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "scenes/shell_templates.h"
#include "scenes/ui_builder.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Drives the connection components by switching the engine's reachability value by hand, so no
// real network is needed.
class Connectivity : public AppTest {
  protected:
    // Changes only the value. The tests step a frame afterwards before they look at the result,
    // since the controller reacts while frames run.
    void SetOnline(bool online) {
        engine->application().reachability = online
                                                 ? NetworkReachability::ReachableViaLocalAreaNetwork
                                                 : NetworkReachability::NotReachable;
    }
    void LoadDashboard() {
        engine->LoadSceneNow("NS_Dashboard");
        // Set between the load and the first frames, so that those frames already run with the
        // disclaimer value true.
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Frames(2);
    }
};

TEST_F(Connectivity, AConnectionTextWithItsOwnWordsKeepsThemOffline) {
    // The scene holds just what the controller needs: a button to lock and a text with its own
    // words. Wording and green colour are both set here so that an overwrite of either one shows
    // up in the checks at the end.
    Registry::Get().RegisterScene("Test_Connection", [](Scene&) {
        SceneObject* canvas = ui_build::MakeCanvas("Canvas");
        auto* controller =
            CreateObject("ConnectionController")->AddComponent<ConnectionController>();
        controller->login = ui_build::MakeButton(canvas, "Button_Login", "Sign in", {0.5f, 0.5f},
                                                 {0, 0}, {200, 80});
        controller->connectionText = ui_build::MakeText(canvas, "Text_Connection", "Offline mode",
                                                        {0.5f, 0.5f}, {0, 100}, {400, 80});
        controller->connectionText->SetColor(Color::green());
    });
    engine->LoadSceneNow("Test_Connection");
    auto* controller = FindObjectOfType<ConnectionController>();
    Frames(2);
    // Establishes the starting point: without it, a button that was locked from the beginning
    // would pass the offline check below.
    EXPECT_TRUE(controller->login->interactable()) << "online frames do nothing";
    SetOnline(false);
    Frames(1);
    EXPECT_FALSE(controller->login->interactable());
    EXPECT_EQ(controller->connectionText->text(), "Offline mode");
    EXPECT_EQ(controller->connectionText->color(), Color::green());
}

TEST_F(Connectivity, ConnectionLostPopUpExplainsAndCloses) {
    LoadDashboard();
    SetOnline(false);
    ASSERT_EQ(RunScript("frames 1\nclick CheckForConnection/root/Button_ConnectionHelp\n"), 0)
        << scriptErrors;
    // The pointer is kept across the click on Button_Yes and read again afterwards, so closing has
    // to deactivate the pop-up and not destroy it.
    SceneObject* copy = FindObject("PopUpConnectionLost");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->FindDescendant("txt")->GetComponent<Text>()->text(),
              PopUpConnectionLost::kText);
    // With Button_Close hidden, this pop-up is dismissed through Button_Yes; the no-wifi pop-up
    // further down uses both buttons.
    EXPECT_FALSE(copy->FindDescendant("Button_Close")->activeSelf());
    ASSERT_EQ(RunScript("click PopUpConnectionLost/Button_Yes\n"), 0) << scriptErrors;
    EXPECT_FALSE(copy->activeInHierarchy());
    // The notice's other button loads the dashboard again.
    ASSERT_EQ(
        RunScript("click CheckForConnection/root/close\nframes 1\nexpect-scene NS_Dashboard\n"), 0)
        << scriptErrors;
}

TEST_F(Connectivity, ConnectionLostTakesAPanelTheSceneAlreadyHolds) {
    Registry::Get().RegisterScene("Test_Panel", [](Scene&) {
        SceneObject* canvas = ui_build::MakeCanvas("Canvas");
        // The panel is put under the canvas before the component exists and gets a name of its
        // own, so the name tells later whether this panel or a new copy was taken.
        Instantiate(ShellTemplates::PopUpPanel, canvas)->SetName("ExistingPanel");
        auto* lost = CreateObject("Lost", canvas)->AddComponent<PopUpConnectionLost>();
        // The template is supplied as well, so the component has what it needs to make a copy;
        // that none appears shows the existing panel takes precedence.
        lost->template_ = Registry::Get().FindTemplate(ShellTemplates::PopUpPanel);
    });
    engine->LoadSceneNow("Test_Panel");
    Frames(1);
    auto* lost = FindObjectOfType<PopUpConnectionLost>();
    ASSERT_NE(lost->spawnedModel, nullptr);
    EXPECT_EQ(lost->spawnedModel->name(), "ExistingPanel");
    EXPECT_EQ(FindObject("PopUpConnectionLost"), nullptr) << "no second copy";
    // The adopted panel must be wired up like a spawned one: Execute has to reach its text through
    // references and write the message there.
    lost->Execute();
    EXPECT_EQ(lost->references->txt->text(), PopUpConnectionLost::kText);
}

TEST_F(Connectivity, NoWifiPopUpConfirmsTheQuizOrGoesBack) {
    // The last step needs a Quiz scene to switch to. An empty one is registered only if none is
    // there, so an existing registration is not replaced.
    if (!Registry::Get().FindScene("Quiz")) Registry::Get().RegisterScene("Quiz", [](Scene&) {});
    LoadDashboard();
    auto* noWifi = FindObjectOfType<PopUpNoWifi>();
    ASSERT_NE(noWifi, nullptr);
    noWifi->Execute();
    SceneObject* copy = FindObject("PopUpNoWifi");
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_EQ(copy->FindDescendant("txt")->GetComponent<Text>()->text(), PopUpNoWifi::kText);
    ASSERT_EQ(RunScript("click PopUpNoWifi/Button_Close\nexpect-active PopUpNoWifi false\n"), 0)
        << scriptErrors;
    // Button_Close has just hidden the pop-up, so this second Execute also shows that the same
    // component can open it again before Button_Yes is tried.
    noWifi->Execute();
    ASSERT_EQ(RunScript("click PopUpNoWifi/Button_Yes\nframes 1\nexpect-scene Quiz\n"), 0)
        << scriptErrors;
}

}  // namespace
