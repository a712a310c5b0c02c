// The disk test's arithmetic: random positions, throughput and the result lines.
#include "main/disk/disk_figures.h"

#include <gtest/gtest.h>

namespace {

// Seed 1 can be followed by hand: 1 * 1103515245 + 12345 = 1103527590, and dividing by 65536 gives
// 16838, already below 32768. Fixed values pin the whole state update, since each draw depends on
// the one before it.
TEST(DiskRandom, FifteenBitSequenceOfTheCLibrarysSampleGenerator) {
    kx::DiskRandom random(1);
    std::vector<int> got;
    for (int k = 0; k < 5; ++k) got.push_back(random.Next());
    EXPECT_EQ(got, (std::vector<int>{16838, 5758, 10113, 17515, 31051}));
    // A seed with its top bit set shows that no draw turns negative or passes 32767, the divisor's
    // range in the position arithmetic.
    kx::DiskRandom wide(0xDEADBEEF);
    for (int k = 0; k < 10000; ++k) {
        const int r = wide.Next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
    }
}

// The span is 99 * 4096 = 405,504, the last offset from which a whole block still fits in 100
// blocks. Draw 17515 gives about 216754.74 and must yield 216754, so rounding to nearest would
// fail here.
TEST(DiskRandom, PositionsAreTruncatedExtendedPrecisionProducts) {
    // Expected values from exact rational arithmetic with the stored reciprocal, which
    // lies just below 1/32767: the top draw ends one byte short of 405,504 (a
    // double-precision product would round up to it).
    const std::pair<int, std::uint64_t> cases[] = {
        {0, 0},          {1, 12},         {5758, 71257},   {10113, 125152}, {16838, 208376},
        {17515, 216754}, {31051, 384267}, {32766, 405491}, {32767, 405503}};
    for (const auto& [r, position] : cases)
        EXPECT_EQ(kx::RandomPosition(r, 100, 4096), position) << r;
}

TEST(DiskRandom, TheSameSeedVisitsTheSamePositions) {
    const auto first = kx::RandomPositions(1, 100, 4096);
    ASSERT_EQ(first.size(), 100u);
    // These are the seed's first five draws, 16838, 5758, 10113, 17515 and 31051, put through the
    // position formula in draw order.
    EXPECT_EQ((std::vector<std::uint64_t>(first.begin(), first.begin() + 5)),
              (std::vector<std::uint64_t>{208376, 71257, 125152, 216754, 384267}));
    // A second call must start again from the seed; state carried over between calls would change
    // the list.
    EXPECT_EQ(kx::RandomPositions(1, 100, 4096), first);
    EXPECT_NE(kx::RandomPositions(2, 100, 4096), first);
    // Positions are byte offsets, not block multiples: 208376 lies 3576 bytes past a block
    // boundary.
    bool unaligned = false;
    for (std::uint64_t p : kx::RandomPositions(1234567, 100, 4096)) {
        EXPECT_LE(p, 405504u);
        unaligned = unaligned || p % 4096 != 0;
    }
    EXPECT_TRUE(unaligned);
}

TEST(DiskFigures, ThroughputCountsTheFileOncePerLoop) {
    // 4096 * 100 * 25 = 10,240,000 bytes in 1000 ms, with a megabyte taken as 1,000,000 bytes.
    // Doubling both loops and time leaves the rate unchanged.
    EXPECT_DOUBLE_EQ(kx::MegabytesPerSecond(4096, 100, 25, 1000), 10.24);
    EXPECT_DOUBLE_EQ(kx::MegabytesPerSecond(4096, 100, 50, 2000), 10.24);
    EXPECT_DOUBLE_EQ(kx::MegabytesPerSecond(4096, 100, 25, 1), 10240.0);
    EXPECT_DOUBLE_EQ(kx::MegabytesPerSecond(4096, 100, 1, 0.256), 1600.0);  // under a tick
}

// The exponent form appears once the whole part needs more digits than are shown: 1234.5 at three
// digits, 123 at two.
TEST(DiskFigures, PassLinesShowThreeAndTwoSignificantDigits) {
    const std::pair<std::string, std::string> cases[] = {
        {kx::CachedLine(640.4, "/"), "Cached I/O performance is: 640 Megabytes/sec for drive /"},
        {kx::CachedLine(1234.5, "/"),
         "Cached I/O performance is: 1.23e+03 Megabytes/sec for drive /"},
        {kx::CachedLine(0.5, "/home"),
         "Cached I/O performance is: 0.5 Megabytes/sec for drive /home"},
        {kx::UncachedLine(36.4, "/"), "Uncached I/O performance is: 36 Megabytes/sec for drive /"},
        {kx::UncachedLine(123.0, "/"),
         "Uncached I/O performance is: 1.2e+02 Megabytes/sec for drive /"},
        {kx::UncachedLine(3.456, "/"),
         "Uncached I/O performance is: 3.5 Megabytes/sec for drive /"},
    };
    for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(DiskFigures, TotalLinesAgainstTheReferenceDrive) {
    struct Case {
        double cached, uncached;
        std::string total, score, comparison;
    };
    // The total is the mean of both rates, and the score is its percentage of 3.42, truncated: (10
    // + 4) / 2 = 7 gives 204.68, so 204. The comparison keeps the fraction, hence 104.7% and not
    // 104%.
    const Case cases[] = {
        // Exactly the reference: not faster (the test is strict), and 99 because the
        // factor is a little below 1/3.42.
        {3.42, 3.42, "Total Disk I/O performance for drive / is: 3.42 Megabytes/sec.",
         "Total Disk Score:  99 DizaVidur",
         "This drive is 0.0% slower than a Seagate Mode 3 EIDE Decathalon"},
        {10.0, 4.0, "Total Disk I/O performance for drive / is: 7 Megabytes/sec.",
         "Total Disk Score:  204 DizaVidur",
         "This drive is 104.7% faster than a Seagate Mode 3 EIDE Decathalon"},
        {2.0, 1.0, "Total Disk I/O performance for drive / is: 1.5 Megabytes/sec.",
         "Total Disk Score:  43 DizaVidur",
         "This drive is 56.1% slower than a Seagate Mode 3 EIDE Decathalon"},
        {640.0, 36.0, "Total Disk I/O performance for drive / is: 338 Megabytes/sec.",
         "Total Disk Score:  9883 DizaVidur",
         "This drive is 9783.0% faster than a Seagate Mode 3 EIDE Decathalon"},
    };
    for (const Case& c : cases) {
        const auto lines = kx::TotalLines("/", c.cached, c.uncached);
        ASSERT_EQ(lines.size(), 6u);
        EXPECT_EQ(lines[0], "");
        // The order and the unequal star rows, 69 above and 70 below, are part of the expected
        // output.
        EXPECT_EQ(lines[1], std::string(69, '*'));
        EXPECT_EQ(lines[2], c.total);
        EXPECT_EQ(lines[3], c.score);
        EXPECT_EQ(lines[4], c.comparison);
        EXPECT_EQ(lines[5], std::string(70, '*'));
    }
}

}  // namespace
