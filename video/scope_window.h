// The video program's main window: a client area of 1016 x 741 on top of the others
// (the frame is whatever the window system adds), the four figure
// windows of test 1, every test thread created held at its gate, the pipe thread and
// the writer, and the size handler whose states step the test sequence. Test threads
// reach the window only through the blocking calls below, so every layout and thread
// change happens on the window's thread.
#pragma once

#include <QScrollBar>
#include <QWidget>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/threads.h"
#include "video/font_drawing.h"
#include "video/surface.h"
#include "video/test_windows.h"
#include "video/video_test.h"

namespace kxscope {

// The client area the tests draw into, under every window manager: the area a window of
// 1024 x 768 leaves inside the frame of the system the tests were made for. The
// vertical scroll bar of test 2 stands beside it, as a part of the frame does.
inline constexpr int kClientWidth = 1016;
inline constexpr int kClientHeight = 741;

// What a test asked the window for its client area: the state then, and the area.
struct ClientRequest {
    int state;
    QRect client;
};

class ScopeWindow : public QWidget {
    Q_OBJECT

  public:
    ScopeWindow();
    ~ScopeWindow() override;

    // The creation steps; false when a step failed (the program then ends).
    bool Main_OnCreate();
    // The size handler: w and h are the client size the message carries.
    void Main_OnSize(int w, int h);
    // A scroll request of the vertical scroll bar.
    void Main_Vscroll(int action, int thumb);
    void Main_OnDestroy();

    // Titles set so far, in order; the states the size handler saw (for every size
    // message, real or sent by a test); the states of the tests' own size messages.
    std::vector<std::string> TitleLog() const;
    std::vector<int> StateLog() const;
    std::vector<int> SizeMessageLog() const;
    // Every client area the tests were given, in order.
    std::vector<ClientRequest> ClientRequestLog() const;
    // The character cell read from the window's font at its creation.
    FontCell CreationCell() const;

    // --- Calls from the test threads; each blocks until the window has handled it. ---
    // The size message with zero width and height.
    void SendSizeMessage();
    // Puts the window's frame at (x, y) of the screen and makes its client area w x h
    // (test 1's move: nothing once test 1 has ended).
    void MoveMainWindow(int x, int y, int w, int h);
    void ShowFigureWindows();
    // Repaints each figure window and paints its client area white.
    void ClearChildWindows();
    // Paints the main window's surface white; the window repaints from it as after
    // any drawing (this does not wait for the window's thread).
    void EraseMainWindow();
    // The client area: the window less its vertical scroll bar while that is shown.
    QRect ClientRectangle();
    // Test 5: creates test window j, then shows and updates windows j..0; one step of
    // the teardown (TestWindowSet).
    void CreateTestWindow(int j, const QString& caption, const QRect& geometry);
    void TestWindowTeardownStep(int a);
    // Test 5's windows that exist now, and every one made so far (caption, geometry).
    int TestWindowsAlive();
    std::vector<CreatedWindow> TestWindowLog();
    // Test 6: the OpenGL window over the client area, once it is shown (null when the
    // program ends first or it is not shown within a few seconds), and its size.
    QWindow* WaitForGlWindow();
    QSize GlWindowSize();
    // Null once the window is gone.
    std::shared_ptr<Surface> FigureSurface(int i);
    std::shared_ptr<Surface> MainSurface() { return surface_; }

    // The running window (one per program).
    static ScopeWindow* Instance();

    // The pipe thread's and the writer's access to the pipe; the pipe thread starts the
    // first test once the command is read.
    void PostDestroy();
    void ReleaseFigureThreads();
    // The four figure windows, created with size 0 (the size handler lays them out).
    void CreateFigureWindows();

    // --- The tests' own steps on the window, on the window's thread. ---
    // The client area: the window less its vertical scroll bar while that is shown.
    QRect ClientRect() const;
    QScrollBar& VerticalScrollBar() { return *scroll_; }
    void ShowTestTitle(const char* title);
    void DestroyFigureWindows();
    // Test 5's windows over the client area, and their end (their log is kept).
    void OpenTestWindows();
    void CloseTestWindows();
    // The 3-D viewport follows the client area (made on the first call); its end.
    void resize3D();
    void CloseGlWindow();

  signals:
    void ended();
    // Test 6 starts: its title is set and the window shows what it shows then, before
    // the 3-D window is made.
    void testSixStarts();

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void closeEvent(QCloseEvent*) override;

  private:
    void SetTitle(const char* title);
    void LayoutColumns(int w, int h);
    void LayoutQuadrants(int w, int h);
    // State n + 1: ends test n and starts the next.
    void StepSequence(int ended, QSize client);
    // Runs fn on the window's thread and waits for it (at once when already there).
    template <typename Fn>
    void Blocking(Fn fn);

    std::shared_ptr<Surface> surface_;
    std::mutex figures_mutex_;
    std::vector<ChildWindow*> hwndChild;  // the four figure windows, empty once destroyed
    QScrollBar* scroll_ = nullptr;
    std::unique_ptr<TestWindowSet> test_windows_;  // while test 5 runs
    std::vector<CreatedWindow> test_window_log_;   // of test 5's windows that are gone
    QWidget* gl_container_ = nullptr;              // while test 6 runs
    QWindow* gl_window_ = nullptr;                 // owned by gl_container_
    QRect oldrect;                                 // the 3-D viewport's last size

    platform::GatedThread pipeThread, pipeThread2;
    std::vector<std::unique_ptr<VideoTest>> tests_;  // in the order they run

    mutable std::mutex log_mutex_;
    std::vector<std::string> titles_;
    std::vector<int> states_;
    std::vector<int> size_messages_;
    std::vector<ClientRequest> client_requests_;
    FontCell creation_cell_{};
    bool destroyed_ = false;
};

// The program's start: state, string table, window classes, main window (shown, with
// its threads created). Null when the window could not be created.
std::unique_ptr<ScopeWindow> InitializeApp();

// Installs the message sink that shows boxes owned by the main window.
void InstallScopeMessageSink();

// The vertical scroll increment of a request (line, page, thumb, top, bottom).
int ScrollIncrement(int action, int thumb, int vpos, int vmax, int yclnt, int ychar);

}  // namespace kxscope
