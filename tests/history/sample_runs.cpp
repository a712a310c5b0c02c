// The sample runs of the results database's tests.
#include "history/sample_runs.h"

namespace kxtest {

// Nothing here depends on the clock or on chance, so equal arguments give equal runs, and a test
// can check what it reads back against a fresh call.
history::StoredRun SampleRun(const std::string& host, std::int64_t utc_ms, double scale) {
    using history::StoredTest;
    using history::TestKind;
    history::StoredRun run;
    run.utc_ms = utc_ms;
    run.host = host;
    run.program_version = "1.0 beta 3";
    // These values fill the members by position, so they must stay in the order in which the type
    // declares them.
    run.machine = {"Micron", "P90 PowerStation", "90", "16", "256", "Debian 12 (Linux 6.1)",
                   "Diamond Stealth", "2", 2, "WDC AC2540", 4, "", 0};
    run.long_test = false;
    run.multi_threaded = true;
    run.processor_count = 4;
    run.processor_name = "4 Intel(R) Xeon(R) CPU";
    struct Cpu {
        const char* name;
        const char* unit;
        double rate;
    };
    // The position in this table becomes the test's index, so reordering the entries changes which
    // test is which. The loop below counts to 11 and must keep step with the table.
    const Cpu cpu[] = {
        {"numeric sort", "Sorts/Hashes per second", 70.533},
        {"string sort", "Sorts/Hashes per second", 2.275},
        {"bitfield operations", "BitOps per second", 5022228.0},
        {"flops", "KFlops per second", 1379.0},
        {"integration", "Integrations per second", 3.1},
        {"transformation", "Transformations per second", 24.4115},
        {"assignment", "Pointer Iterations per second", 1.184},
        {"modular arithmetic", "Modulation Iterations per second", 0.0347},
        {"compression", "KB/s Compressed & Decompressed", 116000.03},
        {"neural net", "Patterns Iterated per second", 0.88},
        {"matrix operations", "MatrixOps per second", 718.055},
    };
    for (int i = 0; i < 11; ++i) {
        StoredTest test;
        test.kind = TestKind::Cpu;
        test.index = i;
        test.name = cpu[i].name;
        test.unit = cpu[i].unit;
        test.rate = cpu[i].rate * scale;
        test.score = 100.0 * scale;
        // The counts cycle through 1, 2, 3, so neighbouring tests differ.
        test.runs = 1 + i % 3;
        run.tests.push_back(test);
    }
    const char* drives[] = {"/", "/home"};
    for (int i = 0; i < 2; ++i) {
        StoredTest test;
        test.kind = TestKind::Disk;
        test.index = i;
        test.name = drives[i];
        test.unit = "MB/s";
        // The drive number is added after scaling, which keeps the two drives apart: at scale 1
        // they have 900.5 and 901.5.
        test.cached = 900.5 * scale + i;
        test.uncached = 120.25 * scale + i;
        // Both parts were set just above, so they can be dereferenced; the first drive at scale 1
        // gets 900.5 + 120.25 = 1020.75.
        test.rate = *test.cached + *test.uncached;
        test.score = 250.0 * scale;
        run.tests.push_back(test);
    }
    const char* video[] = {"figures", "font scrolling", "lines and arcs",
                           "bitmaps", "window invocation", "3-D rendering"};
    for (int i = 0; i < 6; ++i) {
        StoredTest test;
        test.kind = TestKind::Video;
        // Video indices run from 1 to 6, whereas CPU and disk indices start at 0.
        test.index = i + 1;
        test.name = video[i];
        test.unit = "per second";
        // Durations go from 1000 to 1555 ms in steps of 111 and do not follow the scale.
        test.duration_ms = 1000.0 + 111 * i;
        test.rate = 10.0 * (i + 1) * scale;
        test.score = 100.0 * scale;
        run.tests.push_back(test);
    }
    // The overall figures are set directly, not worked out from the tests above.
    run.overall_index = 100.0 * scale;
    run.integer_index = 99.0 * scale;
    run.float_index = 100.0 * scale;
    run.video_total = 600.0 * scale;
    // The text is fixed: its scores agree with the figures above only at scale 1.
    run.report = "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)\r\n\r\n"
                 "Computer Manufacturer: Micron; Model: P90 PowerStation\r\n"
                 "OVERALL SCORE: 100 KXMMarks  RidavovIdar:  99  VERArar:  100\r\n";
    run.messages.push_back({"Disk Exception!", "The test file could not be removed."});
    return run;
}

}  // namespace kxtest
