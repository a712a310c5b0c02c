// The main window and its size handler. States, in order: 0 columns (initial), -1
// columns at full size between the rounds of a long test 1, 1 quadrants, 2 test 1 ended
// (figure windows destroyed, font test started), 3 to 6 each ending one test and
// starting the next, 7 the writer sends the record.
#include "video/scope_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "main/videolink/test_announcement.h"
#include "platform/child_process.h"
#include "platform/message_sink.h"
#include "platform/work_memory.h"
#include "ui/message_box.h"
#include "video/gl/gl_context.h"
#include "video/scope_state.h"
#include "video/scope_strings.h"
#include "video/test_threads.h"
#include "video/wave.h"
#include "video/window_font.h"

namespace kxscope {
namespace {

// Set by the constructor and cleared as the destructor's last step, so Instance() gives null
// before the window exists and after it is gone.
ScopeWindow* g_instance = nullptr;

// A call handed to the window's thread; the caller waits for it unless the program ends.
struct PendingCall {
    // Guards done. The call is held by shared_ptr from both sides, so a caller that gives up early
    // leaves the queued function a valid object to signal.
    std::mutex mutex;
    std::condition_variable done_signal;
    bool done = false;
};

enum ScrollRequest { kLineUp, kLineDown, kPageUp, kPageDown, kThumb, kTop, kBottom, kOther };

ScrollRequest RequestOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            return kLineUp;
        case QAbstractSlider::SliderSingleStepAdd:
            return kLineDown;
        case QAbstractSlider::SliderPageStepSub:
            return kPageUp;
        case QAbstractSlider::SliderPageStepAdd:
            return kPageDown;
        case QAbstractSlider::SliderMove:
            return kThumb;
        case QAbstractSlider::SliderToMinimum:
            return kTop;
        case QAbstractSlider::SliderToMaximum:
            return kBottom;
        default:
            return kOther;
    }
}

}  // namespace

// Gives the step in lines, negative for up, without limiting it to the scroll range; Main_Vscroll
// checks that. A client height of 741 with lines of 20 makes a page of 37 lines. A page is at
// least one line, even when the client area is lower than a line or ychar is 0.
int ScrollIncrement(int request, int thumb, int vpos, int vmax, int yclnt, int ychar) {
    const int page = ychar > 0 ? yclnt / ychar : 0;
    switch (request) {
        case kLineUp:
            return -1;
        case kLineDown:
            return 1;
        case kPageUp:
            return std::min(-1, -page);
        case kPageDown:
            return std::max(1, page);
        case kThumb:
            return thumb - vpos;
        case kTop:
            return -vpos;
        case kBottom:
            return vmax - vpos;
        default:
            return 0;
    }
}

ScopeWindow* ScopeWindow::Instance() {
    return g_instance;
}

ScopeWindow::ScopeWindow() : surface_(std::make_shared<Surface>(this)), tests_(MakeVideoTests()) {
    g_instance = this;
    setObjectName(szAppName);
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    SetTitle(szTitle);
    setFont(WindowFont());
    move(0, 0);
    resize(kClientWidth, kClientHeight);
    scroll_ = new QScrollBar(Qt::Vertical, this);
    scroll_->hide();
    // Qt emits actionTriggered once the slider position holds the requested place but before the
    // bar's value follows it, so the handler can still put the slider elsewhere.
    connect(scroll_, &QScrollBar::actionTriggered, this,
            [this](int action) { Main_Vscroll(action, scroll_->sliderPosition()); });
}

ScopeWindow::~ScopeWindow() {
    scope_state.closing = true;
    surface_->Detach();
    // Callers still waiting for the window give up once scope_state.closing is set; the
    // threads then end and are waited for by the handles' destructors.
    QCoreApplication::removePostedEvents(this);
    // The threads are ended here, while the members they use through the window still exist;
    // g_instance is cleared only after that.
    pipeThread2 = {};
    pipeThread = {};
    for (auto& test : tests_) test.reset();
    g_instance = nullptr;
}

