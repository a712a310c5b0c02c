/*
 * Supplies the built-in reference results that a run can be compared with: a list of machine
 * names, a table of figures and the text sheets made from them. A list entry and a yes/no switch
 * choose a sheet index; the first request for a sheet renders the whole table, and later ones
 * return the stored text. The positions in the list, the order of the table and the mapping
 * between them depend on each other, so a machine has to be added or moved in all three together.
 */
#include "main/shell/comparison_sheets.h"

#include <cstdio>

#include "main/engine/test_table.h"

namespace kx {

const std::vector<std::string>& scores() {
    // Entries 0 and 1 are a heading and a rule, so the machines begin at 2, which
    // SheetIndexForEntry counts on. Being static, the list is built once and the returned
    // reference stays valid.
    static const std::vector<std::string> list = {
        "Machine Model/Make",
        std::string(68, '-'),
        "Micron P90 (overclocked to 100 MHz) PowerStation",
        "Micron P90 PowerStation",
        "Dell OmniPLEX 590",
        "Compaq XL5100",
        "Tyan Titan II P100",
    };
    return list;
}

// The first two sheets belong to the same list entry, the multi-threaded figures before the
// single-threaded ones. The first number of a sheet and the one just before its processor text are
// lengths of dashed rules, which differ between sheets.
const std::array<ReferenceSheet, kReferenceSheets>& ReferenceSheets() {
    // A sheet's figures in a few lines, in the order of its rows.
    // clang-format off
    static const std::array<ReferenceSheet, kReferenceSheets> sheets = {{
        {// specifics1
         20, 100, 100, 100, true,
         {{{36.5, 100}, {5022, 100}, {1380, 100}, {3.10, 100}, {24.4, 100}, {118, 100}, {347, 100},
           {150, 100}, {94, 100}, {718, 100}}},
         6.14, 0.69, 3.42, false,
         {{{{535, 0}, 100},
           {{27.8, 1}, 100},
           {{167, 0}, 100, " (long test 67)"},
           {{83.3, 1}, 100},
           {{8.7, 1}, 100},
           {{4.7, 1}, 100}}},
         40, "1 Intel Pentium 100 MHz", "Windows NT 3.51", "40 MB", "512 KB",
         "Matrox Impression Plus/220 MHz", "4 MB - VRAM", "Seagate Medalist - Mode 3 EIDE"},
        {// specifics2
         21, 100, 100, 100, false,
         {{{23.8, 100}, {5412, 100}, {757, 100}, {4.00, 100}, {23.3, 100}, {115, 100}, {347, 100},
           {116, 100}, {67, 100}, {1631, 100}}},
         6.14, 0.69, 3.42, false,
         {{{{535, 0}, 100},
           {{27.8, 1}, 100},
           {{167, 0}, 100, " (long test 67)", " "},
           {{83.3, 1}, 100},
           {{8.7, 1}, 100},
           {{4.7, 1}, 100}}},
         41, "1 Intel Pentium 100 MHz", "Windows NT 3.51", "40 MB", "512 KB",
         "Matrox Impression Plus/220 MHz", "4 MB - VRAM", "Seagate Medalist - Mode 3 EIDE"},
        {// specifics3
         21, 93, 84, 66, false,
         {{{22.2, 94}, {4874, 90}, {620, 81}, {4.08, 102}, {21.2, 92}, {104, 90}, {316, 91},
           {155, 103}, {49, 85}, {1620, 99}}},
         5.65, 0.14, 2.9, false,
         {{{{395, 0}, 53},
           {{11.5, 1}, 43},
           {{85, 0}, 37, "", " (short test)"},
           {{111.1, 1}, 132},
           {{6.7, 1}, 74},
           {{3.0, 1}, 63}}},
         48, "1 Intel Pentium 90 MHz", "Windows NT 3.51", "32 MB", "512 KB", "Diamond Speedstar 64",
         "2 MB - VRAM", "Connor File Pro 1GB Fast SCSI II"},
        {// specifics4
         21, 89, 67, 73, false,
         {{{22.6, 95}, {4819, 89}, {642, 84}, {3.39, 84}, {20.7, 90}, {105, 91}, {310, 89},
           {129, 86}, {50, 86, true}, {1419, 87}}},
         4.48, 0.15, 2.32, true,
         {{{{400, 0}, 73},
           {{19.7, 1}, 72},
           {{95, 0}, 57, "", " (short test)"},
           {{105.3, 1}, 126},
           {{2.6, 1}, 29},
           {{4.03, 2}, 84}}},
         47, "1 Intel Pentium 90 MHz", "Windows NT 3.51", "32 MB", "256 KB", "ATI Graphics ULTRA PRO",
         " 2 MB - DRAM", "Unknown SCSI II"},
        {// specifics5
         21, 111, 110, 175, false,
         {{{22.6, 93}, {4819, 106}, {642, 101}, {3.39, 117}, {20.7, 104}, {105, 105}, {310, 101},
           {129, 120}, {50, 135, true}, {1419, 144}}},
         6.82, 0.74, 3.78, true,
         {{{{2545, 0}, 320},
           {{27.5, 1}, 96},
           {{167, 0}, 100, "", " (short test)"},
           {{76.9, 1}, 91},
           {{13.3, 1}, 147},
           {{5.9, 1}, 122}}},
         47, "1 Intel Pentium 100 MHz", "Windows NT 3.51", "32 MB", "256 KB", "UK (will collect later)",
         " UK (will collect later)", "Unknown EIDE (will collect later)"},
        {// specifics6
         21, 120, 128, 140, true,
         {{{30.2, 94}, {5881, 117}, {1442, 104}, {4.86, 156}, {25.9, 106}, {122, 103}, {351, 101},
           {165, 142}, {181, 143, true}, {1144, 159}}},
         8.31, 0.46, 3.78, true,
         {{{{1821, 0}, 299},
           {{37.1, 1}, 131},
           {{167, 0}, 100, "", " (short test)"},
           {{60.6, 1}, 71},
           {{10.0, 1}, 113},
           {{6.1, 1}, 125}}},
         47, "1 Intel Pentium 100 MHz", "Windows NT 3.51", "32 MB", "256 KB Syncronous cache",
         "Matrox MGA Ultima 2", " 4 MB VRAM", "Maxtor MXT-540S"},
    }};
    // clang-format on
    return sheets;
}

namespace {

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string Megabytes(double mb) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3g MB/s", mb);
    return text;
}

}  // namespace

