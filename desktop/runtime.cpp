// Runtime: context and frame lifetime, size tracking, SDL event conversion, screenshots.
#include "desktop/runtime.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "desktop/context.h"
#include "desktop/frame_hash.h"
#include "engine/render/live_pictures.h"
#include "desktop/gl.h"
#include "desktop/key_codes.h"
#include "engine/core/engine.h"

namespace trephine::desktop {

namespace {
// Both fonts are baked once at this height; QuadBatch::DrawText scales the glyphs to the size
// asked for, so larger text is magnified.
constexpr float kFontBakeSize = 32.0f;
}

Runtime::Runtime() = default;

// Members go in reverse order, so every GL object is deleted before the context (declared
// first) is destroyed.
Runtime::~Runtime() = default;

// Keeps the message in lastError_ as well as in the optional *error, and returns false so that
// callers can fail in one statement.
bool Runtime::Fail(const std::string& message, std::string* error) {
    lastError_ = message;
    if (error) *error = message;
    return false;
}

bool Runtime::hasWindow() const {
    return context_ && context_->hasWindow();
}

// A runtime holds one context at a time. A failed open leaves context_ empty, so opening can be
// tried again.
bool Runtime::OpenWindow(int width, int height, const std::string& title, std::string* error) {
    if (context_) return Fail("the runtime is already open", error);
    if (width <= 0 || height <= 0) return Fail("window size must be positive", error);
    std::string why;
    context_ = OpenWindowContext(width, height, title, &why);
    if (!context_) return Fail(why, error);
    return FinishOpen(error);
}

bool Runtime::OpenOffscreen(int width, int height, std::string* error) {
    if (context_) return Fail("the runtime is already open", error);
    if (width <= 0 || height <= 0) return Fail("offscreen size must be positive", error);
    std::string why;
    context_ = OpenOffscreenContext(width, height, &why);
    if (!context_) return Fail(why, error);
    return FinishOpen(error);
}

// The shared second half of both open methods. It needs the context to exist already, because the
// renderers create their GL objects here.
bool Runtime::FinishOpen(std::string* error) {
    std::string why;
    frame_ = std::make_unique<FrameBuffer>();
    if (!scene_.Init(&why) || !quads_.Init(&why)) {
        context_.reset();
        return Fail(why, error);
    }
    // Text is optional for the 3D view: a missing font is reported, not fatal.
    if (!regular_.Load(FontAtlas::kRegularPath, kFontBakeSize, &why) ||
        !bold_.Load(FontAtlas::kBoldPath, kFontBakeSize, &why))
        lastError_ = why;
    // Gives the frame buffer its first storage. SyncSize returns no result, so a width still 0
    // afterwards is the sign that it failed.
    SyncSize();
    if (!frame_->width()) {
        context_.reset();
        return Fail(lastError_, error);
    }
    return true;
}

// Brings the frame buffer, the runtime's size and the engine's screen size in line with the
// context's drawable size.
void Runtime::SyncSize() {
    int w = 0, h = 0;
    context_->GetDrawableSize(&w, &h);
    if (w <= 0 || h <= 0) return;  // minimised: keep the last size
    std::string why;
    // The new size is stored only after the buffer has it; on failure width_ and height_ keep
    // their old values and the reason goes to lastError_.
    if (!frame_->Resize(w, h, samples_, &why)) {
        lastError_ = why;
        return;
    }
    width_ = w;
    height_ = h;
    if (Engine* engine = Engine::CurrentOrNull()) {
        engine->application().screenWidth = w;
        engine->application().screenHeight = h;
    }
}

bool Runtime::Resize(int width, int height, std::string* error) {
    if (!context_) return Fail("the runtime is not open", error);
    if (width <= 0 || height <= 0) return Fail("size must be positive", error);
    if (SDL_Window* window = WindowOf(*context_))
        SDL_SetWindowSize(window, width, height);
    else
        ResizeOffscreen(*context_, width, height);
    SyncSize();
    // A window may end up at another size than asked, since the desktop has a say and its pixels
    // need not equal window points. Only an offscreen target has to match.
    if (width_ != width && !hasWindow()) return Fail(lastError_, error);
    return true;
}

// Before opening, this only stores the count for the first SyncSize; afterwards it resizes the
// frame buffer at once. Counts below 1 become 1.
void Runtime::SetMultisampling(int samples) {
    samples_ = std::max(1, samples);
    if (context_) SyncSize();
}

// Once the frame buffer has storage its own sample count is the answer; until then it is the
// requested one.
int Runtime::multisampling() const {
    return frame_ && frame_->width() ? frame_->samples() : samples_;
}

bool Runtime::SetFullscreen(bool on) {
    SDL_Window* window = context_ ? WindowOf(*context_) : nullptr;
    if (!window) return false;
    // The desktop variant keeps the display's current mode and stretches the window over it; 0
    // returns to a normal window.
    if (SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        lastError_ = std::string("cannot change full screen: ") + SDL_GetError();
        return false;
    }
    SyncSize();
    return true;
}

bool Runtime::isFullscreen() const {
    SDL_Window* window = context_ ? WindowOf(*context_) : nullptr;
    // SDL's desktop full-screen flag includes the SDL_WINDOW_FULLSCREEN bit, so this test also
    // recognises the mode set by SetFullscreen.
    return window && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
}

// ---- events ---------------------------------------------------------------------------------

Vector2 Runtime::WindowToPixels(float x, float y) const {
    // SDL reports window points, top-left origin; the engine wants drawable pixels, bottom-left.
    int ww = 0, wh = 0;
    if (SDL_Window* window = WindowOf(*context_)) SDL_GetWindowSize(window, &ww, &wh);
    // In a window of 800 x 600 points with 1600 x 1200 pixels both scales are 2, so the point
    // (100, 50) becomes (200, 1200 - 100) = (200, 1100). A window size of 0 falls back to scale 1.
    float sx = ww > 0 ? static_cast<float>(width_) / ww : 1.0f;
    float sy = wh > 0 ? static_cast<float>(height_) / wh : 1.0f;
    return {x * sx, static_cast<float>(height_) - y * sy};
}

// With a handler set, the event is delivered at once, in the middle of PumpEvents; otherwise it
// waits in the queue for TakeInputEvents.
void Runtime::Emit(InputEvent e) {
    if (inputHandler_)
        inputHandler_(e);
    else
        queue_.push_back(std::move(e));
}

InputEvents Runtime::TakeInputEvents() {
    InputEvents out;
    // The swap empties the queue, so each queued event is handed out once.
    out.swap(queue_);
    return out;
}

// The names the windowless code reads keys by are SDL's codes.
static_assert(keys::kBackspace == SDLK_BACKSPACE && keys::kTab == SDLK_TAB &&
              keys::kReturn == SDLK_RETURN && keys::kEscape == SDLK_ESCAPE && keys::kC == SDLK_c &&
              keys::kQ == SDLK_q && keys::kB == SDLK_b && keys::kN == SDLK_n &&
              keys::kV == SDLK_v && keys::kF11 == SDLK_F11 && keys::kKeypadEnter == SDLK_KP_ENTER &&
              keys::kLeftShift == SDLK_LSHIFT && keys::kRightShift == SDLK_RSHIFT);

// Keys that belong to the window, as on every desktop: they never reach the app.
bool Runtime::HandleWindowKey(const InputEvent& e) {
    if (e.type != InputEvent::Type::KeyDown) return false;
    if (e.key == SDLK_q && (e.modifiers & InputEvent::kCtrl)) {
        // Holding the key sends repeats. They are swallowed without acting, which matters most for
        // F11 below: it would otherwise flip back and forth.
        if (!e.repeat) quitRequested_ = true;
        return true;
    }
    if (e.key == SDLK_F11) {
        if (!e.repeat) SetFullscreen(!isFullscreen());
        return true;
    }
    // Escape belongs to the window only in full screen; at other times it goes on to the app.
    if (e.key == SDLK_ESCAPE && isFullscreen()) {
        SetFullscreen(false);
        return true;
    }
    return false;
}

// Drains SDL's queue and turns its events into the engine's. Without a window it does nothing.
void Runtime::PumpEvents() {
    if (!hasWindow()) return;
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        InputEvent e;
        // The keyboard's present state serves for mouse, wheel, touch and text events; key events
        // replace it with their own below.
        const SDL_Keymod mods = SDL_GetModState();
        e.modifiers = ((mods & KMOD_CTRL) ? InputEvent::kCtrl : 0) |
                      ((mods & KMOD_SHIFT) ? InputEvent::kShift : 0) |
                      ((mods & KMOD_ALT) ? InputEvent::kAlt : 0);
        switch (ev.type) {
            case SDL_QUIT:
                // Only raises a flag; the pump still handles the events left in the queue.
                quitRequested_ = true;
                break;
            case SDL_WINDOWEVENT:
                // The size is updated at once so that the positions of later events in this same
                // loop are converted with the new one.
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) SyncSize();
                // An exposed or newly shown window may have lost its picture although nothing in
                // the frame changed, so the next Render must not skip.
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                    ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                    ev.window.event == SDL_WINDOWEVENT_SHOWN)
                    redraw_ = true;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (ev.button.which == SDL_TOUCH_MOUSEID) break;  // the touch event comes too
                // The app knows the left, right and middle buttons; side buttons are not a middle.
                if (ev.button.button != SDL_BUTTON_LEFT && ev.button.button != SDL_BUTTON_RIGHT &&
                    ev.button.button != SDL_BUTTON_MIDDLE)
                    break;
                e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown
                                                        : InputEvent::Type::MouseUp;
                e.position = WindowToPixels(static_cast<float>(ev.button.x),
                                            static_cast<float>(ev.button.y));
                // The engine's numbers are 0 left, 1 right and 2 middle, which differ from SDL's
                // 1, 3 and 2.
                e.button = ev.button.button == SDL_BUTTON_LEFT    ? 0
                           : ev.button.button == SDL_BUTTON_RIGHT ? 1
                                                                  : 2;
                Emit(std::move(e));
                break;
            case SDL_MOUSEMOTION: {
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                e.type = InputEvent::Type::MouseMove;
                e.position = WindowToPixels(static_cast<float>(ev.motion.x),
                                            static_cast<float>(ev.motion.y));
                // Converting both ends of the motion gives a delta in pixels with y upward: at
                // scale 2, a move of 10 points down becomes y = -20.
                Vector2 before = WindowToPixels(static_cast<float>(ev.motion.x - ev.motion.xrel),
                                                static_cast<float>(ev.motion.y - ev.motion.yrel));
                e.delta = e.position - before;
                Emit(std::move(e));
                break;
            }
            case SDL_MOUSEWHEEL:
                if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
                e.type = InputEvent::Type::Wheel;
                e.delta = {ev.wheel.preciseX, ev.wheel.preciseY};
                // SDL marks wheel values that the system has reversed; negating them gives the app
                // one sense of direction on every setup.
                if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) e.delta = -e.delta;
                {
                    // The pointer's position is asked for here, in window points, and converted
                    // like that of a mouse event.
                    int mx = 0, my = 0;
                    SDL_GetMouseState(&mx, &my);
                    e.position = WindowToPixels(static_cast<float>(mx), static_cast<float>(my));
                }
                Emit(std::move(e));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                e.type =
                    ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = ev.key.keysym.sym;
                // The modifiers that came with the key, not the keyboard's state when it is read.
                e.modifiers = ((ev.key.keysym.mod & KMOD_CTRL) ? InputEvent::kCtrl : 0) |
                              ((ev.key.keysym.mod & KMOD_SHIFT) ? InputEvent::kShift : 0) |
                              ((ev.key.keysym.mod & KMOD_ALT) ? InputEvent::kAlt : 0);
                e.repeat = ev.key.repeat != 0;
                if (!HandleWindowKey(e)) Emit(std::move(e));
                break;
            case SDL_TEXTINPUT:
                e.type = InputEvent::Type::Text;
                e.text = ev.text.text;
                Emit(std::move(e));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                e.type = ev.type == SDL_FINGERDOWN ? InputEvent::Type::TouchDown
                         : ev.type == SDL_FINGERUP ? InputEvent::Type::TouchUp
                                                   : InputEvent::Type::TouchMove;
                // Touch coordinates are normalised to the window, top-left origin.
                e.position = {ev.tfinger.x * width_, (1.0f - ev.tfinger.y) * height_};
                // The deltas are normalised too: a drag down by 0.1 on a height of 600 gives y =
                // -60.
                e.delta = {ev.tfinger.dx * width_, -ev.tfinger.dy * height_};
                // The id keeps fingers that touch at the same time apart.
                e.finger = static_cast<std::int64_t>(ev.tfinger.fingerId);
                e.pressure = ev.tfinger.pressure;
                Emit(std::move(e));
                break;
            default:
                break;
        }
    }
}

