// One exchange with kxscope, as the main program runs it, printing the timing record
// it sends back: "elapsed1 ... elapsed6 rectcount1 rectcount2". Used by
// bench/video-overhead. Usage: kestrix-videorecord [--long]
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "main/engine/run_mode.h"
#include "main/videolink/video_exchange.h"
#include "platform/message_sink.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);  // gives the pipe's sockets an event dispatcher
    platform::InstallMessageSink(platform::StderrMessageSink);
    kx::valuelongtest = argc > 1 && std::strcmp(argv[1], "--long") == 0 ? 1 : 0;
    kx::StartProcess();
    if (!kx::RecordReceived()) return 1;
    const kx::TIMES& t = kx::times;
    std::printf("%d %d %d %d %d %d %d %d\n", t.elapsed1, t.elapsed2, t.elapsed3, t.elapsed4, t.elapsed5,
                t.elapsed6, t.rectcount1, t.rectcount2);
    return 0;
}
