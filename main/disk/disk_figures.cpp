/*
 * Computes the disk test's random read positions, its throughput figures and score, and the report
 * lines that show them. RandomPositions feeds DiskRandom's draws to RandomPosition; TotalLines
 * prints what DiskTotalOf derives from the cached and uncached rates.
 */
#include "main/disk/disk_figures.h"

#include "main/engine/report_lines.h"

namespace kx {

int DiskRandom::Next() {
    state_ = state_ * 1103515245u + 12345u;
    // Drops the low 16 bits, the least random ones of such a generator, and keeps the next 15: a
    // number from 0 to 32767.
    return static_cast<int>((state_ / 65536u) % 32768u);
}

std::uint64_t RandomPosition(int r, int filesize, unsigned blocksize) {
    const double reciprocal = 3.051850947599719e-05;  // 1/32767
    // filesize counts blocks, and the result is a byte offset that need not start a block: r = 1
    // with 100 blocks of 4096 bytes gives 12.37, cut to 12. Converting r first keeps the product
    // out of int arithmetic.
    const long double p = static_cast<long double>(r) * (filesize - 1) * reciprocal * blocksize;
    return static_cast<std::uint64_t>(p);
}

// Draws one position per block; the same seed gives the same list, and positions may repeat.
std::vector<std::uint64_t> RandomPositions(std::uint32_t seed, int filesize, unsigned blocksize) {
    DiskRandom random(seed);
    std::vector<std::uint64_t> positions;
    for (int k = 0; k < filesize; ++k)
        positions.push_back(RandomPosition(random.Next(), filesize, blocksize));
    return positions;
}

double MegabytesPerSecond(unsigned blocksize, int filesize, int nloops, double total_ms) {
    // 100 blocks of 4096 bytes read 10 times in 500 ms are 4096000 bytes in 0.5 s, or 8.192.
    return static_cast<double>(blocksize) * filesize * nloops / (total_ms * 0.001 * 1000000.0);
}

std::string CachedFigureText(double mbytes_per_sec) {
    return Format("%.3g", mbytes_per_sec);
}
std::string UncachedFigureText(double mbytes_per_sec2) {
    return Format("%.2g", mbytes_per_sec2);
}
std::string TotalFigureText(double avg) {
    return Format("%.3g", avg);
}

std::string CachedLine(double mbytes_per_sec, const std::string& drive) {
    return Format("Cached I/O performance is: %.3g Megabytes/sec for drive %s", mbytes_per_sec,
                  drive.c_str());
}

std::string UncachedLine(double mbytes_per_sec2, const std::string& drive) {
    return Format("Uncached I/O performance is: %.2g Megabytes/sec for drive %s", mbytes_per_sec2,
                  drive.c_str());
}

DiskTotal DiskTotalOf(double mbytes_per_sec, double mbytes_per_sec2) {
    DiskTotal t;
    t.avg = (mbytes_per_sec2 + mbytes_per_sec) * 0.5;
    // The factor is the double nearest 1/3.42; the product is formed in extended precision.
    t.rel = static_cast<long double>(t.avg) * 0.29239766081871343 * 100;
    // Cut, not rounded: rates of 5 and 3 average 4, rel is about 116.96 and the score 116.
    t.score = static_cast<long>(t.rel);
    t.faster = t.avg > kReferenceMegabytesPerSecond;
    // Holds the distance from 100 without a sign; faster tells the direction and picks the wording
    // in TotalLines.
    t.percent = t.faster ? static_cast<double>(t.rel - 100) : static_cast<double>(100 - t.rel);
    return t;
}

std::vector<std::string> TotalLines(const std::string& drive, double mbytes_per_sec,
                                    double mbytes_per_sec2) {
    const DiskTotal t = DiskTotalOf(mbytes_per_sec, mbytes_per_sec2);
    std::vector<std::string> lines;
    lines.emplace_back("");
    lines.emplace_back(69, '*');
    lines.push_back(Format("Total Disk I/O performance for drive %s is: %.3g Megabytes/sec.",
                           drive.c_str(), t.avg));
    lines.push_back(Format("Total Disk Score:  %ld DizaVidur", t.score));
    lines.push_back(
        Format(t.faster ? "This drive is %.1f%% faster than a Seagate Mode 3 EIDE Decathalon"
                        : "This drive is %.1f%% slower than a Seagate Mode 3 EIDE Decathalon",
               t.percent));
    lines.emplace_back(70, '*');
    return lines;
}

}  // namespace kx
