// Test 1, figure drawing: four threads, one per figure window, fill their windows with
// random rectangles, ellipses and pies until every window holds 1200 figures; at 600
// the windows are laid out as quadrants and the main window's client area shrinks by a
// pixel each way (and grows back at 1200).
// The short test times one run, the long test three rounds and keeps the one the round
// selection picks. Shares the goal counters and the spin-wait meeting with test 3.
#include <atomic>
#include <thread>

#include "video/drawing.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/scope_window.h"
#include "video/test_threads.h"
#include "video/video_test.h"

namespace kxscope {
namespace {

std::atomic<std::int64_t> g_round_start[3];
std::atomic<bool> g_record_claimed{false};
std::atomic<int> g_threads_done{0};
std::atomic<int> g_test_ended[7];

// The start of a round, read once by the first thread to begin it (0 means not yet).
std::int64_t RoundStart(int k) {
    std::int64_t expected = 0;
    std::int64_t now = NowUs();
    if (now == 0) now = 1;
    g_round_start[k].compare_exchange_strong(expected, now);
    return g_round_start[k];
}

bool Stopping() {
    return TestStopping(1);
}

}  // namespace

bool TestEnded(int test) {
    return g_test_ended[test] != 0;
}
bool TestStopping(int test) {
    return scope_state.closing || TestEnded(test);
}
void EndTest(int test) {
    g_test_ended[test] = 1;
    g_threads_done = 0;
}
void ResetTestEnds() {
    for (auto& e : g_test_ended) e = 0;
    for (auto& s : g_round_start) s = 0;
    g_record_claimed = false;
    g_threads_done = 0;
}

bool LastThreadDone() {
    return g_threads_done.fetch_add(1) == 3;
}

void DrawProc(int i) {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window) return;
    RandomSources& random = ThreadRandom();
    random.Seed(static_cast<std::uint32_t>(scope_state.threads.next_random_seed.fetch_add(1)));
    std::shared_ptr<Surface> surface = window->FigureSurface(i);
    if (!surface) return;
    {
        DrawingContext dc(surface);
        if (!dc.valid() || dc.size().width() == 0 || dc.size().height() == 0) return;
        scope_state.threads.rects_drawn[i] += 3;
        DrawFigureGroup(dc.painter(), dc.size().width(), dc.size().height(), random);
    }
    int state = scope_state.size_step;
    if (AllAtLeast(scope_state.threads.rects_drawn, kFigureHalfGoal) &&
        (state == -1 || state == 0)) {
        if (scope_state.size_step.compare_exchange_strong(state, 1)) {
            window->SendSizeMessage();
            window->MoveMainWindow(0, 0, kClientWidth - 1, kClientHeight - 1);
            window->ShowFigureWindows();
            return;
        }
    }
    if (AllAtLeast(scope_state.threads.rects_drawn, kFigureGoal)) {
        window->MoveMainWindow(0, 0, kClientWidth, kClientHeight);
        window->ClearChildWindows();
        scope_state.threads.goal_reached[i] = 1;
    }
}

void StartThread(int i) {
    ScopeWindow* window = ScopeWindow::Instance();
    if (!window) return;
    if (scope_state.pipe.received_command == 0) {
        const std::int64_t start = RoundStart(0);
        while (!All4(scope_state.threads.goal_reached) && !Stopping()) DrawProc(i);
        if (Stopping() || g_record_claimed.exchange(true)) return;
        scope_state.times.rectcount1 = Sum4(scope_state.threads.rects_drawn);
        scope_state.times.elapsed1 = NowUs() - start;
        ReportTestEnd(*window, 1);
        return;
    }
    for (int k = 0; k < 3; ++k) {
        const std::int64_t start = RoundStart(k);
        while (!All4(scope_state.threads.goal_reached) && !Stopping()) DrawProc(i);
        if (Stopping()) return;
        scope_state.threads.round[i] = k + 1;
        scope_state.threads.round_items[3 * i + k] = Sum4(scope_state.threads.rects_drawn);
        while (!AllEqual(scope_state.threads.round)) {
            if (Stopping()) return;
            std::this_thread::yield();
        }
        scope_state.rounds.us[k] = NowUs() - start;
        for (int j = 0; j < 4; ++j) {
            scope_state.threads.rects_drawn[j] = 0;
            scope_state.threads.goal_reached[j] = 0;
        }
        scope_state.size_step = -1;
        window->EraseMainWindow();
        window->SendSizeMessage();
    }
    // The last thread to finish its rounds writes the record, so that no round's
    // layout message can follow the end of the test.
    if (Stopping() || !LastThreadDone()) return;
    const int k =
        ChooseRound(scope_state.rounds.us[0], scope_state.rounds.us[1], scope_state.rounds.us[2]);
    scope_state.times.elapsed1 = scope_state.rounds.us[k];
    scope_state.times.rectcount1 =
        (scope_state.threads.round_items[k] + scope_state.threads.round_items[3 + k] +
         scope_state.threads.round_items[6 + k] + scope_state.threads.round_items[9 + k]) /
        4;
    ReportTestEnd(*window, 1);
}

namespace {

// Its title is the window's from its creation; the pipe thread starts it, once the
// command is read, and the size handler lays its four windows out until it ends.
class FigureTest : public VideoTest {
  public:
    FigureTest() : VideoTest(1, kFigureTitle) {}

    bool CreateThreads() override {
        for (int i = 0; i < 4; ++i) {
            scope_state.threads.rects_drawn[i] = 0;
            threads_.push_back(platform::GatedThread::Create([i] { StartThread(i); }));
            if (!threads_.back().valid()) return false;
        }
        return true;
    }
    void Start(ScopeWindow&, QSize) override {}
    void ReleaseThreads() override {
        for (int i = 0; i < 4; ++i) {
            threads_[static_cast<std::size_t>(i)].SetBelowNormalPriority();
            scope_state.threads.state[i] = 100;
            threads_[static_cast<std::size_t>(i)].Release();
        }
    }
    void End(ScopeWindow& window) override {
        window.DestroyFigureWindows();
        for (int i = 0; i < 4; ++i) {
            scope_state.threads.round[i] = 0;
            scope_state.threads.goal_reached[i] = 0;
        }
        scope_state.rounds.completed = 0;
    }
};

}  // namespace

std::unique_ptr<VideoTest> MakeFigureTest() {
    return std::make_unique<FigureTest>();
}

}  // namespace kxscope
