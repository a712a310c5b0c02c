// kxscope in process: its window, threads and size-message sequence, with the test as
// the main program's end of the pipe (offering the pipe, sending the command, reading
// the record), and its refusal to run when no main program offers the pipe.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QEventLoop>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <thread>

#include "main/videolink/times_record.h"
#include "pipe_main_end.h"
#include "platform/local_pipe.h"
#include "platform/message_sink.h"
#include "video/gl/gl_api.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_windows.h"
#include "video/wave.h"

namespace {

using namespace kxscope;

using kxtest::MainEnd;

class SequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "the 3-D test of the sequence needs a display";
        runtime_dir_.emplace("kxscope-test-");
    }

    // Starts the program's window and runs the event loop until the program ends.
    std::unique_ptr<ScopeWindow> RunProgram(int bound_ms = 120000) {
        std::unique_ptr<ScopeWindow> window = InitializeApp();
        if (!window) return nullptr;
        QEventLoop loop;
        bool ended = false;
        QObject::connect(window.get(), &ScopeWindow::ended, &loop, [&] {
            ended = true;
            loop.quit();
        });
        QTimer::singleShot(bound_ms, &loop, &QEventLoop::quit);
        loop.exec();
        EXPECT_TRUE(ended) << "the program did not end";
        titles_ = window->TitleLog();
        states_ = window->StateLog();
        messages_sent_ = window->SizeMessageLog();
        return window;
    }

    long CountState(int state) const { return std::count(states_.begin(), states_.end(), state); }

    std::optional<kxtest::PrivateRuntimeDirectory> runtime_dir_;
    platform::MessageRecorder messages_;
    std::vector<std::string> titles_;
    std::vector<int> states_;
    std::vector<int> messages_sent_;  // the tests' own size messages
};

const std::vector<std::string> kTitles = {
    "Lumaxis",
    "KESTRIX Figure Drawing Test",
    "KESTRIX Font Scrolling Test",
    "KESTRIX Line/Arc Drawing Test",
    "KESTRIX BMP drawing Test",
    "KESTRIX Window Invocation Test",
    "KESTRIX 3-D Render Test",
};

TEST_F(SequenceTest, ShortTestStepsThroughEveryStateWithTheTitlesInOrder) {
    MainEnd main_end({0});
    ASSERT_TRUE(main_end.listening());
    auto window = RunProgram();
    ASSERT_TRUE(window);
    ASSERT_TRUE(main_end.Finish());
    EXPECT_TRUE(messages_.messages().empty());
    EXPECT_EQ(titles_, kTitles);

    // The quadrant message at 600 figures, then the states 2 to 7 once each, in order.
    EXPECT_EQ(messages_sent_, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(states_.front(), 0) << "the first real size message lays out the columns";
    EXPECT_GE(CountState(1), 2) << "quadrants: the test's message and the real resize";
    EXPECT_EQ(CountState(-1), 0) << "the short test has no rounds";
    EXPECT_EQ(window->ClientRectangle(), QRect(0, 0, kClientWidth, kClientHeight));
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);

    const kx::TIMES t = main_end.record();
    EXPECT_GT(t.elapsed1, 0);
    EXPECT_GT(t.elapsed3, 0);
    EXPECT_GE(t.rectcount1, 4800);
    EXPECT_GE(t.rectcount2, 2200);
    EXPECT_EQ(t.rectcount1 % 3, 0) << "figures come in groups of three";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scope_state.threads.state[i], 100);
    EXPECT_GT(t.elapsed2, 0);
    EXPECT_GT(t.elapsed4, 0);
    EXPECT_GT(t.elapsed5, 0);
    EXPECT_GT(t.elapsed6, 0);
    // Eight wave set-ups (two threads, four frames) raised the light by 0.1 each.
    EXPECT_NEAR(globlight.load(), 0.8f, 1e-5);

    // Test 2 puts the character cell back.
    EXPECT_EQ(scope_state.text.char_width, 9);
    EXPECT_EQ(scope_state.text.line_height, 18);
    EXPECT_EQ(scope_state.text.caps_width, 13);
    EXPECT_EQ(scope_state.text.text_width, 594);

    // Test 5: a hundred windows, crossed sizes, moved right and down until they would
    // reach an edge, all gone afterwards.
    const QRect client = window->ClientRectangle();
    const int R = client.width(), B = client.height();
    const auto made = window->TestWindowLog();
    ASSERT_EQ(made.size(), 100u);
    EXPECT_EQ(made[0].caption, "Window #1");
    EXPECT_EQ(made[99].caption, "Window #100");
    for (const auto& w : made)
        ASSERT_EQ(w.geometry.size(), QSize(B / 2, R / 2)) << w.caption.toStdString();
    EXPECT_EQ(made[0].geometry.topLeft(), QPoint(R / 30, B / 40));
    EXPECT_EQ(made[1].geometry.topLeft(), QPoint(2 * (R / 30), 2 * (B / 40)));
    std::size_t restart = 1;
    while (restart < made.size() && made[restart].geometry.x() > made[restart - 1].geometry.x())
        ++restart;
    ASSERT_LT(restart, made.size());
    EXPECT_GE(made[restart - 1].geometry.x() + R / 30 + R / 2, R)
        << "the restart comes at the right edge";
    EXPECT_EQ(made[restart].geometry.topLeft(), QPoint(static_cast<int>(restart), B / 40));
    EXPECT_EQ(window->TestWindowsAlive(), 0);
    EXPECT_TRUE(window->findChildren<QMdiSubWindow*>().isEmpty());

    // Each test's end took away what it left on the window: test 1's figure windows,
    // test 5's window area, test 6's OpenGL window.
    EXPECT_EQ(window->FigureSurface(0), nullptr);
    EXPECT_TRUE(window->findChildren<QMdiArea*>().isEmpty());
    EXPECT_FALSE(window->GlWindowSize().isValid());
}

