// SDL and EGL context creation, and the offscreen framebuffer.
#include "desktop/context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <SDL2/SDL.h>

#include <algorithm>

#include "desktop/gl.h"

namespace trephine::desktop {

namespace {

// Starts empty and gains its window and context in Open. If Open stops halfway, the members not
// reached stay null and the destructor releases only what exists.
class WindowContext : public GlContext {
  public:
    // Teardown runs in reverse of creation: the context goes before the window it was made for,
    // and the video subsystem last of the SDL parts.
    ~WindowContext() override {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        gl::Unload();
    }
    bool Open(int width, int height, const std::string& title, std::string* error) {
        // SDL would turn SIGINT and SIGTERM into a window close, which inside a module only asks
        // for confirmation; the runtime handles those signals itself and ends the app.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail(error, "SDL video");
        // SDL reads these attributes when it creates the window and the context, so they must be
        // set before both.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene has its own depth buffer
        window_ = SDL_CreateWindow(
            title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
            SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) return Fail(error, "window");
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) return Fail(error, "OpenGL 3.3 core context");
        // Asks for swaps synchronised with the display, which paces Present to its refresh rate.
        SDL_GL_SetSwapInterval(1);
        // Loading comes last because the function lookup needs a current context;
        // SDL_GL_CreateContext has just made this one current.
        return gl::Load([](const char* name) { return SDL_GL_GetProcAddress(name); }, error);
    }
    void Present() override { SDL_GL_SwapWindow(window_); }
    // Asks for pixels, not window units: on a high-DPI display a 1280x720 window may have a
    // 2560x1440 drawable.
    void GetDrawableSize(int* w, int* h) const override { SDL_GL_GetDrawableSize(window_, w, h); }
    bool hasWindow() const override { return true; }
    SDL_Window* window() const { return window_; }

  private:
    // Reads SDL's last error, so call it right after the failing SDL call, before another one can
    // replace the message.
    static bool Fail(std::string* error, const char* what) {
        if (error) *error = std::string("cannot create the ") + what + ": " + SDL_GetError();
        return false;
    }
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

// Has no surface at all, so its size is just two stored numbers that GetDrawableSize reports.
// Present is inherited and does nothing.
class OffscreenContext : public GlContext {
  public:
    ~OffscreenContext() override {
        gl::Unload();
        // display_ is set only while there is an initialised display, so without one there is
        // nothing to release.
        if (display_ == EGL_NO_DISPLAY) return;
        // A context that is still current is only marked for deletion, so it is detached from the
        // thread before being destroyed.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (context_ != EGL_NO_CONTEXT) eglDestroyContext(display_, context_);
        eglTerminate(display_);
    }
    bool Open(int width, int height, std::string* error) {
        width_ = width;
        height_ = height;
        // Querying without a display lists the client extensions. An EGL that does not support
        // this query returns null, which is treated like a missing extension.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!clientExtensions ||
            std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") ==
                std::string::npos)
            return Fail(error, "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
        auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
            eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (!getPlatformDisplay) return Fail(error, "eglGetPlatformDisplayEXT is missing");
        display_ = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display_ == EGL_NO_DISPLAY) return Fail(error, "no surfaceless EGL display");
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display_, &major, &minor)) {
            // Cleared so that the destructor does not detach and terminate a display that never
            // initialised.
            display_ = EGL_NO_DISPLAY;
            return Fail(error, "eglInitialize failed");
        }
        // EGL creates OpenGL ES contexts unless told otherwise, so desktop OpenGL must be bound
        // before eglCreateContext.
        if (!eglBindAPI(EGL_OPENGL_API)) return Fail(error, "EGL cannot bind desktop OpenGL");
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
        // No config and no surface: everything is drawn into framebuffer objects.
        context_ = eglCreateContext(display_, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (context_ == EGL_NO_CONTEXT) return Fail(error, "no OpenGL 3.3 core EGL context");
        if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
            return Fail(error, "eglMakeCurrent failed");
        return gl::Load(
            [](const char* name) { return reinterpret_cast<void*>(eglGetProcAddress(name)); },
            error);
    }
    void GetDrawableSize(int* w, int* h) const override {
        *w = width_;
        *h = height_;
    }
    // Changes only the reported size; the FrameBuffer has to be resized separately.
    void Resize(int w, int h) {
        width_ = w;
        height_ = h;
    }

  private:
    static bool Fail(std::string* error, const std::string& what) {
        if (error) *error = "offscreen rendering unavailable: " + what;
        return false;
    }
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
    int width_ = 0, height_ = 0;
};

}  // namespace

std::unique_ptr<GlContext> OpenWindowContext(int width, int height, const std::string& title,
                                             std::string* error) {
    auto context = std::make_unique<WindowContext>();
    // Returning null destroys the half-open object, whose destructor releases whatever Open had
    // acquired.
    if (!context->Open(width, height, title, error)) return nullptr;
    return context;
}

SDL_Window* WindowOf(GlContext& context) {
    auto* w = dynamic_cast<WindowContext*>(&context);
    return w ? w->window() : nullptr;
}

std::unique_ptr<GlContext> OpenOffscreenContext(int width, int height, std::string* error) {
    auto context = std::make_unique<OffscreenContext>();
    if (!context->Open(width, height, error)) return nullptr;
    return context;
}

// A window context is left as it is, since its size belongs to the window system.
void ResizeOffscreen(GlContext& context, int width, int height) {
    if (auto* o = dynamic_cast<OffscreenContext*>(&context)) o->Resize(width, height);
}

