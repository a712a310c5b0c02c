// Test 2, font scrolling: one thread redraws the visible lines of the banner text 50
// times in four sweeps, making a font for every line, with a character cell that grows
// one pixel after every pass. The short test times one run, the long test three rounds.
#include "video/font_drawing.h"
#include "video/scope_state.h"
#include "video/scope_window.h"
#include "video/test_rounds.h"
#include "video/test_threads.h"

namespace kxscope {
namespace {

bool Stopping() {
    return TestStopping(2);
}

}  // namespace

void DrawTFonts() {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window || Stopping()) return;
    bTerminate = 0;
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
    GlobalWindowSize = 3;
    numtests = 0;
    window->SendSizeMessage();
}

}  // namespace kxscope