// ---- frames ---------------------------------------------------------------------------------

bool Runtime::Render() {
    if (!context_) return false;
    // A window reports its size changes through PumpEvents. An offscreen target sends no events,
    // so its size is checked on each frame.
    if (!hasWindow() || width_ == 0) SyncSize();
    if (Engine* engine = Engine::CurrentOrNull()) {
        // Behaviours may not change the screen size; the frame is what decides it.
        engine->application().screenWidth = width_;
        engine->application().screenHeight = height_;
    }
    // Everything the frame will draw is gathered first (no GL drawing yet), so an unchanged
    // frame can be told before any pixel is touched.
    const std::uint64_t sceneSignature = scene_.Prepare();
    quads_.Begin(width_, height_);
    // The overlay is called even for a frame that is then skipped, because its quads are part of
    // the comparison.
    if (overlay_) overlay_(quads_);
    FrameHash hash;
    hash.Add(sceneSignature);
    hash.Add(quads_.Signature());
    // A changed sample count alters the picture without altering the scene or the quads, so it has
    // to count as a change.
    hash.Add(frame_->samples());
    // The quads' signature knows textures by name only, so this counter is hashed beside it.
    hash.Add(LivePictures::Generation());
    const double now =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // A frame is skipped only if one was drawn before, no redraw was requested, the hash is equal
    // and the last drawing is recent enough. After refreshSeconds_ even an equal frame is drawn
    // again.
    if (skipUnchanged_ && rendered_ && !redraw_ && hash.value() == lastSignature_ &&
        now - lastDrawn_ < refreshSeconds_)
        return false;
    lastSignature_ = hash.value();
    // Set only when drawing, so skipped frames do not push the periodic refresh further away.
    lastDrawn_ = now;
    redraw_ = false;
    DrawScene(sceneSignature);
    // The quads go over the resolved picture, after DrawScene has made its cache copy; the overlay
    // therefore never gets into the cached scene. The binding must come before End(), which draws
    // into the bound target.
    frame_->BindResolved();
    quads_.End();
    rendered_ = true;
    ++framesDrawn_;
    if (hasWindow()) {
        frame_->BlitToDefault(width_, height_);
        context_->Present();
    }
    return true;
}

