// The table of the video tests and the end every test's threads make.
#include "video/scope_state.h"
#include "video/scope_window.h"
#include "video/video_test.h"

namespace kxscope {

void VideoTest::ReleaseThreads() {
    for (auto& thread : threads_) thread.Release();
}

std::vector<std::unique_ptr<VideoTest>> MakeVideoTests() {
    std::vector<std::unique_ptr<VideoTest>> tests;
    tests.push_back(MakeFigureTest());
    tests.push_back(MakeFontTest());
    tests.push_back(MakeLineArcTest());
    tests.push_back(MakeBitmapTest());
    tests.push_back(MakeWindowTest());
    tests.push_back(MakeRenderTest());
    return tests;
}

void ReportTestEnd(ScopeWindow& window, int test) {
    scope_state.rounds.completed = 0;
    scope_state.size_step = test + 1;
    window.SendSizeMessage();
}

}  // namespace kxscope
