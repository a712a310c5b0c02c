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
    scope_state.pipe.stop_reading = 0;
    window->EraseMainWindow();
    const QRect client = window->ClientRectangle();
    // The lines shown are those of the line height the window was created with.
    const LineRange range =
        FontLineRange(client, scope_state.text.line_height, scope_state.scroll.vertical_position);
    const FontCell kept = StartCell();
    SetCell(kept);
    ThreadRandom().Seed(NowSeconds());
    const int hpos = scope_state.scroll.horizontal_position,
              vpos = scope_state.scroll.vertical_position;

    const std::int64_t elapsed = TimeTestRuns(
        [&](int) {
            FontScrollRun(window->MainSurface(), range, hpos, vpos, Stopping);
            SetCell(kept);
        },
        [&](int) {
            if (scope_state.pipe.received_command != 0) window->EraseMainWindow();
        },
        Stopping);
    if (elapsed < 0) return;
    scope_state.times.elapsed2 = elapsed;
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
    scope_state.scroll.client_width = w;
    scope_state.scroll.client_height = h;
    scope_state.scroll.vertical_max = std::max(0, 62 - h / scope_state.text.line_height);
    scope_state.scroll.vertical_position =
        std::min(scope_state.scroll.vertical_position, scope_state.scroll.vertical_max);
    scope_state.scroll.horizontal_max = std::max(
        0, (scope_state.text.text_width - w) / std::max(1, scope_state.text.char_width) + 2);
    scope_state.scroll.horizontal_position =
        std::min(scope_state.scroll.horizontal_position, scope_state.scroll.horizontal_max);
    QScrollBar& scroll = window.VerticalScrollBar();
    scroll.setRange(0, scope_state.scroll.vertical_max);
    scroll.setPageStep(
        std::max(1, scope_state.scroll.client_height / scope_state.text.line_height));
    scroll.setValue(scope_state.scroll.vertical_position);
    if (scope_state.scroll.vertical_max > 0) {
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
