// A countdown that one thread sleeps on, optionally within a time bound, until other
// threads have counted it down to zero. Counting down is one atomic step; only the step
// that reaches zero takes the lock, to wake the sleeper, so threads that finish at the
// same moment never queue behind each other or behind the sleeper. A thread may still be
// inside CountDown when the sleeper sees zero, so the latch must outlive every call of
// CountDown (shared ownership does that).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>

namespace platform {

class FinishLatch {
  public:
    explicit FinishLatch(std::size_t count) : remaining_(count) {}
    FinishLatch(const FinishLatch&) = delete;
    FinishLatch& operator=(const FinishLatch&) = delete;

    // Raises the count; only while it has not reached zero.
    void Add(std::size_t n) { remaining_.fetch_add(n, std::memory_order_relaxed); }
    void CountDown();
    bool reached_zero() const { return remaining_.load(std::memory_order_acquire) == 0; }
    // Sleeps until the count reaches zero (true) or `bound_ms` milliseconds have passed
    // (false); no bound waits as long as it takes.
    bool Wait(std::optional<std::uint32_t> bound_ms);

  private:
    std::atomic<std::size_t> remaining_;
    std::mutex mutex_;
    std::condition_variable zero_;
};

}  // namespace platform
