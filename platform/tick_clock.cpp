#include "platform/tick_clock.h"

#include <time.h>

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

const auto g_start = std::chrono::steady_clock::now();

}  // namespace

std::int64_t ClockMicroseconds() {
    auto elapsed = std::chrono::steady_clock::now() - g_start;
    return std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count();
}

std::uint32_t TickCount() {
    return TickOf(ClockMicroseconds());
}

double ClockResolutionSeconds() {
    // steady_clock is CLOCK_MONOTONIC on Linux.
    timespec res{};
    double seconds = 1e-6;
    if (::clock_getres(CLOCK_MONOTONIC, &res) == 0)
        seconds = std::max(seconds, static_cast<double>(res.tv_sec) + res.tv_nsec * 1e-9);
    return seconds;
}

}  // namespace platform
