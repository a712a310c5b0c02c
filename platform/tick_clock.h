// The program's clock: a monotonic wall clock counted from program start, read in whole
// milliseconds (the tick) or in microseconds. Both come from one reading of the same
// clock, so a tick count is always the microsecond count divided by 1000.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the program started, wrapping at 2^32 as the tick count does.
std::uint32_t TickCount();

// Microseconds since the program started.
std::int64_t ClockMicroseconds();

// The tick of a microsecond reading: its whole milliseconds, wrapping at 2^32.
constexpr std::uint32_t TickOf(std::int64_t microseconds) {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(microseconds / 1000));
}

// The finest step the microsecond reading can show, in seconds: the system clock's own
// resolution, or one microsecond when that is finer.
double ClockResolutionSeconds();

}  // namespace platform
