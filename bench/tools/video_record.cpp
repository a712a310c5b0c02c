// One exchange with kxscope, as the main program runs it, printing the timing record
// it sends back: "elapsed1 ... elapsed6 rectcount1 rectcount2", the durations in
// milliseconds to the microsecond the record carries. Used by
// bench/video-overhead. Usage: kestrix-videorecord [--long]
#include <QCoreApplication>
#include <cstdint>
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
    const std::int64_t durations[6] = {t.elapsed1, t.elapsed2, t.elapsed3,
                                       t.elapsed4, t.elapsed5, t.elapsed6};
    for (std::int64_t us : durations) std::printf("%.3f ", static_cast<double>(us) / 1000.0);
    std::printf("%d %d\n", t.rectcount1, t.rectcount2);
    return 0;
}
