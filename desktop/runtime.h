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
    bool quitRequested() const { return quitRequested_; }
    void RequestQuit() { quitRequested_ = true; }

    // Frames
    // Draws the scene (every camera), then the overlay, and shows the frame in the window.
    void Render();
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

  private:
    bool Fail(const std::string& message, std::string* error);
    bool FinishOpen(std::string* error);
    void SyncSize();
    void Emit(InputEvent e);
    Vector2 WindowToPixels(float x, float y) const;

    std::unique_ptr<GlContext> context_;
    std::unique_ptr<FrameBuffer> frame_;
    SceneRenderer scene_;
    QuadBatch quads_;
    FontAtlas regular_, bold_;
    std::function<void(QuadBatch&)> overlay_;
    std::function<void(const InputEvent&)> inputHandler_;
    InputEvents queue_;
    std::string lastError_;
    int width_ = 0, height_ = 0;
    bool quitRequested_ = false;
    bool rendered_ = false;
};

}  // namespace trephine::desktop
