// Worker threads for the benchmark: created held at a start gate (the "suspended"
// state), at below-normal priority and pinned to one processor from their first
// instruction, then released and waited for, optionally within a time bound. A thread whose body
// has ended is held until its handle lets it go, so that the thread's own exit (the system's and
// the C library's work of ending a thread) never falls inside what the owner times between release
// and the end of the bodies. A thread is never killed: destroying a handle lets the thread go and
// waits for it to end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// Where and how a held thread starts. Both hold from the thread's first instruction:
// the system creates it on `cpu` (a system CPU number; none: wherever the system
// likes), and with `below_normal` its first act is to take below-normal priority (kept
// silently when not permitted; without it the thread keeps its creator's). `stack_bytes`
// 0 is the system's default stack; a small one, for a body that needs little, is
// quicker to set up and to keep.
struct StartOptions {
    std::optional<int> cpu;
    bool below_normal = false;
    std::size_t stack_bytes = 0;
};

// Priorities are levels, not steps from the caller's: normal is the nice value the
// program started with, below normal one step lower, whoever sets it. A thread made
// below normal by a thread that already is below normal is at the same level.
int NormalNice();
int BelowNormalNice();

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
    // The same, started as `options` say. Returns without waiting for the thread to run.
    // A refused `cpu` (outside the system, or the system says no) leaves the thread
    // unpinned, which pinned() then tells.
    static GatedThread Create(std::function<void()> body, const StartOptions& options);

    bool valid() const { return state_ != nullptr; }
    // Whether the thread was created on the CPU its options asked for.
    bool pinned() const;
    // Gives the thread below-normal priority; kept silently when not permitted.
    void SetBelowNormalPriority();
    // Restricts the thread to one processor (a system CPU number). False when refused.
    bool PinToCpu(int cpu);
    // Opens the gate; the body starts running.
    void Release();
    bool finished() const;
    // Whether an exception escaped the body (its box has been shown); false until the
    // body has ended. Kept after Join.
    bool failed() const;
    // Lets the thread end once its body has ended (an unreleased thread is dismissed
    // without running its body); does not wait.
    void LetGo();
    // Lets the thread go and waits for it to end.
    void Join();
    // The system's id of the thread (its tid on Linux); waits until the thread has
    // begun, as do SetBelowNormalPriority and PinToCpu, which act on it by its id.
    std::uint64_t id() const;

    struct State;

  private:
    friend bool WaitForAll(const std::vector<GatedThread*>& threads,
                           std::optional<std::uint32_t> bound_ms);
    std::shared_ptr<State> state_;
    bool failed_ = false;  // taken from the state when it is let go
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
