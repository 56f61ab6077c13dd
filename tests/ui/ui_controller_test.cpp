// The module screen on the real module scene frame: selection buttons, full screen and lens shift,
// drawing and AR toggles, the menu.
#include <gtest/gtest.h>

#include "app/scene_controller.h"
#include "ar/ar_controller_events.h"
#include "catalog/data_service.h"
#include "catalog/data_types.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "interaction/screen_point.h"
#include "scenes/ui_builder.h"
#include "scenes/module_scene.h"
#include "tests/support/app_fixture.h"
#include "ui/pop_ups.h"
#include "ui/ui_controller.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// These tests run the real module screen, built by BuildModuleScene, with a counting stub as its
// drawing and one extra element that is shown only in the normal layout. Load() sets the screen
// size, builds the scene and waits until the widgets are bound; nothing may be clicked before
// that. The tests then raise widget or controller events and follow the results through the
// screen's own events, panel positions, the camera's lens shift and whether the camera may rotate.
constexpr const char* kScene = "Test_ModuleScreen";

// Stands in for the drawing notes: counts the clears.
class DrawingStub : public Component, public IResetDraw {
  public:
    // Tests compare it with a value read just before the action, so clears made earlier do not
    // matter.
    int resets = 0;
    void ResetDraw() override { ++resets; }
};

// The last scene built, with a ToggleOn element added to the screen's slides.
ModuleScene built;
// Read while the scene is being built, so it has to be set before Load(). It outlives the test, so
// it must be set back to false afterwards or the next scene would be built with AR too.
bool buildWithAr = false;
SceneObject* onlyInNormalLayout = nullptr;

void BuildTestScene(Scene&) {
    auto* controller = CreateObject("SceneController")->AddComponent<SceneController>();
    ModuleSceneOptions options;
    options.title = "Module screen";
    options.withAr = buildWithAr;
    options.withDrawing = false;  // the stub below is the scene's only drawing
    built = BuildModuleScene(controller, options);
    CreateObject("DrawController")->AddComponent<DrawingStub>();
    onlyInNormalLayout = CreateObject("Legend", built.screen);
    onlyInNormalLayout->AddComponent<RectTransform>();
    // The 0.4 s delay shows only on the way back: the element hides at once on entering full
    // screen and reappears 0.4 s after leaving it.
    built.ui->UiToMoves.push_back(
        {onlyInNormalLayout, 1, 0.4f, SceneUI::UIToMove::Direction::ToggleOn});
}

class UiControllerTest : public AppTest {
  protected:
    UiControllerTest() { Registry::Get().RegisterScene(kScene, BuildTestScene); }
    // Landscape unless a test asks otherwise; the full-screen test passes a portrait size, on
    // which its expected positions depend.
    UiController* Load(int width = 1280, int height = 720) {
        engine->application().screenWidth = width;
        engine->application().screenHeight = height;
        engine->LoadSceneNow(kScene);
        ui = built.ui;
        Seconds(0.6);  // the screen binds its widgets after half a second
        return ui;
    }
    // Inactive objects are found as well: the tests look up closed panels and the hidden exit
    // button through it.
    SceneObject* Find(const char* name) { return FindObject(name); }
    // Raises the click event directly, without a raycast, so it does not show whether the button
    // could be reached by a pointer. The name must belong to an object with a Button.
    void Click(const char* name) { Find(name)->GetComponent<Button>()->onClick.Raise(); }
    DrawingStub* drawing() { return FindObjectOfType<DrawingStub>(); }

    UiController* ui = nullptr;
};