ResultSheet RenderSheet(const ReferenceSheet& s) {
    ResultSheet rows;
    std::size_t r = 0;
    // Each call fills the next row, so the order of the calls is the layout and ResultSheet needs
    // room for all of them. They come to 39: 8 before the processor tests, 10 for those, 5 for the
    // disk part with its blank lines, 6 for video and 10 from the next blank line to the end.
    auto row = [&](std::string text) { rows[r++] = std::move(text); };
    row("Overall Results");
    row(std::string(static_cast<std::size_t>(s.overall_rule), '-'));
    row("KXMMarks:  " + std::to_string(s.kxmmarks));
    row("DizaVidur:  " + std::to_string(s.dizavidur));
    row("VideoMarks:  " + std::to_string(s.videomarks));
    row("");
    row(std::string(s.multi_threaded ? "Multi-Threaded" : "Single-Threaded") +
        " Test Specific Results");
    row("");
    for (int line = 1; line <= 10; ++line) {
        // Line 1 is the two sorts', which print as the numeric sort does.
        const CpuTest& test = kCpuTests[line == 1 ? 0 : line];
        const SheetCpuLine& cpu = s.cpu[static_cast<std::size_t>(line - 1)];
        row("test " + std::to_string(line) + ".) " + test.unit + (cpu.one_space ? ": " : ":  ") +
            Fixed(cpu.rate, test.decimals) + ";  Score:  " + std::to_string(cpu.score));
    }
    row("");
    row("Cached Disk I/O performance:  " + Megabytes(s.cached_mb));
    row("Uncached Disk I/O performance:  " + Megabytes(s.uncached_mb));
    row(std::string("Total Disk I/O performance:") + (s.total_one_space ? " " : "  ") +
        Megabytes(s.total_mb));
    row("");
    for (int test = 1; test <= 6; ++test) {
        // The figures and the units are offset by one: test 6 reads figure 5 and unit 6, and unit
        // 0 is not used. In the fourth sheet, test 6 prints 4.03 with two decimals and a score of
        // 84.
        const SheetVideoLine& video = s.video[static_cast<std::size_t>(test - 1)];
        row(std::to_string(test) + ".) " + kVideoRateUnits[static_cast<std::size_t>(test)] + ": " +
            Fixed(video.rate.value, video.rate.decimals) + video.after_rate + "; Score " +
            std::to_string(video.score) + video.after_score);
    }
    row("");
    row("System Configuration:");
    row(std::string(static_cast<std::size_t>(s.configuration_rule), '-'));
    row(std::string("Processor:  ") + s.processor);
    row(std::string("OS:  ") + s.os);
    row(std::string("Ram:  ") + s.ram);
    row(std::string("Cache:  ") + s.cache);
    row(std::string("Video Adapter:  ") + s.video_adapter);
    row(std::string("Video Memory:  ") + s.video_memory);
    row(std::string("Disk:  ") + s.disk);
    return rows;
}

const ResultSheet& specifics(int n) {
    // The lambda runs once, on the first call, also when several threads arrive together. The
    // sheets then live until the program ends, so the references and pointers handed out stay
    // valid.
    static const std::array<ResultSheet, kReferenceSheets> sheets = [] {
        std::array<ResultSheet, kReferenceSheets> rendered;
        for (std::size_t k = 0; k < rendered.size(); ++k)
            rendered[k] = RenderSheet(ReferenceSheets()[k]);
        return rendered;
    }();
    // `n` must lie from 0 to kReferenceSheets - 1; SheetForEntry sorts out -1 before it calls.
    return sheets[static_cast<std::size_t>(n)];
}

int SheetIndexForEntry(int entry, int yesno) {
    if (entry == 2) return yesno == 1 ? 0 : 1;
    // Entry 2 uses up two sheets, so from entry 3 on the index is one less than the entry: 3 gives
    // 2 and 6 gives 5.
    if (entry >= 3 && entry <= 6) return entry - 1;
    return -1;
}

const ResultSheet* SheetForEntry(int entry, int yesno) {
    const int index = SheetIndexForEntry(entry, yesno);
    // The heading, the rule and numbers outside the list have no sheet and give null.
    return index < 0 ? nullptr : &specifics(index);
}

}  // namespace kx
