// A run's results made by hand for the reporters' tests: every part of a record (CPU
// tests with the overall line, two drives of which one could not be measured, two video
// tests with the total, two messages), with figures that differ from field to field.
#pragma once

#include "main/engine/run_results.h"

namespace kxtest {

// Inline because the header is included by more than one test source, which would otherwise define
// the function twice. The record is returned by value, so a test can change its copy without
// touching another's.
inline kx::RunResults FullRun() {
    kx::RunResults r;
    r.program_version = "1.0 beta 3";
    r.started_utc = "2026-12-22T12:01:30Z";
    r.host = "bench-7";
    r.machine.manufacturer = "Micron";
    // Written by the JSON reporter as "model".
    r.machine.make = "P90";
    r.machine.speed = "90";
    r.machine.memory = "16";
    r.machine.cachesize = "256";
    r.machine.os = "Windows 95";
    r.machine.videoadapter = "Matrox";
    r.machine.videoram = "4";
    // A number for the kind of video memory; the JSON report names 2 "VRAM". The two disk values
    // below are such numbers too: 4 is "IDE" and 6 is "EIDE/ATA-2".
    r.machine.ramvalue = 2;
    r.machine.harddisk1 = "Quantum";
    r.machine.disk1value = 4;
    r.machine.harddisk2 = "Seagate";
    r.machine.disk2value = 6;
    r.kind = 0;
    r.long_test = true;
    r.multi_threaded = true;
    r.processors = 2;
    r.processor_text = "2 Pentiums";
    r.fixed_drives = 2;
    r.timer_resolution_s = 1e-6;

    // The cpu, disk and video parts are optional. Each must be engaged before it is reached
    // through the arrow, and one left out is reported as not performed.
    r.cpu.emplace();
    kx::CpuTestResult sort;
    sort.index = 0;
    sort.name = "numeric sort";
    sort.line = 1;
    sort.unit = "Sorts/Hashes per second";
    sort.mean = 75.25;
    sort.stdev = 0.5;
    sort.runs = 7;
    sort.confident = true;
    sort.reference = 70.533;
    // Dividing 75.25 by 70.533 gives about 1.0668765, which differs from this in the seventh
    // decimal, so a reporter that divided anew would fail the exact comparison.
    sort.ratio = 1.0668766498565674;
    sort.duration_s = 5.012345;
    sort.rate = 75.25;
    sort.rate_decimals = 1;
    sort.rate_text = "75.2";
    sort.score = 106;
    kx::CpuTestResult flops;
    // Index 3 at position 1 of the vector, so that an index cannot pass for a position.
    flops.index = 3;
    flops.name = "flops";
    flops.line = 3;
    flops.unit = "KFlops per second";
    flops.mean = 1500.75;
    flops.runs = 10;
    flops.confident = false;
    flops.reference = 1379.0;
    flops.ratio = 1.0882886648178101;
    flops.rate = 1500.75;
    flops.rate_decimals = 0;
    // Deliberately compared as a text of its own: 1500.75 rounded to 0 decimals would be "1501".
    flops.rate_text = "1500";
    flops.score = 108;
    r.cpu->tests = {sort, flops};
    r.cpu->sort_line = kx::SortLineResult{75.25, "75.2", 106};
    kx::CpuOverall overall;
    overall.kxmmarks = 107;
    overall.ridavovidar = 106;
    overall.verarar = 108;
    // Agrees with the sums below: 1.0669 + 1.0883 = 2.1552 over two tests, halved and times 100,
    // is 107.758..., whose whole part is the 107 above.
    overall.kxmmarks_exact = 107.75826573371887;
    overall.tests_counted = 2;
    overall.integer_tests_counted = 1;
    overall.floating_point_tests_counted = 1;
    overall.index_sum = 2.1551653146743774;
    overall.integer_index_sum = 1.0668766498565674;
    overall.floating_point_index_sum = 1.0882886648178101;
    overall.comparison = {true, 7.758265733718872, "7.8"};
    r.cpu->overall = overall;

    r.disk.emplace();
    r.disk->passes = 50;
    kx::DriveResult home;
    home.root = "/home";
    // The last figure is the time in milliseconds; its fraction shows whether a reporter keeps it
    // or cuts it.
    home.cached = kx::DiskPassResult{412.3456, "412", 497.125};
    home.uncached = kx::DiskPassResult{3.125, "3.1", 65536};
    home.pages_dropped = true;
    // The total rate is the mean of the two passes: (412.3456 + 3.125) / 2 = 207.7353. The
    // percentage is the exact score less 100.
    home.total =
        kx::DiskTotalResult{207.7353, "208", 6074, 6074.1315789, {true, 5974.1315789, "5974.1"}};
    // The uncached pass and the total stay unset, so reporters must cope with a drive that has one
    // figure and an error.
    kx::DriveResult srv;
    srv.root = "/srv";
    srv.cached = kx::DiskPassResult{12.5, "12.5", 1638};
    srv.error = "Error Measuring Disk I/O";
    r.disk->drives = {home, srv};

    r.video.emplace();
    r.video->long_test = true;
    kx::VideoTestResult figures;
    figures.test = 1;
    figures.name = "Figure Drawing Test";
    figures.unit = "figures drawn per second";
    figures.duration_ms = 2500;
    figures.items = 4800;
    figures.rate = 2400.0;
    figures.rate_decimals = 0;
    figures.rate_text = "2400";
    figures.score = 397;
    kx::VideoTestResult bitmaps;
    bitmaps.test = 4;
    bitmaps.name = "BMP Drawing Test";
    bitmaps.unit = "BMPs drawn per second";
    bitmaps.duration_ms = 3000.25;
    bitmaps.items = 2000;
    bitmaps.rate = 666.6666666666666;
    bitmaps.rate_decimals = 1;
    bitmaps.rate_text = "666.7";
    bitmaps.score = 804;
    r.video->tests = {figures, bitmaps};
    // 397 + 804 = 1201, and 1201 / 6 = 200.1666..., which is 100.1666... percent above 100.
    r.video->total =
        kx::VideoTotalResult{1201, 200, 200.16666666666666, {true, 100.16666666666666, "100.2"}};

    // The empty third text is a message without a detail; the next message has one.
    r.messages.push_back({"Disk Exception!", "Not even disk space to complete test!", "",
                          platform::MessageIcon::Error});
    r.messages.push_back({"Memory Exception", "Arrays ran out",
                          "1001 arrays were sorted within 60 ms", platform::MessageIcon::Warning});
    // Must be set here, as a new record counts as not finished.
    r.finished = true;
    return r;
}

}  // namespace kxtest
