/*
 * Checks the fixed pseudo-random sequence: a non-zero argument to randnum restarts it and returns
 * the first value, zero steps to the next, and randwc and abs_randwc take their remainders from
 * that same stream.
 */
#include "main/engine/random_sequence.h"

#include <gtest/gtest.h>

TEST(RandomSequence, FirstTenValuesAfterARestart) {
    const std::int32_t expected[] = {298961, -515045, 392519,  -200022, -924921,
                                     902984, -94185,  -995196, 390494,  510007};
    EXPECT_EQ(kx::randnum(7), expected[0]);
    for (int i = 1; i < 10; ++i) EXPECT_EQ(kx::randnum(0), expected[i]) << i;
}

TEST(RandomSequence, EveryNonZeroArgumentRestarts) {
    kx::randnum(0);
    EXPECT_EQ(kx::randnum(1), 298961);
    EXPECT_EQ(kx::randnum(13), 298961);
    EXPECT_EQ(kx::randnum(-5), 298961);
    EXPECT_EQ(kx::randw[0], 298961);
    EXPECT_EQ(kx::randw[1], 13);
}

TEST(RandomSequence, StaysInRangeOverALongRun) {
    kx::randnum(13);
    for (int i = 0; i < 200000; ++i) {
        std::int32_t v = kx::randnum(0);
        ASSERT_GE(v, -999562);
        ASSERT_LE(v, 999562);
    }
}

TEST(RandomSequence, RemaindersKeepTheSignOfTheSequence) {
    kx::randnum(13);
    // The restart already used up 298961, so this draws the second value; the remainder takes the
    // dividend's sign.
    EXPECT_EQ(kx::randwc(10), -5);  // from -515045
    EXPECT_EQ(kx::randwc(10), 9);   // from 392519
    kx::randnum(13);
    EXPECT_EQ(kx::abs_randwc(10), 5u);
    EXPECT_EQ(kx::abs_randwc(1000), 519u);  // from 392519
}
