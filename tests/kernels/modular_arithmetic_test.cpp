/*
 * Checks the step counts of a second-order recurrence modulo 71 and modulo 71 squared, and the
 * speed test that is timed on them. Expected counts come from fixed numbers and from a second walk
 * written here, so the kernel is not compared only with itself. Later tests run passes in both
 * thread modes, then a whole timed run, and end with the report line. They work through global
 * settings that the fixture sets before each test.
 */
#include "main/kernels/modular_arithmetic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/report_lines.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "support/engine_fixture.h"

namespace {

class ModularArithmeticTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        kx::global_sspstruct.request_secs = 0;  // one timed pass is enough here
        // The value is only a marker: a run that stores its result has to replace it.
        kx::global_sspstruct.iterspersec = 1234.5;
    }
};

// The period of the recurrence found another way: step the state (u(n-1), u(n)) from
// (0, 1) until it comes back. The walk from (1, a) to (0, 1) is one step shorter.
std::uint64_t PeriodOfState(std::int64_t a, std::int64_t b, std::int64_t m) {
    // b must share no factor with m, otherwise a step cannot be undone and the walk may never
    // return to (0, 1). With a = b = 1 and m = 71 the loop takes 70 steps, one more than the 69
    // expected of the kernel.
    std::int64_t u0 = 0, u1 = 1;
    std::uint64_t period = 0;
    do {
        std::int64_t u2 = (a * u1 + b * u0) % m;
        u0 = u1;
        u1 = u2;
        ++period;
    } while (!(u0 == 0 && u1 == 1));
    return period;
}

TEST_F(ModularArithmeticTest, TheModuliAre71AndItsSquare) {
    EXPECT_EQ(kx::prime, 71);
    EXPECT_EQ(kx::prime2, 5041);
}

TEST_F(ModularArithmeticTest, FibonacciWalksTake69And4969Steps) {
    EXPECT_EQ(kx::CountRecurrenceSteps(1, 1, kx::prime), 69u);
    EXPECT_EQ(kx::CountRecurrenceSteps(1, 1, kx::prime2), 4969u);
}

TEST_F(ModularArithmeticTest, EveryWalkIsOnePeriodLessOneStep) {
    struct Case {
        std::int32_t a, b, modulus;
    } cases[] = {
        {1, 1, 71},   {2, 1, 71},   {11, 9, 71},   {5, 3, 71},   {1, 7, 71},
        {1, 1, 5041}, {2, 1, 5041}, {11, 9, 5041}, {7, 4, 5041}, {3, 8, 5041},
    };
    for (const Case& c : cases) {
        const std::uint64_t period = PeriodOfState(c.a, c.b, c.modulus);
        EXPECT_EQ(kx::CountRecurrenceSteps(c.a, c.b, c.modulus), period - 1)
            << "a " << c.a << " b " << c.b << " mod " << c.modulus;
    }
}

TEST_F(ModularArithmeticTest, OneSpeedCallTakes9964242Steps) {
    const kx::SpeedStepCount count = kx::CountSpeedSteps();
    EXPECT_EQ(count.modulo_prime, 138296u);
    EXPECT_EQ(count.modulo_prime2, 9825946u);
    EXPECT_EQ(count.modulo_prime + count.modulo_prime2, 9964242u);

    // The same total from the period of every coefficient pair found the other way.
    std::uint64_t expected_prime = 0, expected_prime2 = 0;
    // Nine values of b and eleven of a give 99 pairs, and one step comes off each period because
    // the kernel starts at (1, a).
    for (std::int32_t b = 1; b <= 9; ++b)
        for (std::int32_t a = 1; a <= 11; ++a) {
            expected_prime += PeriodOfState(a, b, 71) - 1;
            expected_prime2 += PeriodOfState(a, b, 5041) - 1;
        }
    EXPECT_EQ(count.modulo_prime, expected_prime);
    EXPECT_EQ(count.modulo_prime2, expected_prime2);
}

TEST_F(ModularArithmeticTest, SpeedEndsAndReturnsZero) {
    EXPECT_EQ(kx::Speed(), 0u);
}

TEST_F(ModularArithmeticTest, APassRunsInBothModes) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        EXPECT_NE(kx::DoSpeedTestIteration(4), kx::kFailedPass) << "mode " << mode;
    }
    EXPECT_TRUE(messages.messages().empty());
    EXPECT_TRUE(lines().empty());
}

TEST_F(ModularArithmeticTest, ARunCountsPassesOverTheTimedSeconds) {
    const double taken = kxtest::SecondsTaken([] { kx::DoSpeedTest(); });
    const double rate = kx::global_sspstruct.iterspersec;
    EXPECT_NE(rate, 1234.5);
    EXPECT_GT(rate, 0.0);
    // request_secs 0: exactly one pass, so the rate is one over that pass's seconds,
    // which lie within what the call took.
    EXPECT_LE(1.0 / rate, taken);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(ModularArithmeticTest, ATwelveSecondPassIsReportedAs833) {
    // 12000 ticks are 12 seconds, so the rate is about 0.0833, which the report line shows as 833.
    const float rate = static_cast<float>(1.0 / kx::TicksToFracSecs(12000));
    kx::ScoreSums sums;
    kx::DoStringInput(sums, 7, rate, rate / static_cast<float>(kx::bindex[7]));
    ASSERT_EQ(lines().size(), 1u);
    EXPECT_EQ(lines()[0], "test 7.) Modulation Iterations per second:  833;  Score:  240");
}

}  // namespace
