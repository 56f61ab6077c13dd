// Offscreen rendering through the real GL driver (Mesa, surfaceless EGL): pixels are checked
// where the engine's own camera maths says things are, not against golden images.
#include <gtest/gtest.h>

#if defined(TREPHINE_HAS_DESKTOP)  // built without the desktop runtime there is nothing to test

#include <cstdio>
#include <filesystem>
#include <functional>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "desktop/runtime.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/live_pictures.h"
#include "engine/render/primitives.h"
#include "engine/render/renderer.h"
#include "engine/render/trail_renderer.h"
#include "engine/resources/model.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/glb_writer.h"

using namespace trephine;
using trephine::desktop::Runtime;

namespace {

struct Pixel {
    int r, g, b, a;
};

class OffscreenRender : public trephine::testing::EngineTest {
  protected:
    static constexpr int kWidth = 200, kHeight = 150;

    void SetUp() override {
        std::string error;
        if (!runtime.OpenOffscreen(kWidth, kHeight, &error))
            GTEST_SKIP() << "no offscreen GL context on this machine: " << error;
        auto* camObject = CreateObject("Main Camera");
        camObject->tag = "MainCamera";
        camObject->transform().SetPosition({0, 0, -10});
        camera = camObject->AddComponent<Camera>();
        camera->clearFlags = Camera::ClearFlags::SolidColor;
        camera->backgroundColor = {0.1f, 0.2f, 0.3f, 1};
        camera->SetFieldOfView(40);
    }

    MeshRenderer* Add(const char* name, std::shared_ptr<Mesh> mesh, Vector3 position, Color color,
                      Material::RenderMode mode = Material::RenderMode::Opaque) {
        auto* o = CreateObject(name);
        o->transform().SetPosition(position);
        o->AddComponent<MeshFilter>()->sharedMesh = std::move(mesh);
        auto* r = o->AddComponent<MeshRenderer>();
        auto m = std::make_shared<Material>(name, color, mode);
        m->unlit = true;  // exact colours: the lighting is looked at in the screenshot
        r->SetSharedMaterial(m);
        return r;
    }

