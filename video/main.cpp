// kxscope, the video test program: started by the main program for every video test,
// it reads the test length from the pipe, runs the video tests in one top-most window
// and sends back the timing record before it ends. Started by itself, it refuses to run.
#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "video/scope_window.h"

int main(int argc, char** argv) {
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
