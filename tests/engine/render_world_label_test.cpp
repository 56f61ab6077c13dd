// Names in the 3D view: where and how big each shows through which camera, and how crowded ones
// are moved apart.
#include <gtest/gtest.h>

#include "engine/platform/application.h"
#include "engine/render/camera.h"
#include "engine/render/world_label.h"
#include "engine/scene/scene.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Gives each test a 1280 x 720 screen, one camera with a 40 degree field of view, and one label
// whose anchor the tests move. The camera is left at the origin facing +z, so z is the distance in
// front of it.
class WorldLabels : public EngineTest {
  protected:
    WorldLabels() {
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        camera = CreateObject("Camera")->AddComponent<Camera>();
        camera->SetFieldOfView(40);
        camera->nearClipPlane = 0.01f;
        label = CreateObject("Anchor")->AddComponent<WorldLabel>();
        label->text = "Basilar Apex";
    }
    WorldLabel::Placement At(Vector3 position) {
        label->transform().SetPosition(position);
        return label->PlaceIn(*camera);
    }
    Camera* camera{};
    WorldLabel* label{};
};

TEST_F(WorldLabels, SizeFollowsTheDistanceWithinTheReadableRange) {
    const float mid = 0.5f * (label->minPixelSize + label->maxPixelSize);
    // The distance at which the letters are exactly mid-range: twice as far is half as big.
    const float tanHalf = std::tan(20 * Mathf::Deg2Rad);
    // Text of height h at distance d covers h * 720 / (2 * tan(20 degrees) * d) pixels. Solving
    // that for d gives the distance for the wanted size.
    const float d = label->worldSize * 720 / (2 * tanHalf * mid);
    auto p = At({0, 0, d});
    ASSERT_TRUE(p.visible);
    EXPECT_NEAR(p.pixelSize, mid, 0.01f);
    EXPECT_NEAR(p.point.x, 640, 0.5f);
    EXPECT_NEAR(p.point.y, 360, 0.5f);
    // A small factor keeps the size between the limits, so the division shows. The factors of ten
    // below are there to reach the limits.
    EXPECT_NEAR(At({0, 0, d * 1.2f}).pixelSize, mid / 1.2f, 0.01f);
    EXPECT_EQ(At({0, 0, d / 10}).pixelSize, label->maxPixelSize) << "close up";
    EXPECT_EQ(At({0, 0, d * 10}).pixelSize, label->minPixelSize) << "far away";
}

TEST_F(WorldLabels, HiddenBehindTheCameraOutsideItsViewOrOnALayerItSkips) {
    EXPECT_FALSE(At({0, 0, -1}).visible);
    // At distance 1 the view reaches about 0.65 to each side, so x = 5 is well outside.
    EXPECT_FALSE(At({5, 0, 1}).visible);
    camera->rect = {0.5f, 0, 0.5f, 1};  // the right half only: its middle is at x = 960
    EXPECT_NEAR(At({0, 0, 1}).point.x, 960, 0.5f);
    camera->cullingMask = ~Camera::LayerBit(5);
    label->object().SetLayer(5);
    // At x = 0.1 the point is inside even the halved view, which reaches about 0.32, so the layer
    // alone hides it.
    EXPECT_FALSE(At({0.1f, 0, 1}).visible);
}

TEST_F(WorldLabels, TheLastCameraThatSeesThePointShowsIt) {
    auto* over = CreateObject("Microscope")->AddComponent<Camera>();
    over->SetFieldOfView(10);
    label->transform().SetPosition({0, 0, 1});
    EXPECT_EQ(label->Place({camera, over}).camera, over);
    // Outside the narrow view, the wide one below still shows it.
    label->transform().SetPosition({0.3f, 0, 1});
    // At distance 1 the narrow camera sees about 0.16 to each side and the wide one about 0.65, so
    // 0.3 is visible to the wide one only.
    EXPECT_EQ(label->Place({camera, over}).camera, camera);
    label->transform().SetPosition({0, 0, -1});
    EXPECT_FALSE(label->Place({camera, over}).visible);
}

TEST(SpreadLabels, CrowdedBoxesMoveUpUntilNoneOverlapTheFirstStay) {
    std::vector<Rect> boxes = {
        {0, 0, 100, 20}, {50, 5, 100, 20}, {20, 10, 100, 20}, {400, 0, 50, 20}};
    const std::vector<Rect> before = boxes;
    SpreadLabels(boxes);
    EXPECT_EQ(boxes[0], before[0]);
    EXPECT_EQ(boxes[3], before[3]) << "a box clear of the others keeps its place";
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(boxes[i].x, before[i].x) << "boxes only move up";
        EXPECT_GE(boxes[i].y, before[i].y);
        for (std::size_t j = 0; j < i; ++j) {
            const Rect &a = boxes[i], &b = boxes[j];
            // The comparisons are strict, so boxes that merely touch do not overlap. Box 0 ends at
            // y = 20, exactly where box 1 comes to rest.
            bool overlap = a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() &&
                           b.yMin() < a.yMax();
            EXPECT_FALSE(overlap) << i << " and " << j;
        }
    }
    EXPECT_EQ(boxes[1].y, 20);
    // Box 2 has to clear both earlier boxes: above box 0 it would start at 20, where box 1 now
    // lies, so it goes on to 40.
    EXPECT_EQ(boxes[2].y, 40);
}

}  // namespace
