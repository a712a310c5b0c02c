// kestrix-probe: runs CPU tests through the suite runner without printing the report and
// says what the bench scripts need: each test's rate and jobs per pass, the processor
// count, the run's wall time and the time spent inside passes.
//   kestrix-probe --test K [--single|--multi] [--long]
//   kestrix-probe --suite [--single|--multi]
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>

#include "main/engine/pass_frame.h"
#include "main/engine/processor_detection.h"
#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/suite_runner.h"
#include "main/engine/test_records.h"
#include "platform/message_sink.h"

namespace {

// The jobs one pass of test k runs (workers per pass in multi-threaded mode).
double JobsPerPass(int k) {
    switch (k) {
        case 0: return kx::global_numsortstruct.numarrays;
        case 1: return kx::global_strsortstruct.numarrays;
        case 2: return kx::global_bitopstruct.bitoparraysize;
        case 3: return 2;
        case 4: return kx::global_fourierstruct.arraysize;
        case 5: return 4;
        case 6: return kx::global_assignstruct.numarrays;
        case 7: return 4;
        case 8: return 10;
        case 9: return kx::global_nnetstruct.loops;
        case 10: return 10;
        default: return 0;
    }
}

}  // namespace

int main(int argc, char** argv) {
    int test = -1;
    bool suite = false;
    int multi = -1, longtest = 0;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--test") && i + 1 < argc) test = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--suite")) suite = true;
        else if (!std::strcmp(argv[i], "--single")) multi = 0;
        else if (!std::strcmp(argv[i], "--multi")) multi = 1;
        else if (!std::strcmp(argv[i], "--long")) longtest = 1;
        else {
            std::fprintf(stderr, "usage: kestrix-probe --test K|--suite [--single|--multi] [--long]\n");
            return 2;
        }
    }
    if (!suite && (test < 0 || test > 10)) {
        std::fprintf(stderr, "kestrix-probe: --test needs an index 0-10, or --suite\n");
        return 2;
    }
    platform::InstallMessageSink(platform::StderrMessageSink);
    kx::DetectProcessors();
    if (multi >= 0) kx::valueyesno = multi;
    kx::valuelongtest = longtest;
    kx::TestValue = 1;
    std::array<bool, kx::kNumTests> selection{};
    if (suite)
        selection.fill(true);
    else
        selection[static_cast<std::size_t>(test)] = true;
    kx::SelectTests(selection);

    kx::ResetPassTimeTotal();
    const auto start = std::chrono::steady_clock::now();
    kx::GoMain();
    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start).count();
    std::printf("processors=%d multi=%d wall_ms=%lld pass_ms=%llu aborted=%d\n", kx::numprocessors.load(),
                kx::valueyesno.load(), static_cast<long long>(wall),
                static_cast<unsigned long long>(kx::PassTimeTotal()), kx::TestAbortedThisRun() ? 1 : 0);
    if (!suite)
        std::printf("test=%d rate=%.6g jobs=%.0f\n", test, kx::getscore(test), JobsPerPass(test));
    return 0;
}
