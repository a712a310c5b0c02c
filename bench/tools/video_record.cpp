// One exchange with kxscope, as the main program runs it, printing the timing record
// it sends back: "elapsed1 ... elapsed6 rectcount1 rectcount2", the durations in
// milliseconds to the microsecond the record carries. Used by
// bench/video-overhead. Usage: kestrix-videorecord [--long]
#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "bench/tools/help_option.h"
#include "main/engine/run_mode.h"
#include "main/videolink/video_exchange.h"
#include "platform/message_sink.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrix-videorecord [--long]\n"
    "Runs one exchange with kxscope (beside this program) as the main program runs it and\n"
    "prints the record it sends back: elapsed1 ... elapsed6 in milliseconds, rectcount1\n"
    "rectcount2. Needs a display for kxscope.\n"
    "  --long   the long video test instead of the short one\n"
    "  --help   prints this and ends\n";

}  // namespace

int main(int argc, char** argv) {
    if (bench::AnswerHelp(argc, argv, kUsage)) return 0;
    if (argc > 2 || (argc == 2 && std::strcmp(argv[1], "--long") != 0)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);  // gives the pipe's sockets an event dispatcher
    platform::InstallMessageSink(platform::StderrMessageSink);
    kx::StartProcess(argc > 1 && std::strcmp(argv[1], "--long") == 0 ? 1 : 0);
    if (!kx::RecordReceived()) return 1;
    const kx::TIMES& t = kx::times;
    const std::int64_t durations[6] = {t.elapsed1, t.elapsed2, t.elapsed3,
                                       t.elapsed4, t.elapsed5, t.elapsed6};
    for (std::int64_t us : durations) std::printf("%.3f ", static_cast<double>(us) / 1000.0);
    std::printf("%d %d\n", t.rectcount1, t.rectcount2);
    return 0;
}
