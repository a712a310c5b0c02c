#include "platform/tick_clock.h"

#include <chrono>

namespace platform {
namespace {

const auto g_start = std::chrono::steady_clock::now();

}  // namespace

std::uint32_t TickCount() {
    auto elapsed = std::chrono::steady_clock::now() - g_start;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms));
}

}  // namespace platform
