// The video result lines: one line per video test with its rate and its score against
// the reference card (a Matrox Impression Plus/220 with 4 MB of VRAM, which scores 100
// in every test), the total in VideoMarks and the comparison line. The arithmetic is
// kept in pure functions; DoVideoInput writes the line and adds to the branch's sum.
#pragma once

#include <cstdint>
#include <string>

#include "main/videolink/times_record.h"

namespace kx {

// The reference card's durations (ms) and the items the tests draw, by test 0..5.
extern const std::int32_t bindex2[6];  // short test, ms
extern const std::int32_t bindex3[6];  // long test, ms
extern const std::int32_t pixels1[6];  // short test, items
extern const std::int32_t pixels2[6];  // long test, items

// Test i's duration from the record (elapsed1 for test 0 ...), in microseconds.
std::int64_t VideoDuration(const TIMES& record, int i);

// ref / e x 100 in extended precision, truncated, with ref in milliseconds and e the
// duration in microseconds taken as milliseconds with their fraction; 0 for a test that
// did not run (e = 0).
long VideoScore(std::int32_t ref, std::int64_t e);

// The divisor of a rate: the duration `e` (microseconds) in seconds with their fraction;
// 0 for a test that did not run.
long double RateSeconds(std::int64_t e);

// Test i's rate as its line states it (what it drew per second of RateSeconds); the
// digits after the point are VideoRateDecimals (main/engine/report_lines.h).
long double VideoRate(int i, const TIMES& record, long vidtest);
// The rate as the line prints it.
std::string VideoRateText(int i, const TIMES& record, long vidtest);
// What test i drew: the record's count for the figure and line tests, else `vidtest`.
long VideoItems(int i, const TIMES& record, long vidtest);

// Test i's line for this record, with its score.
std::string VideoLine(int i, const TIMES& record, long vidtest, long score);

// Writes test i's line (0..5) and adds its score to `sum`, the six scores' sum, which
// test 0 starts; other i do nothing.
void DoVideoInput(std::int32_t& sum, int i, long vidtest, long scores);

struct VideoTotal {
    long total;     // the VideoMarks, truncated
    long double v;  // the untruncated total
};
VideoTotal ComputeVideoTotal(std::int32_t sum);
std::string VideoTotalLine(const VideoTotal& total);
// The comparison line's verdict (faster from 100 up, on the untruncated total) and the
// difference it prints.
struct VideoComparison {
    bool faster;
    double percent;
};
VideoComparison CompareVideoTotal(const VideoTotal& total);
std::string VideoComparisonLine(const VideoTotal& total);

}  // namespace kx