    // The pixel under a screen point (origin bottom-left) of the last frame.
    Pixel At(Vector2 screen) {
        if (pixels.empty()) {
            std::string error;
            EXPECT_TRUE(runtime.ReadPixels(&pixels, &error)) << error;
        }
        int x = static_cast<int>(screen.x), y = kHeight - 1 - static_cast<int>(screen.y);
        const std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    Pixel Project(Vector3 world) { return At(Vector2(camera->WorldToScreenPoint(world))); }
    void Draw() {
        pixels.clear();
        runtime.Render();
    }

    Runtime runtime;
    Camera* camera = nullptr;
    std::vector<std::uint8_t> pixels;
};

void ExpectNear(Pixel p, Pixel want, int tolerance, const char* where) {
    EXPECT_NEAR(p.r, want.r, tolerance) << where;
    EXPECT_NEAR(p.g, want.g, tolerance) << where;
    EXPECT_NEAR(p.b, want.b, tolerance) << where;
}

TEST_F(OffscreenRender, BackgroundWhereNothingIsAndTheObjectWhereTheCameraProjectsIt) {
    engine->application().screenWidth = 1;  // the runtime, not behaviours, decides the size
    Vector3 spot{1.5f, 0.8f, 2};
    Add("Red", Primitives::CreateSphere(0.3f), spot, Color::red());
    Draw();
    EXPECT_EQ(Application::screenWidth(), kWidth);
    ExpectNear(Project(spot), {255, 0, 0, 255}, 2, "object");
    ExpectNear(Project({-1.5f, -0.8f, 2}), {26, 51, 77, 255}, 2, "background");
    ExpectNear(At({1, 1}), {26, 51, 77, 255}, 2, "corner");
}

TEST_F(OffscreenRender, LensShiftMovesTheImageAsTheCameraSays) {
    Add("Green", Primitives::CreateSphere(0.25f), {0, 0, 0}, Color::green());
    camera->lensShift = {0, -0.3f};
    Draw();
    Vector3 s = camera->WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(s.y, kHeight * 0.8f, 0.5f);
    ExpectNear(At(Vector2(s)), {0, 255, 0, 255}, 2, "shifted object");
    ExpectNear(At({kWidth / 2.0f, kHeight / 2.0f - 12}), {26, 51, 77, 255}, 2,
               "below, where it was");
}

TEST_F(OffscreenRender, SeeThroughLetsTheObjectBehindShowWhateverTheSceneOrder) {
    // The see-through one comes first in the scene; it must still be drawn after the opaque one.
    Add("Glass", Primitives::CreateBox({2, 2, 0.1f}), {0, 0, 0}, Color{1, 0, 0, 0.5f},
        Material::RenderMode::Transparent);
    Add("Behind", Primitives::CreateBox({1, 1, 0.1f}), {0, 0, 2}, Color::blue());
    Draw();
    ExpectNear(Project({0, 0, 0}), {128, 0, 128, 255}, 3, "blue through half-red glass");
    ExpectNear(Project({0.8f, 0.8f, 0}), {140, 26, 38, 255}, 3, "glass over the background");
}

TEST_F(OffscreenRender, MirroredObjectsKeepTheirFrontFaces) {
    // One-sided quads facing the camera: a mirror turns their winding around, and the face
    // must stay the front one (the left-side craniotomy head is the mirrored right one).
    for (float x : {-1.0f, 1.0f}) {
        auto* quad = Add(x < 0 ? "Plain" : "Mirrored", Primitives::CreatePlane(1, 1), {x, 0, 0},
                         Color::red());
        quad->transform().SetEulerAngles({-90, 0, 0});
        if (x > 0) quad->transform().SetLocalScale({-1, 1, 1});
    }
    Draw();
    ExpectNear(Project({-1, 0, 0}), {255, 0, 0, 255}, 2, "plain quad");
    ExpectNear(Project({1, 0, 0}), {255, 0, 0, 255}, 2, "mirrored quad");
}

// A material showing a live picture (a video's frame): drawn over the mesh and multiplied by the
// colour, uploaded again when the picture changes, and the colour alone once it is blank.
TEST_F(OffscreenRender, MaterialsShowALivePictureAndFollowItsChanges) {
    auto* quad = Add("Screen", Primitives::CreatePlane(2, 2), {0, 0, 0}, Color::white());
    quad->transform().SetEulerAngles({-90, 0, 0});
    const std::string picture = LivePictures::Create();
    quad->sharedMaterials[0]->mainTexture = picture;
    auto fill = [&](std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < 4 * 4; ++i) pixels.insert(pixels.end(), {b, g, r, 255});
        LivePictures::Swap(picture, 4, 4, pixels, true);  // a video frame's byte order
    };
    fill(0, 255, 0);
    Draw();
    ExpectNear(Project({0, 0, 0}), {0, 255, 0, 255}, 2, "green frame");
    fill(255, 0, 0);
    Draw();
    ExpectNear(Project({0, 0, 0}), {0, 0, 255, 255}, 2, "the next frame, blue");
    LivePictures::Clear(picture);
    Draw();
    ExpectNear(Project({0, 0, 0}), {255, 255, 255, 255}, 2, "blank: the colour alone");
    LivePictures::Release(picture);
}

TEST_F(OffscreenRender, GltfModelsShowTheirFrontFacesWhereTheEngineConventionPutsThem) {
    // Two red squares in glTF's z = 0 plane: one facing glTF +z (counter-clockwise seen from
    // there) at glTF +x, one facing glTF -z at glTF -x. Read into the engine, +x stays +x and
    // glTF +z is the engine's -z, where this camera stands: the first is seen, the second shows
    // its back and is culled.
    trephine::testing::GlbWriter w;
    std::vector<float> square = {-0.5f, -0.5f, 0, 0.5f, -0.5f, 0, 0.5f, 0.5f, 0, -0.5f, 0.5f, 0};
    int pos = w.AddAccessor(square, trephine::testing::GlbWriter::kFloat, "VEC3", 3);
    using Indices = std::vector<std::uint16_t>;
    int facing = w.AddAccessor(Indices{0, 1, 2, 0, 2, 3},
                               trephine::testing::GlbWriter::kUnsignedShort, "SCALAR", 1);
    int away = w.AddAccessor(Indices{0, 2, 1, 0, 3, 2},
                             trephine::testing::GlbWriter::kUnsignedShort, "SCALAR", 1);
    w.Push("materials", {{"pbrMetallicRoughness", {{"baseColorFactor", {1.0, 0.0, 0.0, 1.0}}}}});
    for (int indices : {facing, away})
        w.Push("meshes",
               {{"primitives",
                 {{{"attributes", {{"POSITION", pos}}}, {"indices", indices}, {"material", 0}}}}});
    w.Push("nodes", {{"name", "Facing"}, {"mesh", 0}, {"translation", {1, 0, 0}}});
    w.Push("nodes", {{"name", "Away"}, {"mesh", 1}, {"translation", {-1, 0, 0}}});
    Model model = Model::ReadBinary(w.Glb(), "squares.glb");
    model.meshes()[0].materials[0]->unlit = true;  // exact colours
    model.Instantiate();
    Draw();
    ExpectNear(Project({1, 0, 0}), {255, 0, 0, 255}, 2, "the square facing glTF +z, at +x");
    ExpectNear(Project({-1, 0, 0}), {26, 51, 77, 255}, 2, "the square facing glTF -z, culled");
}

TEST_F(OffscreenRender, CullingMaskAndDisabledRenderersHideObjects) {
    auto* onEight = Add("Drill", Primitives::CreateSphere(0.4f), {-1, 0, 0}, Color::red());
    onEight->object().SetLayer(8);
    auto* off = Add("Off", Primitives::CreateSphere(0.4f), {1, 0, 0}, Color::red());
    off->SetEnabled(false);
    camera->cullingMask = ~Camera::LayerBit(8);
    Draw();
    ExpectNear(Project({-1, 0, 0}), {26, 51, 77, 255}, 2, "layer 8 culled");
    ExpectNear(Project({1, 0, 0}), {26, 51, 77, 255}, 2, "disabled renderer");
    camera->cullingMask = Camera::LayerBit(8);
    Draw();
    ExpectNear(Project({-1, 0, 0}), {255, 0, 0, 255}, 2, "layer 8 only");
}

TEST_F(OffscreenRender, ObjectsOutsideTheViewAreNotSubmitted) {
    Add("Seen", Primitives::CreateSphere(0.3f), {0, 0, 0}, Color::red());
    Add("Behind", Primitives::CreateSphere(0.3f), {0, 0, -20}, Color::red());
    Add("Aside", Primitives::CreateSphere(0.3f), {30, 0, 0}, Color::red());
    // Its mesh is off to the side, but its authored bounds (a skinned mesh's deformed pose)
    // reach into the view, so it must be drawn.
    auto* o = CreateObject("Deformed");
    o->transform().SetPosition({9, 0, 0});
    auto* skinned = o->AddComponent<SkinnedMeshRenderer>();
    skinned->sharedMesh = Primitives::CreateSphere(0.3f);
    skinned->SetLocalBounds(Bounds({-9, 0, 0}, {1, 1, 1}));
    skinned->SetSharedMaterial(std::make_shared<Material>("Skin"));
    Draw();
    EXPECT_EQ(runtime.sceneRenderer().stats().drawCalls, 2);
    ExpectNear(Project({0, 0, 0}), {255, 0, 0, 255}, 2, "seen");
}

TEST_F(OffscreenRender, LaterCameraDrawsOverTheEarlierOne) {
    Add("Near", Primitives::CreateSphere(0.3f), {-1, -0.5f, 0}, Color::red());
    auto* overlayObject = CreateObject("Overlay Camera");
    overlayObject->transform().SetPosition({0, 0, -10});
    auto* overlay = overlayObject->AddComponent<Camera>();
    overlay->depth = 1;
    overlay->clearFlags = Camera::ClearFlags::SolidColor;
    overlay->backgroundColor = Color::white();
    overlay->rect = {0.5f, 0.5f, 0.5f, 0.5f};
    overlay->cullingMask = 0;
    Draw();
    ExpectNear(At({kWidth * 0.75f, kHeight * 0.75f}), {255, 255, 255, 255}, 1, "overlay viewport");
    ExpectNear(Project({-1, -0.5f, 0}), {255, 0, 0, 255}, 2, "main view outside it");
}

// A later camera that clears all of an earlier one's view hides it, so that view is not drawn at
// all; one that clears only the depth, or a part of that view, leaves it drawn.
TEST_F(OffscreenRender, AViewALaterCameraClearsIsNotDrawn) {
    Add("Ball", Primitives::CreateSphere(0.3f), {0, 0, 0}, Color::red());
    auto* laterObject = CreateObject("Later Camera");
    laterObject->transform().SetPosition({0, 0, -5});
    auto* later = laterObject->AddComponent<Camera>();
    later->depth = 1;
    later->backgroundColor = Color::white();
    struct Case {
        Camera::ClearFlags clear;
        Rect rect, earlierRect;
        int drawCalls;  // the ball, once per camera that draws
    };
    const Rect whole{0, 0, 1, 1}, belowHeader{0, 0, 1, 0.8f}, corner{0.5f, 0.5f, 0.5f, 0.5f};
    for (const Case& c : {Case{Camera::ClearFlags::SolidColor, whole, whole, 1},
                          Case{Camera::ClearFlags::Skybox, whole, whole, 1},
                          Case{Camera::ClearFlags::SolidColor, belowHeader, belowHeader, 1},
                          Case{Camera::ClearFlags::SolidColor, whole, belowHeader, 1},
                          Case{Camera::ClearFlags::Depth, whole, whole, 2},
                          Case{Camera::ClearFlags::SolidColor, corner, whole, 2},
                          Case{Camera::ClearFlags::SolidColor, belowHeader, whole, 2}}) {
        later->clearFlags = c.clear;
        later->rect = c.rect;
        camera->rect = c.earlierRect;
        Draw();
        EXPECT_EQ(runtime.sceneRenderer().stats().drawCalls, c.drawCalls)
            << "clear " << static_cast<int>(c.clear) << ", rect height " << c.rect.height
            << ", earlier rect height " << c.earlierRect.height;
    }
    camera->rect = whole;
    // What shows is the later camera's own view of the ball.
    later->clearFlags = Camera::ClearFlags::SolidColor;
    later->rect = {0, 0, 1, 1};
    Draw();
    ExpectNear(At({kWidth * 0.5f, kHeight * 0.5f}), {255, 0, 0, 255}, 2,
               "the ball, seen by the later camera");
}

TEST_F(OffscreenRender, MeshEditsReachTheScreen) {
    auto* r = Add("Tinted", Primitives::CreateSphere(0.4f), {0, 0, 0}, Color::white());
    auto mesh = r->GetComponent<MeshFilter>()->sharedMesh;
    mesh->SetColor(Color::red());
    Draw();
    ExpectNear(Project({0, 0, 0}), {255, 0, 0, 255}, 2, "first colours");
    mesh->SetColor(Color::green());
    Draw();
    ExpectNear(Project({0, 0, 0}), {0, 255, 0, 255}, 2, "after the edit");
}

TEST_F(OffscreenRender, GpuCopiesLiveAsLongAsTheirMesh) {
    auto* hidden = Add("Hidden", Primitives::CreateSphere(0.3f), {0, 0, 0}, Color::red());
    auto* gone = Add("Gone", Primitives::CreateSphere(0.3f), {1, 0, 0}, Color::red());
    Draw();
    EXPECT_EQ(runtime.sceneRenderer().cachedMeshCount(), 2);
    hidden->object().SetActive(false);
    engine->Destroy(&gone->object());
    Frames(1);
    for (int i = 0; i < 130; ++i) runtime.Render();
    EXPECT_EQ(runtime.sceneRenderer().cachedMeshCount(), 1) << "a hidden mesh stays uploaded";
}

// Pixels strictly between the background's red and white: the soft steps along edges.
int EdgeSteps(const std::vector<std::uint8_t>& rgba) {
    int n = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) n += rgba[i] > 40 && rgba[i] < 240;
    return n;
}

