/*
 * Builds the record of a run in one global RunResults. A start call replaces the record or one
 * section of it, record calls then fill the sections in, and the end call copies in how the run
 * went; readers get a copy. One mutex covers these accesses, so a copy taken on another thread
 * does not hold a half-written entry.
 */
#include "main/engine/run_results.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "main/engine/run_mode.h"
#include "main/engine/run_stop.h"

namespace kx {
namespace {

// The run thread records the tests, any thread may show a message.
std::mutex g_mutex;
RunResults g_results;

// The caller must hold g_mutex, which is not recursive, so no lock is taken here. A missing
// section is created on first use, so recording works without a start call; Disk and Video do the
// same.
CpuResults& Cpu() {
    if (!g_results.cpu) g_results.cpu.emplace();
    return *g_results.cpu;
}

DiskResults& Disk() {
    if (!g_results.disk) g_results.disk.emplace();
    return *g_results.disk;
}

VideoResults& Video() {
    if (!g_results.video) g_results.video.emplace();
    return *g_results.video;
}

}  // namespace

RunResults CurrentRunResults() {
    std::lock_guard lock(g_mutex);
    return g_results;
}

// Replaces the whole earlier record, so messages recorded before this call are dropped with it.
void StartRunResults(RunResults header) {
    std::lock_guard lock(g_mutex);
    g_results = std::move(header);
}

void StartCpuResults() {
    std::lock_guard lock(g_mutex);
    g_results.cpu.emplace();
}

void RecordCpuTest(CpuTestResult test) {
    std::lock_guard lock(g_mutex);
    Cpu().tests.push_back(std::move(test));
}

void RecordSortLine(SortLineResult line) {
    std::lock_guard lock(g_mutex);
    Cpu().sort_line = std::move(line);
}

void RecordCpuOverall(CpuOverall overall) {
    std::lock_guard lock(g_mutex);
    Cpu().overall = std::move(overall);
}

void StartDiskResults(int passes) {
    std::lock_guard lock(g_mutex);
    g_results.disk.emplace();
    g_results.disk->passes = passes;
}

void RecordDrive(DriveResult drive) {
    std::lock_guard lock(g_mutex);
    Disk().drives.push_back(std::move(drive));
}

void StartVideoResults(bool long_test) {
    std::lock_guard lock(g_mutex);
    g_results.video.emplace();
    g_results.video->long_test = long_test;
}

void RecordVideoTest(VideoTestResult test) {
    std::lock_guard lock(g_mutex);
    Video().tests.push_back(std::move(test));
}

void RecordVideoTotal(VideoTotalResult total) {
    std::lock_guard lock(g_mutex);
    Video().total = std::move(total);
}

void RecordVideoEndedEarly(std::string why) {
    std::lock_guard lock(g_mutex);
    Video().ended_early = std::move(why);
}

void RecordRunMessage(const platform::Message& message) {
    std::lock_guard lock(g_mutex);
    g_results.messages.push_back({message.caption, message.text, message.detail, message.icon});
}

void RecordRunEnd(bool finished) {
    // The status flags are read here, so this must come before they are reset for another run.
    std::lock_guard lock(g_mutex);
    g_results.finished = finished;
    g_results.test_aborted = TestAbortedThisRun();
    g_results.fatal_shutdown = FatalShutdownRequested();
    g_results.stopped = StoppedThisRun();
}

std::string UtcTimeText(long long seconds_since_epoch) {
    using namespace std::chrono;
    const sys_seconds time{seconds{seconds_since_epoch}};
    // Rounding down to the day keeps the clock part non-negative, also before 1970: 86461 gives
    // 1970-01-02T00:01:01Z and -1 gives 1969-12-31T23:59:59Z.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:%02lldZ",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                  static_cast<long>(clock.minutes().count()),
                  static_cast<long long>(clock.seconds().count()));
    return text;
}

Comparison ComparisonOf(bool faster, double percent) {
    char text[64];
    // A percent of 12.34 gives the text "12.3", while the number itself keeps its full value.
    std::snprintf(text, sizeof text, "%.1f", percent);
    return {faster, percent, text};
}

bool RunCompleted(const RunResults& results) {
    return results.finished && !results.fatal_shutdown;
}

}  // namespace kx
