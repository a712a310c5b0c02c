// Each rendering thread makes its own context, so the context lives on the thread that
// makes it current. Formats are asked for; the platform gives the closest it has, and
// what it gave is read back from the context.
#include "video/glstuff/gl_context.h"

namespace kxscope {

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
    format.setSwapBehavior(QSurfaceFormat::SingleBuffer);
    return format;
}

PixelLayout LayoutOf(const QSurfaceFormat& format) {
    const int r = std::max(0, format.redBufferSize()), g = std::max(0, format.greenBufferSize());
    const int b = std::max(0, format.blueBufferSize());
    // Qt gives direct colour formats only: red in the high bits, blue in the low.
    return {r + g + b, r, g + b, g, b, b, 0, false};
}

GlWindow::GlWindow() {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(TestPixelFormat());
    setObjectName("KESTRIX 3-D");
}

RenderingContext::RenderingContext(QWindow* window)
    : window_(window), context_(std::make_unique<QOpenGLContext>()) {
    if (!window_) return;
    context_->setFormat(window_->requestedFormat());
    valid_ = context_->create() && context_->makeCurrent(window_);
}

RenderingContext::~RenderingContext() {
    Release();
}

void RenderingContext::Release() {
    if (valid_) context_->doneCurrent();
    valid_ = false;
    context_.reset();
}

bool RenderingContext::MakeCurrent() {
    return valid_ && context_->makeCurrent(window_);
}

void RenderingContext::DoneCurrent() {
    if (valid_) context_->doneCurrent();
}

void RenderingContext::SwapBuffers() {
    if (valid_) context_->swapBuffers(window_);
}

QSurfaceFormat RenderingContext::format() const {
    return context_ ? context_->format() : QSurfaceFormat();
}

}  // namespace kxscope
