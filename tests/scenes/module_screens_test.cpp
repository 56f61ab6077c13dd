// The craniotomy module's screens as a user sees them, through the real scenes and the driver: the
// floating next button beside each hotspot of the opening and closing, hidden after the last stage
// and under pop-ups; the 3D view below the header; the text panels, their scroll bars and wheel;
// the chosen button's look; the axis toggles' margin; the menu's dark list; the upside-down head.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "catalog/data_service.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "interaction/next_frame_button.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "scenes/ui_builder.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::OperationField::Key;
using trephine::testing::AppTest;

namespace {

std::string Number(float v) {
    return std::to_string(v);
}

class ModuleScreens : public AppTest {
  protected:
    // The named object's screen rect; "A/B" is the B under A.
    static Rect ScreenRectOf(const std::string& name) {
        auto slash = name.find('/');
        SceneObject* o = slash == std::string::npos ? FindObject(name) : [&]() -> SceneObject* {
            SceneObject* above = FindObject(name.substr(0, slash));
            return above ? above->FindDescendant(name.substr(slash + 1)) : nullptr;
        }();
        EXPECT_NE(o, nullptr) << name;
        auto* rt = o ? o->GetComponent<RectTransform>() : nullptr;
        return rt ? rt->screenRect() : Rect{};
    }
    static bool Overlap(const Rect& a, const Rect& b) {
        return !UiRect::Empty(UiRect::Intersect(a, b));
    }
    float ScreenHeight() const { return static_cast<float>(engine->application().screenHeight); }
    float ScreenWidth() const { return static_cast<float>(engine->application().screenWidth); }
    // Canvas units to pixels on the module screens (1920 x 1080 reference, expanded).
    float Scale() const { return std::min(ScreenWidth() / 1920, ScreenHeight() / 1080); }
    void Run(const std::string& script) { ASSERT_EQ(RunScript(script), 0) << scriptErrors; }
};

// ---- the floating next button ---------------------------------------------------------------

struct Field {
    const char* craniotomy;
    bool left;
};

class FloatingButton : public ModuleScreens, public ::testing::WithParamInterface<Field> {
  protected:
    const AnimationData& StartSession() {
        return StartCraniotomySession(GetParam().craniotomy, GetParam().left);
    }
    // Where the button stands against the hotspot it follows and the screen around it.
    void ExpectBesideItsHotspot(const std::string& marker) {
        SCOPED_TRACE(marker);
        auto* next = FindObjectOfType<NextFrameButton>();
        ASSERT_NE(next, nullptr);
        ASSERT_NE(next->target, nullptr);
        EXPECT_EQ(next->target->name(), marker);
        EXPECT_TRUE(next->shown());
        Camera* camera = Camera::main();
        Vector3 s = camera->WorldToScreenPoint(next->target->transform().position());
        ASSERT_GT(s.z, 0);
        const Vector2 hotspot{s.x, s.y};
        const Rect button = ScreenRectOf("NextFrameButton");
        EXPECT_FALSE(button.Contains(hotspot)) << "the hotspot stays in view";
        // Clear of the hotspot's surroundings: its nearest edge some way off.
        float dx = std::max({button.xMin() - s.x, 0.0f, s.x - button.xMax()});
        float dy = std::max({button.yMin() - s.y, 0.0f, s.y - button.yMax()});
        EXPECT_GT(std::sqrt(dx * dx + dy * dy), 20 * Scale());
        // Inside the 3D view, clear of the panels and the header.
        const Rect view = camera->pixelRect();
        EXPECT_TRUE(button.xMin() >= view.xMin() && button.xMax() <= view.xMax() &&
                    button.yMin() >= view.yMin() && button.yMax() <= view.yMax())
            << button.x << " " << button.y;
        for (const char* panel : {"Panel_Left", "Panel_Bottom", "ChoicesStrip", "Panel_Top"})
            EXPECT_FALSE(Overlap(button, ScreenRectOf(panel))) << panel;
        // On the side facing the middle of the free view (between the left panel and the right
        // edge, the strip and the bottom bar).
        Rect left = ScreenRectOf("Panel_Left"), bottom = ScreenRectOf("Panel_Bottom");
        Vector2 middle{(left.xMax() + view.xMax()) / 2, (bottom.yMax() + view.yMax()) / 2};
        if (Vector2::Distance(middle, hotspot) > 0.2f * view.height) {
            EXPECT_GT(Vector2::Dot(button.center() - hotspot, middle - hotspot), 0);
        }
    }
};

TEST_P(FloatingButton, StandsBesideEachHotspotAndHidesAfterTheLastStage) {
    const AnimationData& animation = StartSession();
    const auto& opening = animation.openingValues;
    const auto& closing = animation.closingValues;
    ASSERT_GE(opening.size(), 2u);
    ASSERT_GE(closing.size(), 2u);

    Run("load NS_Craniotomies_Step04\nseconds 2.5\n");
    ExpectBesideItsHotspot(opening[0].objectToInteract);
    EXPECT_EQ(ui_build::LabelOf(FindObject("NextFrameButton"))->text(),
              "\u2192 1/" + std::to_string(opening.size()));
    for (std::size_t i = 1; i < opening.size(); ++i) {
        Run("click NextFrameButton\nseconds " +
            Number(opening[i].time - opening[i - 1].time + 0.2f) + "\n");
        ExpectBesideItsHotspot(opening[i].objectToInteract);
        EXPECT_EQ(ui_build::LabelOf(FindObject("NextFrameButton"))->text(),
                  "\u2192 " + std::to_string(i + 1) + "/" + std::to_string(opening.size()));
    }
    // The last stage plays to the end of the opening: nothing is left to press.
    Run("click NextFrameButton\nseconds " + Number(closing[0].time - opening.back().time + 0.3f) +
        "\n");
    EXPECT_FALSE(FindObjectOfType<NextFrameButton>()->shown());
    EXPECT_EQ(FindObject("NextFrameButton")->GetComponent<CanvasGroup>()->alpha(), 0);

    // The closing phase in step 6, to its end.
    Run("load NS_Craniotomies_Step06\nseconds 2.5\n");
    ExpectBesideItsHotspot(closing[0].objectToInteract);
    for (std::size_t i = 1; i < closing.size(); ++i) {
        Run("click NextFrameButton\nseconds " +
            Number(closing[i].time - closing[i - 1].time + 0.2f) + "\n");
        ExpectBesideItsHotspot(closing[i].objectToInteract);
    }
    auto* slider = FindObject("Slider_Animation")->GetComponent<Slider>();
    Run("click NextFrameButton\nseconds " +
        Number(slider->maxValue() - (closing.back().time - closing[0].time) + 0.3f) + "\n");
    EXPECT_FALSE(FindObjectOfType<NextFrameButton>()->shown());
}

INSTANTIATE_TEST_SUITE_P(RightAndLeft, FloatingButton,
                         ::testing::Values(Field{"Pterional", false}, Field{"Retrosigmoid", true}),
                         [](const auto& info) { return Key(info.param.craniotomy); });

TEST_F(ModuleScreens, TheFloatingButtonIsNeverDrawnOverAPopUp) {
    DataService::Instance().InitCraniotomy("Pterional");
    Run("load NS_Craniotomies_Step04\nseconds 2.5\n");
    auto* next = FindObjectOfType<NextFrameButton>();
    ASSERT_NE(next, nullptr);
    ASSERT_TRUE(next->shown());
    // The credits lie over it: hidden while they show, back once they close.
    Run("select HamburgerMenu 0\nframes 2\nexpect-active panel_Credits true\n");
    ASSERT_TRUE(Overlap(ScreenRectOf("panel_Credits"), next->screenRect()));
    EXPECT_FALSE(next->shown());
    Run("click panel_Credits/Button_Close\nframes 2\n");
    EXPECT_TRUE(next->shown());
    // The exit confirmation's shade covers the screen.
    Run("click Button_Home\nframes 2\n");
    EXPECT_FALSE(next->shown());
    Run("click Button_Close\nframes 2\n");
    EXPECT_TRUE(next->shown());
    // The open menu's list and its catcher lie over the screen too.
    Run("click HamburgerMenu\nframes 2\n");
    EXPECT_FALSE(next->shown());
    // Whatever shows over it is drawn after it.
    SceneObject* screen = FindObject("UiController");
    ASSERT_EQ(next->object().parent(), screen);
    EXPECT_LT(next->transform().GetSiblingIndex(),
              FindObject("panel_Credits")->transform().GetSiblingIndex());
}

// ---- the module screens' layout -------------------------------------------------------------

// Every step draws its 3D view below the header (the top bar, and the strip of the earlier choices
// from step 2 on); in full screen the header slides away and the view takes the whole screen.
TEST_F(ModuleScreens, TheThreeDViewEndsAtTheHeaderAndFollowsItInFullScreen) {
    DataService::Instance().InitCraniotomy("Pterional");
    for (int step = 1; step <= 6; ++step) {
        SCOPED_TRACE(step);
        Run("load NS_Craniotomies_Step0" + std::to_string(step) + "\nseconds 2.5\n");
        const char* header = step == 1 ? "Panel_Top" : "ChoicesStrip";
        EXPECT_EQ(FindObject("ChoicesStrip") != nullptr, step > 1);
        const float headerBottom = ScreenRectOf(header).yMin();
        EXPECT_LT(headerBottom, ScreenHeight() - 100 * Scale());
        for (Camera* camera : Camera::allCameras())
            EXPECT_NEAR(camera->pixelRect().yMax(), headerBottom, 0.5f) << camera->object().name();
        Run("click Button_EnterFullscreen\nseconds 1.5\n");
        EXPECT_NEAR(Camera::main()->pixelRect().yMax(), ScreenHeight(), 0.5f);
        Run("click Button_ExitFullscreen\nseconds 1.5\n");
        EXPECT_NEAR(Camera::main()->pixelRect().yMax(), headerBottom, 0.5f);
    }
}

// Steps 1 to 3: the right panel says what to do until a choice is made, keeps a margin to the
// screen's edge, and a long text scrolls by three lines a wheel notch with a scroll bar showing.
TEST_F(ModuleScreens, TheRightPanelSaysWhatToDoKeepsItsMarginAndScrollsByLines) {
    struct Step {
        const char* scene;
        const char* text;
        const char* choice;
    };
    DataService::Instance().InitCraniotomy("Pterional");
    for (const Step& s : {Step{"NS_Craniotomies_Step01", "CraniotomyDescriptionText", "Pterional"},
                          Step{"NS_Craniotomies_Step02", "Text_ROIDescription", "Sylvian Fissure"},
                          Step{"NS_Craniotomies_Step03", "Text_PosDescription", "Supine"}}) {
        SCOPED_TRACE(s.scene);
        Run(std::string("load ") + s.scene + "\nseconds 2.5\n");
        Text* text = FindObject(s.text)->GetComponent<Text>();
        EXPECT_NE(text->text().find("Choose"), std::string::npos) << text->text();
        auto* scroll = text->object().GetComponentInParent<ScrollRect>();
        ASSERT_TRUE(scroll && scroll->verticalScrollbar);
        EXPECT_FALSE(scroll->verticalScrollbar->object().activeSelf()) << "the line fits";
        // What fits stays where it is under the wheel.
        const float fitted = scroll->content->canvasRect().yMax();
        Input::Simulator().MoveMouse(scroll->GetComponent<RectTransform>()->screenCenter());
        Input::Simulator().ScrollWheel({0, -1});
        Frames(2);
        EXPECT_EQ(scroll->content->canvasRect().yMax(), fitted);
        // The panel's right edge stays off the screen's edge; its scroll bar inside it.
        SceneObject* panel = text->object().parent()->parent();
        Rect frame = panel->GetComponent<RectTransform>()->screenRect();
        EXPECT_LE(frame.xMax(), ScreenWidth() - 20 * Scale());
        EXPECT_GE(frame.xMin(), ScreenWidth() * 0.5f);

        Run(std::string("click-label \"") + s.choice + "\"\nseconds 1.5\n");
        ASSERT_EQ(text->text().find("Choose"), std::string::npos);
        ASSERT_TRUE(scroll->verticalScrollbar->object().activeInHierarchy()) << "a long text";
        Scrollbar* bar = scroll->verticalScrollbar;
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-3);
        EXPECT_NEAR(bar->value(), 1, 1e-3);
        EXPECT_LT(bar->size(), 1);
        Rect thumb = bar->handleRect->screenRect(),
             track = bar->GetComponent<RectTransform>()->screenRect();
        EXPECT_NEAR(thumb.yMax(), track.yMax(), 0.5f);
        EXPECT_LE(track.xMax(), frame.xMax());

        RectTransform* content = scroll->content;
        const float top = content->canvasRect().yMax();
        Input::Simulator().MoveMouse(scroll->GetComponent<RectTransform>()->screenCenter());
        Input::Simulator().ScrollWheel({0, -1});
        Frames(2);
        const float line = 1.17f * static_cast<float>(text->fontSize());
        EXPECT_NEAR(content->canvasRect().yMax() - top, 3 * line, 0.5f) << "one notch, three lines";
        EXPECT_LT(bar->value(), 1);
        EXPECT_NEAR(bar->value(), scroll->verticalNormalizedPosition(), 1e-3);
        EXPECT_LT(bar->handleRect->screenRect().yMax(), track.yMax() - 0.5f);
        // Dragging the thumb to the bottom shows the end of the text.
        Vector2 grab = bar->handleRect->screenCenter();
        Run("drag " + Number(grab.x) + " " + Number(grab.y) + " " + Number(grab.x) + " " +
            Number(track.yMin() - 50) + " 0.3\nframes 1\n");
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3);
    }
}