// On the window's own thread fn runs directly, as waiting there for a queued call would keep that
// call from ever running. From other threads fn is queued and waited for. Once closing is set fn
// may not run at all, so callers that fetch a value start from a usable default (0, null or an
// empty rectangle).
template <typename Fn>
void ScopeWindow::Blocking(Fn fn) {
    if (QThread::currentThread() == thread()) {
        fn();
        return;
    }
    if (scope_state.closing) return;
    auto call = std::make_shared<PendingCall>();
    QMetaObject::invokeMethod(
        this,
        [fn, call] {
            // Closing may have been set between posting and running, so it is tested again. done
            // is set either way, to wake the caller.
            if (!scope_state.closing) fn();
            std::lock_guard lock(call->mutex);
            call->done = true;
            call->done_signal.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(call->mutex);
    // Setting closing does not notify this condition variable, so the wait wakes every 50 ms to
    // look at the flag.
    while (!call->done && !scope_state.closing)
        call->done_signal.wait_for(lock, std::chrono::milliseconds(50));
}

void ScopeWindow::SetTitle(const char* title) {
    setWindowTitle(QString::fromUtf8(title));
    std::lock_guard lock(log_mutex_);
    titles_.emplace_back(title);
}

std::vector<std::string> ScopeWindow::TitleLog() const {
    std::lock_guard lock(log_mutex_);
    return titles_;
}

std::vector<int> ScopeWindow::StateLog() const {
    std::lock_guard lock(log_mutex_);
    return states_;
}

std::vector<int> ScopeWindow::SizeMessageLog() const {
    std::lock_guard lock(log_mutex_);
    return size_messages_;
}

std::vector<ClientRequest> ScopeWindow::ClientRequestLog() const {
    std::lock_guard lock(log_mutex_);
    return client_requests_;
}

FontCell ScopeWindow::CreationCell() const {
    std::lock_guard lock(log_mutex_);
    return creation_cell_;
}

// Makes every thread before the event loop handles any of their calls. The pipe thread is released
// at once, while the writer and the test threads stay at their gates. On false, InitializeApp
// drops the window and returns null.
bool ScopeWindow::Main_OnCreate() {
    SetTitle(tests_.front()->title());
    update();
    auto fail_with_system_text = [](const std::string& text) {
        platform::ShowMessage(text, "Operation Failed", platform::MessageIcon::Warning);
        return false;
    };
    if (!platform::StandardInputValid()) return fail_with_system_text("The handle is invalid.");

    pipeThread = platform::GatedThread::Create(PipeThread);
    if (!pipeThread.valid())
        return fail_with_system_text(
            "Not enough resources are available to create the pipe thread.");
    pipeThread.SetBelowNormalPriority();
    pipeThread.Release();

    pipeThread2 = platform::GatedThread::Create(DoWrite);
    if (!pipeThread2.valid())
        return fail_with_system_text(
            "Not enough resources are available to create the writer thread.");
    // There is no Release here: StepSequence opens the writer's gate after the last test has
    // ended.
    pipeThread2.SetBelowNormalPriority();

    for (auto& test : tests_)
        if (!test->CreateThreads()) return false;

    const QFontMetrics metrics(font());
    scope_state.text.char_width = metrics.averageCharWidth();
    scope_state.text.line_height = std::max(1, metrics.height() + metrics.leading());
    const bool fixed_pitch = QFontInfo(font()).fixedPitch();
    // Capitals count as one average width in a fixed-pitch font and one and a half in others,
    // rounded down. With an average of 7 in a proportional font, caps_width is 21 / 2 = 10 and
    // text_width is 40 * 7 + 18 * 10 = 460.
    scope_state.text.caps_width = (fixed_pitch ? 2 : 3) * scope_state.text.char_width / 2;
    scope_state.text.text_width =
        40 * scope_state.text.char_width + 18 * scope_state.text.caps_width;
    std::lock_guard lock(log_mutex_);
    creation_cell_ = {scope_state.text.char_width, scope_state.text.line_height,
                      scope_state.text.caps_width, scope_state.text.text_width};
    return true;
}

void ScopeWindow::ReleaseFigureThreads() {
    VideoTest& first = *tests_.front();
    platform::SetOwnProcessName(kx::VideoTestProgramName(first.number()));
    // The release is queued to the window's thread, so a pipe thread that gets its command early
    // still cannot release the test's threads before Main_OnCreate has made them.
    Blocking([&first] { first.ReleaseThreads(); });
}

void ScopeWindow::LayoutColumns(int w, int h) {
    // The extra pixel of width covers what the divisions round away. For w = 1018 the columns
    // start at 0, 254, 509 and 763 and are 255 wide, so the last ends exactly at 1018. For w =
    // 1016 neighbours overlap by one pixel.
    for (int i = 0; i < static_cast<int>(hwndChild.size()); ++i)
        hwndChild[static_cast<std::size_t>(i)]->setGeometry(i == 0 ? 0 : i * w / 4, 0, w / 4 + 1,
                                                            h);
}

// Leaves a cross two pixels wide between the windows: for w = 1016 the left ones cover 0 to 506
// and the right ones start at 509. The right and lower windows get the full w or h and are cut off
// at the parent's edge. The limits at 0 matter for the tests' 0 x 0 message, where w / 2 - 1 would
// be -1.
void ScopeWindow::LayoutQuadrants(int w, int h) {
    if (hwndChild.size() != 4) return;
    hwndChild[0]->setGeometry(0, 0, std::max(0, w / 2 - 1), std::max(0, h / 2 - 1));
    hwndChild[1]->setGeometry(w / 2 + 1, 0, w, std::max(0, h / 2 - 1));
    hwndChild[2]->setGeometry(0, h / 2 + 1, std::max(0, w / 2 - 1), h);
    hwndChild[3]->setGeometry(w / 2 + 1, h / 2 + 1, w, h);
}

// Acts on the step found in size_step and does not advance it, so the step has to be set before
// the message is sent.
void ScopeWindow::Main_OnSize(int w, int h) {
    const int state = scope_state.size_step;
    {
        // The lock ends with this block because a step further down may set a title, and SetTitle
        // takes the same mutex, which is not recursive.
        std::lock_guard lock(log_mutex_);
        states_.push_back(state);
    }
    switch (state) {
        case 0:
            // Figure threads that already run are not drawing while this runs: they
            // draw only under their surfaces' locks, which the layout takes too.
            LayoutColumns(w, h);
            for (auto& c : scope_state.threads.rects_drawn) c = 0;
            break;
        case -1:
            // Columns of the window's outer size, as the test was made: they reach past
            // the client area's right and bottom edges, where they are not seen.
            LayoutColumns(1024, 768);
            for (ChildWindow* child : hwndChild) {
                child->show();
                child->update();
            }
            break;
        case 1:
            LayoutQuadrants(w, h);
            break;
        default:
            // State n + 1 ends test n. With six tests, states 2 to 7 are taken here and any other
            // value is ignored.
            if (state >= 2 && state <= static_cast<int>(tests_.size()) + 1)
                StepSequence(state - 1, QSize(w, h));
            break;
    }
}

// The number ended counts from 1 and tests_ from 0: ended = 2 ends tests_[1] and starts tests_[2].
// EndTest comes first, so a figure thread's late MoveMainWindow already finds test 1 ended.
void ScopeWindow::StepSequence(int ended, QSize client) {
    EndTest(ended);
    tests_[static_cast<std::size_t>(ended - 1)]->End(*this);
    if (ended == static_cast<int>(tests_.size())) {
        // After the last test there is nothing to start, and the writer held since Main_OnCreate
        // may go.
        pipeThread2.Release();
        return;
    }
    VideoTest& next = *tests_[static_cast<std::size_t>(ended)];
    next.Start(*this, client);
    platform::TrimHeap();
    platform::SetOwnProcessName(kx::VideoTestProgramName(next.number()));
    // Released last, so the next test's threads begin only after its Start has prepared the
    // window.
    next.ReleaseThreads();
}

void ScopeWindow::ShowTestTitle(const char* title) {
    SetTitle(title);
    update();
}

void ScopeWindow::DestroyFigureWindows() {
    // FigureSurface looks the windows up from test threads under this lock, so it sees either the
    // whole set or none.
    std::lock_guard lock(figures_mutex_);
    for (ChildWindow* child : hwndChild) delete child;
    hwndChild.clear();
}

void ScopeWindow::OpenTestWindows() {
    test_windows_ = std::make_unique<TestWindowSet>(this, ClientRect());
}

void ScopeWindow::CloseTestWindows() {
    if (!test_windows_) return;
    // The log belongs to the set, so it is copied before the set is destroyed.
    const auto& made = test_windows_->log();
    test_window_log_.insert(test_window_log_.end(), made.begin(), made.end());
    test_windows_.reset();
}

void ScopeWindow::CloseGlWindow() {
    // The container owns the embedded OpenGL window and deletes it too, so gl_window_ only needs
    // clearing. Without a container the call does nothing.
    delete gl_container_;
    gl_container_ = nullptr;
    gl_window_ = nullptr;
}

void ScopeWindow::Main_Vscroll(int action, int thumb) {
    const int increment =
        ScrollIncrement(RequestOf(action), thumb, scope_state.scroll.vertical_position,
                        scope_state.scroll.vertical_max, scope_state.scroll.client_height,
                        scope_state.text.line_height);
    // A step that would leave the range 0 to vertical_max is dropped whole, not shortened: at
    // position 95 of 100, a page of 37 lines moves nothing.
    if (increment != 0 && increment >= -scope_state.scroll.vertical_position &&
        increment <= scope_state.scroll.vertical_max - scope_state.scroll.vertical_position) {
        scope_state.scroll.vertical_position += increment;
        // The surface scrolls in pixels: 3 lines of height 20 make 60.
        surface_->Scroll(scope_state.text.line_height * increment);
        update();
    }
    // Done for refused requests as well, so the slider returns to the line that is really shown.
    scroll_->setSliderPosition(scope_state.scroll.vertical_position);
}

// Reached from closeEvent and from PostDestroy. destroyed_ lets only the first call through, so
// ended is emitted once. The stop flags are set before the writer's handle is dropped, so that
// waits elsewhere can give up.
void ScopeWindow::Main_OnDestroy() {
    if (destroyed_) return;
    destroyed_ = true;
    scope_state.pipe.stop_reading = 1;
    scope_state.closing = true;
    pipeThread2 = {};
    emit ended();
}

void ScopeWindow::PostDestroy() {
    // Queued without waiting, unlike Blocking: the calling thread can go on and finish while
    // Main_OnDestroy drops the writer's handle.
    QMetaObject::invokeMethod(
        this, [this] { Main_OnDestroy(); }, Qt::QueuedConnection);
}

void ScopeWindow::SendSizeMessage() {
    Blocking([this] {
        {
            // Recorded in a block of its own because Main_OnSize locks log_mutex_ again; holding
            // it across the call would deadlock.
            std::lock_guard lock(log_mutex_);
            size_messages_.push_back(scope_state.size_step);
        }
        // The sender stays blocked for the whole step, including the end of one test and the start
        // of the next.
        Main_OnSize(0, 0);
    });
}

void ScopeWindow::MoveMainWindow(int x, int y, int w, int h) {
    Blocking([this, x, y, w, h] {
        // A figure thread still drawing when the test ended (state 2, which laid the
        // window out for test 2) is being ended: its move would undo that layout.
        if (TestEnded(1)) return;
        move(x, y);
        resize(w, h);
    });
}

void ScopeWindow::ShowFigureWindows() {
    Blocking([this] {
        for (ChildWindow* child : hwndChild) {
            child->show();
            child->update();
        }
    });
}

void ScopeWindow::ClearChildWindows() {
    Blocking([this] {
        // Each window is invalidated and updated, then painted white; the updates of
        // the four are painted together, in one pass of the window's painting. A
        // window nothing was drawn on since it was last cleared shows white already
        // (or will, on the repaint its clear asked for): clearing it again would paint
        // the same picture twice, so it is left as it is.
        std::vector<ChildWindow*> cleared;
        for (ChildWindow* child : hwndChild) {
            // Ends the loop, not just this turn: at the first window without an area, the ones
            // after it are not looked at either. The quadrant layout for a 0 x 0 message leaves
            // all four like this.
            if (child->width() <= 0 || child->height() <= 0) break;
            if (!child->surface()->DrawnSinceErase()) continue;
            child->update();
            cleared.push_back(child);
        }
        if (cleared.empty()) return;
        PaintPendingUpdates(this);
        for (ChildWindow* child : cleared) child->surface()->Erase();
    });
}

void ScopeWindow::EraseMainWindow() {
    surface_->Erase();
}

QRect ScopeWindow::ClientRect() const {
    QRect client = rect();
    // isHidden tells whether the bar itself was hidden, whatever the state of its parent, so the
    // result also holds before the main window is shown. QRect's right edge is inclusive: a bar
    // starting at 1016 gives right = 1015 and a width of 1016.
    if (!scroll_->isHidden()) client.setRight(scroll_->geometry().left() - 1);
    return client;
}

QRect ScopeWindow::ClientRectangle() {
    QRect client;
    Blocking([this, &client] {
        client = ClientRect();
        // The area is logged with the state it was asked in. When the program is closing, nothing
        // may be logged and the caller gets an empty rectangle.
        std::lock_guard lock(log_mutex_);
        client_requests_.push_back({scope_state.size_step, client});
    });
    return client;
}

void ScopeWindow::CreateTestWindow(int j, const QString& caption, const QRect& geometry) {
    Blocking([this, j, caption, geometry] {
        // A call that arrives when no set is open does nothing.
        if (test_windows_) test_windows_->Create(j, caption, geometry);
    });
}

void ScopeWindow::TestWindowTeardownStep(int a) {
    Blocking([this, a] {
        if (test_windows_) test_windows_->TeardownStep(a);
    });
}

int ScopeWindow::TestWindowsAlive() {
    int alive = 0;
    Blocking([this, &alive] { alive = test_windows_ ? test_windows_->alive() : 0; });
    return alive;
}

// Joins the entries saved by CloseTestWindows with those of the set still open, in the order they
// were made. Both run on the window's thread, so a set's entries are not seen halfway between the
// two.
std::vector<CreatedWindow> ScopeWindow::TestWindowLog() {
    std::vector<CreatedWindow> log;
    Blocking([this, &log] {
        log = test_window_log_;
        if (test_windows_)
            log.insert(log.end(), test_windows_->log().begin(), test_windows_->log().end());
    });
    return log;
}

void ScopeWindow::resize3D() {
    const QRect client = ClientRect();
    if (!gl_container_) {
        gl_window_ = new GlWindow;
        gl_container_ = QWidget::createWindowContainer(gl_window_, this);
        gl_container_->show();
    }
    gl_container_->setGeometry(client);
    // Only a smaller viewport uncovers parts of the main window that need repainting, such as a
    // change from 1016 to 900 wide. On the first call oldrect is empty, so no update is asked for.
    if (client.width() < oldrect.width() || client.height() < oldrect.height()) update();
    oldrect = QRect(0, 0, client.width(), client.height());
}

// Polls for up to five seconds on a steady clock, which changes of the system time do not move.
// After that the window is returned even if it was never exposed, so null means that it does not
// exist or the program is closing.
QWindow* ScopeWindow::WaitForGlWindow() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!scope_state.closing && std::chrono::steady_clock::now() < deadline) {
        bool exposed = false;
        Blocking([this, &exposed] { exposed = gl_window_ && gl_window_->isExposed(); });
        if (exposed) return gl_window_;
        // Sleeps on the test's thread between the short blocking calls, which leaves the window's
        // thread free to handle the expose event awaited here.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    QWindow* window = nullptr;
    // A window that is not shown (an offscreen platform) is still drawn into.
    Blocking([this, &window] { window = gl_window_; });
    return scope_state.closing ? nullptr : window;
}

// Gives Qt's invalid size, -1 x -1, when there is no OpenGL window or the program is closing.
QSize ScopeWindow::GlWindowSize() {
    QSize size;
    Blocking([this, &size] { size = gl_window_ ? gl_window_->size() : QSize(); });
    return size;
}

// The shared pointer keeps the surface object alive for a drawing thread even after
// DestroyFigureWindows has deleted its window. Later calls find the list empty and return null.
std::shared_ptr<Surface> ScopeWindow::FigureSurface(int i) {
    std::lock_guard lock(figures_mutex_);
    if (i < 0 || i >= static_cast<int>(hwndChild.size())) return nullptr;
    return hwndChild[static_cast<std::size_t>(i)]->surface();
}

void ScopeWindow::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Repaints just the region asked for from the stored surface, so uncovering the window does
    // not need a test to draw again.
    surface_->PaintInto(p, QPoint(0, 0), e->region());
}

