// The video branch of a benchmark run: the screen-size check, the announcement, the
// exchange with the video program, the six result lines, the total and the comparison.
// The host tells the branch the primary screen's size.
#pragma once

#include <functional>

#include "main/engine/run_context.h"

namespace kx {

struct ScreenSize {
    int width = 0;
    int height = 0;
};

// The primary display's size in pixels, as the host knows it.
void SetScreenSizeSource(std::function<ScreenSize()> source);

// The exchange the branch runs, given the run's long-test switch: StartProcess unless
// another is set (null restores it).
void SetVideoExchange(std::function<void(int long_test_switch)> exchange);

// True when the screen is at least 1024 x 768; otherwise shows the two boxes.
bool CheckVideoResolution();

// The branch in its video-only form (whole_suite false) or after the disk test of an
// all-tests run, in the run's mode. False when the run ended early (screen too small,
// no timings).
bool VideoBranch(const RunMode& mode, bool whole_suite);

}  // namespace kx
