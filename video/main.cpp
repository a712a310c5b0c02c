// kxscope, the video test program: started by the main program for every video test,
// it reads the test length from the pipe, runs the video tests in one top-most window
// and sends back the timing record before it ends. Started by itself, it refuses to run.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runtime_directory.h"
#include "video/scope_window.h"

namespace {

constexpr const char* kUsage =
    "Usage: kxscope\n"
    "The video test program of Kestrix. kestrix and kestrix-cli --video start it for the\n"
    "video test and send it the test's length over their pipe; it runs the six video tests\n"
    "in its window and sends back their times. Started by itself, it beeps and ends.\n"
    "  --help   prints this and ends\n";

}  // namespace

int main(int argc, char** argv) {
    // Answered before the application starts, which needs a display.
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    platform::GiveRuntimeDirectoryToQt();
    QApplication app(argc, argv);
    kxscope::InstallScopeMessageSink();
    std::unique_ptr<kxscope::ScopeWindow> window = kxscope::InitializeApp();
    if (!window) {
        QApplication::beep();
        return 0;
    }
    QObject::connect(window.get(), &kxscope::ScopeWindow::ended, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    const int code = app.exec();
    // The program's end ends every thread that is still running.
    std::fflush(nullptr);
    std::_Exit(code);
}