// A 7 is skipped; the 1 that follows runs the long test: three rounds of the figure
// test, each ending with the column layout at full size.
TEST_F(SequenceTest, CommandOneRunsTheLongTestInThreeRounds) {
    MainEnd main_end({7, 1});
    ASSERT_TRUE(main_end.listening());
    auto window = RunProgram();
    ASSERT_TRUE(window);
    ASSERT_TRUE(main_end.Finish());
    EXPECT_EQ(scope_state.pipe.received_command, 1);
    EXPECT_EQ(titles_, kTitles);
    // Each round: the quadrant message, then each of the four threads sends the
    // full-size column message; then the states 2 to 7.
    std::vector<int> expected;
    for (int round = 0; round < 3; ++round) expected.insert(expected.end(), {1, -1, -1, -1, -1});
    expected.insert(expected.end(), {2, 3, 4, 5, 6, 7});
    EXPECT_EQ(messages_sent_, expected);
    const kx::TIMES t = main_end.record();
    EXPECT_GT(t.elapsed1, 0);
    EXPECT_GE(t.rectcount1, 4800);
    EXPECT_GE(t.rectcount2, 2200);
    EXPECT_GT(t.elapsed3, 0);
    EXPECT_GT(t.elapsed2, 0);
    EXPECT_GT(t.elapsed4, 0);
    EXPECT_GT(t.elapsed5, 0);
    // Test 6 ran last of the single-thread tests: its rounds are in scope_state.rounds.us.
    EXPECT_EQ(t.elapsed6,
              scope_state.rounds.us[ChooseRound(scope_state.rounds.us[0], scope_state.rounds.us[1],
                                                scope_state.rounds.us[2])]);
    EXPECT_GT(t.elapsed6, 0);
    EXPECT_NEAR(globlight.load(), 2.4f, 1e-5) << "three runs of eight wave set-ups";

    // Three rounds of a hundred windows; the second round goes on from the place the
    // first round's last window took.
    const QRect client = window->ClientRectangle();
    const int R = client.width(), B = client.height();
    const auto made = window->TestWindowLog();
    ASSERT_EQ(made.size(), 300u);
    EXPECT_EQ(made[100].caption, "Window #1");
    int x = made[99].geometry.x(), y = made[99].geometry.y();
    NextWindowPosition(0, R, B, x, y);
    EXPECT_EQ(made[100].geometry.topLeft(), QPoint(x, y));
    EXPECT_NE(made[100].geometry.topLeft(), made[0].geometry.topLeft());
    EXPECT_EQ(window->TestWindowsAlive(), 0);
}

// Without the GLU or the OpenGL library the 3-D test says which one is missing and the
// program ends before it writes its record.
TEST_F(SequenceTest, AMissingGraphicsLibraryEndsTheProgramWithoutARecord) {
    struct Case {
        const char *gl, *glu, *text;
    };
    for (const Case& c :
         {Case{"libGL.so.1", "libKestrixNoSuchGLU.so.1", "Error Opening Library file GLU.DLL!"},
          Case{"libKestrixNoSuchGL.so.1", "libGLU.so.1",
               "Error Opening Library file OPENGL32.DLL!"}}) {
        SetGlLibraryNames(c.gl, c.glu);
        ResetGlApi();
        messages_.clear();
        MainEnd main_end({0});
        ASSERT_TRUE(main_end.listening());
        auto window = RunProgram();
        ASSERT_TRUE(window);
        main_end.Stop();
        EXPECT_FALSE(main_end.Finish()) << "no record after " << c.text;
        auto got = messages_.messages();
        ASSERT_EQ(got.size(), 1u) << c.text;
        EXPECT_EQ(got[0].text, c.text);
        EXPECT_EQ(got[0].caption, "File Exception");
        EXPECT_EQ(got[0].icon, platform::MessageIcon::Warning);
        EXPECT_EQ(titles_.back(), "KESTRIX 3-D Render Test");
        EXPECT_EQ(messages_sent_.back(), 6) << "state 7 never came";
        EXPECT_EQ(scope_state.times.elapsed6, 0);
    }
    SetGlLibraryNames("libGL.so.1", "libGLU.so.1");
    ResetGlApi();
}

TEST_F(SequenceTest, StartedWithoutAMainProgramItRefusesToRun) {
    auto window = RunProgram(20000);
    ASSERT_TRUE(window);
    auto got = messages_.messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].text, "Could not open file for read");
    EXPECT_EQ(got[0].caption, "Exception");
    EXPECT_EQ(got[0].icon, platform::MessageIcon::Error);
    EXPECT_EQ(got[1].text, "Run Lumaxis from Kestrix only!");
    EXPECT_EQ(got[1].caption, "Fatal Exception");
    EXPECT_EQ(got[1].icon, platform::MessageIcon::Error);
    EXPECT_EQ(titles_, (std::vector<std::string>{"Lumaxis", "KESTRIX Figure Drawing Test"}));
    // No test ever started: the figure threads are still held, nothing was counted.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scope_state.threads.state[i], 200);
        EXPECT_EQ(scope_state.threads.rects_drawn[i], 0);
    }
    EXPECT_EQ(std::count_if(states_.begin(), states_.end(), [](int s) { return s != 0; }), 0);
}

}  // namespace
