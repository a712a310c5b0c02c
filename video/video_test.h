// One video test as the main window runs it: its caption, its threads (made with the
// window and held at their gates), and what the window does to start and to end it.
// The window runs the tests in the order of MakeVideoTests; the size message of state
// n + 1 ends test n and starts test n + 1, and the one after the last test lets the
// writer send the record.
#pragma once

#include <QSize>
#include <memory>
#include <vector>

#include "platform/threads.h"

namespace kxscope {

class ScopeWindow;

class VideoTest {
  public:
    VideoTest(int number, const char* title) : number_(number), title_(title) {}
    // Waits for the test's threads (a thread never released ends without running).
    virtual ~VideoTest() = default;
    VideoTest(const VideoTest&) = delete;
    VideoTest& operator=(const VideoTest&) = delete;

    // 1 to 6: the test's place in the record and in the program's name while it runs.
    int number() const { return number_; }
    const char* title() const { return title_; }

    // Makes the test's threads, held at their gates; false when one was refused.
    virtual bool CreateThreads() = 0;
    // On the window's thread, once the test before has ended: readies the window for
    // the test and shows its title. `client` is the size the size message carried (0 x 0
    // for the tests' own messages). The threads are let go after it.
    virtual void Start(ScopeWindow& window, QSize client) = 0;
    virtual void ReleaseThreads();
    // On the window's thread, once the test's threads have ended it: what the test left
    // on the window goes.
    virtual void End(ScopeWindow& window) = 0;

  protected:
    std::vector<platform::GatedThread> threads_;

  private:
    int number_;
    const char* title_;
};

// The tests, one unit each, in the order they run.
std::unique_ptr<VideoTest> MakeFigureTest();
std::unique_ptr<VideoTest> MakeFontTest();
std::unique_ptr<VideoTest> MakeLineArcTest();
std::unique_ptr<VideoTest> MakeBitmapTest();
std::unique_ptr<VideoTest> MakeWindowTest();
std::unique_ptr<VideoTest> MakeRenderTest();
std::vector<std::unique_ptr<VideoTest>> MakeVideoTests();

// The end of a test's threads, once its figures are in the record: asks the window, in
// the size message of the next state, to end the test and start the next.
void ReportTestEnd(ScopeWindow& window, int test);

}  // namespace kxscope
