// The rows of the results database as the program sees them: one completed run with its
// machine description, its report and one row per test, and the short form a listing
// gives. Standard types only, so any caller can fill them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace history {

enum class TestKind { Cpu, Disk, Video };

// "cpu", "disk", "video": the kind as the database holds it; "?" for a value outside them.
const char* KindName(TestKind kind);
std::optional<TestKind> KindFromName(const std::string& name);

// One test of a run. CPU tests and video tests are numbered by their place in their
// table (0-10, 1-6); a drive by its place in the run's drive list.
struct StoredTest {
    TestKind kind = TestKind::Cpu;
    int index = 0;
    std::string name;    // the test's name; for a drive its root path
    double rate = 0.0;   // CPU: the mean rate; disk: the total throughput; video: the rate
    std::string unit;    // the rate's unit, as the report line names it
    double score = 0.0;  // against the reference machine, which scores 100
    int runs = 0;        // CPU: the runs averaged into the rate; 0 for the others
    std::optional<double> cached;       // disk: cached throughput, MB/s
    std::optional<double> uncached;     // disk: uncached throughput, MB/s
    std::optional<double> duration_ms;  // video: the test's duration

    bool operator==(const StoredTest&) const = default;
};

// The machine description the report header printed.
struct StoredMachine {
    std::string manufacturer;
    std::string model;
    std::string speed;   // processor clock, MHz
    std::string memory;  // MB
    std::string cache;   // KB
    std::string os;
    std::string video_adapter;
    std::string video_memory;   // MB
    int video_memory_kind = 0;  // 1 DRAM, 2 VRAM, 3 WRAM, else none
    std::string disk1_name;
    int disk1_kind = 0;  // the interface kinds of the description, 0 none
    std::string disk2_name;
    int disk2_kind = 0;

    bool operator==(const StoredMachine&) const = default;
};

// A message box shown during the run.
struct StoredMessage {
    std::string caption;
    std::string text;

    bool operator==(const StoredMessage&) const = default;
};

struct StoredRun {
    std::int64_t id = 0;      // given by the database when the run is stored
    std::int64_t utc_ms = 0;  // when the run was made: milliseconds since 1970, UTC
    std::string host;
    std::string program_version;
    StoredMachine machine;
    bool long_test = false;
    bool multi_threaded = false;
    int processor_count = 0;
    std::string processor_name;
    // The overall line's three figures and the video total, where the run had them.
    std::optional<double> overall_index;  // KXMMarks
    std::optional<double> integer_index;  // RidavovIdar
    std::optional<double> float_index;    // VERArar
    std::optional<double> video_total;    // VideoMarks
    std::string report;                   // the text report exactly as shown, its bytes
    std::vector<StoredTest> tests;        // CPU, then disk, then video, each by index
    std::vector<StoredMessage> messages;  // in the order shown

    bool operator==(const StoredRun&) const = default;
};

// A run as a listing shows it.
struct RunSummary {
    std::int64_t id = 0;
    std::int64_t utc_ms = 0;
    std::string host;
    std::string program_version;
    bool long_test = false;
    bool multi_threaded = false;
    int processor_count = 0;
    std::string processor_name;
    std::optional<double> overall_index;
    std::optional<double> video_total;
    // What the run holds: its CPU tests, drives and video tests, and its disk total.
    int cpu_tests = 0;
    int drives = 0;
    int video_tests = 0;
    std::optional<double> disk_score;  // DizaVidur

    bool operator==(const RunSummary&) const = default;
};

// A run's DizaVidur, as its report's "Total Disk Score": the score of its first drive
// with a measured total; missing where no drive has one.
std::optional<double> DiskScoreOf(const std::vector<StoredTest>& tests);

}  // namespace history