TEST_F(UiControllerTest, EachRequestedRecordGetsAButtonLabelledUpToItsFirstUnderscore) {
    Load();
    Craniotomy pterional, retro;
    // Two underscores here, to show that the label is cut at the first: "Pterional". The other
    // name has none and is kept whole.
    pterional.name = "Pterional_Left_Extended";
    retro.name = "Retrosigmoid";
    pterional.genre = retro.genre = DataType::Genre::Craniotomy;
    built.controller->OnButtonCreation.Raise(&pterional);
    built.controller->OnButtonCreation.Raise(&retro);
    Frames(1);
    ASSERT_EQ(ui->createdButtons().size(), 2u);
    Button* first = ui->createdButtons()[0];
    EXPECT_EQ(first->object().parent(), built.ButtonParent);
    EXPECT_EQ(first->GetComponentInChildren<Text>()->text(), "Pterional");
    EXPECT_EQ(ui->createdButtons()[1]->GetComponentInChildren<Text>()->text(), "Retrosigmoid");
    EXPECT_EQ(first->GetComponent<Image>()->color(), ui->buttonColor);
    EXPECT_EQ(first->transform().localScale(), Vector3::one());

    // Both handlers append to this one list, so comparing it at the end checks their order: the
    // record is announced first, then the selected button.
    std::vector<std::string> order;
    auto a = ui->OnUiControllerButtonClicked.Subscribe([&](DataType* r) {
        EXPECT_EQ(DataService::Instance().currentSession.Craniotomy, r);  // stored first
        order.push_back("clicked " + r->name);
    });
    auto b = ui->OnButtonSelected.Subscribe([&](SceneObject* button, Color c) {
        EXPECT_EQ(button, &first->object());
        EXPECT_EQ(c, ui->buttonColor);
        order.push_back("selected");
    });
    first->onClick.Raise();
    EXPECT_EQ(order, (std::vector<std::string>{"clicked Pterional_Left_Extended", "selected"}));
}

TEST_F(UiControllerTest, WithoutAParentOrTemplateNoButtonIsMadeAndTheLogSaysWhy) {
    Load();
    // Taken away after the screen has bound its widgets, so it is the creation request that has to
    // notice the gap, make no button and log the reason.
    ui->buttonTemplate = nullptr;
    Craniotomy c;
    c.name = "Pterional";
    built.controller->OnButtonCreation.Raise(&c);
    EXPECT_TRUE(ui->createdButtons().empty());
    EXPECT_TRUE(log.Contains(UiController::kMissingButtonParts));
}

TEST_F(UiControllerTest, FullScreenSlidesThePanelsOffAndShiftsTheImage) {
    Load(1080, 1920);
    // Screen positions for 1080 x 1920. Each panel leaves by a whole screen in its own direction:
    // left 0 - 1080 = -1080, top 1920 + 1920 = 3840, bottom 0 - 1920 = -1920. The other coordinate
    // does not change.
    struct Case {
        const char* panel;
        Vector2 entering, leaving;
    } cases[] = {
        {"Panel_Left", {-1080, 960}, {0, 960}},
        {"Panel_Top", {540, 3840}, {540, 1920}},
        {"Panel_Bottom", {540, -1920}, {540, 0}},
    };
    for (const Case& c : cases) {  // the normal layout was laid out when the screen started
        Vector3 p = ScreenPositionOf(*Find(c.panel));
        EXPECT_NEAR(p.x, c.leaving.x, 0.5f) << c.panel;
        EXPECT_NEAR(p.y, c.leaving.y, 0.5f) << c.panel;
    }
    std::vector<bool> toggled;
    auto sub = ui->OnFullScreenToggled.Subscribe([&](bool v) { toggled.push_back(v); });
    int resetsBefore = drawing()->resets;

    Click("Button_EnterFullscreen");
    EXPECT_FALSE(onlyInNormalLayout->activeSelf());            // ToggleOn: hidden at once
    EXPECT_TRUE(Find("Button_ExitFullscreen")->activeSelf());  // ToggleOff: shown at once
    // Long enough for both the slides and the lens shift to finish.
    Seconds(1.1);
    for (const Case& c : cases) {
        Vector3 p = ScreenPositionOf(*Find(c.panel));
        EXPECT_NEAR(p.x, c.entering.x, 0.5f) << c.panel;
        EXPECT_NEAR(p.y, c.entering.y, 0.5f) << c.panel;
    }
    // Full screen moves the vertical shift from -0.45 to -0.25; the horizontal one stays at
    // exactly 0.
    EXPECT_NEAR(built.MainCamera->lensShift.y, -0.25f, 1e-5);
    EXPECT_EQ(built.MainCamera->lensShift.x, 0);

    Click("Button_ExitFullscreen");
    Seconds(0.3);
    EXPECT_FALSE(onlyInNormalLayout->activeSelf());  // shown again after its 0.4 s delay
    // The exit button is the opposite case: it appears at once on entering but is still there 0.3
    // s after leaving.
    EXPECT_TRUE(Find("Button_ExitFullscreen")->activeSelf());
    // Now 0.3 + 0.8 = 1.1 s after the click, past the delays and the slides back.
    Seconds(0.8);
    EXPECT_TRUE(onlyInNormalLayout->activeSelf());
    EXPECT_FALSE(Find("Button_ExitFullscreen")->activeSelf());
    Vector3 left = ScreenPositionOf(*Find("Panel_Left"));
    EXPECT_NEAR(left.x, 0, 0.5f);
    EXPECT_NEAR(left.y, 960, 0.5f);
    EXPECT_NEAR(built.MainCamera->lensShift.y, -0.45f, 1e-5);
    EXPECT_EQ(toggled, (std::vector<bool>{true, false}));
    // One clear on entering and one on leaving.
    EXPECT_EQ(drawing()->resets, resetsBefore + 2);
}

