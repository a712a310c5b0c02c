// The report's own lines and score arithmetic: the header, the mode line, each CPU
// test's line with the accumulation of the overall indexes, the overall line and the
// comparison with the reference machine. Pure functions over the values they are given,
// apart from DoStringInput, which writes its line and adds to the run's score sums.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "main/engine/machine_description.h"
#include "main/engine/run_context.h"
#include "main/engine/test_table.h"

namespace kx {

// The report's banner line.
extern const char* const kBanner;

// The reference machine's score.
constexpr float totalscore = 100.0f;

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The figure test i's line states before it is printed, with its label and the digits
// the line prints after the point (0: truncated to a whole number). The sorts, which
// share line 1, each give their own rate.
struct ReportFigure {
    const char* label;
    double value;
    int decimals;
};
ReportFigure ReportedFigure(int i, float theMean, float theIndex);
// The figure as its line prints it: truncated to a whole number, or with its decimals.
std::string ReportedFigureText(const ReportFigure& figure);
// The number of the report line test i is written on ("test N.)"): the sorts share 1.
int ReportLineNumber(int i);

// The digits after the point video test i's line (0-5) prints its rate with: the figure
// and line tests count what they drew and are truncated, the others have one decimal.
int VideoRateDecimals(int i);

// Writes test i's line (if it has one) and adds its index to the sums.
void DoStringInput(ScoreSums& sums, int i, float theMean, float theIndex);
// The combined sort line, numbered 1.
std::string SortLine(double rate, long score);
// Its figures once both sorts ran: the mean of their rates and of their indexes x 100
// (truncated), from the numeric sort's mean (ScoreSums::numeric_sort_rate), the string
// sort's and the index sum of the two (ScoreSums::all).
struct SortLineFigure {
    double rate;
    long score;
};
SortLineFigure CombinedSortFigure(float numeric_mean, float string_mean, float index_sum);

// Whether test i feeds the RidavovIdar (integer) or the VERArar (floating point).
bool IsIntegerTest(int i);
bool IsFloatingPointTest(int i);

std::vector<std::string> HeaderLines(const MachineDescription& machine,
                                     const std::string& processor, int globaldrives);
// The drive line for an interface kind; nothing for a kind outside 0..6.
std::optional<std::string> DriveKindLine(std::int32_t kind, const std::string& name);
std::string VideoInfoLine(const MachineDescription& machine);
// "Multi-Threaded Long Test On:" and its kin; nothing for other values.
std::optional<std::string> ModeLine(int yesno, int longtest);

struct OverallScore {
    long kxmmarks;
    long ridavovidar;
    long verarar;
    double e;  // the untruncated KXMMarks, held in double precision
};
// Each index sum times 100 over the number of tests of its kind that ran, formed in
// extended precision and truncated (for all eleven: 1/11, 1/6 and 0.2).
OverallScore ComputeOverall(float global, float integer, float fp, int ran_all, int ran_int,
                            int ran_fp);
std::string OverallLine(const OverallScore& score);
// The comparison line's verdict (faster only above 100 KXMMarks) and the difference it
// prints, from the double-precision e.
struct OverallComparison {
    bool faster;
    double percent;
};
OverallComparison CompareOverall(const OverallScore& score);
std::string ComparisonLine(const OverallScore& score);

}  // namespace kx
