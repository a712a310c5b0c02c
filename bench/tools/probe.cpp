// kestrix-probe: runs CPU tests through the suite runner without printing the report and
// says what the bench scripts need: each test's rate and jobs per pass, the processor
// count, the run's wall time and the time spent inside passes. With --all it runs the
// whole suite (CPU tests, the disk test on the chosen drives, the video test with
// kxscope) and also says how long each part took and how much of it was measured.
// The reference workload is the machine's own noise floor: a fixed arithmetic loop, run
// like a test's entry (one fresh thread at below-normal priority) and timed alone.
//   kestrix-probe --test K [--single|--multi] [--long] [--trace]
//     --trace also says where the passes' time went (bench/tools/pass_trace.h).
//   kestrix-probe --suite [--single|--multi] [--all]
//   kestrix-probe --reference-for MS    (the loop's iterations that last about MS)
//   kestrix-probe --reference N         (runs N iterations: their time and rate)
#include <QGuiApplication>
#include <QScreen>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench/tools/help_option.h"
#include "main/disk/disk_figures.h"
#include "main/disk/disk_test.h"
#include "main/disk/drive_table.h"
#include "main/engine/pass_frame.h"
#include "main/engine/processor_detection.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/run_results.h"
#include "main/engine/suite_runner.h"
#include "main/engine/test_records.h"
#include "main/kernels/assignment.h"
#include "main/kernels/bitfield_ops.h"
#include "main/kernels/fourier_integration.h"
#include "main/kernels/neural_net.h"
#include "main/kernels/numeric_sort.h"
#include "main/kernels/string_sort.h"
#include "main/settings/machine_description.h"
#include "main/videolink/video_branch.h"
#include "main/videolink/video_exchange.h"
#include "pass_trace.h"
#include "platform/child_process.h"
#include "platform/local_pipe.h"
#include "platform/message_sink.h"
#include "platform/threads.h"

using Clock = std::chrono::steady_clock;

// The disk test reads the program's clock (platform::ClockMicroseconds) right before and
// right after each of its timed operations, and nowhere else. The probe is linked with
// --wrap for that function, so every read from another source file comes here and is
// passed on unchanged; while the disk test runs, the reads on its thread are paired up
// into the spans the disk test measures, each kept as the microseconds the disk test
// counts and as the same span on the steady clock.
namespace disk_watch {

struct Span {
    std::int64_t us;
    double fine_ms;
};

std::atomic<bool> watching{false};
std::thread::id thread;
bool have_start = false;
std::int64_t start_us = 0;
Clock::time_point start_fine;
std::vector<Span> spans;

}  // namespace disk_watch

extern "C" std::int64_t __real__ZN8platform17ClockMicrosecondsEv();

extern "C" std::int64_t __wrap__ZN8platform17ClockMicrosecondsEv() {
    using namespace disk_watch;
    if (!watching.load(std::memory_order_relaxed) || std::this_thread::get_id() != thread)
        return __real__ZN8platform17ClockMicrosecondsEv();
    if (!have_start) {
        start_fine = Clock::now();
        start_us = __real__ZN8platform17ClockMicrosecondsEv();
        have_start = true;
        return start_us;
    }
    const std::int64_t end_us = __real__ZN8platform17ClockMicrosecondsEv();
    const auto end_fine = Clock::now();
    have_start = false;
    spans.push_back({end_us - start_us,
                     std::chrono::duration<double, std::milli>(end_fine - start_fine).count()});
    return end_us;
}

// Two moments of the video exchange, from two more calls the probe is linked to pass
// through (--wrap, see CMakeLists.txt): the video program's connection to the pipe and
// the start of the wait for its end, which follows at once on its record. Only the
// exchange the probe runs is watched; the calls are passed on unchanged.
namespace exchange_watch {

bool watching = false;
Clock::time_point connected{}, record_in{};

}  // namespace exchange_watch

extern "C" platform::PipeStatus __real__ZN8platform10PipeServer17WaitForConnectionEi(
    platform::PipeServer*, int);
