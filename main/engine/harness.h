// The confidence harness: runs a test's entry on a fresh thread once (short test) or
// five to ten times (long test) until the 95 % half-interval of the kept scores is within
// 5 % of their mean, and keeps the progress caption up to date.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "main/engine/run_context.h"

namespace kx {

// The seconds each run of the test in progress timed (what its rate divides by), in the
// order they ran; a run that timed no loop is left out.
const std::vector<double>& TimedSecondsOfRuns();
// The 95 % half-interval of the kept scores when the test in progress was last judged.
double LatestHalfInterval();

// 0 when the test finished (also when a run could not be started or a stop was asked:
// StopAtSafePoint then holds, see main/engine/run_stop.h); -1 when ten runs did
// not reach the confidence. The caption after the test is that of test `next` (the next
// one that runs; kNumTests for "Done Testing!"), fid + 1 when none is given. The passes
// run in the mode given (main/engine/pass_frame.h, SetPassThreading).
int bench_with_confidence(const RunMode& mode, float percent, int fid, double* mean, double* stdev,
                          std::uint32_t* numtries, int next = -1);

// The progress title "<caption> - <n>% finished" for a fraction of the suite done.
std::string ProgressTitle(const char* caption, float percent);

}  // namespace kx
