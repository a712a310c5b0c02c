/*
 * Checks the statistics over a set of scores: calc_confidence gives the half interval, mean and
 * standard error through pointers, and seek_confidence tries a new score in place of a kept one.
 * The second edits the array in place and returns -1 when it replaced a slot, 0 when it did not.
 * The last test runs both in turn on one array.
 */
#include "main/engine/confidence.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(CalcConfidence, SingleScoreHasNoSpread) {
    // Only the first score counts; averaging all five slots would give 10.5.
    double scores[5] = {42.5, 1, 2, 3, 4};
    double half = -1, mean = -1, sdev = -1;
    kx::calc_confidence(scores, &half, &mean, &sdev, 1);
    EXPECT_EQ(mean, 42.5);
    EXPECT_EQ(sdev, 0.0);
    EXPECT_EQ(half, 0.0);
}

TEST(CalcConfidence, FiveScoresGiveTheStandardErrorAndStudentsInterval) {
    double scores[5] = {10, 12, 14, 16, 18};
    double half, mean, sdev;
    kx::calc_confidence(scores, &half, &mean, &sdev, 5);
    EXPECT_DOUBLE_EQ(mean, 14.0);
    // sample variance 10, standard error sqrt(10)/sqrt(5) = sqrt(2)
    EXPECT_DOUBLE_EQ(sdev, std::sqrt(10.0) / std::sqrt(5.0));
    EXPECT_DOUBLE_EQ(half, 2.776 * sdev);
}

TEST(SeekConfidence, ReplacesTheScoreThatLowersTheErrorMost) {
    struct Case {
        double kept[5];
        double newscore;
        int result;
        double after[5];
    } cases[] = {
        {{10, 10, 10, 10, 20}, 10, -1, {10, 10, 10, 10, 10}},
        // slots 0 and 4 tie; the earliest wins
        {{20, 10, 10, 10, 20}, 10, -1, {10, 10, 10, 10, 20}},
        // a new score far off lowers nothing
        {{10, 11, 10, 11, 10}, 50, 0, {10, 11, 10, 11, 10}},
        // identical scores cannot be improved
        {{7, 7, 7, 7, 7}, 7, 0, {7, 7, 7, 7, 7}},
        {{1, 5, 5, 5, 9}, 5, -1, {5, 5, 5, 5, 9}},
    };
    for (const Case& c : cases) {
        double scores[5];
        std::copy(std::begin(c.kept), std::end(c.kept), scores);
        double half, mean, sdev;
        // For {1,5,5,5,9} and 5, replacing the 1 or the 9 lowers the error equally, so slot 0 is
        // taken and the 9 stays.
        EXPECT_EQ(kx::seek_confidence(scores, c.newscore, &half, &mean, &sdev, 5), c.result);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(scores[i], c.after[i]) << "slot " << i;
    }
}

TEST(SeekConfidence, AfterReplacingTheOutlierTheIntervalIsZero) {
    double scores[5] = {10, 10, 10, 10, 20};
    double half, mean, sdev;
    kx::seek_confidence(scores, 10, &half, &mean, &sdev, 5);
    kx::calc_confidence(scores, &half, &mean, &sdev, 5);
    EXPECT_EQ(half, 0.0);
    EXPECT_EQ(mean, 10.0);
}
