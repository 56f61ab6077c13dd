// Camera conversions: projection and casting back agree, lens shift and focal length change the
// projection as a physical camera does, the main camera and culling layers.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/camera.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Checks the camera's mapping between world and screen in both directions, then how the main
// camera, the drawing order and the visible layers are chosen. Tests build cameras on fresh
// objects through the fixture, and those that expect exact pixels first set the screen size on the
// engine's application, which the projection depends on. Expected values come from plain geometry
// worked out by hand or from sending a point out and back.
class CameraTest : public EngineTest {
  protected:
    Camera* MakeCamera(Vector3 position, Vector3 euler) {
        auto* o = CreateObject("Cam");
        o->transform().SetPosition(position);
        o->transform().SetEulerAngles(euler);
        return o->AddComponent<Camera>();
    }
};

// Takes away the part of the offset that runs along the ray and measures what is left, which needs
// a direction of length one. With the origin at zero, direction (0, 0, 1) and p (3, 4, 10), the
// rest is (3, 4, 0) and the distance 5. A point behind the origin is measured against the extended
// line.
float DistanceToRay(const Ray& ray, Vector3 p) {
    Vector3 d = p - ray.origin;
    return (d - ray.direction * Vector3::Dot(d, ray.direction)).magnitude();
}

struct Projection {
    const char* name;
    float fov;  // 0: use the focal length
    float focalLength;
    Vector2 lensShift;
    Camera::GateFit fit;
};

TEST_F(CameraTest, ProjectedPointCastsBackOntoItsRay) {
    const Projection cases[] = {
        {"fov 60", 60, 0, {0, 0}, Camera::GateFit::Horizontal},
        {"fov 30 shifted", 30, 0, {0, -0.3f}, Camera::GateFit::Horizontal},
        {"focal 75", 0, 75, {0, 0}, Camera::GateFit::Horizontal},
        {"focal 200 shifted, vertical fit", 0, 200, {0.1f, 0.25f}, Camera::GateFit::Vertical},
    };
    // In the camera's own space, with z as the depth ahead, so the points stay in front of it
    // however it is placed and turned.
    const Vector3 points[] = {{0.3f, -0.2f, 4}, {-1.5f, 0.7f, 9}, {0.01f, 0.02f, 0.9f}};
    engine->application().screenWidth = 1280;
    engine->application().screenHeight = 720;
    for (const auto& c : cases) {
        Camera* cam = MakeCamera({1, 2, -3}, {10, 20, 0});
        if (c.fov > 0)
            cam->SetFieldOfView(c.fov);
        else
            cam->SetFocalLength(c.focalLength);
        cam->lensShift = c.lensShift;
        cam->gateFit = c.fit;
        for (Vector3 local : points) {
            Vector3 world = cam->transform().TransformPoint(local);
            Vector3 screen = cam->WorldToScreenPoint(world);
            EXPECT_NEAR(screen.z, local.z, 1e-4f) << c.name;
            Ray ray = cam->ScreenPointToRay(screen);
            EXPECT_LT(DistanceToRay(ray, world), 1e-3f) << c.name;
            // A slanted ray travels further than the near distance to reach the near plane: near
            // divided by the cosine of its angle to forward. With near 0.3 and cosine 0.6 that is
            // 0.5.
            EXPECT_NEAR(Vector3::Distance(ray.origin, cam->transform().position()),
                        (ray.direction * cam->nearClipPlane /
                         Vector3::Dot(ray.direction, cam->transform().forward()))
                            .magnitude(),
                        1e-4f)
                << c.name << ": the ray starts on the near plane";
            // This works only because the screen point still carries its depth in z; x and y alone
            // would give a ray, not a point.
            Vector3 back = cam->ScreenToWorldPoint(screen);
            EXPECT_LT(Vector3::Distance(back, world), 1e-3f) << c.name;
        }
    }
}

TEST_F(CameraTest, PointOnTheAxisIsTheScreenCentreUnlessTheLensIsShifted) {
    engine->application().screenWidth = 800;
    engine->application().screenHeight = 600;
    Camera* cam = MakeCamera({0, 0, -10}, {0, 0, 0});
    Vector3 s = cam->WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(s.x, 400, 1e-3f);
    EXPECT_NEAR(s.y, 300, 1e-3f);
    EXPECT_NEAR(s.z, 15, 1e-4f);

    // A lens shifted by a quarter of the view height puts the axis a quarter height lower
    // (negative shifts raise the model above the centre, clear of a bottom panel).
    cam->lensShift = {0, 0.25f};
    s = cam->WorldToScreenPoint({0, 0, 5});
    EXPECT_NEAR(s.x, 400, 1e-3f);
    // The shift is a fraction of the view height: 0.25 of 600 pixels moves the point from 300 down
    // to 150, and -0.45 below moves it up to 570.
    EXPECT_NEAR(s.y, 300 - 0.25f * 600, 1e-2f);
    cam->lensShift = {0, -0.45f};
    EXPECT_NEAR(cam->WorldToScreenPoint({0, 0, 5}).y, 300 + 0.45f * 600, 1e-2f);
}