extern "C" platform::PipeStatus __wrap__ZN8platform10PipeServer17WaitForConnectionEi(
    platform::PipeServer* server, int slice_ms) {
    platform::PipeStatus status =
        __real__ZN8platform10PipeServer17WaitForConnectionEi(server, slice_ms);
    if (exchange_watch::watching && status.ok() && exchange_watch::connected == Clock::time_point{})
        exchange_watch::connected = Clock::now();
    return status;
}

extern "C" bool __real__ZN8platform12ChildProcess11WaitForExitEi(platform::ChildProcess*, int);
extern "C" bool __wrap__ZN8platform12ChildProcess11WaitForExitEi(platform::ChildProcess* process,
                                                                 int ms) {
    if (exchange_watch::watching && exchange_watch::record_in == Clock::time_point{})
        exchange_watch::record_in = Clock::now();
    return __real__ZN8platform12ChildProcess11WaitForExitEi(process, ms);
}

namespace {

// The reference workload: a chain of dependent shifts and exclusive ors on one register.
// It touches no memory, allocates nothing and cannot be folded or vectorised, so its
// time varies only with what the machine does to the thread running it.
// Where the loop's result goes, so that the loop is not left out.
volatile std::uint64_t reference_sink = 0;

std::uint64_t ReferenceLoop(std::uint64_t iterations) {
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t i = 0; i < iterations; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

// Milliseconds the loop takes for `iterations`, on a fresh thread at the priority the
// harness gives a test's entry; negative when the thread could not be made.
double TimeReferenceLoop(std::uint64_t iterations) {
    double ms = -1.0;
    platform::GatedThread thread = platform::GatedThread::Create([&] {
        const auto start = Clock::now();
        reference_sink = ReferenceLoop(iterations);
        ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    });
    if (!thread.valid()) return -1.0;
    thread.SetBelowNormalPriority();
    thread.Release();
    thread.Join();
    return ms;
}

// The iterations that last about `ms`: the count is doubled until a run lasts 50 ms,
// then scaled by the best rate of three such runs.
std::uint64_t ReferenceIterationsFor(double ms) {
    std::uint64_t n = 1u << 20;
    while (TimeReferenceLoop(n) < 50.0 && n < (1ull << 40)) n *= 2;
    double best = 1e300;
    for (int k = 0; k < 3; ++k) {
        const double t = TimeReferenceLoop(n);
        if (t > 0 && t < best) best = t;
    }
    return static_cast<std::uint64_t>(static_cast<double>(n) * ms / best);
}

// The jobs one pass of test k runs (workers per pass in multi-threaded mode).
double JobsPerPass(int k) {
    switch (k) {
        case 0:
            return kx::global_numsortstruct.numarrays;
        case 1:
            return kx::global_strsortstruct.numarrays;
        case 2:
            return kx::global_bitopstruct.bitoparraysize;
        case 3:
            return 2;
        case 4:
            return kx::global_fourierstruct.arraysize;
        case 5:
            return 4;
        case 6:
            return kx::global_assignstruct.numarrays;
        case 7:
            return 4;
        case 8:
            return 10;
        case 9:
            return kx::global_nnetstruct.loops;
        case 10:
            return 10;
        default:
            return 0;
    }
}

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Whether the spans seen are the disk test's own: the pass totals formed from them (four
// operations per loop, a cached and an uncached pass per drive) must give the
// throughput lines the disk test wrote, in order.
bool DiskSpansMatchReport(int passes) {
    std::vector<std::string> lines;
    for (const std::string& line : kx::szGreeting().Lines())
        if (line.rfind("Cached I/O performance is:", 0) == 0 ||
            line.rfind("Uncached I/O performance is:", 0) == 0)
            lines.push_back(line);
    const std::size_t per_pass = 4 * static_cast<std::size_t>(passes);
    if (lines.empty() || disk_watch::spans.size() != per_pass * lines.size()) return false;
    for (std::size_t p = 0; p < lines.size(); ++p) {
        double total = 0.0;
        for (std::size_t k = 0; k < per_pass; ++k)
            total += static_cast<double>(disk_watch::spans[p * per_pass + k].us) * 0.001;
        const std::string& line = lines[p];
        const std::string drive = line.substr(line.rfind("for drive ") + 10);
        const double rate = kx::MegabytesPerSecond(kx::blocksize, kx::filesize, passes, total);
        const std::string expected =
            line[0] == 'C' ? kx::CachedLine(rate, drive) : kx::UncachedLine(rate, drive);
        if (expected != line) return false;
    }
    return true;
}

// The whole suite as an all-tests run performs it, with the parts timed from outside.
int RunWholeSuite(int argc, char** argv, kx::RunContext run) {
    // As kestrix-cli: the video branch asks the display for the screen's size; the
    // windowing platforms are tried in turn, and the video program inherits the
    // environment as it was.
    const bool platform_chosen = qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    if (!platform_chosen) qputenv("QT_QPA_PLATFORM", "xcb;wayland;offscreen");
    QGuiApplication app(argc, argv);
    if (!platform_chosen) qunsetenv("QT_QPA_PLATFORM");
    if (!platform_chosen && QGuiApplication::platformName() == QLatin1String("offscreen")) {
        std::fprintf(stderr, "kestrix-probe: --all needs a display for the video program\n");
        return 1;
    }
    kx::SetScreenSizeSource([] {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return kx::ScreenSize{};
        return kx::ScreenSize{screen->size().width(), screen->size().height()};
    });

    // The fixed drives, as at start-up: drive 0 is chosen.
    kx::DoDiskBench(0);
    run.kind = kx::RunKind::AllTests;
    run.fixed_drives = kx::FixedDriveCount();

    Clock::time_point disk_start{}, disk_end{}, video_start{}, video_end{}, exchange_start{},
        exchange_end{};
    int disk_passes = 0;
    long disk_result = 0;
    kx::SuiteHooks hooks;
    // A run reads the stored description as the programs' runs do.
    hooks.describe_machine = [] { return kx::DescriptionForRun(); };
    hooks.disk_bench = [&](const kx::RunContext& context, int passes) {
        disk_passes = passes;
        disk_watch::spans.clear();
        disk_watch::spans.reserve(1024);
        disk_watch::have_start = false;
        disk_watch::thread = std::this_thread::get_id();
        disk_start = Clock::now();
        disk_watch::watching.store(true);
        disk_result = kx::DoDiskTest(context.drives, passes);
        disk_watch::watching.store(false);
        disk_end = Clock::now();
    };
    hooks.video_branch = [&](const kx::RunContext& context, bool whole_suite) {
        video_start = Clock::now();
        const bool ok = kx::VideoBranch(context.mode, whole_suite);
        video_end = Clock::now();
        return ok;
    };
    kx::InstallSuiteHooks(hooks);
    kx::SetVideoExchange([&](int long_test_switch) {
        exchange_watch::watching = true;
        exchange_start = Clock::now();
        kx::StartProcess(long_test_switch);
        exchange_end = Clock::now();
        exchange_watch::watching = false;
    });

    kx::ResetPassTimeTotal();
    const auto start = Clock::now();
    kx::GoMain(run);
    const auto end = Clock::now();
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(end - start).count();
    kx::InstallSuiteHooks({});
    kx::SetVideoExchange(nullptr);
    kx::SetScreenSizeSource(nullptr);

    std::printf("processors=%d multi=%d wall_ms=%lld pass_ms=%llu aborted=%d\n",
                run.mode.processors, run.mode.multi_thread_switch, static_cast<long long>(wall),
                static_cast<unsigned long long>(kx::PassTimeTotal()),
                kx::TestAbortedThisRun() ? 1 : 0);

    double disk_ms = 0.0;
    double disk_fine = 0.0;
    for (const auto& span : disk_watch::spans) {
        disk_ms += static_cast<double>(span.us) * 0.001;
        disk_fine += span.fine_ms;
    }
    const bool disk_ran = disk_passes > 0;
    const bool video_ran = video_end != Clock::time_point{};
    const bool exchanged = exchange_end != Clock::time_point{};
    const kx::TIMES& t = kx::times;
    const bool record = exchanged && kx::RecordReceived();
    // The record's durations are microseconds; they are printed as milliseconds.
    const double video_sum = record ? static_cast<double>(t.elapsed1 + t.elapsed2 + t.elapsed3 +
                                                          t.elapsed4 + t.elapsed5 + t.elapsed6) /
                                          1000.0
                                    : 0.0;
    auto ms = [](std::int64_t us) { return static_cast<double>(us) / 1000.0; };
    // The run in its parts: the CPU tests up to the disk test, the disk test, the video
    // branch, and the rest (between them and after the video branch).
    const Clock::duration cpu_part = (disk_ran    ? disk_start
                                      : video_ran ? video_start
                                                  : end) -
                                     start;
    const Clock::duration disk_part = disk_ran ? disk_end - disk_start : Clock::duration{};
    const Clock::duration video_part = video_ran ? video_end - video_start : Clock::duration{};
    std::printf(
        "total_ms=%.1f cpu_section_ms=%.1f disk_section_ms=%.1f other_ms=%.1f disk_timed_ms=%.3f "
        "disk_timed_fine_ms=%.1f disk_ops=%zu disk_result=%ld disk_check=%s\n",
        Ms(end - start), Ms(cpu_part), Ms(disk_part),
        Ms((end - start) - cpu_part - disk_part - video_part), disk_ms, disk_fine,
        disk_watch::spans.size(), disk_result,
        !disk_ran                           ? "none"
        : DiskSpansMatchReport(disk_passes) ? "ok"
                                            : "mismatch");
    // The exchange in three stretches: to the video program's connection (its start, up
    // to the pipe thread it starts while it creates its window), from there to its record
    // (the rest of its window, its tests and what lies between them), and from the
    // record to the exchange's end (the program's end, the pipe's closing). A stretch
    // whose moments were not seen is -1.
    using exchange_watch::connected, exchange_watch::record_in;
    const Clock::time_point none{};
    const bool seen = exchanged && connected != none && record_in != none;
    std::printf(
        "video_section_ms=%.1f exchange_ms=%.1f record=%d video_timed_ms=%.3f "
        "elapsed=%.3f,%.3f,%.3f,%.3f,%.3f,%.3f to_connection_ms=%.1f to_record_ms=%.1f "
        "to_end_ms=%.1f\n",
        Ms(video_part), exchanged ? Ms(exchange_end - exchange_start) : 0.0, record ? 1 : 0,
        video_sum, ms(t.elapsed1), ms(t.elapsed2), ms(t.elapsed3), ms(t.elapsed4), ms(t.elapsed5),
        ms(t.elapsed6), seen ? Ms(connected - exchange_start) : -1.0,
        seen ? Ms(record_in - connected) : -1.0, seen ? Ms(exchange_end - record_in) : -1.0);
    return 0;
}

constexpr const char* kUsage =
    "Usage: kestrix-probe --test K|--suite [--all] [--single|--multi] [--long] [--trace]\n"
    "       kestrix-probe --reference-for MS | --reference N\n"
    "Runs CPU tests (K 0-10, or the suite) without the report and prints key=value lines:\n"
    "each test's rate and jobs per pass, the processor count, the wall time and the time\n"
    "inside passes. --all runs the whole short suite (disk and video too, which needs a\n"
    "display) and times each part; --trace says where the passes' time went.\n"
    "--reference-for MS gives the reference loop's iterations that last about MS;\n"
    "--reference N times N of them. --help prints this and ends.\n";

}  // namespace

int main(int argc, char** argv) {
    if (bench::AnswerHelp(argc, argv, kUsage)) return 0;
    int test = -1;
    bool suite = false, all = false;
    double reference_for_ms = -1.0;
    long long reference_iterations = -1;
    int multi = -1, longtest = 0;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--test") && i + 1 < argc)
            test = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--suite"))
            suite = true;
        else if (!std::strcmp(argv[i], "--all"))
            all = true;
        else if (!std::strcmp(argv[i], "--single"))
            multi = 0;
        else if (!std::strcmp(argv[i], "--multi"))
            multi = 1;
        else if (!std::strcmp(argv[i], "--long"))
            longtest = 1;
        else if (!std::strcmp(argv[i], "--trace"))
            trace = true;
        else if (!std::strcmp(argv[i], "--reference-for") && i + 1 < argc)
            reference_for_ms = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--reference") && i + 1 < argc)
            reference_iterations = std::atoll(argv[++i]);
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (reference_for_ms > 0) {
        std::printf("reference_iterations=%llu\n",
                    static_cast<unsigned long long>(ReferenceIterationsFor(reference_for_ms)));
        return 0;
    }
    if (reference_iterations > 0) {
        const double ms = TimeReferenceLoop(static_cast<std::uint64_t>(reference_iterations));
        if (ms <= 0) return 1;
        std::printf("reference_iterations=%lld reference_ms=%.3f reference_rate=%.6g\n",
                    reference_iterations, ms,
                    static_cast<double>(reference_iterations) / ms * 1000.0);
        return 0;
    }
    if (!suite && (test < 0 || test > 10)) {
        std::fprintf(stderr, "kestrix-probe: --test needs an index 0-10, or --suite\n");
        return 2;
    }
    if (trace && suite) {
        std::fprintf(stderr, "kestrix-probe: --trace goes with --test, whose passes it sums up\n");
        return 2;
    }
    if (all && (!suite || longtest)) {
        std::fprintf(stderr, "kestrix-probe: --all goes with --suite, and runs the short suite\n");
        return 2;
    }
    platform::InstallMessageSink(platform::StderrMessageSink);
    const kx::ProcessorDetection detection = kx::DetectProcessors();
    kx::RunContext run;
    run.mode.multi_thread_switch = multi >= 0 ? multi : detection.multi_thread_default;
    run.mode.long_test_switch = longtest;
    run.mode.processors = kx::DetectedProcessorCount();
    if (all) return RunWholeSuite(argc, argv, run);
    if (!suite) {
        run.tests.fill(false);
        run.tests[static_cast<std::size_t>(test)] = true;
    }
    kx::SuiteHooks hooks;
    hooks.describe_machine = [] { return kx::DescriptionForRun(); };
    kx::InstallSuiteHooks(hooks);

    PassTrace pass_trace;
    if (trace) kx::SetPassObserver(&pass_trace);
    kx::ResetPassTimeTotal();
    const auto start = std::chrono::steady_clock::now();
    kx::GoMain(run);
    kx::SetPassObserver(nullptr);
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
    std::printf("processors=%d multi=%d wall_ms=%lld pass_ms=%llu aborted=%d\n",
                run.mode.processors, run.mode.multi_thread_switch, static_cast<long long>(wall),
                static_cast<unsigned long long>(kx::PassTimeTotal()),
                kx::TestAbortedThisRun() ? 1 : 0);
    if (!suite) {
        // The seconds the rate divided by (the mean over the harness's runs) and the
        // clock's resolution, as the run's results hold them.
        const kx::RunResults results = kx::CurrentRunResults();
        double duration_s = 0.0;
        if (results.cpu && !results.cpu->tests.empty())
            duration_s = results.cpu->tests.front().duration_s;
        std::printf("test=%d rate=%.6g jobs=%.0f duration_s=%.6f resolution_s=%.3g\n", test,
                    kx::getscore(test), JobsPerPass(test), duration_s, results.timer_resolution_s);
    }
    if (trace) {
        const std::string summary = pass_trace.Summary();
        if (!summary.empty()) std::printf("%s\n", summary.c_str());
    }
    return 0;
}
