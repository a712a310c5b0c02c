// The run's results as the results database's rows: one field of the record to one
// field of the rows, the figures as the report lines state them.
#include "main/report/stored_run_rows.h"

#include <chrono>
#include <limits>

namespace kx {
namespace {

// NaN keeps "not measured" apart from a true 0. It compares unequal even to itself, so test for it
// with std::isnan, not with ==.
constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();

history::StoredTest CpuRow(const CpuTestResult& t) {
    history::StoredTest row;
    row.kind = history::TestKind::Cpu;
    // StoredRateText uses this index to look up the decimals in kCpuTests, so it must stay the
    // test's place in that table.
    row.index = t.index;
    row.name = t.name;
    row.rate = t.rate;
    row.unit = t.unit;
    row.score = static_cast<double>(t.score);
    row.runs = static_cast<int>(t.runs);
    return row;
}

// The place is the drive's position in the run's list, counted from 0, and the root path serves as
// its name. The rate and score both come from the total, so they are numbers together or NaN
// together.
history::StoredTest DriveRow(int place, const DriveResult& d) {
    history::StoredTest row;
    row.kind = history::TestKind::Disk;
    row.index = place;
    row.name = d.root;
    row.unit = "Megabytes/sec";
    row.rate = d.total ? d.total->mb_per_s : kNotMeasured;
    row.score = d.total ? static_cast<double>(d.total->score) : kNotMeasured;
    // The passes are stored apart from the total, so a drive without a total still keeps the pass
    // it did measure.
    if (d.cached) row.cached = d.cached->mb_per_s;
    if (d.uncached) row.uncached = d.uncached->mb_per_s;
    return row;
}

history::StoredTest VideoRow(const VideoTestResult& t) {
    history::StoredTest row;
    row.kind = history::TestKind::Video;
    // Video tests count from 1, unlike the CPU tests; StoredRateText takes one off before it asks
    // for the decimals.
    row.index = t.test;
    row.name = t.name;
    row.rate = t.rate;
    row.unit = t.unit;
    row.score = static_cast<double>(t.score);
    row.duration_ms = t.duration_ms;
    return row;
}

// The digits of `text` from `at` for `count` characters as a number; -1 when one is no digit.
int DigitsAt(const std::string& text, std::size_t at, std::size_t count) {
    // The caller must make sure that at + count lies within the text, as nothing here checks it.
    // "07" goes 0, then 0 * 10 + 7 = 7. Signs and spaces are refused too, so a result below zero
    // can only mean failure.
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

}  // namespace

// Some names differ between the two sides: make is stored as model, and ramvalue as
// video_memory_kind. A field added here also needs its line in DescriptionOfStoredMachine, or it
// is lost on the way back.
history::StoredMachine StoredMachineOf(const MachineDescription& m) {
    history::StoredMachine stored;
    stored.manufacturer = m.manufacturer;
    stored.model = m.make;
    stored.speed = m.speed;
    stored.memory = m.memory;
    stored.cache = m.cachesize;
    stored.os = m.os;
    stored.video_adapter = m.videoadapter;
    stored.video_memory = m.videoram;
    stored.video_memory_kind = m.ramvalue;
    stored.disk1_name = m.harddisk1;
    stored.disk1_kind = m.disk1value;
    stored.disk2_name = m.harddisk2;
    stored.disk2_kind = m.disk2value;
    return stored;
}

MachineDescription DescriptionOfStoredMachine(const history::StoredMachine& m) {
    MachineDescription d;
    d.manufacturer = m.manufacturer;
    d.make = m.model;
    d.speed = m.speed;
    d.memory = m.memory;
    d.cachesize = m.cache;
    d.os = m.os;
    d.videoadapter = m.video_adapter;
    d.videoram = m.video_memory;
    d.ramvalue = m.video_memory_kind;
    d.harddisk1 = m.disk1_name;
    d.disk1value = m.disk1_kind;
    d.harddisk2 = m.disk2_name;
    d.disk2value = m.disk2_kind;
    return d;
}

std::optional<std::int64_t> UtcMillisecondsOf(const std::string& text) {
    // YYYY-MM-DDThh:mm:ssZ
    if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':' || text[19] != 'Z')
        return std::nullopt;
    // The length check above makes these fixed positions valid to read.
    const int year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
    const int hour = DigitsAt(text, 11, 2), minute = DigitsAt(text, 14, 2),
              second = DigitsAt(text, 17, 2);
    // Month and day are only checked for being digits here, as date.ok() below judges their range.
    // A second of 60 is refused, so a leap second has no value.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year(year),
                              std::chrono::month(static_cast<unsigned>(month)),
                              std::chrono::day(static_cast<unsigned>(day))};
    // This has to come before sys_days, which would carry an impossible day over into the next
    // month: 2023-02-30 would become 2 March.
    if (!date.ok()) return std::nullopt;
    // "1970-01-02T00:00:01Z" is one day and one second, 86401 seconds, and so returns 86401000.
    const sys_seconds at = sys_days(date) + hours(hour) + minutes(minute) + seconds(second);
    return duration_cast<milliseconds>(at.time_since_epoch()).count();
}

// CPU, disk and video rows go into one list in that order. Their indexes overlap, so a row is
// identified by its kind and index together.
history::StoredRun StoredRunOf(const RunResults& r, const std::string& report) {
    history::StoredRun run;
    run.utc_ms = UtcMillisecondsOf(r.started_utc).value_or(0);
    run.host = r.host;
    run.program_version = r.program_version;
    run.machine = StoredMachineOf(r.machine);
    run.long_test = r.long_test;
    run.multi_threaded = r.multi_threaded;
    run.processor_count = r.processors;
    run.processor_name = r.processor_text;
    run.report = report;
    if (r.cpu) {
        for (const CpuTestResult& t : r.cpu->tests) run.tests.push_back(CpuRow(t));
        // The tests are stored even when the run never reached its overall line; the three indexes
        // then keep the defaults of StoredRun.
        if (r.cpu->overall) {
            run.overall_index = static_cast<double>(r.cpu->overall->kxmmarks);
            run.integer_index = static_cast<double>(r.cpu->overall->ridavovidar);
            run.float_index = static_cast<double>(r.cpu->overall->verarar);
        }
    }
    if (r.disk) {
        int place = 0;
        for (const DriveResult& d : r.disk->drives) run.tests.push_back(DriveRow(place++, d));
    }
    if (r.video) {
        for (const VideoTestResult& t : r.video->tests) run.tests.push_back(VideoRow(t));
        if (r.video->total) run.video_total = static_cast<double>(r.video->total->videomarks);
    }
    // The line feed is added only when there is a detail, so a message without one does not end in
    // an empty line.
    for (const RunMessage& m : r.messages)
        run.messages.push_back({m.caption, m.detail.empty() ? m.text : m.text + "\n" + m.detail});
    return run;
}

}  // namespace kx