TEST_F(OffscreenRender, MultisamplingSoftensEdgesAndReadBackSeesTheResolvedFrame) {
    auto* box = Add("Box", Primitives::CreateBox({3, 3, 3}), {0, 0, 0}, Color::white());
    box->transform().SetRotation(Quaternion::Euler(0, 0, 30));  // slanted edges
    runtime.SetMultisampling(1);
    Draw();
    ExpectNear(Project({0, 0, 0}), {255, 255, 255, 255}, 2, "single-sampled centre");
    EXPECT_EQ(EdgeSteps(pixels), 0) << "one sample: every pixel is box or background";
    runtime.SetMultisampling(4);
    ASSERT_EQ(runtime.multisampling(), 4) << "the driver offers fewer than 4 samples";
    Draw();
    ExpectNear(Project({0, 0, 0}), {255, 255, 255, 255}, 2, "multisampled centre");
    ExpectNear(At({2, 2}), {26, 51, 77, 255}, 2, "multisampled background");
    EXPECT_GT(EdgeSteps(pixels), 40) << "four samples: edge pixels take the covered share";
}

TEST_F(OffscreenRender, AnUnchangedFrameIsLeftUndrawnWhenSkippingIsOn) {
    auto* box = Add("Box", Primitives::CreateBox({2, 2, 2}), {0, 0, 0}, {1, 0, 0, 1});
    EXPECT_TRUE(runtime.Render());
    EXPECT_TRUE(runtime.Render()) << "without skipping every frame is drawn";
    runtime.SetSkipUnchangedFrames(true, 1e9);  // no timed refresh: only changes draw
    EXPECT_FALSE(runtime.Render()) << "the same picture as the frame drawn before";
    const std::function<void()> changes[] = {
        [&] {
            box->transform().SetPosition({0.5f, 0, 0});
        },
        [&] {
            box->sharedMaterial()->SetMainColor({0, 1, 0, 1});
        },
        [&] {
            camera->backgroundColor = {1, 1, 1, 1};
        },
        [&] { box->object().GetComponent<MeshFilter>()->sharedMesh->MarkModified(); },
        [&] { box->SetEnabled(false); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        changes[i]();
        EXPECT_TRUE(runtime.Render()) << "change " << i;
        EXPECT_FALSE(runtime.Render()) << "after change " << i;
    }
    Draw();  // a skipped frame still reads back as the last one drawn
    ExpectNear(At({2, 2}), {255, 255, 255, 255}, 2, "background after the changes");
}

TEST_F(OffscreenRender, TrailIsDrawnAlongItsPath) {
    auto* tip = CreateObject("Tip");
    auto* trail = tip->AddComponent<TrailRenderer>();
    trail->startWidth = trail->endWidth = 0.2f;
    trail->startColor = trail->endColor = Color::yellow();
    trail->time = 10;
    for (int i = 0; i <= 10; ++i) {
        tip->transform().SetPosition({-2 + 0.4f * i, 0, 0});
        Frames(1);
    }
    Draw();
    Pixel p = Project({0.1f, 0, 0});
    EXPECT_GT(p.r, 200);
    EXPECT_GT(p.g, 200);
    EXPECT_LT(p.b, 60);
    ExpectNear(Project({0, 0.5f, 0}), {26, 51, 77, 255}, 2, "off the trail");
}

TEST_F(OffscreenRender, TrailsTakeTheirPlaceAmongSeeThroughObjects) {
    struct Case {
        const char* name;
        float trailZ;
        Pixel want;
    };
    // Half-red glass at z = 0, a yellow trail behind it or in front of it.
    for (Case c : {Case{"behind the glass", 2, {255, 128, 0, 255}},
                   Case{"in front of the glass", -2, {255, 255, 0, 255}}}) {
        SCOPED_TRACE(c.name);
        auto* glass = Add("Glass", Primitives::CreateBox({4, 4, 0.1f}), {0, 0, 0},
                          Color{1, 0, 0, 0.5f}, Material::RenderMode::Transparent);
        auto* tip = CreateObject("Tip");
        auto* trail = tip->AddComponent<TrailRenderer>();
        trail->startWidth = trail->endWidth = 0.3f;
        trail->startColor = trail->endColor = Color{1, 1, 0, 1};
        trail->time = 10;
        for (int i = 0; i <= 10; ++i) {
            tip->transform().SetPosition({-1 + 0.2f * i, 0, c.trailZ});
            Frames(1);
        }
        Draw();
        ExpectNear(Project({0, 0, c.trailZ}), c.want, 3, "where the trail is");
        engine->DestroyImmediate(tip);
        engine->DestroyImmediate(&glass->object());
    }
}

// Drawn notes: over the model whatever their depth, the newest (higher sorting order) over the
// older where they cross, even when it lies farther from the camera; and a stroke that stays put
// is drawn the same frame after frame.
TEST_F(OffscreenRender, NotesDrawOverTheModelAndTheNewestOverTheOlder) {
    Add("Model", Primitives::CreateBox({3, 3, 3}), {0, 0, 0}, Color::white());
    auto stroke = [&](const char* name, Vector3 from, Vector3 to, Color color, int order) {
        auto* tip = CreateObject(name);
        auto* trail = tip->AddComponent<TrailRenderer>();
        trail->time = TrailRenderer::kForever;
        trail->startWidth = trail->endWidth = 0.3f;
        trail->startColor = trail->endColor = color;
        trail->sortingOrder = order;
        trail->drawOnTop = true;
        for (int i = 0; i <= 10; ++i) {
            tip->transform().SetPosition(Vector3::Lerp(from, to, i / 10.0f));
            Frames(1);
        }
        return tip;
    };
    // The older stroke in front of the box, the newer one behind it; they cross on the screen
    // where the newer passes (0, -1, 3) (the camera is at z = -10).
    const float y = -7.0f / 13.0f;
    stroke("Older", {-2, y, -3}, {2, y, -3}, Color::blue(), 100);
    SceneObject* newer = stroke("Newer", {0, -3, 3}, {0, 1, 3}, Color::red(), 101);
    Draw();
    ExpectNear(Project({0, -1, 3}), {255, 0, 0, 255}, 3, "where they cross: the newer");
    ExpectNear(Project({-1, y, -3}), {0, 0, 255, 255}, 3, "the older over the box");
    ExpectNear(Project({0, 0.5f, 3}), {255, 0, 0, 255}, 3, "the newer over the box");
    Frames(30);
    Draw();
    ExpectNear(Project({0, -1, 3}), {255, 0, 0, 255}, 3, "half a second later");
    // Drawn on after a frame was drawn: the strip grows with it.
    for (int i = 1; i <= 5; ++i) {
        newer->transform().SetPosition({0.3f * i, 1, 3});
        Frames(1);
    }
    Draw();
    ExpectNear(Project({1.2f, 1, 3}), {255, 0, 0, 255}, 3, "the part drawn on");
    ExpectNear(Project({0, -1, 3}), {255, 0, 0, 255}, 3, "the part drawn before");
}

TEST_F(OffscreenRender, ScreenshotIsAnUprightPng) {
    Add("Top", Primitives::CreateSphere(0.4f), {0, 1.2f, 0}, Color::red());
    Draw();
    std::string error;
    const std::string path =
        (std::filesystem::temp_directory_path() / "trephine_render_test.png").string();
    ASSERT_TRUE(runtime.SaveScreenshot(path, &error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* image = stbi_load(path.c_str(), &w, &h, &n, 4);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(w, kWidth);
    EXPECT_EQ(h, kHeight);
    Vector3 s = camera->WorldToScreenPoint({0, 1.2f, 0});
    int row = kHeight - 1 - static_cast<int>(s.y);  // images store the top row first
    const unsigned char* p =
        image + (static_cast<std::size_t>(row) * w + static_cast<int>(s.x)) * 4;
    EXPECT_GT(p[0], 240);
    EXPECT_LT(p[1], 10);
    stbi_image_free(image);
    std::filesystem::remove(path);

    EXPECT_FALSE(runtime.SaveScreenshot("/nonexistent-dir/shot.png", &error));
    EXPECT_NE(error.find("/nonexistent-dir/shot.png"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir/shot.png.part"));
}

TEST_F(OffscreenRender, TextAndRectsDrawInScreenPixels) {
    ASSERT_TRUE(runtime.regularFont().loaded()) << runtime.lastError();
    const auto& font = runtime.regularFont();
    EXPECT_GT(font.MeasureWidth("Craniotomy", 20), font.MeasureWidth("Cran", 20));
    EXPECT_NEAR(font.MeasureWidth("Skull", 40), 2 * font.MeasureWidth("Skull", 20), 0.01f);
    runtime.SetOverlay([&](desktop::QuadBatch& batch) {
        batch.DrawRect({10, 10, 30, 20}, Color::green());
        batch.DrawText(font, "\xE2\x80\xA2 HHHH", {60, 100}, 24, Color::white());
    });
    Draw();
    ExpectNear(At({25, 20}), {0, 255, 0, 255}, 1, "rect");
    ExpectNear(At({5, 5}), {26, 51, 77, 255}, 2, "outside the rect");
    // Somewhere on the text line's stems there is white, and none below the baseline.
    int white = 0;
    for (int x = 60; x < 60 + static_cast<int>(font.MeasureWidth("\xE2\x80\xA2 HHHH", 24)); ++x)
        if (At({static_cast<float>(x), 108}).r > 200) ++white;
    EXPECT_GT(white, 8);
    for (int x = 60; x < 140; ++x) EXPECT_LT(At({static_cast<float>(x), 96}).r, 60) << x;
}

TEST(OffscreenRuntime, RefusesBadSizesAndReadsNothingBeforeAFrame) {
    Engine engine;
    Runtime rt;
    std::string error;
    EXPECT_FALSE(rt.OpenOffscreen(0, 100, &error));
    EXPECT_FALSE(error.empty());
    if (!rt.OpenOffscreen(64, 32, &error)) GTEST_SKIP() << "no offscreen GL context: " << error;
    std::vector<std::uint8_t> pixels;
    EXPECT_FALSE(rt.ReadPixels(&pixels, &error));
    EXPECT_FALSE(rt.OpenOffscreen(64, 32, &error)) << "already open";
    ASSERT_TRUE(rt.Resize(80, 40, &error)) << error;
    EXPECT_EQ(engine.application().screenWidth, 80);
    rt.Render();
    ASSERT_TRUE(rt.ReadPixels(&pixels, &error)) << error;
    EXPECT_EQ(pixels.size(), 80u * 40u * 4u);
    EXPECT_EQ(pixels[0], 0) << "no camera: black";
}

}  // namespace

#endif  // TREPHINE_HAS_DESKTOP
