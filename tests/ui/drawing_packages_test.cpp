// The endoscopic lessons' and the AR scenes' drawing screens: the state numbers they send, their
// full-screen layouts, and the drawing they clear.
#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/screen_point.h"
#include "interaction/state_controller.h"
#include "scenes/draw_tools.h"
#include "scenes/ui_builder.h"
#include "tests/support/app_fixture.h"
#include "ui/draw_controller.h"
#include "ui/drawing_packages.h"

using namespace trephine;
using namespace trephine::ui_build;
using trephine::testing::AppTest;

namespace {

// One scene holds both drawing screens, and they share a single DrawController and a single state
// machine. Switching a screen's toggle sends a number, the state machine changes state, and the
// drawing controller's canDraw follows. Each test begins with Load(), which builds the scene,
// waits and then records the numbers the screens send. The tests then work the widgets directly
// and check panels, model scale and the list of strokes.
constexpr const char* kScene = "Test_DrawingPackages";

// Plain pointers into the scene built last. BuildTestScene refills all of them on each load, so a
// test may read them only after Load().
struct Built {
    DrawingPackage* package = nullptr;
    DrawingPackageAR* packageAr = nullptr;
    DrawController* draw = nullptr;
    RectTransform *flow = nullptr, *left = nullptr, *hiddenUp = nullptr;
    SceneObject* model = nullptr;
} built;

// Both packages drive one state machine through their containers: 1 drawing, 0 standard.
StateContainer* AddContainer(SceneObject* holder) {
    auto* container = holder->AddComponent<StateContainer>();
    container->Hotspots = {{State::Type::Draw, 1}, {State::Type::Standard, 0}};
    return container;
}

void BuildTestScene(Scene&) {
    auto* cam = CreateObject("MainCamera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition({0, 0, -3});
    cam->AddComponent<Camera>();
    auto* states = CreateObject("StateController")->AddComponent<StateController>();
    using C = StateController::Command;
    // The order matters, because the line below takes element 0 as the starting state: drawing is
    // off until a screen sends 1.
    states->PossibleStates = {{State::Type::Standard, {{C::Drawing, false}}},
                              {State::Type::Draw, {{C::Drawing, true}}}};
    states->currentState = states->PossibleStates[0];
    SceneObject* canvas = MakeCanvas("Canvas");
    DrawToolsOptions tools;
    tools.offArCamera = cam->GetComponent<Camera>();
    // Hidden from the start, so that the AR test can tell that entering full screen is what shows
    // the panel.
    tools.shown = false;
    DrawTools drawTools = BuildDrawTools(canvas, tools);
    built.draw = drawTools.controller;

    SceneObject* screen = &MakeRect(canvas, "DrawingPackage")->object();
    auto* p = built.package = screen->AddComponent<DrawingPackage>();
    AddContainer(screen);
    p->Toggle_EnterFullscreen =
        MakeToggle(screen, "Toggle_EnterFullscreen", "Full", {1, 1}, {-100, -50}, {160, 60});
    p->Button_ExitFullscreen =
        MakeButton(screen, "Button_ExitFullscreen", "Exit", {1, 1}, {-100, -130}, {160, 60});
    p->toggle_StartDrawing =
        MakeToggle(screen, "toggle_StartDrawing", "Draw", {1, 1}, {-100, -210}, {160, 60});
    p->toggle_Play = MakeToggle(screen, "toggle_Play", "Play", {0, 0}, {100, 50}, {160, 60}, true);
    built.flow =
        MakePanel(screen, "PanelMainFlow", {0.5f, 0}, {0, 100}, {600, 100})->rectTransform();
    built.left = MakePanel(screen, "Panel_Left", {0, 0.5f}, {200, 0}, {400, 600})->rectTransform();
    built.hiddenUp =
        MakePanel(screen, "Panel_Top", {0.5f, 1}, {0, -60}, {800, 120})->rectTransform();
    // Inactive before full screen is entered: the slide has to skip a hidden element, and the test
    // compares its position before and after.
    built.hiddenUp->object().SetActive(false);
    using D = UIToMove::Direction;
    // Only the left panel is seen sliding in the tests. The flow panel is expected to be inactive
    // as soon as full screen begins, and the top one to stay where it is.
    p->UiToMoves = {{built.flow, 1, 0, D::PanelMainFlowDown},
                    {built.left, 0.5f, 0, D::Left},
                    {built.hiddenUp, 0.5f, 0, D::Up}};

    SceneObject* arScreen = &MakeRect(canvas, "DrawingPackageAR")->object();
    auto* ar = built.packageAr = arScreen->AddComponent<DrawingPackageAR>();
    AddContainer(arScreen);
    ar->Toggle_EnterFullscreen =
        MakeToggle(arScreen, "Toggle_EnterFullscreenAR", "Full", {0, 1}, {100, -50}, {160, 60});
    ar->Button_ExitFullscreen =
        MakeButton(arScreen, "Button_ExitFullscreenAR", "Exit", {0, 1}, {100, -130}, {160, 60});
    ar->toggle_StartDrawing =
        MakeToggle(arScreen, "toggle_StartDrawingAR", "Draw", {0, 1}, {100, -210}, {160, 60});
    // This is the panel of the same tools that built.draw controls, so strokes added there are
    // cleared from either screen.
    ar->panelDraw = drawTools.panel;
    built.model = CreateObject("BoxModel");
    // Full screen sets the model's scale to zero and back to one, so the test reads localScale
    // rather than activeSelf.
    ar->objectsToDisable = {built.model};
}

class DrawingPackagesTest : public AppTest {
  protected:
    // The name must be registered before Load() asks the engine for the scene.
    DrawingPackagesTest() { Registry::Get().RegisterScene(kScene, BuildTestScene); }
    void Load() {
        // The size is set before the scene is built, and the expected positions (-1280 and 360)
        // follow from it.
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        engine->LoadSceneNow(kScene);
        Seconds(0.6);  // the drawing controller listens to the state machine after half a second
        // Both screens write to the same list. Subscribing after the wait keeps out whatever was
        // sent while the scene started.
        for (IChangeState* screen : {static_cast<IChangeState*>(built.package),
                                     static_cast<IChangeState*>(built.packageAr)})
            subs += screen->OnChangeState.Subscribe([this](int s) { sent.push_back(s); });
    }
    // A stroke of the drawing, as far as clearing it goes.
    void AddStroke() { built.draw->drawings.push_back(CreateObject("DrawStroke")); }

    // Numbers in the order sent, from both screens together; a test clears it before the part it
    // wants to check.
    std::vector<int> sent;
    // Kept in the fixture because the handlers must last beyond Load(). Declared after sent, it is
    // destroyed before the list its handlers write to.
    SubscriptionSet subs;
};

TEST_F(DrawingPackagesTest, TheDrawingTogglesSendOneAndZeroToTheStateMachine) {
    Load();
    for (Toggle* toggle :
         {built.package->toggle_StartDrawing, built.packageAr->toggle_StartDrawing}) {
        sent.clear();
        // No frame passes before canDraw is read, so the whole chain from toggle to drawing
        // controller has to run inside SetIsOn.
        toggle->SetIsOn(true);
        EXPECT_TRUE(built.draw->canDraw);
        toggle->SetIsOn(false);
        EXPECT_FALSE(built.draw->canDraw);
        EXPECT_EQ(sent, (std::vector<int>{1, 0}));
    }
}

TEST_F(DrawingPackagesTest, TheLessonsFullScreenHidesTheFlowSlidesWhatIsShownAndClears) {
    Load();
    DrawingPackage* p = built.package;
    // Drawing is switched on first so that leaving full screen has something to end: the toggle
    // and canDraw are both expected to be off afterwards.
    p->toggle_StartDrawing->SetIsOn(true);
    AddStroke();
    const Vector3 hiddenAt = built.hiddenUp->transform().localPosition();
    p->Toggle_EnterFullscreen->SetIsOn(true);
    // These three take effect at once; only the slide needs the wait that follows.
    EXPECT_FALSE(built.flow->object().activeSelf());
    EXPECT_FALSE(p->toggle_Play->isOn());
    EXPECT_TRUE(built.draw->drawings.empty());
    Seconds(0.6);
    Vector3 left = ScreenPositionOf(built.left->object());
    // One screen width to the left of its place at the edge: 0 - 1280 = -1280. The height stays at
    // the middle, 720 / 2 = 360.
    EXPECT_NEAR(left.x, -1280, 0.5f);
    EXPECT_NEAR(left.y, 360, 0.5f);
    EXPECT_EQ(built.hiddenUp->transform().localPosition(), hiddenAt);

    sent.clear();
    // Entering has already emptied the list, so a new stroke is needed to show that leaving clears
    // it too.
    AddStroke();
    p->Button_ExitFullscreen->onClick.Raise();
    EXPECT_TRUE(built.flow->object().activeSelf());
    EXPECT_FALSE(p->Toggle_EnterFullscreen->isOn());
    EXPECT_FALSE(p->toggle_StartDrawing->isOn());
    EXPECT_FALSE(built.draw->canDraw);
    EXPECT_TRUE(built.draw->drawings.empty());
    // Only the last number matters here, since it decides the state the machine is left in.
    EXPECT_EQ(sent.back(), 0);
    Seconds(0.6);
    EXPECT_NEAR(ScreenPositionOf(built.left->object()).x, 0, 0.5f);
}

TEST_F(DrawingPackagesTest, TheArFullScreenShrinksTheModelShowsTheToolsAndClears) {
    Load();
    DrawingPackageAR* ar = built.packageAr;
    AddStroke();
    ar->Toggle_EnterFullscreen->SetIsOn(true);
    EXPECT_EQ(built.model->transform().localScale(), Vector3::zero());
    EXPECT_TRUE(ar->panelDraw->activeSelf());
    // The panel becomes active at once, but its place on the screen is read only after a frame.
    Frames(1);
    EXPECT_NEAR(ScreenPositionOf(*ar->panelDraw).y, 0, 0.5f);
    EXPECT_TRUE(built.draw->drawings.empty());

    // As above, entering cleared the first stroke, so leaving needs one of its own.
    AddStroke();
    ar->Button_ExitFullscreen->onClick.Raise();
    EXPECT_EQ(built.model->transform().localScale(), Vector3::one());
    EXPECT_FALSE(ar->panelDraw->activeSelf());
    EXPECT_FALSE(ar->Toggle_EnterFullscreen->isOn());
    EXPECT_TRUE(built.draw->drawings.empty());
}

}  // namespace
