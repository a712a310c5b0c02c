#include "main/shell/display_connection.h"

#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>

namespace kx {
namespace {

// The toolkit's messages while the application connects, held until it is known whether
// the connection was made.
QStringList g_held;

void WhyNoDisplay() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool x11 = display && *display;
    if (x11 || (wayland && *wayland)) {
        // The toolkit's lines tell why the named display could not be used.
        for (const QString& line : g_held) std::fprintf(stderr, "%s\n", qPrintable(line));
        std::fprintf(stderr,
                     "kestrix: kestrix needs a display, and the display \"%s\" cannot be used",
                     x11 ? display : wayland);
    } else {
        std::fprintf(stderr,
                     "kestrix: kestrix needs a display, and there is none (neither DISPLAY nor "
                     "WAYLAND_DISPLAY is set)");
    }
    std::fprintf(stderr, "; kestrix-cli runs the processor and drive tests without one\n");
}

void HoldWhileConnecting(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // No platform could be set up: the toolkit would abort the program next.
        WhyNoDisplay();
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_held << qFormatLogMessage(type, context, text);
}

}  // namespace

std::unique_ptr<QApplication> ConnectToDisplay(int& argc, char** argv) {
    const QtMessageHandler previous = qInstallMessageHandler(HoldWhileConnecting);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    for (const QString& line : g_held) std::fprintf(stderr, "%s\n", qPrintable(line));
    g_held.clear();
    return app;
}

}  // namespace kx
