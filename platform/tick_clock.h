// The millisecond tick: a monotonic wall clock counted from program start.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since the program started, wrapping at 2^32 as the tick count does.
std::uint32_t TickCount();

}  // namespace platform
