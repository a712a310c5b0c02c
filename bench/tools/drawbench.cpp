// The drawing of tests 1 to 5 without the video program's windows, pipe and sequence:
// the same calls made the same way (the same threads, surfaces and drawing contexts)
// into surfaces that no window shows, and test 5's window creations and destructions
// made directly on the user-interface thread; then test 6's frames made the test's way
// and the same GL calls in a tight loop in one context. Prints "figures MS lines MS
// fonts MS bitmaps MS windows MS render MS wave_test MS city_test MS wave_loop MS
// city_loop MS context_qt_us US wave_test_glx MS context_glx_us US wave_turns_qt MS
// renderer NAME": each test's time as the program would report it for a short test, what
// one of the test's contexts costs, and the wave and one context with the contexts made
// through GLX directly, taking turns with QOpenGLContexts (-1 where GLX is not there).
// Used by bench/video-overhead.
#include <QApplication>
#include <QFontMetrics>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "bench/tools/help_option.h"
#include "video/bitmap_drawing.h"
#include "video/city.h"
#include "video/drawing.h"
#include "video/font_drawing.h"
#include "video/gl/gl_api.h"
#include "video/gl/gl_context.h"
#include "video/render_test.h"
#include "video/scope_window.h"
#include "video/surface.h"
#include "video/test_windows.h"
#include "video/wave.h"
#include "video/window_font.h"

using namespace kxscope;

namespace {

using Clock = std::chrono::steady_clock;

long long Ms(Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

std::shared_ptr<Surface> NewSurface(QSize size) {
    auto surface = std::make_shared<Surface>(nullptr);
    surface->Resize(size.width(), size.height());
    return surface;
}

bool AllAtLeast(const std::atomic<int>* v, int goal) {
    return v[0] >= goal && v[1] >= goal && v[2] >= goal && v[3] >= goal;
}

// Test 1: four threads, one per figure window's surface, each drawing groups of three
// figures until all four hold 1200; the windows are columns of the main window's client
// area until all four hold 600, then quadrants of that area less a pixel each way
// (client sizes inside the one-pixel border).
long long FigureTest() {
    const QSize columns(kClientWidth / 4 + 1 - 2, kClientHeight - 2);
    const int w = kClientWidth - 1, h = kClientHeight - 1;
    const QSize quadrants[4] = {{w / 2 - 1 - 2, h / 2 - 1 - 2},
                                {w - 2, h / 2 - 1 - 2},
                                {w / 2 - 1 - 2, h - 2},
                                {w - 2, h - 2}};
    std::shared_ptr<Surface> surfaces[4];
    for (auto& s : surfaces) s = NewSurface(columns);
    std::atomic<int> counts[4] = {0, 0, 0, 0};
    std::atomic<int> seed{0};
    std::atomic<bool> quadrant_layout{false};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            RandomSources random;
            bool resized = false;
            while (!AllAtLeast(counts, kFigureGoal)) {
                random.Seed(static_cast<std::uint32_t>(seed.fetch_add(1)));
                if (!resized && quadrant_layout) {
                    surfaces[i]->Resize(quadrants[i].width(), quadrants[i].height());
                    resized = true;
                }
                {
                    DrawingContext dc(surfaces[i]);
                    counts[i] += 3;
                    DrawFigureGroup(dc.painter(), dc.size().width(), dc.size().height(), random);
                }
                if (AllAtLeast(counts, kFigureHalfGoal)) quadrant_layout = true;
            }
        });
    }
    for (auto& t : threads) t.join();
    return Ms(Clock::now() - start);
}

// Test 3: four threads drawing their patterns into one shared surface until the four
// step counters add up to 2200, in three rounds that meet at the end; the reported
// time is the four threads' mean of the round the round selection picks.
long long LineArcTest() {
    auto surface = NewSurface({kClientWidth, kClientHeight});
    int durations[4][3] = {};
    for (int round = 0; round < 3; ++round) {
        std::atomic<int> P[4] = {0, 0, 0, 0};
        std::vector<std::thread> threads;
        const auto start = Clock::now();
        for (int i = 0; i < 4; ++i) {
            threads.emplace_back([&, i] {
                RandomSources random;
                while (P[0] + P[1] + P[2] + P[3] < kCurveGoal) {
                    DrawingContext dc(surface);
                    QPainter& p = dc.painter();
                    p.setPen(PatternPen(random));
                    p.setBrush(Qt::white);
                    random.Seed(
                        static_cast<std::uint32_t>(Ms(Clock::now().time_since_epoch()) / 1000));
                    P[i] = DrawPattern(p, i, P[i], random);
                }
                durations[i][round] = static_cast<int>(Ms(Clock::now() - start));
            });
        }
        for (auto& t : threads) t.join();
        surface->Erase();
    }
    const int k = ChooseRound(durations[0][0], durations[0][1], durations[0][2]);
    return (durations[0][k] + durations[1][k] + durations[2][k] + durations[3][k]) / 4;
}

