// The jobs of a pass whose workers are released together. Each worker runs the next job
// not yet taken, and goes on taking jobs until none is left, so a processor that runs
// slower than the others (other load, a busy sibling) takes fewer jobs instead of holding
// up the pass's end: the pass ends within about one job of the last processor's running
// out. Every job runs exactly once, and every worker stays pinned where the frame put it.
// The pass waits for the jobs, not for the workers: once every job has been taken, a
// worker not yet released has nothing to do and is dismissed after the clock is read.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/finish_latch.h"

namespace kx {

class JobQueue {
public:
    explicit JobQueue(std::vector<std::function<void()>> jobs)
        : jobs_(std::move(jobs)), done_(jobs_.size()) {}
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Runs jobs on the calling thread, in the order they are taken, until none is left.
    void RunUntilEmpty() {
        for (;;) {
            const std::size_t j = next_.fetch_add(1, std::memory_order_relaxed);
            if (j >= jobs_.size()) return;
            jobs_[j]();
            done_.CountDown();
        }
    }
    bool all_taken() const { return next_.load(std::memory_order_relaxed) >= jobs_.size(); }
    // Sleeps until every job has ended (true) or `bound_ms` has passed (false).
    bool WaitUntilDone(std::optional<std::uint32_t> bound_ms) { return done_.Wait(bound_ms); }

private:
    std::vector<std::function<void()>> jobs_;
    std::atomic<std::size_t> next_{0};
    platform::FinishLatch done_;
};

}  // namespace kx
