// The operation field of every craniotomy, on both sides: the opening's fly-in and the
// exploration's viewpoint show the field's bounds centred in the free part of the view (below the
// header, right of the side panel, above the bottom bar) and wholly inside it, and the
// exploration names the regions it reaches. With TREPHINE_FRAMING_SHOTS=DIR each view is also
// saved there as a picture to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "catalog/data_service.h"
#include "engine/render/camera.h"
#include "engine/render/world_label.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "modules/craniotomy/ns_craniotomies_step04.h"
#include "modules/craniotomy/ns_craniotomies_step05.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "scenes/module_scene.h"
#include "tests/support/app_fixture.h"

#if defined(TREPHINE_HAS_DESKTOP)
#include "desktop/runtime.h"
#include "desktop/ui_renderer.h"
#endif

using namespace trephine;
using trephine::testing::AppTest;

namespace {

struct View {
    const char* scene;
    bool exploration;
};

struct Case {
    std::string craniotomy;
    bool left;
};

std::vector<Case> AllCraniotomiesBothSides() {
    // The catalog is read by the fixture's engine; its names are fixed content.
    std::vector<Case> out;
    for (const char* name : {"Pterional", "Mini Pterional", "Supraorbital", "Orbitozygomatic",
                             "Bifrontal", "Interhemispheric", "Subtemporal", "Retrosigmoid",
                             "Far Lateral", "Midline Suboccipital", "Transsphenoidal"})
        for (bool left : {false, true}) out.push_back({name, left});
    return out;
}

class OperationFieldFraming : public AppTest, public ::testing::WithParamInterface<Case> {};
class OperationFieldFramingLayout : public AppTest {};

// The screen rect (pixels, origin bottom-left) no panel or bar covers; in full screen the panels
// have slid off the screen.
Rect FreeView() {
    const float w = static_cast<float>(Application::screenWidth());
    const float h = static_cast<float>(Application::screenHeight());
    float left = 0, bottom = 0, top = h;
    if (auto* viewport = FindObjectOfType<HeaderViewport>(true); viewport && viewport->header)
        top = std::min(h, viewport->header->screenRect().yMin());
    if (SceneObject* panel = FindObject("Panel_Left"); panel && panel->activeInHierarchy())
        left = std::max(0.0f, panel->GetComponent<RectTransform>()->screenRect().xMax());
    if (SceneObject* bar = FindObject("Panel_Bottom"); bar && bar->activeInHierarchy())
        bottom = std::max(0.0f, bar->GetComponent<RectTransform>()->screenRect().yMax());
    return {left, bottom, w - left, top - bottom};
}

// The field's bounds projected through the camera looked through (the exploration's microscope
// draws over the orbit camera's view): inside the free view, their middle within a tenth of its
// size of its middle.
void ExpectFramed(const std::string& craniotomy, bool exploration) {
    SceneObject* HeadRoot = FindObject("HeadRig");
    ASSERT_NE(HeadRoot, nullptr);
    const std::string key = OperationField::Key(craniotomy);
    std::optional<Bounds> field =
        OperationField::FieldBounds(HeadRoot, key, DataService::Instance().FindAnimation(key),
                                    exploration ? FindObject("ROIsModel") : nullptr);
    ASSERT_TRUE(field.has_value());
    auto cameras = Camera::allCameras();
    ASSERT_FALSE(cameras.empty());
    Camera* camera = cameras.back();
    const Rect free = FreeView();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (int i = 0; i < 8; ++i) {
        Vector3 e = field->extents;
        Vector3 corner =
            field->center + Vector3{i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z};
        Vector3 s = camera->WorldToScreenPoint(corner);
        ASSERT_GT(s.z, 0) << "a corner of the field behind the camera";
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
    }
    EXPECT_GE(x0, free.xMin());
    EXPECT_LE(x1, free.xMax());
    EXPECT_GE(y0, free.yMin());
    EXPECT_LE(y1, free.yMax());
    EXPECT_NEAR((x0 + x1) / 2, free.center().x, free.width * 0.1f);
    EXPECT_NEAR((y0 + y1) / 2, free.center().y, free.height * 0.1f);
}

TEST_P(OperationFieldFraming, FieldIsCentredAndInsideTheFreeView) {
    const Case& c = GetParam();
    StartCraniotomySession(c.craniotomy, c.left);
    const char* shots = std::getenv("TREPHINE_FRAMING_SHOTS");
#if defined(TREPHINE_HAS_DESKTOP)
    desktop::Runtime runtime;
    std::string error;
    if (shots) {
        ASSERT_TRUE(runtime.OpenOffscreen(1280, 720, &error)) << error;
        desktop::InstallUiRenderer(runtime, *engine);
    }
#endif
    for (View view : {View{"NS_Craniotomies_Step04", false}, View{"NS_Craniotomies_Step05", true},
                      View{"NS_Craniotomies_Step06", false}}) {
        SCOPED_TRACE(view.scene);
        ASSERT_EQ(RunScript(std::string("load ") + view.scene + "\nseconds 2.5\n"), 0)
            << scriptErrors;
        ExpectFramed(c.craniotomy, view.exploration);
#if defined(TREPHINE_HAS_DESKTOP)
        if (shots) {
            runtime.Render();
            std::string path = std::string(shots) + "/" + OperationField::Key(c.craniotomy) +
                               (c.left ? "_Left_" : "_Right_") + view.scene + ".png";
            EXPECT_TRUE(runtime.SaveScreenshot(path, &error)) << error;
        }
#endif
    }
}

// In full screen the panels slide away: the field follows to the middle of the whole view, and
// back when the panels return.
TEST_F(OperationFieldFramingLayout, FieldFollowsTheFullScreenLayout) {
    StartCraniotomySession("Retrosigmoid", true);
    for (View view :
         {View{"NS_Craniotomies_Step04", false}, View{"NS_Craniotomies_Step05", true}}) {
        SCOPED_TRACE(view.scene);
        ASSERT_EQ(RunScript(std::string("load ") + view.scene +
                            "\nseconds 2.5\nclick Button_EnterFullscreen\nseconds 1.5\n"
                            "expect-active Button_ExitFullscreen true\n"),
                  0)
            << scriptErrors;
        EXPECT_LT(FreeView().xMin(), 1) << "the side panel is gone";
        ExpectFramed("Retrosigmoid", view.exploration);
        ASSERT_EQ(RunScript("click Button_ExitFullscreen\nseconds 1.5\n"), 0) << scriptErrors;
        EXPECT_GT(FreeView().xMin(), 100) << "the side panel is back";
        ExpectFramed("Retrosigmoid", view.exploration);
    }
}

// The exploration names what it shows: every region and structure the craniotomy reaches carries
// its readable name, shown in the free view through the camera looked through, and nothing else
// does.
TEST_P(OperationFieldFraming, ReachedRegionsAreNamedInTheFreeView) {
    const Case& c = GetParam();
    StartCraniotomySession(c.craniotomy, c.left);
    ASSERT_EQ(RunScript("load NS_Craniotomies_Step05\nseconds 1\n"), 0) << scriptErrors;
    SceneObject* regions = FindObject("ROIsModel");
    ASSERT_NE(regions, nullptr);
    const auto cameras = Camera::allCameras();
    const Rect free = FreeView();
    int named = 0;
    for (const auto& region : regions->children()) {
        SCOPED_TRACE(region->name());
        auto* label = region->GetComponentInChildren<WorldLabel>(true);
        ASSERT_NE(label, nullptr);
        if (!region->activeSelf()) continue;
        ++named;
        EXPECT_EQ(label->text, region->name()) << "a catalog name reads as it is written";
        WorldLabel::Placement p = label->Place(cameras);
        ASSERT_TRUE(p.visible);
        EXPECT_EQ(p.camera, cameras.back());
        EXPECT_TRUE(free.Contains(p.point)) << p.point.x << " " << p.point.y;
    }
    const Craniotomy* craniotomy = DataService::Instance().CastToCraniotomy();
    ASSERT_NE(craniotomy, nullptr);
    EXPECT_EQ(named,
              static_cast<int>(craniotomy->AllowedRois.size() + craniotomy->AllowedLabels.size()));
}

INSTANTIATE_TEST_SUITE_P(EveryCraniotomy, OperationFieldFraming,
                         ::testing::ValuesIn(AllCraniotomiesBothSides()), [](const auto& info) {
                             return OperationField::Key(info.param.craniotomy) +
                                    (info.param.left ? "_Left" : "_Right");
                         });

}  // namespace
