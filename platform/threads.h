// Worker threads for the benchmark: created held at a start gate (the "suspended"
// state), given below-normal priority and pinned to one processor before they run,
// then released and waited for, optionally within a time bound. A thread is never
// killed: destroying a handle waits for its thread to end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class GatedThread {
public:
    GatedThread() = default;
    GatedThread(GatedThread&&) noexcept;
    GatedThread& operator=(GatedThread&&) noexcept;
    GatedThread(const GatedThread&) = delete;
    GatedThread& operator=(const GatedThread&) = delete;
    // Waits for the thread; a thread that was never released ends without running its body.
    ~GatedThread();

    // Starts a thread that waits at its gate before running `body`. Returns an empty
    // handle when the system (or an injected fault) refuses the thread.
    static GatedThread Create(std::function<void()> body);

    bool valid() const { return state_ != nullptr; }
    // Lowers the thread to below-normal priority; kept silently when not permitted.
    void SetBelowNormalPriority();
    // Restricts the thread to one processor (a system CPU number). False when refused.
    bool PinToCpu(int cpu);
    // Opens the gate; the body starts running.
    void Release();
    bool finished() const;
    // Waits for the body to end (or for an unreleased thread to be dismissed).
    void Join();
    // The system's id of the thread (its tid on Linux).
    std::uint64_t id() const;

    struct State;

private:
    friend bool WaitForAll(const std::vector<GatedThread*>& threads, std::optional<std::uint32_t> bound_ms);
    std::shared_ptr<State> state_;
};

// Raises the calling thread `steps` priority steps (one: normal to above normal; three:
// below normal to highest); kept silently when not permitted (an unprivileged user may
// not lower a nice value).
void RaiseCurrentThreadPriority(int steps = 1);

// Waits until every thread in `threads` has finished, or until `bound_ms` milliseconds
// have passed. Returns true when all finished in time. The waiter sleeps until the last
// thread ends; several waiters may wait on the same threads.
bool WaitForAll(const std::vector<GatedThread*>& threads, std::optional<std::uint32_t> bound_ms);

}  // namespace platform