// The main window's client area while tests 2 to 6 run (test 2's scroll bar stands
// beside it).
QRect ClientArea() {
    return QRect(0, 0, kClientWidth, kClientHeight);
}

// Test 2 on its own thread, into a surface of the client area's size.
long long FontTest() {
    const QRect client = ClientArea();
    auto surface = NewSurface(client.size());
    const QFontMetrics metrics(WindowFont());
    const LineRange range =
        FontLineRange(client, std::max(1, metrics.height() + metrics.leading()), 0);
    long long ms = 0;
    std::thread thread([&] {
        ThreadRandom().Seed(static_cast<std::uint32_t>(Ms(Clock::now().time_since_epoch()) / 1000));
        const auto start = Clock::now();
        FontScrollRun(surface, range, 0, 0, [] { return false; });
        ms = Ms(Clock::now() - start);
    });
    thread.join();
    return ms;
}

// Test 4 on its own thread, into a surface of the client area's size.
long long BitmapTest() {
    const QRect client = ClientArea();
    auto surface = NewSurface(client.size());
    const auto bitmaps = LoadTestBitmaps();
    long long ms = 0;
    std::thread thread([&] {
        const auto start = Clock::now();
        BitmapRun(
            surface, bitmaps, client.width(), client.height(), [&] { surface->Erase(); },
            [] { return false; });
        ms = Ms(Clock::now() - start);
    });
    thread.join();
    return ms;
}

// Test 5's windows made and destroyed on the user-interface thread, over the client
// area of a shown window of that client size.
long long WindowTest() {
    QWidget main_window;
    main_window.setGeometry(0, 0, kClientWidth, kClientHeight);
    main_window.show();
    QApplication::processEvents();
    const QRect client = ClientArea();
    const int R = client.width(), B = client.height();
    TestWindowSet set(&main_window, client);
    QApplication::processEvents();
    int x = 0, y = 0;
    const auto start = Clock::now();
    for (int j = 0; j < kTestWindows; ++j) {
        NextWindowPosition(j, R, B, x, y);
        set.Create(j, QStringLiteral("Window #%1").arg(j + 1), QRect(x, y, B / 2, R / 2));
    }
    for (int a = kTestWindows; a >= 0; --a) set.TeardownStep(a);
    return Ms(Clock::now() - start);
}

// Test 6 on an OpenGL window of the 3-D test's size: the frames as the test makes them
// (a wave frame on two threads with a context each, the city's six frames in a context
// of their own), and the same GL calls in a tight loop in one context on one thread.
struct RenderTimes {
    long long test_ms = 0, wave_test_ms = 0, city_test_ms = 0, wave_loop_ms = 0, city_loop_ms = 0;
    // What one context costs (made, current on the window, cleared, finished, deleted)
    // in microseconds, and the wave's frames the test's way, with the contexts made
    // through GLX directly; -1 where GLX is not there.
    // The wave with QOpenGLContexts when taking turns with GLX.
    long long context_qt_us = -1, wave_test_glx_ms = -1, context_glx_us = -1, wave_turns_qt_ms = -1;
    std::string renderer = "none";
};

// The mean cost of a context made on a thread of its own, as the wave's are.
long long ContextMicroseconds(QWindow* window, QSize size) {
    const GlApi& gl = Gl();
    constexpr int kContexts = 16;
    const auto start = Clock::now();
    for (int k = 0; k < kContexts; ++k) {
        std::thread([&] {
            RenderingContext context(window);
            gl.Viewport(0, 0, size.width(), size.height());
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            gl.Finish();
        }).join();
    }
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count() /
           kContexts;
}

