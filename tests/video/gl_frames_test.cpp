// Test 6's frames on a real OpenGL window (software rendering under Xvfb): the pixels
// are read back after a wave frame and after city frames.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <cstdlib>
#include <memory>
#include <vector>

#include "video/city.h"
#include "video/gl/gl_api.h"
#include "video/gl/gl_context.h"
#include "video/render_test.h"
#include "video/wave.h"

namespace {

using namespace kxscope;

// Shows a real window, has frames drawn into it and judges them by coverage: a pixel read back
// counts either as drawn or as black background. SetUp loads the GL functions and waits for
// exposure before a test body runs. Colour is dropped, so two frames that differ only in colour
// compare equal.
class GlFramesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "OpenGL needs a display";
        ASSERT_EQ(LoadGlApi(), GlLoad::Ok);
        window_ = std::make_unique<GlWindow>();
        window_->resize(size_);
        window_->show();
        // No event loop runs here, so the expose event gets through only by processEvents. After
        // five seconds the polling gives up and the assertion below ends the test before its body.
        QElapsedTimer waited;
        waited.start();
        while (!window_->isExposed() && waited.elapsed() < 5000) QCoreApplication::processEvents();
        ASSERT_TRUE(window_->isExposed());
    }

    // Which pixels of the buffer are not the clear colour (black).
    std::vector<bool> Coverage(GLenum buffer) {
        // The context that drew the frame has to be current. The buffer takes 400 * 300 * 4 =
        // 480000 bytes; RGBA rows are multiples of four bytes, so the default pack alignment adds
        // no padding.
        std::vector<unsigned char> pixels(
            static_cast<std::size_t>(size_.width() * size_.height() * 4));
        Gl().ReadBuffer(buffer);
        Gl().ReadPixels(0, 0, size_.width(), size_.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                        pixels.data());
        std::vector<bool> covered(pixels.size() / 4);
        // Alpha is left out: a clear with opaque alpha would otherwise mark the whole background
        // as drawn.
        for (std::size_t i = 0; i < covered.size(); ++i)
            covered[i] = pixels[4 * i] != 0 || pixels[4 * i + 1] != 0 || pixels[4 * i + 2] != 0;
        return covered;
    }
    static double Share(const std::vector<bool>& covered) {
        return static_cast<double>(std::count(covered.begin(), covered.end(), true)) /
               covered.size();
    }

    const QSize size_{400, 300};
    std::unique_ptr<GlWindow> window_;
};

TEST_F(GlFramesTest, AWaveFrameDrawsTheSurfaceIntoTheWindow) {
    // If the callback is never called the share stays -1 and the lower bound fails. A swap leaves
    // the back buffer undefined, so the pixels are read inside the callback.
    double share = -1;
    ASSERT_TRUE(draw_scene(window_.get(), size_, [&](const QSurfaceFormat& format) {
        share = Share(
            Coverage(format.swapBehavior() == QSurfaceFormat::SingleBuffer ? GL_FRONT : GL_BACK));
    }));
    EXPECT_GT(share, 0.2) << "the wave covers a good part of the window";
    EXPECT_LT(share, 1.0) << "and leaves some of the cleared background";
}

TEST_F(GlFramesTest, ContextsMadeThroughGlxDrawTheWaveFrame) {
    // Preparing the contexts first lets direct() be asked before anything is drawn.
    window_->PrepareContexts();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        EXPECT_FALSE(window_->direct()) << "GLX only on X";
        return;
    }
    ASSERT_TRUE(window_->direct()) << "an X display with GLX makes its contexts directly";
    double share = -1;
    ASSERT_TRUE(draw_scene(window_.get(), size_, [&](const QSurfaceFormat& format) {
        share = Share(
            Coverage(format.swapBehavior() == QSurfaceFormat::SingleBuffer ? GL_FRONT : GL_BACK));
    }));
    EXPECT_GT(share, 0.2) << "the wave covers a good part of the window";
    EXPECT_LT(share, 1.0) << "and leaves some of the cleared background";
}

TEST_F(GlFramesTest, CityFramesWithTheSameCameraCoverTheSamePixels) {
    RenderingContext context(window_.get());
    ASSERT_TRUE(context.valid());
    const GLenum drawn =
        context.format().swapBehavior() == QSurfaceFormat::SingleBuffer ? GL_FRONT : GL_BACK;
    CityProjection(Gl(), size_.width(), size_.height());
    auto frame = [&](int count, std::uint32_t camera_seed) {
        DrawScene(Gl(), count, camera_seed);
        Gl().Finish();
        return Coverage(drawn);
    };
    const auto cyan = frame(0, 42);
    const auto red = frame(1, 42);
    // Count and seed both change here; the first two frames show that the count leaves coverage
    // alone, so a difference comes from the camera.
    const auto elsewhere = frame(2, 43);
    EXPECT_GT(Share(cyan), 0.05) << "the city is drawn";
    EXPECT_EQ(cyan, red) << "same camera, same city: only the colour changes";
    EXPECT_NE(cyan, elsewhere) << "another camera sees the city from elsewhere";
}

}  // namespace
