// Test 3, line and arc drawing: four threads draw four fixed patterns of lines, Bézier
// curves, polygons, arcs, pies and chords into the main window until their step
// counters add up to 2200, in three rounds whatever the test length; the round
// selection on thread 0's durations picks the round that is reported. Shares the goal
// flags, the round counters and the spin-wait meeting with test 1.
#include <thread>

#include "platform/work_memory.h"
#include "video/drawing.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_threads.h"
#include "video/video_test.h"

namespace kxscope {
namespace {

bool Stopping() {
    return TestStopping(3);
}

// The meeting after round k: the last of the four threads to arrive clears the
// counters and erases the window, then all four start the next round together.
std::atomic<int> g_arrived[3];
std::atomic<int> g_cleared[3];

}  // namespace

void ResetCurveRounds() {
    for (int k = 0; k < 3; ++k) g_arrived[k] = g_cleared[k] = 0;
}

void DrawTheCurves(int i) {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window) return;
    RandomSources& random = ThreadRandom();
    {
        DrawingContext dc(window->MainSurface());
        if (dc.valid()) {
            QPainter& p = dc.painter();
            p.setPen(PatternPen(random));
            p.setBrush(Qt::white);
            random.Seed(NowSeconds());
            scope_state.threads.curves_drawn[i] =
                DrawPattern(p, i, scope_state.threads.curves_drawn[i], random);
        }
    }
    if (Sum4(scope_state.threads.curves_drawn) >= kCurveGoal)
        scope_state.threads.goal_reached[i] = 1;
}

void DrawCurves(int i) {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window) return;
    platform::TrimHeap();
    for (int k = 0; k < 3; ++k) {
        const std::int64_t start = NowUs();
        scope_state.threads.round_us[i][k] = start;
        while (!All4(scope_state.threads.goal_reached) && !Stopping()) DrawTheCurves(i);
        if (Stopping()) return;
        scope_state.threads.round[i] = k + 1;
        scope_state.threads.round_items[3 * i + k] = Sum4(scope_state.threads.curves_drawn);
        scope_state.threads.round_us[i][k] = NowUs() - start;
        while (!AllEqual(scope_state.threads.round)) {
            if (Stopping()) return;
            std::this_thread::yield();
        }
        if (g_arrived[k].fetch_add(1) == 3) {
            for (int j = 0; j < 4; ++j) {
                scope_state.threads.curves_drawn[j] = 0;
                scope_state.threads.goal_reached[j] = 0;
            }
            window->EraseMainWindow();
            g_cleared[k] = 1;
        }
        while (!g_cleared[k]) {
            if (Stopping()) return;
            std::this_thread::yield();
        }
    }
    if (Stopping() || !LastThreadDone()) return;
    const int k =
        ChooseRound(scope_state.threads.round_us[0][0], scope_state.threads.round_us[0][1],
                    scope_state.threads.round_us[0][2]);
    scope_state.times.elapsed3 =
        (scope_state.threads.round_us[0][k] + scope_state.threads.round_us[1][k] +
         scope_state.threads.round_us[2][k] + scope_state.threads.round_us[3][k]) /
        4;
    scope_state.times.rectcount2 =
        (scope_state.threads.round_items[k] + scope_state.threads.round_items[3 + k] +
         scope_state.threads.round_items[6 + k] + scope_state.threads.round_items[9 + k]) /
        4;
    ReportTestEnd(*window, 3);
}

namespace {

class LineArcTest : public VideoTest {
  public:
    LineArcTest() : VideoTest(3, kLineArcTitle) {}

    bool CreateThreads() override {
        for (int i = 0; i < 4; ++i) {
            scope_state.threads.curves_drawn[i] = 0;
            threads_.push_back(platform::GatedThread::Create([i] { DrawCurves(i); }));
            if (!threads_.back().valid()) return false;
            threads_.back().SetBelowNormalPriority();
        }
        return true;
    }
    void Start(ScopeWindow& window, QSize) override { window.ShowTestTitle(title()); }
    void End(ScopeWindow&) override { scope_state.rounds.completed = 0; }
};

}  // namespace

std::unique_ptr<VideoTest> MakeLineArcTest() {
    return std::make_unique<LineArcTest>();
}

}  // namespace kxscope