// Reuses the 3D picture when only the overlay changed. Of three drawn frames with one new
// signature, the first renders, the second renders and keeps a copy, and the third copies it back.
void Runtime::DrawScene(std::uint64_t signature) {
    const bool still = signature == lastSceneSignature_;
    lastSceneSignature_ = signature;
    // The size is compared as well, so that a copy made before a resize is not used.
    if (still && sceneCached_ && sceneCache_->width() == width_ &&
        sceneCache_->height() == height_) {
        sceneCache_->CopyResolvedTo(*frame_);
        return;
    }
    frame_->Bind();
    scene_.Render();
    frame_->Resolve();
    // The copy no longer stands for the scene just rendered, and stays invalid if one of the
    // returns below is taken.
    sceneCached_ = false;
    // A scene that changes every frame never pays for the copy; one that stood still for a
    // frame is kept from then on.
    if (!still || !skipUnchanged_) return;
    std::string why;
    if (!sceneCache_) sceneCache_ = std::make_unique<FrameBuffer>();
    // One sample is enough, as only the resolved picture is kept. A failure here just means that
    // the scene is rendered again next time, so the message is dropped.
    if (!sceneCache_->Resize(width_, height_, 1, &why)) return;
    frame_->CopyResolvedTo(*sceneCache_);
    sceneCached_ = true;
}