void ScopeWindow::resizeEvent(QResizeEvent* e) {
    // The surface takes the new size before the layout below runs.
    surface_->Resize(e->size().width(), e->size().height());
    QWidget::resizeEvent(e);
    // Real size messages lay the figure windows out again at the true client size;
    // the other states are stepped only by the tests' own messages.
    const int state = scope_state.size_step;
    // States from 2 on must not pass: in state 3 a plain resize would end test 2 again and restart
    // test 3.
    if (state == 0 || state == 1 || state == -1) Main_OnSize(e->size().width(), e->size().height());
}

void ScopeWindow::closeEvent(QCloseEvent* e) {
    Main_OnDestroy();
    e->accept();
}

// The state is reset before the window is made, because Main_OnCreate stores the character cell in
// it. The figure windows are created before show, so the first real size message, in state 0,
// finds them and lays them out.
std::unique_ptr<ScopeWindow> InitializeApp() {
    ResetScopeState();
    ResetTestEnds();
    ResetCurveRounds();
    globlight = 0.0f;
    // Seeds the calling thread only. It takes seed 0 from the freshly reset counter, so the next
    // thread to take one gets 1.
    ThreadRandom().Seed(
        static_cast<std::uint32_t>(scope_state.threads.next_random_seed.fetch_add(1)));
    for (auto& s : scope_state.threads.state) s = 200;
    platform::RaiseCurrentThreadPriority();
    auto window = std::make_unique<ScopeWindow>();
    if (!window->Main_OnCreate()) return nullptr;
    window->CreateFigureWindows();
    window->show();
    return window;
}

void ScopeWindow::CreateFigureWindows() {
    std::lock_guard lock(figures_mutex_);
    for (int i = 0; i < 4; ++i) {
        // The main window is the parent and would delete the children with itself;
        // DestroyFigureWindows normally does so earlier, when test 1 is over.
        auto* child = new ChildWindow(this);
        child->setObjectName("KESTRIXCHILD");
        child->setGeometry(0, 0, 0, 0);
        child->show();
        hwndChild.push_back(child);
        scope_state.threads.goal_reached[i] = 0;
        scope_state.threads.round[i] = 0;
    }
}

// Boxes stay above the video program's top-most windows.
void InstallScopeMessageSink() {
    // The sink gets a function that looks the window up, not a pointer, so it can be installed
    // before the window is made.
    platform::InstallMessageSink(
        kx::UiThreadMessageSink([] { return ScopeWindow::Instance(); }, true));
}

}  // namespace kxscope
