// The field steps' framing on a small rig: cameras turned so the pivot shows in the middle of
// the view the panels leave free, whatever their lens, and the distance at which a field fits.
#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/scene/scene.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "modules/craniotomy/field_framing.h"
#include "scenes/ui_builder.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Checks the framing component against a real canvas and two cameras, comparing pixel positions
// with values worked out by hand. The constructor sets the screen size, builds three panels around
// the edges, hangs the cameras behind a tilted pivot and forces a layout, so that the panel
// rectangles are valid when a test starts. The tests then read the free view, aim the cameras and
// project points back to the screen to see where they land.
class FieldFramingRig : public EngineTest {
  protected:
    FieldFramingRig() {
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        SceneObject* canvas = ui_build::MakeCanvas("Canvas");
        // Reference units (1920 x 1080): a 160-high header, a 420-wide side panel, a 140-high bar.
        header = ui_build::MakeFixedRect(canvas, "Header", {0.5f, 1}, {0, -80}, {1920, 160});
        side = ui_build::MakeFixedRect(canvas, "Side", {0, 0.5f}, {210, 0}, {420, 700});
        bottom = ui_build::MakeFixedRect(canvas, "Bottom", {0.5f, 0}, {0, 70}, {1920, 140});
        pivot = CreateObject("Pivot");
        pivot->transform().SetPosition({0.1f, 0.2f, 0.3f});
        // The tilt makes the pivot's frame differ from the world's, so a camera levelled against
        // the world would fail the roll check.
        pivot->transform().SetEulerAngles({60, 30, 0});
        auto* orbit = CreateObject("Orbit", pivot);
        orbit->transform().SetLocalPosition({0, 0, -0.5f});
        wide = orbit->AddComponent<Camera>();
        wide->SetFieldOfView(40);
        // A shifted lens moves the picture away from the view axis, so pointing the camera
        // straight at the pivot wouldn't put it in the right place.
        wide->lensShift = {0, -0.45f};
        // This camera hangs under the wide one, so turning the wide camera carries it along; both
        // must still be right after a single Aim.
        narrow = CreateObject("Microscope", orbit)->AddComponent<Camera>();
        narrow->SetFocalLength(75);
        framing = CreateObject("Framing")->AddComponent<FieldFraming>();
        framing->pivot = pivot;
        framing->cameras = {wide, narrow};
        framing->header = header;
        framing->sidePanel = side;
        framing->bottomBar = bottom;
        UiSystem::Of(*engine).EnsureLayout();
    }
    RectTransform *header{}, *side{}, *bottom{};
    SceneObject* pivot{};
    Camera *wide{}, *narrow{};
    FieldFraming* framing{};
};

TEST_F(FieldFramingRig, FreeViewIsWhatThePanelsLeave) {
    const Rect free = framing->FreeView();
    // The 1280-wide screen shows the 1920-wide reference at 2/3, so the side panel's 420 units
    // cover 280 pixels. In the same way the bar takes 93.3 from below and the header 106.7 from
    // above, leaving y from 93.3 to 613.3.
    EXPECT_NEAR(free.xMin(), 280, 0.5f);
    EXPECT_NEAR(free.xMax(), 1280, 0.5f);
    EXPECT_NEAR(free.yMin(), 140 * 720 / 1080.0f, 0.5f);
    EXPECT_NEAR(free.yMax(), 720 - 160 * 720 / 1080.0f, 0.5f);
    side->object().SetActive(false);
    EXPECT_NEAR(framing->FreeView().xMin(), 0, 0.5f) << "a hidden panel leaves its place free";
}

TEST_F(FieldFramingRig, EveryCameraShowsThePivotInTheFreeViewsMiddleWithoutRoll) {
    // About (780, 353.3), well to the right of the screen's centre at (640, 360), so a plain
    // look-at fails.
    const Vector2 middle = framing->FreeView().center();
    for (Vector2 shift : {Vector2{0, -0.45f}, Vector2{0, -0.25f}, Vector2{0.1f, 0.2f}}) {
        wide->lensShift = shift;
        // Each pass starts from the orientation the last one left, so an aim that built up roll or
        // drift would show here.
        framing->Aim();
        for (Camera* camera : {wide, narrow}) {
            Vector3 s = camera->WorldToScreenPoint(pivot->transform().position());
            EXPECT_NEAR(s.x, middle.x, 0.5f) << shift.x << " " << shift.y;
            EXPECT_NEAR(s.y, middle.y, 0.5f) << shift.x << " " << shift.y;
            // No roll about the view: the camera's right stays level in the pivot's frame.
            Vector3 right =
                pivot->transform().InverseTransformDirection(camera->transform().right());
            EXPECT_NEAR(right.y, 0, 1e-4f);
        }
    }
}

TEST_F(FieldFramingRig, AtTheDistanceToFitTheFieldLiesInsideTheFreeView) {
    framing->Aim();
    const Bounds field({0.1f, 0.2f, 0.3f}, {0.08f, 0.05f, 0.06f});
    const float d = framing->DistanceToFit(field);
    // Same centre at half the size, so only the extent of the field can account for the
    // difference.
    EXPECT_GT(d, framing->DistanceToFit(Bounds(field.center, field.size() * 0.5f)))
        << "a larger field needs more room";
    pivot->transform().Find("Orbit")->SetLocalPosition({0, 0, -d});
    // Aims again after the move, so the corners are checked with a view set from the new distance.
    framing->Aim();
    const Rect free = framing->FreeView();
    for (int i = 0; i < 8; ++i) {
        Vector3 e = field.extents;
        // The three bits of i choose the signs: i = 5 gives +x, -y, +z, which is the corner (0.14,
        // 0.175, 0.33).
        Vector3 corner =
            field.center + Vector3{i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z};
        Vector3 s = narrow->WorldToScreenPoint(corner);
        EXPECT_TRUE(free.Contains({s.x, s.y})) << i << ": " << s.x << " " << s.y;
    }
}

}  // namespace
