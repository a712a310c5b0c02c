// The window-system binding of the 3-D test: the OpenGL window that fills the main
// window's client area, the pixel format the test asks for, and a rendering context of
// the calling thread on that window.
#pragma once

#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWindow>
#include <memory>

#include "video/gl/palette.h"

struct _XDisplay;
struct __GLXcontextRec;
struct __GLXFBConfigRec;

namespace kxscope {

// RGBA, 24 colour bits, 32 depth bits, no alpha, accumulation, stencil or auxiliary
// buffers, single-buffered, fixed-function calls available.
QSurfaceFormat TestPixelFormat();

// What the palette code needs of a format (an RGB format here needs no palette).
PixelLayout LayoutOf(const QSurfaceFormat& format);

struct GlxApi;

// The window the 3-D test renders into. Its contexts are QOpenGLContexts. After
// PrepareContexts, on X with GLX, they are made through GLX directly, with the frame
// buffer configuration and format of a first QOpenGLContext on the window; the overhead
// bench compares the two ways.
class GlWindow : public QWindow {
  public:
    GlWindow();
    ~GlWindow() override;

    // Makes the window's contexts through GLX from now on, where the platform is xcb
    // with GLX; call once it is shown, on the window's thread.
    void PrepareContexts();
    // Back to QOpenGLContexts (false) or GLX again once prepared (true), for comparing
    // the two ways.
    void UseDirectContexts(bool direct) { use_direct_ = direct; }
    // Whether contexts are made through GLX directly.
    bool direct() const { return config_ != nullptr && use_direct_; }

  private:
    friend class RenderingContext;
    const GlxApi* glx_ = nullptr;
    _XDisplay* display_ = nullptr;
    __GLXFBConfigRec** configs_ = nullptr;  // as GLX gave it, freed with the window
    __GLXFBConfigRec* config_ = nullptr;
    unsigned long drawable_ = 0;  // the X window
    bool use_direct_ = true;
    QSurfaceFormat given_;
};

// A context made on the calling thread and current on `window` while it lives (or
// until DoneCurrent). Not valid when the platform gives no context.
class RenderingContext {
  public:
    explicit RenderingContext(QWindow* window);
    ~RenderingContext();
    RenderingContext(const RenderingContext&) = delete;
    RenderingContext& operator=(const RenderingContext&) = delete;

    bool valid() const { return valid_; }
    bool MakeCurrent();
    void DoneCurrent();
    // Shows the frame; a single-buffered window shows it as it is drawn.
    void SwapBuffers();
    // Makes no context current and deletes this one (as the destructor does).
    void Release();
    // The format the platform gave.
    QSurfaceFormat format() const;

  private:
    QWindow* window_;
    GlWindow* direct_ = nullptr;  // the window, when the context is made through GLX
    __GLXcontextRec* glx_context_ = nullptr;
    std::unique_ptr<QOpenGLContext> context_;
    bool valid_ = false;
};

}  // namespace kxscope