// ---- framebuffer ----------------------------------------------------------------------------

FrameBuffer::~FrameBuffer() {
    Release();
}

// Zeroing the names makes a second call harmless and tells Resize that nothing is allocated.
// width_, height_ and samples_ keep their old values.
void FrameBuffer::Release() {
    // Without loaded GL functions there is nothing to call, as when the buffer outlives its
    // context.
    if (!gl::loaded()) return;
    for (unsigned* fbo : {&fbo_, &resolveFbo_})
        if (*fbo) gl::DeleteFramebuffers(1, fbo);
    for (unsigned* rb : {&color_, &depth_, &resolveColor_})
        if (*rb) gl::DeleteRenderbuffers(1, rb);
    fbo_ = color_ = depth_ = resolveFbo_ = resolveColor_ = 0;
}

namespace {

// Storage for the bound render buffer, multisampled when samples > 1.
void Storage(GLenum format, int samples, int width, int height) {
    if (samples > 1)
        gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, width, height);
    else
        gl::RenderbufferStorage(GL_RENDERBUFFER, format, width, height);
}

// Judges the framebuffer bound at the moment, so bind and attach before calling.
bool Complete(std::string* error) {
    GLenum status = gl::CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) return true;
    if (error) *error = "framebuffer incomplete (status " + std::to_string(status) + ")";
    return false;
}

}  // namespace

// Success after a reallocation leaves the 3D pass's framebuffer bound. Failure during allocation
// leaves no buffers, the old ones having already been released.
bool FrameBuffer::Resize(int width, int height, int samples, std::string* error) {
    if (width <= 0 || height <= 0) {
        if (error) *error = "framebuffer size must be positive";
        return false;
    }
    GLint maxSamples = 1;
    gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // Clamping before the comparison below keeps repeated calls cheap: a request for 16 samples on
    // a driver allowing 8 becomes 8, equals samples_, and reallocates nothing.
    samples = std::clamp(samples, 1, std::max(1, static_cast<int>(maxSamples)));
    // fbo_ is tested as well because after a failed resize the recorded size can still match while
    // the buffers are gone. This early return does not change the binding.
    if (fbo_ && width == width_ && height == height_ && samples == samples_) return true;
    Release();
    gl::GenFramebuffers(1, &fbo_);
    gl::GenRenderbuffers(1, &color_);
    gl::GenRenderbuffers(1, &depth_);
    gl::BindRenderbuffer(GL_RENDERBUFFER, color_);
    Storage(GL_RGBA8, samples, width, height);
    gl::BindRenderbuffer(GL_RENDERBUFFER, depth_);
    Storage(GL_DEPTH24_STENCIL8, samples, width, height);
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                depth_);
    if (!Complete(error)) {
        Release();
        return false;
    }
    // The resolve target has colour only, as no depth is copied into it. Its format and size
    // repeat those of color_, since a multisampled blit needs matching ones.
    if (samples > 1) {
        gl::GenFramebuffers(1, &resolveFbo_);
        gl::GenRenderbuffers(1, &resolveColor_);
        gl::BindRenderbuffer(GL_RENDERBUFFER, resolveColor_);
        Storage(GL_RGBA8, 1, width, height);
        gl::BindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
        gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                    resolveColor_);
        bool ok = Complete(error);
        // Puts the 3D pass's buffer back, so a multisampled resize ends with the same binding as a
        // single-sampled one.
        gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
        if (!ok) {
            Release();
            return false;
        }
    }
    width_ = width;
    height_ = height;
    samples_ = samples;
    return true;
}

void FrameBuffer::Bind() const {
    gl::BindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

namespace {
// Leaves the read and draw bindings on its two buffers, so a caller that goes on drawing must bind
// again. Equal sizes are copied exactly; 1280x720 into 2560x1440 is filtered linearly.
void BlitColor(unsigned from, unsigned to, int width, int height, int toWidth, int toHeight) {
    gl::BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    gl::BlitFramebuffer(0, 0, width, height, 0, 0, toWidth, toHeight, GL_COLOR_BUFFER_BIT,
                        width == toWidth && height == toHeight ? GL_NEAREST : GL_LINEAR);
}
}  // namespace

// With samples to average, this leaves the multisampled buffer bound for reading and the resolved
// one for drawing; call BindResolved before reading back.
void FrameBuffer::Resolve() const {
    // A multisampled buffer cannot be read or scaled directly: its samples are averaged into
    // the single-sampled buffer first, at the same size.
    if (resolveFbo_) BlitColor(fbo_, resolveFbo_, width_, height_, width_, height_);
}

// GL_FRAMEBUFFER sets the read and draw bindings together, so UI drawing and pixel reads reach the
// same picture.
void FrameBuffer::BindResolved() const {
    gl::BindFramebuffer(GL_FRAMEBUFFER, resolvedId());
}

// Call Resolve first when multisampling, or the copy shows the previous resolved picture.
void FrameBuffer::CopyResolvedTo(const FrameBuffer& other) const {
    BlitColor(resolvedId(), other.resolvedId(), width_, height_, other.width_, other.height_);
    BindResolved();
}

void FrameBuffer::BlitToDefault(int windowWidth, int windowHeight) const {
    BlitColor(resolvedId(), 0, width_, height_, windowWidth, windowHeight);
    // Takes the window's framebuffer off the binding again, so later drawing and reading use the
    // resolved picture.
    BindResolved();
}

}  // namespace trephine::desktop
