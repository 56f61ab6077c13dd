// The windowed path: an SDL window with its own GL context draws the same frame as offscreen,
// resizes change the engine's screen size, and SDL events arrive in the engine's screen
// convention. Without a display the test uses SDL's offscreen video driver.
#include <gtest/gtest.h>

#if defined(TREPHINE_HAS_DESKTOP)

#include <SDL2/SDL.h>

#include <cstdlib>

#include "desktop/runtime.h"
#include "engine/render/camera.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::desktop::InputEvent;

namespace {

// Runs the desktop runtime on an SDL window and checks what passes between SDL and the engine: the
// drawn frame, the screen size, input events, and quit and full-screen requests. The tests push
// hand-made SDL events, call PumpEvents to translate them, then read the results with
// TakeInputEvents, which also empties the queue. Keys the window handles itself change the
// runtime's state and stay out of that queue. Where no window can be opened, the tests are
// skipped.
class WindowRuntime : public trephine::testing::EngineTest {
  protected:
    void SetUp() override {
        // This must come before OpenWindow, as SDL picks its driver when video starts. The final 0
        // keeps a driver already set in the environment.
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        if (!runtime.OpenWindow(160, 120, "test", &error))
            GTEST_SKIP() << "no window with an OpenGL 3.3 core context here: " << error;
    }
    desktop::Runtime runtime;
};

TEST_F(WindowRuntime, DrawsTheCameraBackground) {
    auto* cam = CreateObject("Cam")->AddComponent<Camera>();
    cam->clearFlags = Camera::ClearFlags::SolidColor;
    cam->backgroundColor = {1, 0.5f, 0, 1};
    runtime.Render();
    std::vector<std::uint8_t> pixels;
    std::string error;
    ASSERT_TRUE(runtime.ReadPixels(&pixels, &error)) << error;
    // Measured with the runtime's own size, since the drawable may have more pixels than the 160 x
    // 120 window.
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(runtime.width() * runtime.height() * 4));
    EXPECT_EQ(pixels[0], 255);
    // 0.5 * 255 is 127.5, which may end up as 127 or 128.
    EXPECT_NEAR(pixels[1], 128, 1);
    EXPECT_EQ(pixels[2], 0);
}

TEST_F(WindowRuntime, EventsArriveInScreenPixelsFromTheBottomLeft) {
    const int h = runtime.height();
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;  // from the top
    SDL_PushEvent(&e);
    SDL_Event touch{};
    touch.type = SDL_FINGERDOWN;
    // SDL gives finger positions as fractions of the window from the top, so y = 0.25 arrives as
    // 0.75 of the height from the bottom.
    touch.tfinger.x = 0.5f;
    touch.tfinger.y = 0.25f;
    touch.tfinger.fingerId = 7;
    SDL_PushEvent(&touch);
    SDL_Event synthesized = e;  // SDL's mouse copy of a touch: must not count twice
    synthesized.button.which = SDL_TOUCH_MOUSEID;
    SDL_PushEvent(&synthesized);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::snprintf(text.text.text, sizeof text.text.text, "%s", "é");
    SDL_PushEvent(&text);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    runtime.PumpEvents();
    auto events = runtime.TakeInputEvents();
    std::vector<InputEvent> mine;
    // Pointer moves the window system sends by itself are left out, so the count below covers the
    // pushed events alone.
    for (auto& ev : events)
        if (ev.type != InputEvent::Type::MouseMove) mine.push_back(ev);
    // Five events went in and three come out: the touch's mouse copy is dropped and the quit
    // becomes a flag.
    ASSERT_EQ(mine.size(), 3u);
    EXPECT_EQ(mine[0].type, InputEvent::Type::MouseDown);
    // Mouse positions are scaled from window units to drawable pixels. If both are 160 x 120, the
    // press at (10, 20) from the top arrives at (10, 100).
    EXPECT_FLOAT_EQ(mine[0].position.x, 10 * runtime.width() / 160.0f);
    EXPECT_FLOAT_EQ(mine[0].position.y, h - 20 * h / 120.0f);
    EXPECT_EQ(mine[1].type, InputEvent::Type::TouchDown);
    EXPECT_EQ(mine[1].finger, 7);
    EXPECT_FLOAT_EQ(mine[1].position.y, 0.75f * h);
    EXPECT_EQ(mine[2].text, "é");
    EXPECT_TRUE(runtime.quitRequested());
    EXPECT_TRUE(runtime.TakeInputEvents().empty()) << "taken once";

    // With a handler the events go straight to it.
    int handled = 0;
    runtime.SetInputHandler([&](const InputEvent&) { ++handled; });
    SDL_PushEvent(&e);
    runtime.PumpEvents();
    EXPECT_EQ(handled, 1);
    EXPECT_TRUE(runtime.TakeInputEvents().empty());
}

