// Drawing notes on the real module scene frame: strokes from drags, where they may start, the
// colour and width choices, undo and reset, and the layout changes that clear them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "app/scene_controller.h"
#include "ar/ar_controller.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/trail_renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/state_controller.h"
#include "scenes/draw_tools.h"
#include "scenes/module_scene.h"
#include "scenes/shell_templates.h"
#include "tests/support/app_fixture.h"
#include "ui/draw_controller.h"
#include "ui/pop_ups.h"
#include "ui/ui_controller.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

constexpr const char* kScene = "Test_DrawNotes";
// The scene builder returns nothing, so it leaves the parts it made here for the tests; the next
// load overwrites them.
ModuleScene built;
// Read while the scene is built, so a test must set it before Load.
bool buildWithAr = false;

void BuildTestScene(Scene&) {
    auto* controller = CreateObject("SceneController")->AddComponent<SceneController>();
    ModuleSceneOptions options;
    options.title = "Drawing notes";
    options.withAr = buildWithAr;
    built = BuildModuleScene(controller, options);
}

// Over the 3D view, clear of the bars and the tools.
const Vector2 kFrom{560, 330}, kTo{760, 360};

// Drives the built scene with simulated touches and widget events. Load must come first in a test:
// until then `draw` is null and `built` doesn't describe this test's scene.
class DrawControllerTest : public AppTest {
  protected:
    DrawControllerTest() { Registry::Get().RegisterScene(kScene, BuildTestScene); }
    // The flag is a global, so it is put back here to keep one test's choice out of the next.
    ~DrawControllerTest() override { buildWithAr = false; }
    // May be called again within a test to start a case on a new scene. Pointers taken from the
    // earlier one, `draw` included, have to be fetched afresh.
    void Load() {
        // The tests' touch positions are pixels of a 1280 by 720 screen, so the size is fixed
        // before the scene is built.
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        engine->LoadSceneNow(kScene);
        draw = built.draw;
        // The screen and the drawing bind their widgets after half a second; the loading screen
        // over the view is gone 1.1 s after the load.
        Seconds(1.2);
    }
    // Goes through the toggle, as a user would, so the screen's own wiring to the drawing is
    // tested too.
    void SetDrawing(bool on) {
        built.ui->Toggle_StartDrawing->SetIsOn(on);
        Frames(1);
    }
    InputSimulator& sim() { return Input::Simulator(); }
    // One finger from `from` to `to` in `steps` moves, a frame each.
    void Drag(Vector2 from, Vector2 to, int steps = 8) {
        // The touch gets a frame of its own before it moves, so the press is seen at `from`. From
        // kFrom to kTo in 8 steps the finger then goes 25 pixels right and 3.75 in y each frame.
        sim().BeginTouch(0, from);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            sim().MoveTouch(0, Vector2::Lerp(from, to, static_cast<float>(i) / steps));
            Frames(1);
        }
        sim().EndTouch(0);
        Frames(1);
    }
    Vector2 CentreOf(const char* name) {
        return FindObject(name)->GetComponent<RectTransform>()->screenCenter();
    }
    // Raises the button's event directly, without a touch, so no pointer goes down that could
    // itself start a stroke.
    void Click(const char* name) { FindObject(name)->GetComponent<Button>()->onClick.Raise(); }
    TrailRenderer* TrailOf(SceneObject* stroke) {
        return stroke->GetComponentInChildren<TrailRenderer>();
    }
    // Where a stroke's point is on the screen, through the drawing camera.
    Vector2 OnScreen(Vector3 world) {
        // The depth in z is dropped; only the pixel position is compared with the touches.
        Vector3 p = draw->DrawingCamera()->WorldToScreenPoint(world);
        return {p.x, p.y};
    }

    DrawController* draw = nullptr;
};

