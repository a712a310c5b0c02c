#include "platform/finish_latch.h"

#include <chrono>

namespace platform {

void FinishLatch::CountDown() {
    if (remaining_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    // The sleeper tests the count under the lock: taking the lock here means it has
    // either not tested yet (it will see zero) or is asleep (it is woken below).
    { std::lock_guard lock(mutex_); }
    zero_.notify_all();
}

bool FinishLatch::Wait(std::optional<std::uint32_t> bound_ms) {
    std::unique_lock lock(mutex_);
    auto zero = [&] { return reached_zero(); };
    if (!bound_ms) {
        zero_.wait(lock, zero);
        return true;
    }
    return zero_.wait_for(lock, std::chrono::milliseconds(*bound_ms), zero);
}

}  // namespace platform
