// Test 2, font scrolling: one thread redraws the visible lines of the banner text 50
// times in four sweeps, making a font for every line, with a character cell that grows
// one pixel after every pass. The short test times one run, the long test three rounds.
#include <QScrollBar>
#include <algorithm>

#include "video/font_drawing.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_rounds.h"
#include "video/test_threads.h"
#include "video/video_test.h"

namespace kxscope {
namespace {

bool Stopping() {
    return TestStopping(2);
}

}  // namespace

void DrawTFonts() {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window || Stopping()) return;
    stop_reading = 0;
    window->EraseMainWindow();
    const QRect client = window->ClientRectangle();
    // The lines shown are those of the line height the window was created with.
    const LineRange range = FontLineRange(client, nYChar, nVPos);
    const FontCell kept = StartCell();
    SetCell(kept);
    ThreadRandom().Seed(NowSeconds());
    const int hpos = nHPos, vpos = nVPos;

    const std::int64_t elapsed = TimeTestRuns(
        [&](int) {
            FontScrollRun(window->MainSurface(), range, hpos, vpos, Stopping);
            SetCell(kept);
        },
        [&](int) {
            if (received_command != 0) window->EraseMainWindow();
        },
        Stopping);
    if (elapsed < 0) return;
    times.elapsed2 = elapsed;
    window->EraseMainWindow();
    ReportTestEnd(*window, 2);
}

namespace {

// The window back at its place and size, and the vertical scroll bar over the banner's
// 62 lines where they do not fit: added beside the client area, which keeps its size.
void SetUpScrolling(ScopeWindow& window, QSize client) {
    window.move(0, 0);
    window.resize(kClientWidth, kClientHeight);
    // The message carries no size; the client size is the one the window has.
    if (client.isNull()) client = window.ClientRect().size();
    const int w = client.width(), h = client.height();
    nXClnt = w;
    nYClnt = h;
    nVMax = std::max(0, 62 - h / nYChar);
    nVPos = std::min(nVPos, nVMax);
    nHMax = std::max(0, (nMaxWidth - w) / std::max(1, nXChar) + 2);
    nHPos = std::min(nHPos, nHMax);
    QScrollBar& scroll = window.VerticalScrollBar();
    scroll.setRange(0, nVMax);
    scroll.setPageStep(std::max(1, nYClnt / nYChar));
    scroll.setValue(nVPos);
    if (nVMax > 0) {
        const int bar = scroll.sizeHint().width();
        window.resize(w + bar, h);
        scroll.setGeometry(w, 0, bar, h);
        scroll.show();
    }
}

class FontTest : public VideoTest {
  public:
    FontTest() : VideoTest(2, kFontTitle) {}

    bool CreateThreads() override {
        threads_.push_back(platform::GatedThread::Create(DrawTFonts));
        if (!threads_.back().valid()) return false;
        threads_.back().SetBelowNormalPriority();
        return true;
    }
    void Start(ScopeWindow& window, QSize client) override {
        SetUpScrolling(window, client);
        window.ShowTestTitle(title());
    }
    void End(ScopeWindow&) override {}
};

}  // namespace

std::unique_ptr<VideoTest> MakeFontTest() {
    return std::make_unique<FontTest>();
}

}  // namespace kxscope
