// Test 4, bitmap drawing: one thread tiles the main window with three of the five
// bitmaps and copies each of the five onto skewed and slanted parallelograms, erasing
// the window after each bitmap. The short test times one run, the long test three rounds.
#include "video/bitmap_drawing.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_rounds.h"
#include "video/test_threads.h"
#include "video/video_test.h"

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
    scope_state.times.elapsed4 = elapsed;
    ReportTestEnd(*window, 4);
}

namespace {

class BitmapTest : public VideoTest {
  public:
    BitmapTest() : VideoTest(4, kBmpTitle) {}

    bool CreateThreads() override {
        threads_.push_back(platform::GatedThread::Create(DrawBMP));
        if (!threads_.back().valid()) return false;
        threads_.back().SetBelowNormalPriority();
        return true;
    }
    void Start(ScopeWindow& window, QSize) override { window.ShowTestTitle(title()); }
    void End(ScopeWindow&) override {}
};

}  // namespace

std::unique_ptr<VideoTest> MakeBitmapTest() {
    return std::make_unique<BitmapTest>();
}

}  // namespace kxscope
