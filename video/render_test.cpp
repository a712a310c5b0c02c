// Test 6, 3-D rendering: a run draws the lit wave four times, each frame by two threads
// with a context of their own on the same window (the second starts once the first has
// cleared it), then six frames of the city in a context of the test's thread at its
// highest priority. The short test times one run, the long test three rounds.
#include "video/render_test.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/message_sink.h"
#include "platform/threads.h"
#include "video/city.h"
#include "video/gl/gl_api.h"
#include "video/gl/gl_context.h"
#include "video/gl/palette.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_rounds.h"
#include "video/test_threads.h"
#include "video/video_test.h"
#include "video/wave.h"

namespace kxscope {
namespace {

bool Stopping() {
    return TestStopping(6);
}

struct WaveHalf {
    float height, width, horizon;
};
constexpr WaveHalf kHalves[2] = {{0.6f, 0.7f, -2.5f}, {0.2f, 0.3f, 2.5f}};

// The software renderer's window-system end keeps one set of buffers per window and
// is not safe when two threads bind, show or release contexts on the same window at
// once (seen as crashes in its image transfer): the two wave threads take turns for
// those steps, and draw at the same time in between.
std::mutex g_window_steps;

// The palettes of the wave's and the city's contexts, where their formats need one.
std::vector<PaletteEntry> ghPalette, hPalette;

// One wave thread: thread 1 clears the window and then lets thread 2 start.
void WaveThread(int n, QWindow* window, QSize size, platform::GatedThread* second,
                std::atomic<int>* finished, std::atomic<bool>* failed,
                const std::function<void(const QSurfaceFormat&)>& after_frame) {
    const GlApi& gl = Gl();
    std::unique_lock steps(g_window_steps);
    RenderingContext context(window);
    // A palette only where the format the platform gave needs one (not on a true-colour
    // display).
    if (context.valid()) ghPalette = CreateRGBPalette(LayoutOf(context.format()));
    steps.unlock();
    if (!context.valid()) {
        *failed = true;
        if (second) second->Release();
        return;
    }
    // A new context's viewport is the window's size, but a QOpenGLContext is made current
    // on a small surface of Qt's own first, so it is set here.
    gl.Viewport(0, 0, size.width(), size.height());
    initialize(gl, size.width(), size.height());
    if (second) {
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        second->Release();
    }
    gl.PushMatrix();
    gl.Translatef(0.0f, 0.0f, -radius.load());
    gl.LookAt(0.5, 1.0, 2.0, 0.0, 0.2, 0.0, 0.0, 1.0, 0.0);
    const WaveHalf& half = kHalves[n - 1];
    DrawWave(gl, half.height, half.width, half.horizon);
    gl.PopMatrix();
    steps.lock();
    gl.Finish();
    // Where the platform gave a double-buffered window, the second half to finish shows
    // the frame.
    if (finished->fetch_add(1) == 1) {
        if (after_frame) after_frame(context.format());
        if (context.format().swapBehavior() != QSurfaceFormat::SingleBuffer) context.SwapBuffers();
    }
    context.Release();
}

}  // namespace

bool draw_scene(QWindow* window, QSize size,
                const std::function<void(const QSurfaceFormat&)>& after_frame) {
    std::atomic<int> finished{0};
    std::atomic<bool> failed{false};
    platform::GatedThread thread2 = platform::GatedThread::Create(
        [&] { WaveThread(2, window, size, nullptr, &finished, &failed, after_frame); });
    if (!thread2.valid()) return false;
    thread2.SetBelowNormalPriority();
    platform::GatedThread thread1 = platform::GatedThread::Create(
        [&] { WaveThread(1, window, size, &thread2, &finished, &failed, after_frame); });
    if (!thread1.valid()) return false;
    thread1.SetBelowNormalPriority();
    thread1.Release();
    thread1.Join();
    thread2.Join();
    return !failed;
}

bool CreateScene(QWindow* window, QSize size) {
    const GlApi& gl = Gl();
    RenderingContext context(window);
    if (!context.valid()) return false;
    hPalette = CityPalette(LayoutOf(context.format()));
    CityProjection(gl, size.width(), size.height());
    // From below normal to the highest priority, for the city's frames.
    platform::RaiseCurrentThreadPriority(3);
    for (int frame = 0; frame < 6 && !Stopping(); ++frame) {
        context.DoneCurrent();
        if (!context.MakeCurrent()) return false;
        DrawScene(gl, frame, NowSeconds());
        gl.Flush();
        context.SwapBuffers();
        context.DoneCurrent();
    }
    hPalette.clear();
    return true;
}

void Do3D() {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window || Stopping()) return;
    const GlLoad load = LoadGlApi();
    if (load != GlLoad::Ok) {
        platform::ShowMessage(load == GlLoad::NoGlu ? "Error Opening Library file GLU.DLL!"
                                                    : "Error Opening Library file OPENGL32.DLL!",
                              "File Exception", platform::MessageIcon::Warning);
        window->PostDestroy();
        return;
    }
    QWindow* gl_window = window->WaitForGlWindow();
    if (!gl_window) return;
    const QSize size = window->GlWindowSize();
    bool drawn = true;
    const std::int64_t elapsed = TimeTestRuns(
        [&](int) {
            for (int frame = 0; frame < 4 && drawn && !Stopping(); ++frame)
                drawn = draw_scene(gl_window, size);
            if (drawn && !Stopping()) drawn = CreateScene(gl_window, size);
        },
        [](int) {}, Stopping);
    if (elapsed < 0) return;
    if (!drawn) {
        // No context could be had on the window: nothing was drawn, so nothing is
        // reported, as when the libraries are missing.
        platform::ShowMessage(
            "The 3-D test could not create an OpenGL rendering context on its window.",
            "Library Exception", platform::MessageIcon::Warning);
        window->PostDestroy();
        return;
    }
    scope_state.times.elapsed6 = elapsed;
    ReportTestEnd(*window, 6);
}

namespace {

// It draws into an OpenGL window over the client area while it runs.
class RenderTest : public VideoTest {
  public:
    RenderTest() : VideoTest(6, k3DTitle) {}

    bool CreateThreads() override {
        threads_.push_back(platform::GatedThread::Create(Do3D));
        if (!threads_.back().valid()) return false;
        threads_.back().SetBelowNormalPriority();
        return true;
    }
    void Start(ScopeWindow& window, QSize) override {
        window.ShowTestTitle(title());
        // The area of test 5's windows is gone: the window repaints now, so that what
        // the window system shows while the 3-D window is made is no longer test 5's
        // last window (the repaint would otherwise wait for the event loop).
        PaintPendingUpdates(&window);
        emit window.testSixStarts();
        window.resize3D();
    }
    void End(ScopeWindow& window) override { window.CloseGlWindow(); }
};

}  // namespace

std::unique_ptr<VideoTest> MakeRenderTest() {
    return std::make_unique<RenderTest>();
}

}  // namespace kxscope
