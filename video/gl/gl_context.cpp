// Each rendering thread makes its own context, so the context lives on the thread that
// makes it current. Formats are asked for; the platform gives the closest it has, and
// what it gave is read back from the context.
#include "video/gl/gl_context.h"

#include <QtGui/qguiapplication_platform.h>
#include <QtGui/qopenglcontext_platform.h>

#include <QGuiApplication>

#include "video/gl/gl_api.h"

namespace kxscope {
namespace {

// From <GL/glx.h>, which is not included beside Qt's headers (its X macros clash).
constexpr int kGlxScreen = 0x800C;
constexpr int kGlxFbConfigId = 0x8013;
constexpr int kGlxRgbaType = 0x8014;
// glXQueryContext returns 0 when it succeeds, unlike most GLX calls here, where nonzero means
// success.
constexpr int kSuccess = 0;

}  // namespace

QSurfaceFormat TestPixelFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setAlphaBufferSize(0);
    format.setDepthBufferSize(32);
    format.setStencilBufferSize(0);
    // A single buffer is requested, so drawing goes to the visible surface if the platform grants
    // it; the format actually given may differ.
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    return format;
}

PixelLayout LayoutOf(const QSurfaceFormat& format) {
    // Qt reports -1 for a size that was never set, which counts as 0 bits here.
    const int r = std::max(0, format.redBufferSize()), g = std::max(0, format.greenBufferSize());
    // Each width is followed by its shift. With 8 bits per colour this gives 24 bits in all, red 8
    // at shift 16, green 8 at shift 8 and blue 8 at shift 0.
    const int b = std::max(0, format.blueBufferSize());
    // Qt gives direct colour formats only: red in the high bits, blue in the low.
    return {r + g + b, r, g + b, g, b, b, 0, false};
}

GlWindow::GlWindow() {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(TestPixelFormat());
    setObjectName("KESTRIX 3-D");
}

GlWindow::~GlWindow() {
    // The configuration array came from GLX and must go back through XFree. glx_ is set together
    // with configs_, so it is not null here.
    if (configs_) glx_->Free(configs_);
}

// Makes a temporary Qt context on this window to learn which framebuffer configuration Qt settled
// on, then keeps that configuration for the contexts RenderingContext creates directly through
// GLX. If any step fails, the members stay unset. Once configs_ is set, further calls return at
// once.
void GlWindow::PrepareContexts() {
    if (configs_ || QGuiApplication::platformName() != QLatin1String("xcb")) return;
    if (LoadGlApi() != GlLoad::Ok) return;
    const GlxApi* glx = Glx();
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    _XDisplay* display = x11 ? x11->display() : nullptr;
    if (!glx || !display) return;
    QOpenGLContext first;
    first.setFormat(requestedFormat());
    if (!first.create() || !first.makeCurrent(this)) return;
    // Qt may bind OpenGL on X through EGL; then its contexts are kept.
    auto* native = first.nativeInterface<QNativeInterface::QGLXContext>();
    int id = 0, screen = 0;
    if (native &&
        glx->QueryContext(display, native->nativeContext(), kGlxFbConfigId, &id) == kSuccess &&
        glx->QueryContext(display, native->nativeContext(), kGlxScreen, &screen) == kSuccess) {
        // Asking by configuration ID, in a list ended by 0, matches just the configuration of Qt's
        // context, so contexts made from it suit the window's drawable.
        const int attributes[] = {kGlxFbConfigId, id, 0};
        int n = 0;
        __GLXFBConfigRec** configs = glx->ChooseFBConfig(display, screen, attributes, &n);
        if (configs && n > 0) {
            glx_ = glx;
            display_ = display;
            configs_ = configs;
            // config_ points to an entry of the array, so the array is held until the window is
            // destroyed.
            config_ = configs[0];
            drawable_ = winId();
            given_ = first.format();
        } else if (configs) {
            glx->Free(configs);
        }
    }
    first.doneCurrent();
}

RenderingContext::RenderingContext(QWindow* window) : window_(window) {
    if (!window_) return;
    // A window prepared for GLX gets a raw GLX context; any other window goes through Qt. The
    // choice is fixed here, and the other methods branch on direct_.
    if (auto* gl_window = dynamic_cast<GlWindow*>(window); gl_window && gl_window->direct()) {
        direct_ = gl_window;
        const GlxApi& glx = *gl_window->glx_;
        // The null argument means no objects are shared with another context, and the final 1 asks
        // for direct rendering.
        glx_context_ =
            glx.CreateNewContext(gl_window->display_, gl_window->config_, kGlxRgbaType, nullptr, 1);
        // When binding fails, glx_context_ is still set, and Release() destroys it although valid_
        // is false.
        valid_ = glx_context_ &&
                 glx.MakeCurrent(gl_window->display_, gl_window->drawable_, glx_context_);
        return;
    }
    context_ = std::make_unique<QOpenGLContext>();
    context_->setFormat(window_->requestedFormat());
    valid_ = context_->create() && context_->makeCurrent(window_);
}

RenderingContext::~RenderingContext() {
    Release();
}

// Can be called more than once: the first call clears the context and valid_, so a later one, such
// as the destructor's, finds nothing to free. It should run on the thread where the context is
// current, since unbinding affects only the calling thread.
void RenderingContext::Release() {
    if (direct_) {
        if (glx_context_) {
            // Unbinding comes first because GLX puts off destroying a context for as long as it is
            // current.
            direct_->glx_->MakeCurrent(direct_->display_, 0, nullptr);
            direct_->glx_->DestroyContext(direct_->display_, glx_context_);
        }
        glx_context_ = nullptr;
    } else if (valid_) {
        context_->doneCurrent();
    }
    valid_ = false;
    context_.reset();
}

bool RenderingContext::MakeCurrent() {
    if (!valid_) return false;
    if (direct_)
        return direct_->glx_->MakeCurrent(direct_->display_, direct_->drawable_, glx_context_);
    return context_->makeCurrent(window_);
}

void RenderingContext::DoneCurrent() {
    if (!valid_) return;
    if (direct_)
        direct_->glx_->MakeCurrent(direct_->display_, 0, nullptr);
    else
        context_->doneCurrent();
}

void RenderingContext::SwapBuffers() {
    if (!valid_) return;
    if (direct_)
        direct_->glx_->SwapBuffers(direct_->display_, direct_->drawable_);
    else
        context_->swapBuffers(window_);
}

QSurfaceFormat RenderingContext::format() const {
    // On the GLX path this is the format of the temporary Qt context, which used the same
    // configuration. It remains available after Release(), while the Qt path then returns a
    // default format.
    if (direct_) return direct_->given_;
    return context_ ? context_->format() : QSurfaceFormat();
}

}  // namespace kxscope
