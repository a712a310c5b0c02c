/*
 * Tests the integer heap sort at three levels: the data loader, NumHeapSort by itself and whole
 * DoNumSort runs. DoNumSort takes its settings from kx::global_numsortstruct and leaves the array
 * count, the adjust flag and the rate there, so the tests fill that struct first and read it
 * afterwards. The fixture resets the struct before each test. Calibration is steered through
 * kx::global_min_ticks, where 0 accepts the first pass that takes a tick and a value near the
 * 32-bit maximum makes real passes too short.
 */
#include "main/kernels/numeric_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

// The expected last, smallest and largest values depend on this size, so changing it means working
// them out again.
constexpr std::uint32_t kSize = 8111;

class NumericSortTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        auto& s = kx::global_numsortstruct;
        s = {};
        s.arraysize = kSize;
        s.request_secs = 0;  // one timed pass is enough here
        // Marker value: finding it after a run shows that no rate was written.
        s.sortspersec = 1234.5;
    }

    std::vector<std::int32_t> Sorted() {
        std::vector<std::int32_t> data(kSize);
        // No seed is set here, so the fixed minimum and maximum checked later rely on each load
        // giving the same numbers.
        kx::LoadNumArrayWithRand(data.data(), kSize, 1);
        std::sort(data.begin(), data.end());
        return data;
    }
};

TEST_F(NumericSortTest, EveryArrayHoldsTheSameGeneratedData) {
    // With 7 as filler, an array the loader skipped would differ from the first one.
    std::vector<std::int32_t> data(3 * kSize, 7);
    kx::randnum(0);
    kx::LoadNumArrayWithRand(data.data(), kSize, 3);
    EXPECT_EQ(data[0], -515045);
    EXPECT_EQ(data[kSize - 1], 759887);
    for (std::uint32_t j = 1; j < 3; ++j)
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + kSize, data.begin() + j * kSize)) << j;
}

TEST_F(NumericSortTest, HeapSortOrdersTheStandardDataInBothModes) {
    const std::vector<std::int32_t> expected = Sorted();
    EXPECT_EQ(expected.front(), -999413);
    EXPECT_EQ(expected.back(), 999511);
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        constexpr std::uint32_t kArrays = 5;
        std::vector<std::int32_t> block(kArrays * kSize);
        std::uint32_t ticks = kx::DoNumSortIteration(block.data(), kSize, kArrays);
        EXPECT_NE(ticks, kx::kFailedPass);
        for (std::uint32_t j = 0; j < kArrays; ++j)
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin() + j * kSize))
                << "mode " << mode << " array " << j;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(NumericSortTest, TinyArrays) {
    // The last case holds both ends of the 32-bit range, where comparing by subtraction would
    // overflow.
    struct Case {
        std::vector<std::int32_t> in;
        std::vector<std::int32_t> out;
    } cases[] = {
        {{42}, {42}},
        {{5, -3}, {-3, 5}},
        {{-3, 5}, {-3, 5}},
        {{3, 1, 2}, {1, 2, 3}},
        {{2, 2, -2147483647 - 1, 2147483647, 0}, {-2147483647 - 1, 0, 2, 2, 2147483647}},
    };
    for (Case& c : cases) {
        // The upper bound is an included index, so one element gives the range 0 to 0; an empty
        // case would wrap to 4294967295.
        kx::NumHeapSort(c.in.data(), 0, static_cast<std::uint32_t>(c.in.size() - 1));
        EXPECT_EQ(c.in, c.out);
    }
}

TEST_F(NumericSortTest, CalibratesOnceAndKeepsTheSizeOnTheNextRun) {
    kx::global_min_ticks = 0;  // any pass that takes a tick ends calibration
    kx::DoNumSort();
    auto& s = kx::global_numsortstruct;
    EXPECT_EQ(s.adjust, 1);
    const std::uint16_t calibrated = s.numarrays;
    EXPECT_GE(calibrated, 1);
    EXPECT_GT(s.sortspersec, 0.0);
    EXPECT_NE(s.sortspersec, 1234.5);

    // Passes far shorter than the limit do not start calibration again.
    kx::global_min_ticks = 0xFFFFFFF0u;
    // With adjust at 1 the stored count is used as it stands; a new calibration under this limit
    // would have raised it.
    kx::DoNumSort();
    EXPECT_EQ(s.numarrays, calibrated);
    EXPECT_EQ(s.adjust, 1);
    EXPECT_TRUE(lines().empty());
}

TEST_F(NumericSortTest, RateCountsArraysTimesPassesOverTheTimedSeconds) {
    auto& s = kx::global_numsortstruct;
    s.adjust = 1;
    s.numarrays = 3;
    s.request_secs = 1;
    kx::DoNumSort();
    // At least a second of passes of three sorts: a plausible but bounded rate.
    std::vector<std::int32_t> block(3 * kSize);
    std::uint32_t start = kx::ReadTicks();
    int passes = 0;
    while (kx::ReadTicks() - start < 1000) {
        kx::DoNumSortIteration(block.data(), kSize, 3);
        ++passes;
    }
    // Ticks are milliseconds, so 40 passes in 1000 ticks give 3 * 40 / 1.0 = 120 arrays per
    // second. The wide bounds allow for changing machine load between the two measurements.
    const double measured = 3.0 * passes / kx::TicksToFracSecs(kx::ReadTicks() - start);
    EXPECT_GT(s.sortspersec, measured * 0.3);
    EXPECT_LT(s.sortspersec, measured * 3.0);
}

TEST_F(NumericSortTest, TooFastForThousandAndOneArraysAbortsAndKeepsTheOldRate) {
    auto& s = kx::global_numsortstruct;
    s.arraysize = 2;
    // A pass would need about 49.7 days to reach this limit, so the count climbs until the run
    // gives up at 1001. Two-element arrays keep that climb quick.
    kx::global_min_ticks = 0xFFFFFFF0u;
    kx::DoNumSort();
    EXPECT_EQ(s.numarrays, 1001);
    EXPECT_EQ(s.adjust, 0);
    EXPECT_EQ(s.sortspersec, 1234.5);
    EXPECT_EQ(lines(), std::vector<std::string>{"Test Aborted!"});
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Memory Exception", platform::MessageIcon::Error}});
}

}  // namespace