RenderTimes RenderTest() {
    RenderTimes t;
    if (LoadGlApi() != GlLoad::Ok) return t;
    const QRect client = ClientArea();
    GlWindow window;
    window.setGeometry(client);
    window.show();
    while (!window.isExposed()) QApplication::processEvents();
    const QSize size = client.size();
    const GlApi& gl = Gl();
    std::atomic<bool> done{false};
    std::thread frames([&] {
        auto start = Clock::now();
        for (int frame = 0; frame < 4; ++frame) draw_scene(&window, size);
        t.wave_test_ms = Ms(Clock::now() - start);
        const auto city = Clock::now();
        CreateScene(&window, size);
        t.city_test_ms = Ms(Clock::now() - city);
        t.test_ms = Ms(Clock::now() - start);

        RenderingContext context(&window);
        if (const GLubyte* name = gl.GetString(GL_RENDERER))
            t.renderer = reinterpret_cast<const char*>(name);
        gl.Viewport(0, 0, size.width(), size.height());
        initialize(gl, size.width(), size.height());
        const float halves[2][3] = {{0.6f, 0.7f, -2.5f}, {0.2f, 0.3f, 2.5f}};
        start = Clock::now();
        for (int frame = 0; frame < 4; ++frame) {
            gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            for (const auto& half : halves) {
                gl.PushMatrix();
                gl.Translatef(0.0f, 0.0f, -radius.load());
                gl.LookAt(0.5, 1.0, 2.0, 0.0, 0.2, 0.0, 0.0, 1.0, 0.0);
                DrawWave(gl, half[0], half[1], half[2]);
                gl.PopMatrix();
            }
            gl.Finish();
        }
        t.wave_loop_ms = Ms(Clock::now() - start);
        CityProjection(gl, size.width(), size.height());
        start = Clock::now();
        for (int frame = 0; frame < 6; ++frame) {
            DrawScene(gl, frame,
                      static_cast<std::uint32_t>(Ms(Clock::now().time_since_epoch()) / 1000));
            gl.Flush();
            context.SwapBuffers();
        }
        t.city_loop_ms = Ms(Clock::now() - start);
        context.Release();

        t.context_qt_us = ContextMicroseconds(&window, size);
        done = true;
    });
    // The window's thread handles its events while the frames are drawn, as in kxscope.
    while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
    frames.join();
    // The same wave frames and contexts with the contexts made through GLX directly,
    // taking turns with QOpenGLContexts so that neither way gains from going second.
    window.PrepareContexts();
    if (window.direct()) {
        done = false;
        std::thread glx([&] {
            std::vector<long long> wave[2], context[2];
            for (int turn = 0; turn < 6; ++turn) {
                const bool direct = turn % 2 == 1;
                window.UseDirectContexts(direct);
                const auto start = Clock::now();
                for (int frame = 0; frame < 4; ++frame) draw_scene(&window, size);
                wave[direct].push_back(Ms(Clock::now() - start));
                context[direct].push_back(ContextMicroseconds(&window, size));
            }
            auto median = [](std::vector<long long> v) {
                std::sort(v.begin(), v.end());
                return v[v.size() / 2];
            };
            t.wave_turns_qt_ms = median(wave[0]);
            t.wave_test_glx_ms = median(wave[1]);
            t.context_qt_us = median(context[0]);
            t.context_glx_us = median(context[1]);
            done = true;
        });
        while (!done) QApplication::processEvents(QEventLoop::AllEvents, 5);
        glx.join();
    }
    return t;
}

constexpr const char* kUsage =
    "Usage: kxscope-drawbench\n"
    "Makes the drawing calls of the video tests 1 to 5 into surfaces no window shows and\n"
    "test 6's frames, and prints each test's time as kxscope would report it for a short\n"
    "test (figures MS lines MS ... renderer NAME). Needs a display. --help prints this.\n";

}  // namespace

int main(int argc, char** argv) {
    if (bench::AnswerHelp(argc, argv, kUsage)) return 0;
    QApplication app(argc, argv);
    const long long figures = FigureTest();
    const long long lines = LineArcTest();
    const long long fonts = FontTest();
    const long long bitmaps = BitmapTest();
    const long long windows = WindowTest();
    const RenderTimes render = RenderTest();
    std::printf(
        "figures %lld lines %lld fonts %lld bitmaps %lld windows %lld render %lld wave_test %lld "
        "city_test %lld wave_loop %lld city_loop %lld context_qt_us %lld wave_test_glx %lld "
        "context_glx_us %lld wave_turns_qt %lld renderer %s\n",
        figures, lines, fonts, bitmaps, windows, render.test_ms, render.wave_test_ms,
        render.city_test_ms, render.wave_loop_ms, render.city_loop_ms, render.context_qt_us,
        render.wave_test_glx_ms, render.context_glx_us, render.wave_turns_qt_ms,
        render.renderer.c_str());
    return 0;
}
