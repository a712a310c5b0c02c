#include "main/engine/pass_frame.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "main/engine/results_text.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "platform/message_sink.h"
#include "platform/stop_request.h"
#include "platform/threads.h"

namespace kx {
namespace {

// The per-pass handle and id arrays, both taken from work memory so that a pass whose
// bookkeeping cannot be had fails the way the frame prescribes.
class ThreadSlots {
  public:
    explicit ThreadSlots(std::uint32_t count)
        : count_(count),
          handles_(Bytes(count, sizeof(platform::GatedThread))),
          ids_(handles_ ? WorkBlock(Bytes(count, sizeof(std::uint64_t))) : WorkBlock()) {
        if (ok())
            for (std::uint32_t j = 0; j < count_; ++j)
                std::construct_at(handles_.as<platform::GatedThread>() + j);
    }
    ~ThreadSlots() {
        if (ok())
            for (std::uint32_t j = 0; j < count_; ++j)
                std::destroy_at(handles_.as<platform::GatedThread>() + j);
    }
    ThreadSlots(const ThreadSlots&) = delete;
    ThreadSlots& operator=(const ThreadSlots&) = delete;

    bool ok() const { return handles_ && ids_; }
    bool handles_ok() const { return static_cast<bool>(handles_); }
    platform::GatedThread& handle(std::uint32_t j) {
        return handles_.as<platform::GatedThread>()[j];
    }
    std::uint64_t& id(std::uint32_t j) { return ids_.as<std::uint64_t>()[j]; }
    // Waits for every worker created so far and lets its handle go. The workers are let
    // go all at once first, so that they end side by side rather than one per join.
    void ReleaseAll() {
        for (std::uint32_t j = 0; j < count_; ++j) handle(j).LetGo();
        for (std::uint32_t j = 0; j < count_; ++j) handle(j).Join();
    }

  private:
    // The size of `count` entries; a size beyond 32 bits asks for what cannot be had.
    static std::uint32_t Bytes(std::uint32_t count, std::size_t entry) {
        const std::uint64_t bytes = std::uint64_t{count} * entry;
        return bytes > 0xFFFFFF00u ? 0xFFFFFF00u : static_cast<std::uint32_t>(bytes);
    }