// Checks one stroke both ways: its ends on the screen, against the finger, and its points in the
// world, against the drawing plane.
TEST_F(DrawControllerTest, ADragDrawsAStrokeUnderThePointerOnThePlaneAcrossTheView) {
    Load();
    SetDrawing(true);
    ASSERT_TRUE(draw->canDraw);
    Drag(kFrom, kTo);
    ASSERT_EQ(draw->drawings.size(), 1u);
    TrailRenderer* trail = TrailOf(draw->drawings[0]);
    ASSERT_NE(trail, nullptr);
    // With fewer than two points the first and last would be the same, and the checks of the two
    // ends would mean little.
    ASSERT_GE(trail->positionCount(), 2);
    // The stroke begins where the finger went down (not at the copy's first place, nor nudged)
    // and ends where it lifted.
    Vector2 first = OnScreen(trail->points().front().position);
    Vector2 last = OnScreen(trail->points().back().position);
    EXPECT_LT(Vector2::Distance(first, kFrom), 1.0f);
    EXPECT_LT(Vector2::Distance(last, kTo), 1.0f);
    // Every point lies on the plane perpendicular to the view through `forward` from the origin.
    Vector3 forward = draw->DrawingCamera()->transform().forward();
    // The dot product is zero for the point `forward` itself and for every point reached from it
    // at right angles to the view.
    for (const auto& p : trail->points())
        EXPECT_NEAR(Vector3::Dot(p.position - forward, forward), 0, 1e-4f);
    // Nothing was chosen yet, so the stroke has the first default colour, the current width and
    // the lowest sorting order.
    EXPECT_EQ(trail->startColor, DefaultDrawColors().front().color);
    EXPECT_FLOAT_EQ(trail->startWidth, draw->currentWidth);
    EXPECT_EQ(trail->sortingOrder, DrawController::kSortingOrderBase);
    EXPECT_EQ(draw->Trail, draw->drawings[0]);
    // A note never fades away.
    Seconds(30);
    EXPECT_GE(trail->positionCount(), 2);
}

