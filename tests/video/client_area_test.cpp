// kxscope's window on an X display of its own, managed by openbox and with no window
// manager at all (KESTRIX_TEST_WINDOW_MANAGER names the setup: "openbox" or "none"). A
// short test runs in process against the main program's end played here; then the
// drawing of tests 2 and 4 is made again on the window's own surface, from the client
// areas the tests were given and the line height of the window's font, and counted.
// What the X server shows of the window is grabbed from it here, where no other
// program's window can be over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QEventLoop>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>

#include "pipe_main_end.h"
#include "platform/message_sink.h"
#include "video/bitmap_drawing.h"
#include "video/bitmaps.h"
#include "video/font_drawing.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"

// Readable failures of the geometry checks.
void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
}
void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
void PrintTo(const QSize& s, std::ostream* os) {
    *os << s.width() << "x" << s.height();
}

namespace {

using namespace kxscope;

class ClientAreaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
            GTEST_SKIP() << "the window needs an X display";
        const char* manager = std::getenv("KESTRIX_TEST_WINDOW_MANAGER");
        manager_ = manager ? manager : "";
        runtime_dir_.emplace("kxscope-area-");
    }

    std::string manager_;
    std::optional<kxtest::PrivateRuntimeDirectory> runtime_dir_;
    platform::MessageRecorder messages_;
};

// When test 6 starts, the window system shows nothing of test 5's windows: the picture
// the X server holds of the client area (grabbed from it, not from the program's own
// buffers) is the white of the erased window.
TEST_F(ClientAreaTest, TestSixStartsOnAWindowClearOfTestFivesWindows) {
    kxtest::MainEnd main_end({0}, std::chrono::seconds(180));
    ASSERT_TRUE(main_end.listening());
    std::unique_ptr<ScopeWindow> window = InitializeApp();
    ASSERT_TRUE(window);
    long not_white = -1, pixels = 0;
    ScopeWindow* w = window.get();
    QObject::connect(w, &ScopeWindow::testSixStarts, w, [&] {
        const QRect client = w->ClientRectangle();  // without test 2's scroll bar
        const QImage shown =
            w->screen()
                ->grabWindow(w->winId(), client.x(), client.y(), client.width(), client.height())
                .toImage();
        not_white = 0;
        pixels = static_cast<long>(shown.width()) * shown.height();
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                not_white += shown.pixel(x, y) != QColor(Qt::white).rgb();
    });
    QEventLoop loop;
    bool ended = false;
    QObject::connect(w, &ScopeWindow::ended, &loop, [&] {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_TRUE(main_end.Finish()) << "no record";
    ASSERT_GE(not_white, 0) << "test 6 did not start";
    EXPECT_GT(pixels, 0);
    EXPECT_EQ(not_white, 0) << "of " << pixels << " pixels";
}

TEST_F(ClientAreaTest, TestsTwoFourAndFiveDrawTheirCountsInAClientAreaOf1016By741) {
    kxtest::MainEnd main_end({0}, std::chrono::seconds(180));
    ASSERT_TRUE(main_end.listening());
    std::unique_ptr<ScopeWindow> window = InitializeApp();
    ASSERT_TRUE(window);
    {
        QEventLoop loop;
        bool ended = false;
        QObject::connect(window.get(), &ScopeWindow::ended, &loop, [&] {
            ended = true;
            loop.quit();
        });
        QTimer::singleShot(180000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(ended) << "the program did not end";
    }
    ASSERT_TRUE(main_end.Finish()) << "no record";
    EXPECT_TRUE(messages_.messages().empty());

    // The window's font: DejaVu Sans with a line height of 16, read at the creation.
    const QFont font = window->font();
    EXPECT_EQ(QFontInfo(font).family(), "DejaVu Sans");
    const QFontMetrics metrics(font);
    EXPECT_EQ(metrics.height() + metrics.leading(), 16);
    const FontCell cell = window->CreationCell();
    EXPECT_EQ(cell.line_height, 16);
    EXPECT_EQ(cell.char_width, metrics.averageCharWidth());
    EXPECT_EQ(cell.caps_width, 3 * cell.char_width / 2) << "a proportional face";
    EXPECT_EQ(cell.text_width, 40 * cell.char_width + 18 * cell.caps_width);

    // What the tests were given, each time they asked.
    std::map<int, QRect> given;
    for (const ClientRequest& request : window->ClientRequestLog()) {
        if (request.state != 2 && request.state != 4 && request.state != 5) continue;
        EXPECT_EQ(request.client, QRect(0, 0, 1016, 741)) << "state " << request.state;
        given[request.state] = request.client;
    }
    ASSERT_EQ(given.size(), 3u) << "tests 2, 4 and 5 each asked for the client area";

    // The frame at the screen's corner, whatever it is; the scroll bar of test 2 beside
    // the client area.
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(window->geometry().height(), 741);
    EXPECT_GT(window->geometry().width(), 1016);
    if (manager_ == "openbox") {
        EXPECT_GT(window->frameGeometry().height(), window->geometry().height())
            << "openbox gives the window a caption";
    } else if (manager_ == "none") {
        EXPECT_EQ(window->frameGeometry(), window->geometry()) << "no window manager, no frame";
    } else {
        ADD_FAILURE() << "KESTRIX_TEST_WINDOW_MANAGER is \"" << manager_
                      << "\", not \"openbox\" or \"none\"";
    }

    // Test 2 on the window's surface: 46 lines of the creation font, 50 passes of four
    // sweeps, a font made for every line drawn.
    const LineRange range = FontLineRange(given[2], cell.line_height, 0);
    EXPECT_EQ(range.nBegin, 0);
    EXPECT_EQ(range.nEnd, 46);
    const FontCounts fonts =
        FontScrollRun(window->MainSurface(), range, 0, 0, [] { return false; });
    EXPECT_EQ(fonts.fonts_made, 9200);
    EXPECT_EQ(fonts.lines_drawn, 9200);
    // The text is in what the window shows of its client area.
    const QImage shown = window->grab(given[2]).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(1016, 741));
    int inked = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != qRgb(255, 255, 255)) ++inked;
    EXPECT_GT(inked, shown.width() * shown.height() / 10);

    // Test 4 on the window's surface: 22 rows of 31 tiles of the first bitmap.
    const BitmapCounts bitmaps = BitmapRun(
        window->MainSurface(), LoadTestBitmaps(), given[4].width(), given[4].height(),
        [&] { window->EraseMainWindow(); }, [] { return false; });
    EXPECT_EQ(bitmaps.bitmaps, 5);
    EXPECT_EQ(bitmaps.tile_columns[0], 31);
    EXPECT_EQ(bitmaps.tile_rows[0], 22);

    // Test 5's windows: as wide as half the client area's height, as tall as half its
    // width.
    const auto made = window->TestWindowLog();
    ASSERT_EQ(made.size(), 100u);
    for (const auto& w : made)
        ASSERT_EQ(w.geometry.size(), QSize(370, 508)) << w.caption.toStdString();
    EXPECT_EQ(made[0].geometry.topLeft(), QPoint(33, 18));
}

}  // namespace
