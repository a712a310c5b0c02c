/*
 * Builds the text of the report and the scores in it. DoStringInput takes each test's mean and
 * index, adds the index to the running ScoreSums and sends the finished line to the results text;
 * the other functions only return their lines or values. After the tests, ComputeOverall averages
 * the sums into an OverallScore, which OverallLine and ComparisonLine turn into text. HeaderLines
 * assembles the machine description separately, from the drive and video helpers.
 */
#include "main/engine/report_lines.h"

#include <cstdarg>
#include <cstdio>

#include "main/engine/results_text.h"

namespace kx {

const char* const kBanner = "Kestrix System-Level Benchmark ver. 1 beta 3 (9/95)";

// Text beyond 1023 characters is cut off. Arguments are variadic, so each must match its
// conversion exactly and strings must be passed through c_str().
std::string Format(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

namespace {

// Drops the fraction toward zero, so a score of 99.9 is reported as 99.
long Trunc(double value) {
    return static_cast<long>(value);
}

bool InTable(int i) {
    return i >= 0 && i < kNumTests;
}

// The floating-point test that starts the VERArar's sum.
int FirstFloatingPointTest() {
    for (int k = 0; k < kNumTests; ++k)
        if (IsFloatingPointTest(k)) return k;
    // With no floating-point test this matches no index in the table, so DoStringInput never
    // restarts that sum.
    return kNumTests;
}

}  // namespace

bool IsIntegerTest(int i) {
    return InTable(i) && kCpuTests[i].family == TestFamily::Integer;
}
bool IsFloatingPointTest(int i) {
    return InTable(i) && kCpuTests[i].family == TestFamily::FloatingPoint;
}

std::string SortLine(double rate, long score) {
    return Format("test %d.) Sorts/Hashes per second:  %.1f;  Score:  %ld", 1, rate, score);
}

// Averages the two sort rates, and halves the sum of both indexes before scaling to a percentage:
// indexes 1.5 and 1.0 sum to 2.5 and score 125.
SortLineFigure CombinedSortFigure(float numeric_mean, float string_mean, float index_sum) {
    return {(numeric_mean + string_mean) * 0.5, Trunc(index_sum * 0.5 * 100)};
}

ReportFigure ReportedFigure(int i, float theMean, float theIndex) {
    if (!InTable(i)) return {"", 0.0, 0};
    const CpuTest& test = kCpuTests[i];
    return {test.unit, test.reported(theMean, theIndex), test.decimals};
}

std::string ReportedFigureText(const ReportFigure& figure) {
    // Zero decimals truncates while the other case rounds: 12.9 with no decimals reads "12", but
    // 12.96 with one decimal reads "13.0".
    return figure.decimals == 0 ? std::to_string(Trunc(figure.value))
                                : Format("%.*f", figure.decimals, figure.value);
}

int ReportLineNumber(int i) {
    return i == 0 ? 1 : i;
}

int VideoRateDecimals(int i) {
    return i == 0 || i == 2 ? 0 : 1;
}

// Tests must arrive in index order starting at 0, because the sums carry over from call to call.
// An index outside the table changes nothing and writes nothing.
void DoStringInput(ScoreSums& sums, int i, float theMean, float theIndex) {
    if (!InTable(i)) return;
    const float index100 = theIndex * 100.0f;
    switch (i) {
        case 0:
            // Assigning instead of adding discards the sums of an earlier run. No line is written
            // yet; the rate is kept for the line that test 1 shares with this one.
            sums.all = theIndex;
            sums.integer = theIndex;
            sums.numeric_sort_rate = theMean;
            return;
        case 1:
            sums.all += theIndex;
            sums.integer += theIndex;
            {
                // At this point sums.all holds exactly the indexes of tests 0 and 1, which is the
                // sum CombinedSortFigure halves.
                const SortLineFigure sorts =
                    CombinedSortFigure(sums.numeric_sort_rate, theMean, sums.all);
                passtring(SortLine(sorts.rate, sorts.score));
            }
            return;
        default:
            break;
    }
    sums.all += theIndex;
    // Integer tests add to their own sum and all others to the floating-point one, whose first
    // test assigns so that nothing is left over from a previous run.
    if (IsIntegerTest(i))
        sums.integer += theIndex;
    else if (i == FirstFloatingPointTest())
        sums.floating_point = theIndex;
    else
        sums.floating_point += theIndex;
    const ReportFigure figure = ReportedFigure(i, theMean, theIndex);
    passtring(Format("test %d.) %s:  %s;  Score:  %ld", i, figure.label,
                     ReportedFigureText(figure).c_str(), Trunc(index100)));
    if (i == kNumTests - 1) passtring("");
}

// Kind 0 gives a line without the name; a kind outside 0 to 6 gives no line at all.
std::optional<std::string> DriveKindLine(std::int32_t kind, const std::string& name) {
    const char* n = name.c_str();
    switch (kind) {
        case 0:
            return std::string("Drive Name:    Type: ");
        case 1:
            return Format("Drive Name: %s  ; Type:  Fast SCSI II", n);
        case 2:
            return Format("Drive Name: %s  ; Type:  Fast/Wide SCSI II", n);
        case 3:
            return Format("Drive Name: %s  ; Type:  Ultra SCSI", n);
        case 4:
            return Format("Drive Name: %s  ; Type:  IDE", n);
        case 5:
            return Format("Drive Name: %s  Type:  ; EIDE/ATA-1", n);
        case 6:
            return Format("Drive Name: %s  Type:  ; EIDE/ATA-2", n);
        default:
            return std::nullopt;
    }
}

std::string VideoInfoLine(const MachineDescription& m) {
    const char* kinds[] = {nullptr, "DRAM", "VRAM", "WRAM"};
    // Keeps the index into kinds within 1 to 3; entry 0 is a null pointer that must not reach %s.
    if (m.ramvalue < 1 || m.ramvalue > 3) return "Video Info:";
    return Format("Video Info:  %s w/ %s MBs of %s", m.videoadapter.c_str(), m.videoram.c_str(),
                  kinds[m.ramvalue]);
}

std::vector<std::string> HeaderLines(const MachineDescription& m, const std::string& processor,
                                     int globaldrives) {
    std::vector<std::string> lines;
    lines.push_back(kBanner);
    lines.push_back("");
    lines.push_back(
        Format("Computer Manufacturer: %s; Model: %s", m.manufacturer.c_str(), m.make.c_str()));
    lines.push_back(
        Format("Microprocessor:  %s running at %s MHz", processor.c_str(), m.speed.c_str()));
    lines.push_back(Format("OS Info:  %s", m.os.c_str()));
    lines.push_back(Format("Memory/Cache: %s MBs of RAM; %s KBs CPU Cache", m.memory.c_str(),
                           m.cachesize.c_str()));
    lines.push_back(VideoInfoLine(m));
    for (int j = 0; j < globaldrives; ++j) {
        lines.push_back(Format("Hard Drive Info Physical Disk %d: ", j));
        // Only the first two disks have described kinds and names. Later ones fall back to kind 0
        // and an empty name, so they still get the generic drive line.
        std::int32_t kind = j == 0 ? m.disk1value : j == 1 ? m.disk2value : 0;
        const std::string name = j == 0 ? m.harddisk1 : j == 1 ? m.harddisk2 : std::string();
        if (auto line = DriveKindLine(kind, name)) lines.push_back(*line);
    }
    lines.push_back("");
    return lines;
}

// Both switches must be exactly 0 or 1; any other value yields no line.
std::optional<std::string> ModeLine(int yesno, int longtest) {
    if (yesno == 1 && longtest == 1) return std::string("Multi-Threaded Long Test On:");
    if (yesno == 0 && longtest == 0) return std::string("Single Threaded Short Test On:");
    if (yesno == 0 && longtest == 1) return std::string("Single Threaded Long Test On:");
    if (yesno == 1 && longtest == 0) return std::string("Multi-Threaded Short Test On:");
    return std::nullopt;
}

// Each score is the sum of indexes averaged over the tests that ran, times 100, then truncated: a
// sum of 3.0 over 2 tests gives 150. A group in which no test ran scores 0 instead of dividing by
// zero.
OverallScore ComputeOverall(float global, float integer, float fp, int ran_all, int ran_int,
                            int ran_fp) {
    auto scaled = [](float sum, int count) -> long double {
        if (count <= 0) return 0.0L;
        const double factor = 1.0 / count;  // the double nearest 1/11, 1/6, 0.2 ...
        return static_cast<long double>(sum) * 100.0L * static_cast<long double>(factor);
    };
    OverallScore score;
    const long double e = scaled(global, ran_all);
    score.kxmmarks = static_cast<long>(e);
    // The difference is taken from the double-precision value, so a score of exactly
    // the reference reads "0.0% slower", not "-0.0%".
    score.e = static_cast<double>(e);
    score.ridavovidar = static_cast<long>(scaled(integer, ran_int));
    score.verarar = static_cast<long>(scaled(fp, ran_fp));
    return score;
}

std::string OverallLine(const OverallScore& s) {
    // The casts make the arguments match %d, which a variadic call does not convert by itself.
    return Format("OVERALL SCORE: %d KXMMarks  RidavovIdar:  %d  VERArar:  %d",
                  static_cast<int>(s.kxmmarks), static_cast<int>(s.ridavovidar),
                  static_cast<int>(s.verarar));
}

// The truncated score picks the wording, while the percentage uses the unrounded e: with e at
// 150.7, kxmmarks is 150 and the result is faster by 150.7 minus totalscore.
OverallComparison CompareOverall(const OverallScore& s) {
    if (s.kxmmarks > 100) return {true, s.e - totalscore};
    return {false, totalscore - s.e};
}

std::string ComparisonLine(const OverallScore& s) {
    const OverallComparison c = CompareOverall(s);
    return Format(c.faster ? "This CPU is %.1f%% faster than a Micron P90 PowerStation."
                           : "This CPU is %.1f%% slower than a Micron P90 PowerStation.",
                  c.percent);
}

}  // namespace kx