TEST_F(CameraTest, ScreenOriginIsBottomLeftAndUpIsUp) {
    Camera* cam = MakeCamera({0, 0, 0}, {0, 0, 0});
    // The screen size is left as the fixture has it, so the centre is asked of the application
    // instead of written as a number.
    Vector3 above = cam->WorldToScreenPoint({0, 1, 5});
    Vector3 right = cam->WorldToScreenPoint({1, 0, 5});
    EXPECT_GT(above.y, Application::screenHeight() / 2.0f);
    EXPECT_GT(right.x, Application::screenWidth() / 2.0f);
    Ray corner = cam->ScreenPointToRay({0, 0, 0});
    EXPECT_LT(corner.direction.x, 0);
    EXPECT_LT(corner.direction.y, 0);
    EXPECT_GT(corner.direction.z, 0);
    // Behind the camera the depth is negative, so followers can tell and hide.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}).z, 0);
}

TEST_F(CameraTest, FocalLengthIsTheZoom) {
    engine->application().screenWidth = 1200;
    engine->application().screenHeight = 800;
    Camera* cam = MakeCamera({}, {});
    cam->gateFit = Camera::GateFit::Vertical;
    cam->SetFocalLength(50);
    EXPECT_TRUE(cam->usePhysicalProperties);
    // The 12 is half of a sensor height of 24 mm, which gives about 27 degrees at 50 mm.
    EXPECT_NEAR(cam->fieldOfView(), 2 * std::atan(12.0f / 50.0f) * Mathf::Rad2Deg, 1e-3f);
    float wide = cam->WorldToScreenPoint({1, 0, 10}).x;
    cam->SetFocalLength(500);
    float tele = cam->WorldToScreenPoint({1, 0, 10}).x;
    // Only the offset from the centre at 600 scales. The point goes from about 767 to about 2267,
    // past the right edge of 1200, so the projection must not clamp to the screen.
    EXPECT_NEAR(tele - 600, (wide - 600) * 10, 0.05f)
        << "ten times the focal length, ten times the size";

    // Horizontal fit: the sensor width spans the screen width.
    cam->gateFit = Camera::GateFit::Horizontal;
    cam->SetFocalLength(36);  // half width 18 mm at 36 mm: 45 degrees to the edge
    // Half the sensor width over the focal length is 18 / 36 = 0.5, the same ratio as 10 across at
    // depth 20, so the point falls on the right edge.
    Vector3 edge = cam->WorldToScreenPoint({10, 0, 20});
    EXPECT_NEAR(edge.x, 1200, 0.05f);
    cam->SetFieldOfView(40);
    EXPECT_FALSE(cam->usePhysicalProperties);
    EXPECT_FLOAT_EQ(cam->fieldOfView(), 40);
}

TEST_F(CameraTest, ViewportRectMapsPixels) {
    engine->application().screenWidth = 1000;
    engine->application().screenHeight = 500;
    Camera* cam = MakeCamera({}, {});
    // The rectangle is in fractions of the screen: the right half covers pixels 500 to 1000, with
    // its centre at 750, and its 500 by 500 pixels give an aspect of 1.
    cam->rect = {0.5f, 0, 0.5f, 1};
    Vector3 centre = cam->WorldToScreenPoint({0, 0, 3});
    EXPECT_NEAR(centre.x, 750, 1e-3f);
    EXPECT_NEAR(cam->aspect(), 1.0f, 1e-6f);
}

// An untagged camera never counts, and of two tagged ones the first made wins. Disabling the
// component and deactivating its object each take a camera out of the choice.
TEST_F(CameraTest, MainCameraIsTheEnabledOneTaggedMainCamera) {
    Camera* other = MakeCamera({}, {});
    EXPECT_EQ(Camera::main(), nullptr);
    Camera* a = MakeCamera({}, {});
    a->object().tag = "MainCamera";
    Camera* b = MakeCamera({}, {});
    b->object().tag = "MainCamera";
    EXPECT_EQ(Camera::main(), a);
    a->SetEnabled(false);
    EXPECT_EQ(Camera::main(), b);
    b->object().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    (void)other;
}

// The cameras are made out of depth order, so creation order cannot pass for the right answer. The
// middle one keeps its default depth, which must lie between -1 and 2.
TEST_F(CameraTest, CamerasDrawInDepthOrder) {
    Camera* late = MakeCamera({}, {});
    late->depth = 2;
    Camera* early = MakeCamera({}, {});
    early->depth = -1;
    Camera* mid = MakeCamera({}, {});
    auto order = Camera::allCameras();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], early);
    EXPECT_EQ(order[1], mid);
    EXPECT_EQ(order[2], late);
}

TEST_F(CameraTest, CullingMaskSelectsLayers) {
    Camera* cam = MakeCamera({}, {});
    EXPECT_TRUE(cam->RendersLayer(0));
    EXPECT_TRUE(cam->RendersLayer(31));
    cam->cullingMask = ~(Camera::LayerBit(8) | Camera::LayerBit(9));
    EXPECT_TRUE(cam->RendersLayer(0));
    EXPECT_FALSE(cam->RendersLayer(8));
    EXPECT_FALSE(cam->RendersLayer(9));
    cam->cullingMask = Camera::LayerBit(9);
    EXPECT_FALSE(cam->RendersLayer(0));
    EXPECT_TRUE(cam->RendersLayer(9));
    // Layers run from 0 to 31; a number outside that range has no bit in the mask and must answer
    // false.
    EXPECT_FALSE(cam->RendersLayer(-1));
    EXPECT_FALSE(cam->RendersLayer(32));
}

}  // namespace
