// Where a pass's time goes, for kestrix-probe --trace: for every pass, when its clock
// started and stopped and when its workers had all been released; for every job, when
// it began and ended (steady clock), on which processor, and how much processor time
// its own thread spent in it. The summary is over the passes of the last pass's job
// count and mode, which after a calibration are the timed passes (and the calibration's
// last). Watching costs each job three clock readings and a call through its wrapper; in
// a single-threaded pass the wrapper is made inside the timed loop. The pass thread's own
// figures cost it two reads of its usage and of its scheduling statistics per pass, one
// of them inside the clock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "main/engine/pass_frame.h"

class PassTrace : public kx::PassObserver {
  public:
    void Begins(std::uint32_t jobs, bool multi_threaded) override;
    kx::WorkerBody Watch(std::uint32_t j, kx::WorkerBody job) override;
    void ClockStarted() override;
    void Released() override;
    void ClockStopped() override;

    // One line of key=value fields:
    //   passes, jobs: how many passes the summary is over, and their job count;
    //   pass_ms: a pass's mean time between the clock readings;
    //   release_ms: from the clock's start until every worker was released;
    //   lead_ms, gap_ms, tail_ms: per processor of a pass, the mean time from the clock's
    //     start to its first job, between its jobs (when none of them ran) and from its
    //     last job's end to the clock's stop;
    //   in_jobs: the jobs' own processor time over the pass time of the processors used;
    //   job_cpu_ms: the processor time of one job;
    //   create_cpu_ms, create_queued_ms, create_preempted, create_blocked, create_cpus:
    //     from the clock's start until every worker was released, the processor time of
    //     the pass's own thread, the time it waited runnable for a processor, how often
    //     the system took the processor from it and how often it gave it up itself
    //     (involuntary and voluntary switches), and on how many processors it ran (where
    //     it started and where it ended up).
    // Empty when no pass completed.
    std::string Summary() const;

    struct Job {
        long long start_ns = 0, end_ns = 0, cpu_ns = 0;
        int cpu = -1;
    };
    struct Pass {
        bool multi_threaded = false;
        long long clock_start_ns = 0, released_ns = 0, clock_stop_ns = 0;
        // The pass thread's processor time, switches and run-queue wait at the clock's
        // start and at the release, and its processor at both.
        long long start_cpu_ns = 0, released_cpu_ns = 0;
        long start_preempted = 0, released_preempted = 0, start_blocked = 0, released_blocked = 0;
        long long start_queued_ns = 0, released_queued_ns = 0;
        int start_cpu = -1, released_cpu = -1;
        std::vector<Job> jobs;
    };

  private:
    std::shared_ptr<Pass> current_;
    std::vector<std::shared_ptr<Pass>> done_;
};
