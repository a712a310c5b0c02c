// The pass-routine frame that every kernel's pass routine runs on: one batch of jobs,
// timed either on the calling thread (single-threaded) or on one gated worker per job
// at below-normal priority, pinned round-robin to the processors (multi-threaded).
// Only the jobs are timed; preparation, thread creation, pinning and release are not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "main/engine/run_context.h"
#include "main/engine/support.h"
#include "main/engine/test_records.h"

namespace kx {

// The result of a pass whose worker could not be created (or that could not run).
constexpr std::uint32_t kFailedPass = 0xFFFFFFFFu;

using WorkerBody = std::function<void()>;

struct PassJobs {
    std::uint32_t count = 0;
    // Loads the pass's data before any worker exists; not timed. May be empty.
    std::function<void()> prepare;
    // Checked after prepare: false calls the pass off (no job runs; kFailedPass).
    std::function<bool()> ready;
    // Single-threaded: runs job j on the calling thread.
    std::function<void(std::uint32_t j)> run_in_place;
    // Multi-threaded: the body of worker j, holding its own copy of its arguments.
    std::function<WorkerBody(std::uint32_t j)> make_worker;
    // Bound on the wait for the workers; a pass that outlives it is timed at the bound.
    std::optional<std::uint32_t> wait_bound_ms;
    // Round-robin processor cursor to continue from (1-based); null starts at 1.
    int* next_processor = nullptr;
    // Multi-threaded: read the clock first, then create each worker (lowered and pinned
    // from its start) and start it in turn, so that starting the workers is part of the
    // measured time. A worker that cannot be created stops the starting; the started
    // ones are waited for.
    bool start_inside_timing = false;
    // The workers' stack in bytes (0: the system's default). Workers whose bodies need
    // little stack are quicker to create on a small one.
    std::size_t worker_stack_bytes = 0;
    // Text of the box shown when the handle and id arrays cannot be allocated.
    const char* fatal_memory_text = "Allocation Error!";
    // Its text for the id array, when that differs (null: the same).
    const char* fatal_memory_text_ids = nullptr;
    // Runs on the pass's thread after the jobs, before the clock is read again.
    std::function<void()> before_stop;
};

// Watches the passes for the bench tools, which set one to see where a pass's time goes;
// the programs never do. Called on the pass's thread, except the bodies that Watch
// returns, which run on the workers (or in place, on the pass's thread).
class PassObserver {
  public:
    virtual ~PassObserver() = default;
    // A pass of `jobs` jobs begins, before any of its work is prepared.
    virtual void Begins(std::uint32_t jobs, bool multi_threaded) = 0;
    // The body that runs job j in place of `job`; it must run `job` once.
    virtual WorkerBody Watch(std::uint32_t j, WorkerBody job) = 0;
    // The pass's clock has started; every worker has been released; the clock stopped.
    virtual void ClockStarted() = 0;
    virtual void Released() = 0;
    virtual void ClockStopped() = 0;
};
// Null (the default) watches nothing. Not to be changed while a pass runs.
void SetPassObserver(PassObserver* observer);

// How the passes run: on the calling thread or on one worker per job, round-robin over
// this many processors. A kernel's entry runs on a thread of its own and reaches the
// frame through its pass routines, so the harness sets the threading from the run's
// mode before each test; a test of a kernel's passes sets it for the passes it calls.
// Single-threaded on one processor until set.
void SetPassThreading(const RunMode& mode);
void SetMultiThreadedPasses(bool on);
void SetPassProcessors(int processors);
bool MultiThreadedPasses();
int PassProcessors();

// Runs one pass; returns its elapsed ticks or kFailedPass. When the handle and id arrays
// cannot be allocated the fatal memory path is taken: the box, then a fatal shutdown
// request, and the pass does not run.
std::uint32_t RunPass(const PassJobs& jobs);

// The ticks of every pass since the last reset (calibration and timed passes alike), for
// measuring the harness's own overhead. Passes not run by RunPass report theirs here,
// with their microseconds, which become the thread's latest pass.
void NotePassTime(std::uint32_t ticks, std::int64_t microseconds);
std::uint64_t PassTimeTotal();
void ResetPassTimeTotal();

// Runs one pass routine and returns its ticks, with its microseconds in *microseconds:
// those its pass timed (RunPass or NotePassTime on this thread), or its ticks' when it
// timed none (a failed pass).
std::uint32_t TimeOnePass(const std::function<std::uint32_t()>& pass, std::int64_t* microseconds);

// Advances a round-robin processor number: k runs 1..processors and wraps to 1.
int NextProcessor(int k, int processors);

// Adds a pass's ticks, saturating so that a failed pass always ends the timed loop.
std::uint32_t AddTicks(std::uint32_t accumtime, std::uint32_t ticks);

// The kernel frame's timed loop: passes until TicksToSecs(accumtime) reaches
// request_secs, each adding `units_per_pass` to iterations. Stops after a pass when a
// fatal shutdown has been requested. Whole ticks decide when the loop ends; the same
// passes' microseconds give the seconds the rate divides by. A run that a failed pass
// ended has the saturated ticks' seconds, so its rate stays near zero.
struct TimedRun {
    std::uint32_t accumtime = 0;
    double iterations = 0.0;
    std::int64_t microseconds = 0;
    double seconds() const;
};
// The seconds the latest test run's rate divides by, which RunTimedPasses (and a test
// with a timed loop of its own) note as the loop ends, so that a report can say how long
// a figure was measured; negative after ForgetTimedSeconds until a loop ends.
void NoteTimedSeconds(double seconds);
double LatestTimedSeconds();
void ForgetTimedSeconds();

TimedRun RunTimedPasses(std::uint32_t request_secs, const std::function<std::uint32_t()>& pass,
                        double units_per_pass = 1.0);
// The same for passes whose work varies: each pass reports its own units.
TimedRun RunTimedPasses(std::uint32_t request_secs,
                        const std::function<std::uint32_t(double* units)>& pass);

// The "Test Aborted!" end of a test entry: the box "Allocation Error!" / "Memory
// Exception" with the error icon and the results line. `detail` goes with the box where
// the reason is not memory that was short.
void AbortTestForMemory(const std::string& detail = {});

// The largest count a calibration may reach, and the test's name for telling the user
// when even that count is done within global_min_ticks.
struct CountLimit {
    std::uint32_t most;
    const char* test_name;
};

// Why a sort calibrated up to its largest count ends: the machine sorted `arrays` arrays
// within global_min_ticks, which is no memory shortage (multi-threaded runs are told that
// a single-threaded run times the test).
std::string TooFastDetail(std::uint32_t arrays, const char* test_name);

// The kernel frame's first step for a test that sizes its work by a count. With `adjust`
// 0 the count starts at 1 and grows by one until a pass over a freshly allocated block
// lasts more than global_min_ticks, giving up after `limit->most` counts when a limit is
// given (the box then carries TooFastDetail); otherwise the block is allocated once for
// the kept count. False when the test ends here: "Test Aborted!" has been written, or
// `stop` said so after a pass.
template <typename Count>
bool CalibrateCount(int adjust, Count& count, std::optional<CountLimit> limit,
                    const std::function<WorkBlock(Count)>& allocate, WorkBlock& block,
                    const std::function<std::uint32_t()>& pass,
                    const std::function<bool()>& stop = {}) {
    if (adjust != 0) {
        block = allocate(count);
        if (!block) AbortTestForMemory();
        return static_cast<bool>(block);
    }
    count = 1;
    for (;;) {
        block = allocate(count);
        if (!block) {
            AbortTestForMemory();
            return false;
        }
        const std::uint32_t ticks = pass();
        if (stop && stop()) return false;
        if (ticks > global_min_ticks) return true;
        block.reset();
        if (limit && count >= limit->most) {
            AbortTestForMemory(TooFastDetail(limit->most, limit->test_name));
            return false;
        }
        ++count;
    }
}

}  // namespace kx