    std::uint32_t count_;
    WorkBlock handles_;
    WorkBlock ids_;
};

std::atomic<std::uint64_t> g_pass_time{0};
std::atomic<double> g_timed_seconds{-1.0};
PassObserver* g_observer = nullptr;
// The threading of the passes; read on the test's thread and its workers.
std::atomic<bool> g_multi_threaded_passes{false};
std::atomic<int> g_pass_processors{1};
// The microseconds of the latest pass timed on this thread; negative when none was.
thread_local std::int64_t t_latest_pass_us = -1;

// Reports a timed pass's ticks and microseconds.
std::uint32_t Noted(std::uint32_t ticks, const Stopwatch& clock) {
    NotePassTime(ticks, clock.microseconds());
    return ticks;
}

}  // namespace

void SetPassObserver(PassObserver* observer) {
    g_observer = observer;
}

void SetPassThreading(const RunMode& mode) {
    SetMultiThreadedPasses(mode.multi_threaded_passes());
    SetPassProcessors(mode.processors);
}
void SetMultiThreadedPasses(bool on) {
    g_multi_threaded_passes = on;
}
void SetPassProcessors(int processors) {
    g_pass_processors = processors;
}
bool MultiThreadedPasses() {
    return g_multi_threaded_passes;
}
int PassProcessors() {
    return g_pass_processors;
}

void NotePassTime(std::uint32_t ticks, std::int64_t microseconds) {
    g_pass_time += ticks;
    t_latest_pass_us = microseconds;
}

std::uint32_t TimeOnePass(const std::function<std::uint32_t()>& pass, std::int64_t* microseconds) {
    t_latest_pass_us = -1;
    const std::uint32_t ticks = pass();
    *microseconds = t_latest_pass_us >= 0 ? t_latest_pass_us : std::int64_t{ticks} * 1000;
    return ticks;
}

void NoteTimedSeconds(double seconds) {
    g_timed_seconds = seconds;
}
double LatestTimedSeconds() {
    return g_timed_seconds;
}
void ForgetTimedSeconds() {
    g_timed_seconds = -1.0;
}

double TimedRun::seconds() const {
    if (accumtime == kFailedPass) return TicksToFracSecs(kFailedPass);
    return static_cast<double>(microseconds) * 1e-6;
}
std::uint64_t PassTimeTotal() {
    return g_pass_time;
}
void ResetPassTimeTotal() {
    g_pass_time = 0;
}

int NextProcessor(int k, int processors) {
    if (k >= processors) k = 0;
    return k + 1;
}

std::uint32_t AddTicks(std::uint32_t accumtime, std::uint32_t ticks) {
    return ticks > kFailedPass - accumtime ? kFailedPass : accumtime + ticks;
}

TimedRun RunTimedPasses(std::uint32_t request_secs,
                        const std::function<std::uint32_t(double* units)>& pass) {
    TimedRun run;
    do {
        double units = 0.0;
        std::int64_t microseconds = 0;
        const std::uint32_t ticks = TimeOnePass([&] { return pass(&units); }, &microseconds);
        run.accumtime = AddTicks(run.accumtime, ticks);
        run.microseconds += microseconds;
        run.iterations += units;
    } while (TicksToSecs(run.accumtime) < request_secs && !FatalShutdownRequested() &&
             !platform::StopRequested());
    NoteTimedSeconds(run.seconds());
    return run;
}

TimedRun RunTimedPasses(std::uint32_t request_secs, const std::function<std::uint32_t()>& pass,
                        double units_per_pass) {
    return RunTimedPasses(request_secs, [&](double* units) {
        *units = units_per_pass;
        return pass();
    });
}

void AbortTestForMemory(const std::string& detail) {
    platform::ShowMessage("Allocation Error!", "Memory Exception", platform::MessageIcon::Error,
                          platform::MessageButtons::Ok, detail);
    passtring("Test Aborted!");
    NoteTestAborted();
}

std::string TooFastDetail(std::uint32_t arrays, const char* test_name) {
    char text[256];
    if (MultiThreadedPasses())
        std::snprintf(text, sizeof text,
                      "%u arrays were sorted within %u ms; this machine is too fast for the "
                      "multi-threaded %s; a single-threaded run times it",
                      arrays, global_min_ticks, test_name);
    else
        std::snprintf(text, sizeof text,
                      "%u arrays were sorted within %u ms; this machine is too fast for the %s",
                      arrays, global_min_ticks, test_name);
    return text;
}

std::uint32_t RunPass(const PassJobs& jobs) {
    if (FatalShutdownRequested()) return kFailedPass;
    ThreadSlots slots(jobs.count);
    if (!slots.ok()) {
        const char* text = slots.handles_ok() && jobs.fatal_memory_text_ids
                               ? jobs.fatal_memory_text_ids
                               : jobs.fatal_memory_text;
        platform::ShowMessage(text, "Fatal Memory Exception", platform::MessageIcon::Error);
        RequestFatalShutdown();
        return kFailedPass;
    }
    if (jobs.prepare) jobs.prepare();
    if (jobs.ready && !jobs.ready()) return kFailedPass;
    MinimiseHeap();

    PassObserver* const observer = g_observer;
    const bool multi_threaded = MultiThreadedPasses();
    if (observer) observer->Begins(jobs.count, multi_threaded);

    if (!multi_threaded) {
        Stopwatch clock;
        if (observer) observer->ClockStarted();
        for (std::uint32_t j = 0; j < jobs.count; ++j) {
            if (observer)
                observer->Watch(j, [&jobs, j] { jobs.run_in_place(j); })();
            else
                jobs.run_in_place(j);
        }
        if (jobs.before_stop) jobs.before_stop();
        const std::uint32_t elapsed = clock.Stop();
        if (observer) observer->ClockStopped();
        return Noted(elapsed, clock);
    }

    std::vector<platform::GatedThread*> workers;
    workers.reserve(jobs.count);
    int local_cursor = 1;
    int& k = jobs.next_processor ? *jobs.next_processor : local_cursor;
    const int processors = PassProcessors();
    // Worker j is created held, at below-normal priority and on the next processor of
    // the round, so that neither priority nor affinity changes once it runs.
    auto create = [&](std::uint32_t j) -> platform::GatedThread* {
        platform::GatedThread& worker = slots.handle(j);
        WorkerBody body = jobs.make_worker(j);
        if (observer) body = observer->Watch(j, std::move(body));
        if (k < 1 || k > processors) k = 1;
        worker = CreateWorkerOnProcessor(std::move(body), k, jobs.worker_stack_bytes);
        if (!worker.valid()) return nullptr;
        k = NextProcessor(k, processors);
        return &worker;
    };
    auto fail = [&] {
        slots.ReleaseAll();  // started workers finish; gated ones are dismissed unrun
        platform::ShowMessage("Operation Failed!", "Thread Exception",
                              platform::MessageIcon::Error);
        return kFailedPass;
    };

    std::optional<Stopwatch> clock;
    if (jobs.start_inside_timing) {
        clock.emplace();
        if (observer) observer->ClockStarted();
        for (std::uint32_t j = 0; j < jobs.count; ++j) {
            platform::GatedThread* worker = create(j);
            if (!worker) return fail();
            worker->Release();
            workers.push_back(worker);
        }
        if (observer) observer->Released();
    } else {
        for (std::uint32_t j = 0; j < jobs.count; ++j) {
            platform::GatedThread* worker = create(j);
            if (!worker) return fail();
            workers.push_back(worker);
        }
        clock.emplace();
        if (observer) observer->ClockStarted();
        for (platform::GatedThread* worker : workers) worker->Release();
        if (observer) observer->Released();
    }
    // At the bound the clock is read at once; late workers are waited for below.
    platform::WaitForAll(workers, jobs.wait_bound_ms);
    if (jobs.before_stop) jobs.before_stop();
    const std::uint32_t elapsed = clock->Stop();
    if (observer) observer->ClockStopped();
    // The ids are the threads' own, known once they have begun; taken after the clock.
    for (std::uint32_t j = 0; j < jobs.count; ++j) slots.id(j) = slots.handle(j).id();
    slots.ReleaseAll();
    // A worker whose body threw (its box has been shown) did not do its share.
    for (const platform::GatedThread* worker : workers)
        if (worker->failed()) return kFailedPass;
    return Noted(elapsed, *clock);
}

}  // namespace kx