TEST_F(UiControllerTest, LeavingFullScreenWhileDrawingEndsTheDrawingState) {
    Load();
    std::vector<bool> drawn;
    auto sub = UiController::OnDrawToggled.Subscribe([&](bool v) { drawn.push_back(v); });
    std::vector<int> states;
    auto s = ui->OnChangeState.Subscribe([&](int v) { states.push_back(v); });
    Seconds(1);  // the camera has started
    EXPECT_TRUE(built.camera->canRotate);
    Click("Button_EnterFullscreen");
    // The toggle is switched on only after entering, so that full screen is left while a drawing
    // is in progress.
    auto* draw = Find("Toggle_StartDrawing")->GetComponent<Toggle>();
    draw->SetIsOn(true);
    EXPECT_FALSE(built.camera->canRotate);  // the drawing state holds the camera
    // Read after entering, so that only the clear made on leaving is counted.
    int resets = drawing()->resets;
    Click("Button_ExitFullscreen");
    // Switching the toggle on sends 2. Leaving sends 1 just once, even though it also switches the
    // toggle off, and the drawing events likewise hold a single false.
    EXPECT_EQ(states, (std::vector<int>{2, 1}));
    EXPECT_EQ(drawn, (std::vector<bool>{true, false}));
    EXPECT_EQ(drawing()->resets, resets + 1);
    EXPECT_TRUE(built.camera->canRotate);
    EXPECT_FALSE(draw->isOn());
}

TEST_F(UiControllerTest, TheMenuShowsPanelsMailsAndExitsAndCanRepeatAnEntry) {
    Load();
    auto* menu = Find("HamburgerMenu")->GetComponent<Dropdown>();
    SceneObject* credits = Find("panel_Credits");
    SceneObject* biblio = Find("panel_Bibliography");
    menu->SetValue(0);
    EXPECT_TRUE(credits->activeSelf());
    // Without this return, the menu would still stand on entry 0 and choosing it again would not
    // be a change.
    EXPECT_EQ(menu->value(), 4);  // back to the resting entry
    credits->FindChild("Button_Close")->GetComponent<Button>()->onClick.Raise();
    EXPECT_FALSE(credits->activeSelf());
    menu->SetValue(0);  // the same entry again
    EXPECT_TRUE(credits->activeSelf());
    // Opening one panel closes the other, so the credits need no click on their own close button.
    menu->SetValue(1);
    EXPECT_TRUE(biblio->activeSelf());
    EXPECT_FALSE(credits->activeSelf());
    menu->SetValue(2);
    // The application keeps a list of the addresses it was asked to open, which lets the test read
    // the mail entry's result.
    ASSERT_FALSE(engine->application().openedUrls.empty());
    EXPECT_EQ(engine->application().openedUrls.back(), "mailto:support@trephine-training.example");
    menu->SetValue(3);
    // The confirmation is looked up a frame after the entry is chosen.
    Frames(1);
    SceneObject* confirm = FindObject("PopUpSceneLoader");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->activeInHierarchy());
    SceneObject* txt = confirm->FindDescendant("txt");
    ASSERT_NE(txt, nullptr);
    EXPECT_EQ(txt->GetComponent<Text>()->text(), "Exit this Module?");
}

