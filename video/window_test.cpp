// Test 5, window invocation: one thread opens 100 overlapping child windows, showing
// and updating every open one after each, then closes them from the last to the first.
// Windows are made and destroyed by blocking calls into the main window's thread, so
// the time measured is the window system's work. The short test times one run, the
// long test three rounds; the position carries on from round to round.
#include <QString>

#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_rounds.h"
#include "video/test_threads.h"
#include "video/test_windows.h"
#include "video/video_test.h"

namespace kxscope {
namespace {

bool Stopping() {
    return TestStopping(5);
}

}  // namespace

void WindwDraw() {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window || Stopping()) return;
    const QRect client = window->ClientRectangle();
    const int R = client.width(), B = client.height();
    const int width = R / 2, height = B / 2;
    int x = 0, y = 0;
    const std::int64_t elapsed = TimeTestRuns(
        [&](int) {
            for (int j = 0; j < kTestWindows && !Stopping(); ++j) {
                const QString caption = QStringLiteral("Window #%1").arg(j + 1);
                NextWindowPosition(j, R, B, x, y);
                // The two halves crossed: as wide as half the height, as tall as half the width.
                window->CreateTestWindow(j, caption, QRect(x, y, height, width));
            }
            for (int a = kTestWindows; a >= 0 && !Stopping(); --a)
                window->TestWindowTeardownStep(a);
        },
        [&](int) { window->EraseMainWindow(); }, Stopping);
    if (elapsed < 0) return;
    scope_state.times.elapsed5 = elapsed;
    ReportTestEnd(*window, 5);
}

namespace {

// Its windows live over the client area while it runs.
class WindowTest : public VideoTest {
  public:
    WindowTest() : VideoTest(5, kWindowTitle) {}

    bool CreateThreads() override {
        threads_.push_back(platform::GatedThread::Create(WindwDraw));
        if (!threads_.back().valid()) return false;
        threads_.back().SetBelowNormalPriority();
        return true;
    }
    void Start(ScopeWindow& window, QSize client) override {
        window.ShowTestTitle(title());
        if (client.isNull()) client = window.ClientRect().size();
        scope_state.scroll.client_width = client.width();
        scope_state.scroll.client_height = client.height();
        window.OpenTestWindows();
    }
    void End(ScopeWindow& window) override { window.CloseTestWindows(); }
};

}  // namespace

std::unique_ptr<VideoTest> MakeWindowTest() {
    return std::make_unique<WindowTest>();
}

}  // namespace kxscope
