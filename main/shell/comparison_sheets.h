// The stored results of the reference machines shown by the comparison view: the seven
// lines of the "Other Results" list, and each machine's figures with the 39-line result
// sheet they are shown as.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kx {

constexpr int kSheetRows = 39;
using ResultSheet = std::array<std::string, kSheetRows>;

// A rate as a sheet prints it, with this many digits after the point.
struct SheetFigure {
    double value;
    int decimals;
};

// A CPU report line of a sheet (line 1 is the two sorts'); its rate has the digits the
// report prints for the test.
struct SheetCpuLine {
    double rate;
    long score;
    bool one_space = false;  // one space, not two, after the label's colon
};

struct SheetVideoLine {
    SheetFigure rate;
    long score;
    const char* after_rate = "";   // a note between the rate and "; Score"
    const char* after_score = "";  // ... and after the score
};

struct ReferenceSheet {
    int overall_rule;  // the length of the dashes under "Overall Results"
    long kxmmarks, dizavidur, videomarks;
    bool multi_threaded;
    std::array<SheetCpuLine, 10> cpu;  // report lines 1..10
    double cached_mb, uncached_mb, total_mb;
    bool total_one_space = false;
    std::array<SheetVideoLine, 6> video;  // video tests 1..6
    int configuration_rule;               // the dashes under "System Configuration:"
    // The machine's description, each as it follows its label and two spaces.
    const char* processor;
    const char* os;
    const char* ram;
    const char* cache;
    const char* video_adapter;
    const char* video_memory;
    const char* disk;
};

constexpr int kReferenceSheets = 6;

// The video tests' rate labels, by test 1..6 (entry 0 is empty).
inline constexpr std::array<const char*, 7> kVideoRateUnits = {"",
                                                               "Figures drawn per second",
                                                               "Screens drawn per second",
                                                               "lines drawn per second",
                                                               "BMPs drawn per second",
                                                               "Windows invoked per second",
                                                               "3-D renders per second"};

// The "Other Results" list, in order.
const std::vector<std::string>& scores();
// The reference machines' figures, specifics1 .. specifics6 (index 0 .. 5).
const std::array<ReferenceSheet, kReferenceSheets>& ReferenceSheets();
// A sheet's rows.
ResultSheet RenderSheet(const ReferenceSheet& sheet);
// The rows of specifics1 .. specifics6 (index 0 .. 5), rendered once.
const ResultSheet& specifics(int n);
// The sheet a list entry shows: entry 2 by the multi-thread setting, 3..6 their own,
// -1 for 0, 1 or no selection (-1).
int SheetIndexForEntry(int entry, int yesno);
// Its rows; nothing where the entry has no sheet.
const ResultSheet* SheetForEntry(int entry, int yesno);

}  // namespace kx