TEST_F(UiControllerTest, TheMenusPanelsLieOverWhatTheStepAddsToTheScreenLater) {
    Load();
    Seconds(1);  // the loading screen has faded away
    // A step's own panel, added to the screen after the frame was built, covering the centre.
    ui_build::MakePanel(built.screen, "StepPanel", {0.5f, 0.5f}, {0, 0}, {1920, 1080});
    auto* menu = Find("HamburgerMenu")->GetComponent<Dropdown>();
    // The second entry is chosen while the first panel is still open, so the bibliography has to
    // come out above both the step's panel and the credits.
    for (int entry : {0, 1}) {
        SceneObject* shown = Find(entry == 0 ? "panel_Credits" : "panel_Bibliography");
        menu->SetValue(entry);
        Frames(1);
        // The ray goes through the centre of the menu's panel, which the step's panel covers as
        // well, so the hit tells which of them lies on top.
        Graphic* top = EventSystem::current().Raycast(shown->GetComponent<RectTransform>()->screenCenter());
        ASSERT_NE(top, nullptr) << entry;
        // The topmost graphic may be a text or button inside the panel, so its ancestry is checked
        // rather than the panel itself.
        EXPECT_TRUE(top->transform().IsChildOf(shown->transform())) << entry;
    }
}

TEST_F(UiControllerTest, HomeAsksForTheExitConfirmation) {
    Load();
    int asked = 0;
    auto sub = ui->OnPopUp.Subscribe([&] { ++asked; });
    Click("Button_Home");
    Frames(1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(FindObject("PopUpSceneLoader")->activeInHierarchy());
    EXPECT_EQ(FindObject("Button_Exit"), nullptr);  // the screen's Home replaces the shell's button
}

TEST_F(UiControllerTest, TheArToggleSwitchesStateAnnouncesItselfAndWakesTheArView) {
    buildWithAr = true;
    Load();
    buildWithAr = false;
    Seconds(1);
    int arToggles = 0;
    auto a = UiController::OnARToggle.Subscribe([&] { ++arToggles; });
    std::vector<bool> drawn;
    auto d = UiController::OnDrawToggled.Subscribe([&](bool v) { drawn.push_back(v); });
    // The AR view starts asleep, which makes the toggle the cause of its waking.
    ASSERT_FALSE(built.ui->Ar_GO->activeSelf());
    auto* ar = Find("Toggle_AR")->GetComponent<Toggle>();
    ar->SetIsOn(true);
    EXPECT_TRUE(built.ui->Ar_GO->activeSelf());
    EXPECT_FALSE(built.camera->canRotate);  // state 3: the AR state
    ar->SetIsOn(false);
    EXPECT_TRUE(built.camera->canRotate);
    // This event carries no value and is raised for both switches, on and off; the direction can
    // be read from the drawing event, which gives true and then false.
    EXPECT_EQ(arToggles, 2);
    EXPECT_EQ(drawn, (std::vector<bool>{true, false}));
    // Switching AR off gives the camera its rotation back but leaves the view's object active.
    EXPECT_TRUE(built.ui->Ar_GO->activeSelf());
}

TEST_F(UiControllerTest, TheLensShiftFollowsTheCameraTheArControllerAnnounces) {
    Load();
    SceneObject* arObject = CreateObject("ArCamera");
    auto* arCamera = arObject->AddComponent<Camera>();
    // A bare camera is enough: raising the event is what makes the screen take it as
    // currentCamera, with no AR session running.
    ArController::OnCameraChange.Raise(arCamera);
    EXPECT_EQ(ui->currentCamera, arCamera);
    Click("Button_EnterFullscreen");
    Seconds(1.1);
    EXPECT_NEAR(arCamera->lensShift.y, -0.25f, 1e-5);
    // Only the current camera is shifted, so the main camera keeps the value of the normal layout.
    EXPECT_NEAR(built.MainCamera->lensShift.y, -0.45f, 1e-5);
}

}  // namespace
