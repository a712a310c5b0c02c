/*
 * Records when and where the jobs of each pass ran, and condenses the finished passes into one
 * line of averages. Begins opens a record, Watch wraps each job so that it fills its own slot
 * there, and the clock events add the processor counters of the thread that calls them.
 * ClockStopped moves the record to the finished list, which Summary reads. Begins has to come
 * before Watch, since the wrapped jobs write into the record it made.
 */
#include "pass_trace.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

long long Read(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return ts.tv_sec * 1'000'000'000LL + ts.tv_nsec;
}
// One clock serves all threads, so a job's times on a worker can be subtracted from the pass's
// times.
long long Now() {
    return Read(CLOCK_MONOTONIC);
}
long long ThreadCpu() {
    return Read(CLOCK_THREAD_CPUTIME_ID);
}
// Involuntary context switches of the calling thread since it began; only differences taken on the
// same thread mean anything.
long Preempted() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}
// Voluntary switches, where the thread gave up the processor itself, as when it waits.
long Blocked() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}
// The nanoseconds this thread has waited on a run queue (runnable, not running), from
// the system's scheduling statistics; 0 where they are not kept.
long long RunQueueWait() {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/thread-self/schedstat");
    std::FILE* f = std::fopen(path, "r");
    if (!f) return 0;
    long long run = 0, wait = 0;
    if (std::fscanf(f, "%lld %lld", &run, &wait) != 2) wait = 0;
    std::fclose(f);
    return wait;
}

}  // namespace

void PassTrace::Begins(std::uint32_t jobs, bool multi_threaded) {
    // A pass that failed or was called off never stopped its clock; it is dropped here.
    current_ = std::make_shared<Pass>();
    current_->multi_threaded = multi_threaded;
    // Sized once, before the jobs are wrapped: each body writes only to element j, which must be
    // below this count.
    current_->jobs.resize(jobs);
}

kx::WorkerBody PassTrace::Watch(std::uint32_t j, kx::WorkerBody job) {
    // The pass is held by the body, so a worker that outlives its pass's wait still
    // writes into its own record.
    return [pass = current_, j, job = std::move(job)] {
        Job& record = pass->jobs[j];
        record.start_ns = Now();
        record.cpu = sched_getcpu();
        const long long cpu_before = ThreadCpu();
        job();
        record.cpu_ns = ThreadCpu() - cpu_before;
        record.end_ns = Now();
    };
}

// The released values start equal to the start values, so a pass without a Released event shows
// zero differences. The clock is read last here and first in Released, which keeps the cost of
// reading the counters out of the measured span.
void PassTrace::ClockStarted() {
    if (!current_) return;
    current_->start_cpu = current_->released_cpu = sched_getcpu();
    current_->start_preempted = current_->released_preempted = Preempted();
    current_->start_blocked = current_->released_blocked = Blocked();
    current_->start_queued_ns = current_->released_queued_ns = RunQueueWait();
    current_->start_cpu_ns = current_->released_cpu_ns = ThreadCpu();
    current_->clock_start_ns = current_->released_ns = Now();
}

void PassTrace::Released() {
    if (!current_) return;
    current_->released_ns = Now();
    current_->released_cpu_ns = ThreadCpu();
    current_->released_preempted = Preempted();
    current_->released_blocked = Blocked();
    current_->released_queued_ns = RunQueueWait();
    current_->released_cpu = sched_getcpu();
}

void PassTrace::ClockStopped() {
    if (!current_) return;
    current_->clock_stop_ns = Now();
    // The move leaves current_ null, so further clock events do nothing until the next Begins.
    done_.push_back(std::move(current_));
}

std::string PassTrace::Summary() const {
    if (done_.empty()) return {};
    const Pass& last = *done_.back();
    double pass_ms = 0, release_ms = 0, lead_ms = 0, gap_ms = 0, tail_ms = 0;
    double job_cpu_ms = 0, processor_ms = 0, create_cpu_ms = 0, create_preempted = 0,
           create_cpus = 0;
    double create_blocked = 0, create_queued_ms = 0;
    long passes = 0, processors = 0, jobs = 0;
    for (const auto& pass : done_) {
        // Only passes shaped like the latest are averaged: after a last pass of 8 threaded jobs,
        // earlier passes of 2 are left out.
        if (pass->jobs.size() != last.jobs.size() || pass->multi_threaded != last.multi_threaded)
            continue;
        const double wall_ms = (pass->clock_stop_ns - pass->clock_start_ns) / 1e6;
        ++passes;
        pass_ms += wall_ms;
        release_ms += (pass->released_ns - pass->clock_start_ns) / 1e6;
        create_cpu_ms += (pass->released_cpu_ns - pass->start_cpu_ns) / 1e6;
        create_preempted += pass->released_preempted - pass->start_preempted;
        create_blocked += pass->released_blocked - pass->start_blocked;
        create_queued_ms += (pass->released_queued_ns - pass->start_queued_ns) / 1e6;
        create_cpus += pass->released_cpu == pass->start_cpu ? 1 : 2;
        std::map<int, std::vector<const Job*>> by_processor;
        for (const Job& job : pass->jobs) {
            if (job.cpu < 0) continue;  // never ran
            // A single-threaded pass's jobs are one processor's work wherever they ran.
            by_processor[pass->multi_threaded ? job.cpu : 0].push_back(&job);
            job_cpu_ms += job.cpu_ns / 1e6;
            ++jobs;
        }
        for (auto& [cpu, on_it] : by_processor) {
            // Sweeps the jobs by start time, so overlapping jobs count once. Jobs at 0-10, 2-6 and
            // 13-20 ms give a gap of 3 ms: the second leaves covered_to at 10.
            std::sort(on_it.begin(), on_it.end(),
                      [](const Job* a, const Job* b) { return a->start_ns < b->start_ns; });
            long long covered_to = on_it.front()->end_ns;
            for (std::size_t k = 1; k < on_it.size(); ++k) {
                if (on_it[k]->start_ns > covered_to)
                    gap_ms += (on_it[k]->start_ns - covered_to) / 1e6;
                covered_to = std::max(covered_to, on_it[k]->end_ns);
            }
            lead_ms += (on_it.front()->start_ns - pass->clock_start_ns) / 1e6;
            // A job's end may be noted after the clock stopped; such a tail counts as zero.
            tail_ms += std::max(0LL, pass->clock_stop_ns - covered_to) / 1e6;
            // Wall time counts once per processor used, so in_jobs is a share: 15 ms of job time
            // on two processors in a 10 ms pass gives 0.75.
            processor_ms += wall_ms;
            ++processors;
        }
    }
    // Each of these counts is a divisor below.
    if (passes == 0 || processors == 0 || jobs == 0) return {};
    char text[600];
    std::snprintf(
        text, sizeof text,
        "trace passes=%ld jobs=%zu pass_ms=%.3f release_ms=%.3f lead_ms=%.3f gap_ms=%.3f "
        "tail_ms=%.3f in_jobs=%.4f job_cpu_ms=%.4f create_cpu_ms=%.3f create_queued_ms=%.3f "
        "create_preempted=%.1f create_blocked=%.1f create_cpus=%.2f",
        passes, last.jobs.size(), pass_ms / passes, release_ms / passes, lead_ms / processors,
        gap_ms / processors, tail_ms / processors, job_cpu_ms / processor_ms, job_cpu_ms / jobs,
        create_cpu_ms / passes, create_queued_ms / passes, create_preempted / passes,
        create_blocked / passes, create_cpus / passes);
    return text;
}
