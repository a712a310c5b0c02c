/*
 * Checks the conversion of microsecond readings to 32-bit millisecond ticks with fixed numbers,
 * then reads the live clock: successive readings must not decrease, and the tick count taken
 * afterwards must be on the same scale.
 */
#include "platform/tick_clock.h"

#include <gtest/gtest.h>

// The part below a millisecond is dropped, and only the low 32 bits remain: 4294967297500 us is
// 4294967297 ms, or 2^32 + 1, so the tick is 1.
TEST(TickClock, TheTickIsTheWholeMillisecondsOfTheMicrosecondReading) {
    struct Case {
        std::int64_t us;
        std::uint32_t tick;
    } cases[] = {{0, 0},
                 {999, 0},
                 {1000, 1},
                 {1999, 1},
                 {123456789, 123456},
                 {4294967295999, 0xFFFFFFFFu},
                 {4294967296000, 0},  // wraps at 2^32 ms as the tick count does
                 {4294967297500, 1}};
    for (const Case& c : cases) EXPECT_EQ(platform::TickOf(c.us), c.tick) << c.us;
}

TEST(TickClock, ReadingsNeverGoBackAndShowStepsFinerThanATick) {
    // Two readings a few microseconds apart within one tick show that the reading
    // resolves more than whole milliseconds.
    bool finer_step_seen = false;
    std::int64_t previous = platform::ClockMicroseconds();
    // The bound ends the search on a clock that steps in whole milliseconds; otherwise the first
    // finer step ends it.
    for (int i = 0; i < 10'000'000 && !finer_step_seen; ++i) {
        const std::int64_t now = platform::ClockMicroseconds();
        ASSERT_GE(now, previous);
        if (now > previous && platform::TickOf(now) == platform::TickOf(previous))
            finer_step_seen = true;
        previous = now;
    }
    EXPECT_TRUE(finer_step_seen);
    const std::uint32_t tick = platform::TickCount();
    EXPECT_GE(tick, platform::TickOf(previous));
}

TEST(TickClock, ResolutionIsAMicrosecondOrTheSystemClocksCoarserStep) {
    const double res = platform::ClockResolutionSeconds();
    EXPECT_GE(res, 1e-6);
    EXPECT_LT(res, 1e-3);
}
