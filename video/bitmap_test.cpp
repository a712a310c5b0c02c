// Test 4, bitmap drawing: one thread tiles the main window with three of the five
// bitmaps and copies each of the five onto skewed and slanted parallelograms, erasing
// the window after each bitmap. The short test times one run, the long test three rounds.
#include "video/bitmap_drawing.h"
#include "video/scope_state.h"
#include "video/scope_window.h"
#include "video/test_rounds.h"
#include "video/test_threads.h"

namespace kxscope {
namespace {

bool Stopping() {
    return TestStopping(4);
}

}  // namespace

void DrawBMP() {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window || Stopping()) return;
    const auto bitmaps = LoadTestBitmaps();
    const QRect client = window->ClientRectangle();
    const std::int64_t elapsed = TimeTestRuns(
        [&](int) {
            BitmapRun(
                window->MainSurface(), bitmaps, client.width(), client.height(),
                [window] { window->EraseMainWindow(); }, Stopping);
        },
        [](int) {}, Stopping);
    if (elapsed < 0) return;
    times.elapsed4 = elapsed;
    numtests = 0;
    GlobalWindowSize = 5;
    window->SendSizeMessage();
}

}  // namespace kxscope
