// The comparison view's line, sheet and chart figures of a stored run.
#include "main/shell/stored_run_sheet.h"

#include <QDateTime>
#include <cmath>
#include <cstdio>
#include <vector>

#include "main/engine/test_table.h"
#include "main/history/whole_number.h"
#include "main/report/stored_rate_text.h"

namespace kx {
namespace {

constexpr const char* kNotMeasured = "not measured";

// `format` must take exactly one double; snprintf cuts a text longer than 63 characters instead of
// overrunning the buffer.
std::string Printf(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// A figure truncated to a whole number, as the report prints scores; "not measured"
// where it is not finite or its whole part does not fit.
std::string Figure(double value) {
    const auto whole = history::WholeNumber<long long>(value);
    return whole ? std::to_string(*whole) : kNotMeasured;
}

// A CPU or video test's rate as its report line printed it.
std::string Rate(const history::StoredTest& test) {
    return StoredRateText(test).value_or(kNotMeasured);
}

std::string Megabytes(double mb_per_s) {
    // The whole number serves only as a test that the rate is finite and of sane size. The text is
    // made from the double with three significant digits, so 12.345 reads "12.3 MB/s".
    if (!history::WholeNumber<long long>(mb_per_s)) return kNotMeasured;
    return Printf("%.3g", mb_per_s) + " MB/s";
}

// Returns the first match, or null when the run has no such test. The pointer leads into
// run.tests, so it is good only while the run lives and its list is unchanged.
const history::StoredTest* Find(const history::StoredRun& run, history::TestKind kind, int index) {
    for (const history::StoredTest& t : run.tests)
        if (t.kind == kind && t.index == index) return &t;
    return nullptr;
}

// The first drive with a measured total.
const history::StoredTest* FirstDrive(const history::StoredRun& run) {
    for (const history::StoredTest& t : run.tests)
        if (t.kind == history::TestKind::Disk && std::isfinite(t.score)) return &t;
    return nullptr;
}

// "  (this run:  N)" when this run has the figure.
std::string Against(const std::optional<double>& figure) {
    // An absent or unusable figure of this run adds nothing to the row, whereas the stored run's
    // own gap is spelled out as "not measured".
    const auto whole = figure ? history::WholeNumber<long long>(*figure) : std::nullopt;
    return whole ? "  (this run:  " + std::to_string(*whole) + ")" : std::string();
}

// Takes null, so the result of Find can be passed straight in; a missing test and a score that is
// not finite both come out as no figure.
std::optional<double> ScoreOf(const history::StoredTest* test) {
    if (!test || !std::isfinite(test->score)) return std::nullopt;
    return test->score;
}

std::optional<double> DriveScore(const history::StoredRun& run) {
    // Worked out from the run's whole test list, while the disk rows of the sheet describe the one
    // drive FirstDrive picks.
    return history::DiskScoreOf(run.tests);
}

// The two figures are judged separately, so a row can read "KXMMarks:  not measured  (this run:
// 13205)".
std::string OverallRow(const char* name, const std::optional<double>& figure,
                       const std::optional<double>& mine) {
    return std::string(name) + ":  " + (figure ? Figure(*figure) : kNotMeasured) + Against(mine);
}

// An unknown code gives an empty suffix, so the row ends after the memory size.
const char* VideoMemoryKind(int code) {
    switch (code) {
        case 1:
            return " - DRAM";
        case 2:
            return " - VRAM";
        case 3:
            return " - WRAM";
        default:
            return "";
    }
}

// Codes outside 1..6 add nothing and the drive's name stands alone.
const char* DiskInterface(int code) {
    switch (code) {
        case 1:
            return " - Fast SCSI II";
        case 2:
            return " - Fast/Wide SCSI II";
        case 3:
            return " - Ultra SCSI";
        case 4:
            return " - IDE";
        case 5:
            return " - EIDE/ATA-1";
        case 6:
            return " - EIDE/ATA-2";
        default:
            return "";
    }
}

}  // namespace

std::string StoredRunEntry(const history::RunSummary& run) {
    const QString when =
        QDateTime::fromMSecsSinceEpoch(run.utc_ms).toLocalTime().toString("yyyy-MM-dd HH:mm");
    // Turns a missing figure and one that does not fit into the same empty result, so the loop
    // below skips both.
    const auto whole = [](const std::optional<double>& figure) {
        return figure ? history::WholeNumber<long long>(*figure) : std::nullopt;
    };
    // Each part's total the run has: a disk-only run's is its DizaVidur.
    std::string figure;
    // The order here is the order in the line: totals of 13205.7 and 820.2 with no video total
    // give "13205 KXMMarks, 820 DizaVidur".
    const std::pair<const std::optional<double>&, const char*> totals[] = {
        {run.overall_index, " KXMMarks"},
        {run.disk_score, " DizaVidur"},
        {run.video_total, " VideoMarks"}};
    for (const auto& [total, name] : totals)
        if (const auto value = whole(total))
            figure += (figure.empty() ? "" : ", ") + std::to_string(*value) + name;
    if (figure.empty()) figure = "no overall figures";
    return "Run " + std::to_string(run.id) + " - " + run.host + " - " + when.toStdString() + " - " +
           figure;
}

ResultSheet StoredRunSheet(const history::StoredRun& s,
                           const std::optional<history::StoredRun>& this_run) {
    using history::TestKind;
    const history::StoredRun* mine = this_run ? &*this_run : nullptr;
    // Applies a getter to this run, or gives no figure when there is no this run, so the rows
    // below need no test of their own.
    auto my = [mine](auto figure) -> std::optional<double> {
        return mine ? figure(*mine) : std::nullopt;
    };
    // Rows are copied into the sheet by position at the end. A test that was not measured
    // therefore still gets its row; leaving one out would shift everything below it.
    std::vector<std::string> rows;
    rows.push_back("Overall Results");
    rows.push_back(std::string(21, '-'));
    rows.push_back(
        OverallRow("KXMMarks", s.overall_index, my([](const auto& r) { return r.overall_index; })));
    rows.push_back(
        OverallRow("DizaVidur", DriveScore(s), my([](const auto& r) { return DriveScore(r); })));
    rows.push_back(
        OverallRow("VideoMarks", s.video_total, my([](const auto& r) { return r.video_total; })));
    rows.push_back("");
    rows.push_back(std::string(s.multi_threaded ? "Multi-Threaded" : "Single-Threaded") +
                   " Test Specific Results (" + (s.long_test ? "long" : "short") + " test)");
    rows.push_back("");

    // Line 1 is the two sorts' line; each sort that ran is given.
    auto cpu_score = [my](int index) {
        return my([index](const auto& r) { return ScoreOf(Find(r, TestKind::Cpu, index)); });
    };
    {
        std::string rates, scores, against;
        for (int index : {0, 1}) {
            const history::StoredTest* t = Find(s, TestKind::Cpu, index);
            if (!t) continue;
            // Taken before `rates` grows, because the same separator has to serve both the rates
            // and the scores.
            const std::string sep = rates.empty() ? "" : " and ";
            rates += sep + Rate(*t);
            scores += sep + Figure(t->score);
            // This run may lack a sort that the stored run has, so `against` decides on its own
            // separator. With only the second sort present it reads "(this run:  640)", with no
            // leading " and ".
            const auto m = cpu_score(index);
            const auto mine_whole = m ? history::WholeNumber<long long>(*m) : std::nullopt;
            if (mine_whole)
                against += (against.empty() ? "" : " and ") + std::to_string(*mine_whole);
        }
        if (rates.empty())
            rows.push_back(std::string("test 1.) Sorts/Hashes per second:  ") + kNotMeasured);
        else
            rows.push_back("test 1.) Sorts/Hashes per second:  " + rates + ";  Score:  " + scores +
                           (against.empty() ? "" : "  (this run:  " + against + ")"));
    }
    // Starts at 2 because tests 0 and 1 share the row above; from here the index is also the
    // number printed.
    for (int index = 2; index < kNumTests; ++index) {
        const history::StoredTest* t = Find(s, TestKind::Cpu, index);
        const std::string head = "test " + std::to_string(index) + ".) ";
        if (!t)
            rows.push_back(head + kCpuTests[index].unit + ":  " + kNotMeasured);
        else
            rows.push_back(head + (t->unit.empty() ? kCpuTests[index].unit : t->unit) + ":  " +
                           Rate(*t) + ";  Score:  " + Figure(t->score) + Against(cpu_score(index)));
    }
    rows.push_back("");

    // The three disk rows all describe this one drive. Its cached and uncached rates can be
    // missing separately even though its total was measured.
    const history::StoredTest* drive = FirstDrive(s);
    auto pass = [&](const char* name, const std::optional<double>& mb) {
        rows.push_back(std::string(name) +
                       " Disk I/O performance:  " + (mb ? Megabytes(*mb) : kNotMeasured));
    };
    pass("Cached", drive ? drive->cached : std::nullopt);
    pass("Uncached", drive ? drive->uncached : std::nullopt);
    // FirstDrive vouches for a finite score, not for the rate, so Megabytes still checks the rate.
    rows.push_back(std::string("Total Disk I/O performance:  ") +
                   (drive ? Megabytes(drive->rate) : kNotMeasured) +
                   (drive ? "  (drive " + drive->name + ")" : std::string()));
    rows.push_back("");

    // Video tests count from 1, unlike the CPU tests, and the number indexes kVideoRateUnits
    // directly.
    for (int test = 1; test <= 6; ++test) {
        const history::StoredTest* t = Find(s, TestKind::Video, test);
        const std::string head =
            std::to_string(test) + ".) " + kVideoRateUnits[static_cast<std::size_t>(test)] + ": ";
        if (!t)
            rows.push_back(head + kNotMeasured);
        else
            rows.push_back(head + Rate(*t) + "; Score " + Figure(t->score) +
                           Against(my([test](const auto& r) {
                               return ScoreOf(Find(r, TestKind::Video, test));
                           })));
    }
    rows.push_back("");

    const history::StoredMachine& m = s.machine;
    rows.push_back("System Configuration:");
    rows.push_back(std::string(41, '-'));
    // The processor text holds the count already ("2 AMD EPYCs"), as the report header.
    rows.push_back("Processor:  " + s.processor_name +
                   (m.speed.empty() ? "" : " " + m.speed + " MHz"));
    rows.push_back("OS:  " + m.os);
    rows.push_back("Ram:  " + m.memory + " MB");
    rows.push_back("Cache:  " + m.cache + " KB");
    rows.push_back("Video Adapter:  " + m.video_adapter);
    rows.push_back("Video Memory:  " + m.video_memory + " MB" +
                   VideoMemoryKind(m.video_memory_kind));
    rows.push_back("Disk:  " + m.disk1_name + DiskInterface(m.disk1_kind));

    ResultSheet sheet;
    // Stops at the shorter of the two: surplus rows are dropped, and sheet rows beyond the last
    // one built stay as they were constructed.
    for (std::size_t r = 0; r < sheet.size() && r < rows.size(); ++r) sheet[r] = rows[r];
    return sheet;
}

// All or nothing: one missing or unusable figure gives no result, so the chart never gets a partly
// filled set.
std::optional<OverallFigures> StoredOverallFigures(const history::StoredRun& run) {
    OverallFigures figures{};
    // The figures are told apart by position alone, so this order must match the one in
    // ThisRunOverallFigures.
    const std::optional<double> stored[kOverallFigureCount] = {run.overall_index, run.integer_index,
                                                               run.float_index};
    for (int k = 0; k < kOverallFigureCount; ++k) {
        // Converts to long, not the long long of the text rows, so where long has 32 bits a large
        // figure can show in the sheet and still yield no chart figures.
        const auto whole = stored[k] ? history::WholeNumber<long>(*stored[k]) : std::nullopt;
        if (!whole) return std::nullopt;
        figures[static_cast<std::size_t>(k)] = *whole;
    }
    return figures;
}

}  // namespace kx