TEST_F(DrawControllerTest, NoStrokeStartsOnTheInterfaceWithTwoFingersOrWhenDrawingIsNotAllowed) {
    // Each case breaks one condition and leaves the others met, so a stroke that appears points at
    // the condition that was not kept.
    struct Case {
        const char* name;
        bool drawing;
        bool twoFingers;
        bool startOnButton;
    } cases[] = {
        {"drawing not switched on", false, false, false},
        {"two fingers", true, true, false},
        {"a touch beginning on a button", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load();
        SetDrawing(c.drawing);
        // The button case still ends at kTo, over the view, so it shows that the place where the
        // touch began decides, not where it has got to.
        Vector2 start = c.startOnButton ? CentreOf("Button_Undo") : kFrom;
        sim().BeginTouch(0, start);
        // The second finger lands before the frame runs, so no frame sees a single finger down,
        // which would be a rightful start.
        if (c.twoFingers) sim().BeginTouch(1, start + Vector2{120, 0});
        Frames(1);
        for (int i = 1; i <= 6; ++i) {
            sim().MoveTouch(0, Vector2::Lerp(start, kTo, i / 6.0f));
            if (c.twoFingers)
                sim().MoveTouch(1, Vector2::Lerp(start, kTo, i / 6.0f) + Vector2{120, 0});
            Frames(1);
        }
        sim().EndTouch(0);
        // Both fingers lift before the next frame for the same reason.
        if (c.twoFingers) sim().EndTouch(1);
        Frames(1);
        EXPECT_TRUE(draw->drawings.empty());
        EXPECT_EQ(draw->Trail, nullptr);
    }
}

// Unlike the two-finger case above, the stroke has already begun with one finger when the second
// comes down.
TEST_F(DrawControllerTest, ASecondFingerStopsTheStrokeWhereItIs) {
    Load();
    SetDrawing(true);
    sim().BeginTouch(0, kFrom);
    Frames(1);
    sim().MoveTouch(0, kFrom + Vector2{40, 0});
    Frames(1);
    ASSERT_EQ(draw->drawings.size(), 1u);
    // Taken after the first move, so it is the place the stroke must keep.
    const Vector3 before = draw->Trail->transform().position();
    sim().BeginTouch(1, {900, 300});
    for (int i = 1; i <= 5; ++i) {
        // The first finger goes on to 140 pixels right and 50 in y of kFrom, far enough that a
        // stroke still following it would show.
        sim().MoveTouch(0, kFrom + Vector2{40.0f + 20 * i, 10.0f * i});
        sim().MoveTouch(1, Vector2{900.0f + 20 * i, 300});
        Frames(1);
    }
    // Exact equality is meant: the stroke must not move at all.
    EXPECT_EQ(draw->Trail->transform().position(), before);
    EXPECT_EQ(draw->drawings.size(), 1u);
}

TEST_F(DrawControllerTest, UndoRemovesTheNewestStrokeResetRemovesAllAndNeitherMindsNone) {
    Load();
    SetDrawing(true);
    // Both buttons are pressed with nothing drawn, which must neither fail nor leave anything
    // behind.
    Click("Button_Undo");
    Click("Button_Reset");
    Frames(1);
    EXPECT_TRUE(draw->drawings.empty());

    Drag(kFrom, kTo);
    Drag(kFrom + Vector2{0, -60}, kTo + Vector2{0, -60});
    Drag(kFrom + Vector2{0, -120}, kTo + Vector2{0, -120});
    ASSERT_EQ(draw->drawings.size(), 3u);
    // Kept to compare by identity: the count alone would not show which stroke the undo took.
    SceneObject* oldest = draw->drawings[0];
    SceneObject* middle = draw->drawings[1];
    Click("Button_Undo");
    Frames(1);
    ASSERT_EQ(draw->drawings.size(), 2u);
    EXPECT_EQ(draw->drawings[0], oldest);
    EXPECT_EQ(draw->drawings[1], middle);
    // Undo doesn't make the previous stroke the current one, although two are left.
    EXPECT_EQ(draw->Trail, nullptr);
    // Counting the renderers in the scene shows that the stroke itself went, not just its entry in
    // the list.
    EXPECT_EQ(FindObjectsOfType<TrailRenderer>().size(), 2u);

    Click("Button_Reset");
    Frames(1);
    EXPECT_TRUE(draw->drawings.empty());
    EXPECT_TRUE(FindObjectsOfType<TrailRenderer>().empty());
}

TEST_F(DrawControllerTest, StrokesAreProjectedFromTheArCameraWhileArIsOn) {
    buildWithAr = true;
    Load();
    ASSERT_NE(draw->ar, nullptr);
    EXPECT_EQ(draw->DrawingCamera(), draw->drawingCameraOffAR);
    built.ui->Toggle_AR->SetIsOn(true);
    Frames(1);
    // Makes sure AR really came on, so that the camera check below tests the switch.
    ASSERT_EQ(draw->ar->currentState, ArController::State::On);
    EXPECT_EQ(draw->DrawingCamera(), built.ar->ArCamera);
    built.ui->Toggle_AR->SetIsOn(false);
    Frames(1);
    EXPECT_EQ(draw->DrawingCamera(), draw->drawingCameraOffAR);
}

TEST_F(DrawControllerTest, StrokeWidthFollowsTheDrawingCamerasLens) {
    // The expected widths follow fov / 180 * step * 0.02: a 60-degree lens with step 3 gives 0.02,
    // step 6 doubles it, and 90 degrees with step 3 gives 0.03.
    struct Case {
        float fov, step, width;
    } cases[] = {{60, 3, 0.02f}, {60, 6, 0.04f}, {90, 3, 0.03f}, {40, 3, 40.0f / 180 * 3 * 0.02f}};
    for (const Case& c : cases)
        EXPECT_NEAR(DrawController::StrokeWidth(c.fov, c.step), c.width, 1e-6f) << c.fov;

    // Through the width choices, on a 60-degree camera.
    Load();
    // The lens is set before the choice is made, so the expected width is the first case of the
    // table: 60 / 180 * 3 * 0.02 = 0.02.
    draw->drawingCameraOffAR->SetFieldOfView(60);
    ASSERT_EQ(draw->widthHotspots[0].button->object().name(), "Button_Width_3");
    draw->widthHotspots[0].button->onClick.Raise();
    EXPECT_NEAR(draw->currentWidth, 0.02f, 1e-6f);
    EXPECT_EQ(draw->Toggle_WidthImage->sprite, draw->widthHotspots[0].image);
}

TEST_F(DrawControllerTest, StrokesKeepTheirOwnColoursAndTheNewestDrawsOverTheOlder) {
    Load();
    SetDrawing(true);
    Drag(kFrom, kTo);
    built.draw->Toggle_OpenColor->SetIsOn(true);
    EXPECT_TRUE(draw->Color_Panel->activeSelf());
    // Guards the index: if the order of the colours changes, the test stops here and not at a
    // puzzling colour mismatch.
    ASSERT_EQ(draw->colorHotspots[3].button->object().name(), "Button_Color_Blue");
    draw->colorHotspots[3].button->onClick.Raise();
    Frames(1);
    // Choosing a colour closes its panel and shows the colour on the toggle.
    EXPECT_FALSE(draw->Color_Panel->activeSelf());
    const Color blue = draw->colorHotspots[3].color;
    EXPECT_EQ(draw->Toggle_Image->color(), blue);
    // Runs from 40 pixels below the first stroke's y to 40 above it, so the two cross midway, at
    // (660, 345), where the drawing order shows.
    Drag(kFrom + Vector2{0, -40}, kTo + Vector2{0, 40});
    ASSERT_EQ(draw->drawings.size(), 2u);
    TrailRenderer* older = TrailOf(draw->drawings[0]);
    TrailRenderer* newer = TrailOf(draw->drawings[1]);
    // The older stroke must not take on the colour chosen after it was drawn.
    EXPECT_EQ(older->startColor, DefaultDrawColors().front().color);
    EXPECT_EQ(newer->startColor, blue);
    EXPECT_GT(newer->sortingOrder, older->sortingOrder);
}

TEST_F(DrawControllerTest, LayoutChangesAndSwitchingDrawingOffClearEveryStroke) {
    // Each change runs on a newly loaded scene with two strokes and has one frame to clear them.
    struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"entering full screen", [this] { Click("Button_EnterFullscreen"); }},
        {"leaving full screen",
         [this] {
             // Strokes drawn in full screen go as it is left.
             Click("Button_EnterFullscreen");
             Seconds(1.2);
             // Entering full screen clears the strokes drawn before it, so another is needed for
             // the leaving to clear.
             Drag(kFrom, kTo);
             Click("Button_ExitFullscreen");
         }},
        {"drawing switched off", [this] { SetDrawing(false); }},
        {"the clear-drawing pop-up",
         [this] {
             auto* popUp = FindObject("SceneController")->AddComponent<PopUpDraw>();
             // The template is set before the component's first frame, and that frame passes
             // before the pop-up is opened.
             popUp->template_ = Registry::Get().FindTemplate(ShellTemplates::PopUpPanel);
             Frames(1);
             popUp->Execute();
             PopUpReferences* parts = popUp->GetData();
             // A failed ASSERT leaves only this lambda; the loop goes on, with the failure
             // recorded.
             ASSERT_TRUE(parts && parts->Button_Yes);
             parts->Button_Yes->onClick.Raise();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load();
        SetDrawing(true);
        Drag(kFrom, kTo);
        Drag(kFrom + Vector2{0, -60}, kTo + Vector2{0, -60});
        // Without this, a drag that drew nothing would let the case pass.
        ASSERT_FALSE(draw->drawings.empty());
        c.change();
        Frames(1);
        EXPECT_TRUE(draw->drawings.empty());
        EXPECT_TRUE(FindObjectsOfType<TrailRenderer>().empty());
    }
}

TEST_F(DrawControllerTest, TheToolsShowOnlyWhileDrawingIsOn) {
    Load();
    EXPECT_FALSE(built.drawTools->activeSelf());
    SetDrawing(true);
    EXPECT_TRUE(built.drawTools->activeSelf());
    draw->Toggle_OpenWidth->SetIsOn(true);
    EXPECT_TRUE(draw->Width_Panel->activeSelf());
    // The two choice panels open at the same place: one closes the other.
    draw->Toggle_OpenColor->SetIsOn(true);
    EXPECT_FALSE(draw->Width_Panel->activeSelf());
    EXPECT_TRUE(draw->Color_Panel->activeSelf());
    // Leaving full screen turns drawing off without the toggle's notice: the tools still go.
    Click("Button_EnterFullscreen");
    Click("Button_ExitFullscreen");
    Frames(1);
    EXPECT_FALSE(built.drawTools->activeSelf());
    // The test left the colour choice open, so this shows that it is closed along with the tools.
    EXPECT_FALSE(draw->Toggle_OpenColor->isOn());
    EXPECT_FALSE(draw->canDraw);
}

TEST_F(DrawControllerTest, ALongScribbleStaysDrawnAndSimplified) {
    Load();
    SetDrawing(true);
    // A slow wavy line across the view, a point a frame for a minute of simulated time.
    constexpr int kMoves = 3600;
    // The finger stays down for all 3600 moves, so everything belongs to one stroke.
    sim().BeginTouch(0, kFrom);
    Frames(1);
    for (int i = 1; i <= kMoves; ++i) {
        float t = static_cast<float>(i) / kMoves;
        // The line runs 300 pixels right, a twelfth of a pixel a frame, and waves 40 pixels either
        // way; 12 radians make nearly two full waves.
        sim().MoveTouch(0, kFrom + Vector2{300 * t, 40 * std::sin(t * 12.0f)});
        Frames(1);
    }
    sim().EndTouch(0);
    Frames(1);
    ASSERT_EQ(draw->drawings.size(), 1u);
    TrailRenderer* trail = TrailOf(draw->drawings[0]);
    EXPECT_GT(trail->positionCount(), 10);
    // Fewer than 900 points may remain of 3600 moves, while the lower bound above shows that the
    // waves were not flattened to a bare line.
    EXPECT_LT(trail->positionCount(), kMoves / 4);
    // Simplifying must not lose the newest point: the stroke still has to end where the finger
    // lifted.
    EXPECT_LT(Vector2::Distance(OnScreen(trail->points().back().position),
                                kFrom + Vector2{300, 40 * std::sin(12.0f)}),
              1.0f);
}

}  // namespace