TEST_F(WindowRuntime, MouseButtonsArriveAsLeftRightAndMiddleOnly) {
    struct Case {
        Uint8 sdlButton;
        // Not simply SDL's number less one: SDL counts middle as 2 and right as 3, while the
        // engine has right as 1 and middle as 2.
        int button;  // -1: not sent
    };
    for (Case c : {Case{SDL_BUTTON_LEFT, 0}, Case{SDL_BUTTON_RIGHT, 1}, Case{SDL_BUTTON_MIDDLE, 2},
                   Case{SDL_BUTTON_X1, -1}, Case{SDL_BUTTON_X2, -1}}) {
        SCOPED_TRACE(static_cast<int>(c.sdlButton));
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = c.sdlButton;
        SDL_PushEvent(&e);
        runtime.PumpEvents();
        std::vector<InputEvent> presses;
        for (auto& ev : runtime.TakeInputEvents())
            if (ev.type == InputEvent::Type::MouseDown) presses.push_back(ev);
        // The extra buttons must yield no press at all, rather than one with an unknown number.
        if (c.button < 0) {
            EXPECT_TRUE(presses.empty());
        } else {
            ASSERT_EQ(presses.size(), 1u);
            EXPECT_EQ(presses[0].button, c.button);
        }
    }
}

TEST_F(WindowRuntime, ResizingTheWindowChangesTheScreenSize) {
    std::string error;
    ASSERT_TRUE(runtime.Resize(200, 100, &error)) << error;
    // The window system answers with a size event; the pump applies it.
    for (int i = 0; i < 10 && runtime.width() != 200; ++i) {
        // Up to ten tries 10 ms apart, ending as soon as the new width is seen.
        runtime.PumpEvents();
        SDL_Delay(10);
    }
    EXPECT_EQ(runtime.width(), 200);
    EXPECT_EQ(runtime.height(), 100);
    // The engine keeps its own screen size, which has to follow the window's.
    EXPECT_EQ(Application::screenWidth(), 200);
    EXPECT_EQ(Application::screenHeight(), 100);
}

SDL_Event KeyDown(SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    return e;
}

// Keeps key presses alone, in order, so other events from the window cannot upset the comparisons.
std::vector<int> KeysDown(const std::vector<InputEvent>& events) {
    std::vector<int> keys;
    for (const auto& e : events)
        if (e.type == InputEvent::Type::KeyDown) keys.push_back(e.key);
    return keys;
}

TEST_F(WindowRuntime, CtrlQAsksToQuitAndNeverReachesTheApp) {
    SDL_Event q = KeyDown(SDLK_q, KMOD_LCTRL), plain = KeyDown(SDLK_q);
    // Plain q goes first, because a quit request stays set until ClearQuitRequest.
    SDL_PushEvent(&plain);
    runtime.PumpEvents();
    EXPECT_FALSE(runtime.quitRequested()) << "q alone is typing";
    EXPECT_EQ(KeysDown(runtime.TakeInputEvents()), std::vector<int>{SDLK_q});
    SDL_PushEvent(&q);
    runtime.PumpEvents();
    EXPECT_TRUE(runtime.quitRequested());
    EXPECT_TRUE(KeysDown(runtime.TakeInputEvents()).empty());
    runtime.ClearQuitRequest();
    EXPECT_FALSE(runtime.quitRequested());
}

TEST_F(WindowRuntime, F11TogglesFullScreenAndEscapeLeavesIt) {
    SDL_Event f11 = KeyDown(SDLK_F11), esc = KeyDown(SDLK_ESCAPE);
    SDL_PushEvent(&f11);
    runtime.PumpEvents();
    if (!runtime.isFullscreen()) GTEST_SKIP() << "this video driver has no full screen: " << runtime.lastError();
    SDL_PushEvent(&esc);
    runtime.PumpEvents();
    EXPECT_FALSE(runtime.isFullscreen());
    // Covers both keys so far: the F11 that entered full screen and the Escape that left it.
    EXPECT_TRUE(KeysDown(runtime.TakeInputEvents()).empty()) << "the window's keys stay the window's";
    SDL_PushEvent(&esc);  // not in full screen: Escape is the app's (a pop-up, an edit)
    // The two presses cancel out. All three events go through one pump in order, so Escape is
    // handled while the window is still normal and is the only key passed on.
    SDL_PushEvent(&f11);
    SDL_PushEvent(&f11);
    runtime.PumpEvents();
    EXPECT_FALSE(runtime.isFullscreen());
    EXPECT_EQ(KeysDown(runtime.TakeInputEvents()), std::vector<int>{SDLK_ESCAPE});
}

}  // namespace

#endif  // TREPHINE_HAS_DESKTOP