TEST_F(ModuleScreens, TheChosenButtonKeepsItsSelectedLook) {
    Run("load NS_Craniotomies_Step01\nseconds 2.5\n");
    Image* pterional =
        FindObject("ButtonParent")->FindDescendant("Pterional")->GetComponent<Image>();
    Image* mini =
        FindObject("ButtonParent")->FindDescendant("Mini Pterional")->GetComponent<Image>();
    const Color normal = pterional->color();
    EXPECT_EQ(mini->color(), normal);
    Run("click ButtonParent/Pterional\nseconds 1\n");
    EXPECT_NE(pterional->color(), normal);
    EXPECT_EQ(ui_build::LabelOf(&pterional->object())->fontStyle, Text::FontStyle::Bold);
    Run("click \"ButtonParent/Mini Pterional\"\nseconds 1\n");
    EXPECT_EQ(pterional->color(), normal);
    EXPECT_EQ(ui_build::LabelOf(&pterional->object())->fontStyle, Text::FontStyle::Normal);
    EXPECT_NE(mini->color(), normal);
}

// The axis toggles of the positioning step stay between the button list and the text panel,
// with a margin to both, on a 16:9 screen and on wider and squarer ones.
TEST_F(ModuleScreens, TheAxisTogglesKeepTheirMarginFromTheTextPanel) {
    DataService::Instance().InitCraniotomy("Pterional");
    for (auto [w, h] :
         std::array<std::pair<int, int>, 3>{{{1280, 720}, {2560, 1080}, {1280, 1024}}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        engine->application().screenWidth = w;
        engine->application().screenHeight = h;
        Run("load NS_Craniotomies_Step03\nseconds 2.5\nclick-label Supine\nseconds 1.5\n"
            "expect-active Panel_HeadRotations true\n");
        Rect panel = ScreenRectOf("Panel_PosDescription/Frame");
        Rect list = ScreenRectOf("Panel_Left");
        for (const char* toggle : {"Toggle_Rotation", "Toggle_FlexoExt", "Toggle_Tilt"}) {
            Rect r = ScreenRectOf(toggle);
            EXPECT_LE(r.xMax(), panel.xMin() - 16 * Scale()) << toggle;
            EXPECT_GE(r.xMin(), list.xMax() + 16 * Scale()) << toggle;
        }
    }
}

TEST_F(ModuleScreens, TheMenusListFollowsTheDarkTheme) {
    Run("load NS_Craniotomies_Step01\nseconds 2.5\nclick HamburgerMenu\nframes 1\n");
    auto* menu = FindObject("HamburgerMenu")->GetComponent<Dropdown>();
    ASSERT_TRUE(menu->IsExpanded());
    SceneObject* list = menu->listObject();
    EXPECT_EQ(list->GetComponent<Image>()->color(), ui_build::palette::Panel);
    for (const auto& item : list->children()) {
        Color text = item->GetComponentInChildren<Text>()->color();
        EXPECT_GT(text.r + text.g + text.b, 2.4f) << "light text on the dark list";
    }
}

// Turned upside down, the whole head (skull, face, the see-through skin to the neck) stays inside
// the 3D view, below the header, as it was upright.
TEST_F(ModuleScreens, UpsideDownKeepsTheHeadInViewBelowTheHeader) {
    Run("load NS_Craniotomies_Step01\nseconds 2.5\nclick ButtonParent/Pterional\nseconds 1\n");
    SceneObject* rig = FindObject("HeadRig");
    ASSERT_NE(rig, nullptr);
    // The screen area the drawn meshes cover (every vertex projected).
    auto onScreen = [rig] {
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (Renderer* r : rig->GetComponentsInChildren<Renderer>()) {
            auto* filter = r->GetComponent<MeshFilter>();
            if (!r->enabled() || !filter || !filter->sharedMesh) continue;
            Matrix4x4 toWorld = r->transform().localToWorldMatrix();
            for (Vector3 v : filter->sharedMesh->vertices()) {
                Vector3 s = Camera::main()->WorldToScreenPoint(toWorld.MultiplyPoint3x4(v));
                x0 = std::min(x0, s.x);
                y0 = std::min(y0, s.y);
                x1 = std::max(x1, s.x);
                y1 = std::max(y1, s.y);
            }
        }
        return UiRect::MinMax(x0, y0, x1, y1);
    };
    const float headerBottom = ScreenRectOf("Panel_Top").yMin();
    const Rect upright = onScreen();
    EXPECT_LT(upright.yMax(), headerBottom);
    Run("toggle Toggle_UpDown on\nseconds 2\n");
    const Rect turned = onScreen();
    EXPECT_LT(turned.yMax(), headerBottom) << "the head stays below the header";
    EXPECT_GT(turned.yMin(), 0) << "and above the screen's bottom";
    EXPECT_NEAR(turned.center().y, upright.center().y, 0.05f * ScreenHeight());
}

}  // namespace