// Reads the resolved picture, overlay included, as RGBA rows from top to bottom. At least one
// frame must have been drawn.
bool Runtime::ReadPixels(std::vector<std::uint8_t>* rgba, std::string* error) {
    if (!context_) return Fail("the runtime is not open", error);
    if (!rendered_) return Fail("no frame has been rendered yet", error);
    const std::size_t row = static_cast<std::size_t>(width_) * 4;
    std::vector<std::uint8_t> bottomUp(row * height_);
    frame_->BindResolved();
    gl::ReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows are packed without padding, as the buffer's size assumes.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's first row is the bottom one; images start at the top.
    rgba->resize(bottomUp.size());
    // With a height of 3, image row 0 comes from GL row 2, row 1 from row 1 and row 2 from row 0.
    for (int y = 0; y < height_; ++y)
        std::copy_n(bottomUp.data() + row * (height_ - 1 - y), row, rgba->data() + row * y);
    return true;
}

bool Runtime::SaveScreenshot(const std::string& path, std::string* error) {
    if (path.empty()) return Fail("screenshot path is empty", error);
    std::vector<std::uint8_t> pixels;
    if (!ReadPixels(&pixels, error)) return false;
    // The PNG is written under a temporary name and then renamed, so a failed write neither
    // damages an older picture at the path nor leaves half a file there.
    const std::string temporary = path + ".part";
    if (!stbi_write_png(temporary.c_str(), width_, height_, 4, pixels.data(), width_ * 4)) {
        std::remove(temporary.c_str());
        return Fail("cannot write screenshot " + path, error);
    }
    std::error_code ec;
    // The overload with an error code reports failure without throwing, so the temporary file can
    // still be removed.
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::remove(temporary.c_str());
        return Fail("cannot write screenshot " + path + ": " + ec.message(), error);
    }
    return true;
}

}  // namespace trephine::desktop
