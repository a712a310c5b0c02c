// The disk test's arithmetic, apart from the code that moves the bytes: the 15-bit
// pseudo-random sequence and the positions of the random operations, the throughput of
// a pass, and the result lines with the DizaVidur score against the reference drive.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kx {

// The reference drive's mean throughput in MB/s.
constexpr double kReferenceMegabytesPerSecond = 3.42;

// A 15-bit pseudo-random sequence (0..32767), seeded like the C library's srand/rand.
class DiskRandom {
  public:
    explicit DiskRandom(std::uint32_t seed) : state_(seed) {}
    int Next();

  private:
    std::uint32_t state_;
};

// Byte position of a random block for the draw r: r x (filesize - 1) x (1/32767) x
// blocksize, formed in extended precision and truncated toward zero.
std::uint64_t RandomPosition(int r, int filesize, unsigned blocksize);

// The positions one random operation visits with this seed.
std::vector<std::uint64_t> RandomPositions(std::uint32_t seed, int filesize, unsigned blocksize);

// File bytes x loops per second of the pass total, in units of 1,000,000 bytes.
double MegabytesPerSecond(unsigned blocksize, int filesize, int nloops, double total_ms);

// The throughput figures as the lines print them: three significant digits for the
// cached pass and the total, two for the uncached pass.
std::string CachedFigureText(double mbytes_per_sec);
std::string UncachedFigureText(double mbytes_per_sec2);
std::string TotalFigureText(double avg);

std::string CachedLine(double mbytes_per_sec, const std::string& drive);
std::string UncachedLine(double mbytes_per_sec2, const std::string& drive);

// A drive's total: the mean of its two passes, its score against the reference drive
// (rel, before truncation: formed in extended precision with the double nearest 1/3.42),
// and the comparison line's verdict and difference.
struct DiskTotal {
    double avg;
    long double rel;
    long score;  // DizaVidur, rel truncated
    bool faster;
    double percent;
};
DiskTotal DiskTotalOf(double mbytes_per_sec, double mbytes_per_sec2);

// The closing lines of a drive: an empty line, 69 asterisks, the total, the score, the
// comparison with the reference drive and 70 asterisks.
std::vector<std::string> TotalLines(const std::string& drive, double mbytes_per_sec,
                                    double mbytes_per_sec2);

}  // namespace kx
