// OpenGL 3.3 core contexts: an SDL2 window for interactive runs, and a surfaceless EGL context
// on Mesa for headless runs (no X server). Either way the scene is drawn into an offscreen
// framebuffer (FrameBuffer), which the window then copies to its surface: screenshots read the
// same pixels in both modes.
#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace trephine::desktop {

class GlContext {
  public:
    virtual ~GlContext() = default;
    // Shows the finished frame (a window swaps; offscreen does nothing).
    virtual void Present() {}
    // The size of what is shown, in pixels.
    virtual void GetDrawableSize(int* width, int* height) const = 0;
    virtual bool hasWindow() const { return false; }
};

// A resizable SDL window with its GL context current. Null with *error set when SDL, the
// window or a 3.3 core context cannot be made.
std::unique_ptr<GlContext> OpenWindowContext(int width, int height, const std::string& title,
                                             std::string* error);
SDL_Window* WindowOf(GlContext& context);  // null for offscreen contexts

// A surfaceless EGL context current on this thread; size comes from the framebuffer.
std::unique_ptr<GlContext> OpenOffscreenContext(int width, int height, std::string* error);
// Sets the offscreen context's reported size (the framebuffer follows it).
void ResizeOffscreen(GlContext& context, int width, int height);

// Colour (RGBA8) and depth render buffers bound as one framebuffer. With more than one sample
// per pixel the 3D pass is drawn multisampled and resolved into a single-sampled colour buffer;
// the UI (axis-aligned quads and glyphs, which multisampling would not smooth) is drawn on the
// resolved picture, which is what the window shows and screenshots read.
class FrameBuffer {
  public:
    FrameBuffer() = default;
    ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // (Re)allocates at that size with that many samples per pixel (1: no multisampling; more
    // than the driver allows is lowered to its maximum); false with *error when it refuses.
    bool Resize(int width, int height, int samples, std::string* error);
    void Bind() const;  // the buffer the 3D pass draws into
    // Averages the samples of the 3D pass into the resolved buffer (nothing with one sample).
    void Resolve() const;
    void BindResolved() const;  // the resolved picture, for drawing the UI and reading back
    // Copies the resolved colour to another buffer's resolved colour, of the same size.
    void CopyResolvedTo(const FrameBuffer& other) const;
    // Copies the resolved colour to the window's framebuffer (0), scaled to its size.
    void BlitToDefault(int windowWidth, int windowHeight) const;
    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }
    unsigned id() const { return fbo_; }

  private:
    void Release();
    unsigned resolvedId() const { return resolveFbo_ ? resolveFbo_ : fbo_; }
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    unsigned resolveFbo_ = 0, resolveColor_ = 0;  // multisampled only
    int width_ = 0, height_ = 0, samples_ = 1;
};

}  // namespace trephine::desktop
