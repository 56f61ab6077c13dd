// The desktop runtime: a window (or an offscreen context for headless runs), the 3D renderer
// and the 2D batch, screenshots, and the SDL event pump. main() drives it:
//
//   desktop::Runtime rt;
//   if (!rt.OpenWindow(1280, 720, "Trephine")) fail(rt.lastError());   // or OpenOffscreen(w, h)
//   while (!rt.quitRequested()) { rt.PumpEvents(); engine.Step(dt); rt.Render(); }
//
// Input: PumpEvents converts SDL events into InputEvent; with an input handler set each event
// goes to it at once, otherwise they wait in a queue for TakeInputEvents(). Window resizes
// update the engine's screen size before the handler sees later events.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/font.h"
#include "desktop/input_events.h"
#include "desktop/quad_batch.h"
#include "desktop/scene_renderer.h"

namespace trephine::desktop {

class GlContext;
class FrameBuffer;

class Runtime {
  public:
    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Opening (one of them, once). False with lastError() set when it cannot be done.
    bool OpenWindow(int width, int height, const std::string& title, std::string* error = nullptr);
    bool OpenOffscreen(int width, int height, std::string* error = nullptr);
    bool isOpen() const { return context_ != nullptr; }
    bool hasWindow() const;
    const std::string& lastError() const { return lastError_; }

    // Size of the frame in pixels (the engine's screen size follows it).
    int width() const { return width_; }
    int height() const { return height_; }
    // Offscreen: changes the frame size. Window: resizes the window.
    bool Resize(int width, int height, std::string* error = nullptr);

    // Events
    void PumpEvents();
    void SetInputHandler(std::function<void(const InputEvent&)> handler) {
        inputHandler_ = std::move(handler);
    }
    InputEvents TakeInputEvents();
    // Closing the window or Ctrl+Q ask to quit; the caller decides (a module confirms first)
    // and clears the request when it does not quit at once.
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }
    void ClearQuitRequest() { quitRequested_ = false; }

    // Window: F11 toggles a full-screen window, and Esc in full screen leaves it (the app does
    // not see that Esc). False without a window.
    bool SetFullscreen(bool on);
    // Ctrl+Q, F11 and Esc in full screen; true when the key was the window's.
    bool HandleWindowKey(const InputEvent& e);
    bool isFullscreen() const;

    // Frames
    // Draws the scene (every camera), then the overlay, and shows the frame in the window.
    // Returns false when it drew nothing: with skipping unchanged frames on, a frame that
    // would put the same pixels on the screen as the last one is left out (an idle screen
    // then costs next to nothing). A window that was uncovered, resized or left alone for
    // refreshSeconds is drawn anyway.
    bool Render();
    static constexpr double kRefreshSeconds = 0.5;
    void SetSkipUnchangedFrames(bool skip, double refreshSeconds = kRefreshSeconds) {
        skipUnchanged_ = skip;
        refreshSeconds_ = refreshSeconds;
    }
    int framesDrawn() const { return framesDrawn_; }
    // Called inside Render after the 3D pass, between the batch's Begin and End: the UI draws here.
    void SetOverlay(std::function<void(QuadBatch&)> overlay) { overlay_ = std::move(overlay); }
    // The last rendered frame as RGBA rows, top row first.
    bool ReadPixels(std::vector<std::uint8_t>* rgba, std::string* error = nullptr);
    // Writes the last rendered frame as a PNG (through a temporary file, so a failed write
    // never leaves a partial image under the name).
    bool SaveScreenshot(const std::string& path, std::string* error);

    // Drawing parts, for the UI drawing and tests.
    SceneRenderer& sceneRenderer() { return scene_; }
    QuadBatch& quads() { return quads_; }
    const FontAtlas& regularFont() const { return regular_; }
    const FontAtlas& boldFont() const { return bold_; }

    // Samples per pixel of the frame (4 by default; 1 draws without multisampling). Takes effect
    // from the next frame; the driver's maximum caps it.
    void SetMultisampling(int samples);
    int multisampling() const;

  private:
    bool Fail(const std::string& message, std::string* error);
    bool FinishOpen(std::string* error);
    void SyncSize();
    void Emit(InputEvent e);
    void DrawScene(std::uint64_t signature);
    Vector2 WindowToPixels(float x, float y) const;

    std::unique_ptr<GlContext> context_;
    std::unique_ptr<FrameBuffer> frame_;
    // The 3D pass of a scene that stood still, kept so that a frame where only the UI changed
    // (a label, a caret) draws the UI over it instead of the whole scene again.
    std::unique_ptr<FrameBuffer> sceneCache_;
    std::uint64_t lastSceneSignature_ = 0;
    bool sceneCached_ = false;
    SceneRenderer scene_;
    QuadBatch quads_;
    FontAtlas regular_, bold_;
    std::function<void(QuadBatch&)> overlay_;
    std::function<void(const InputEvent&)> inputHandler_;
    InputEvents queue_;
    std::string lastError_;
    int width_ = 0, height_ = 0;
    int samples_ = 4;
    bool quitRequested_ = false;
    bool rendered_ = false;
    bool skipUnchanged_ = false;
    double refreshSeconds_ = kRefreshSeconds;
    bool redraw_ = true;  // the window lost what it showed: draw the next frame whatever it is
    std::uint64_t lastSignature_ = 0;
    double lastDrawn_ = 0;  // seconds, steady clock
    int framesDrawn_ = 0;
};

}  // namespace trephine::desktop
