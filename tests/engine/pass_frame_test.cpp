/*
 * Drives passes: numbered jobs that run either in order on the calling thread or each on a worker
 * of its own, with the elapsed time returned in ticks. A test picks the mode and processors
 * through settings kept outside PassJobs, fills in a PassJobs, calls RunPass and then reads what
 * the jobs recorded, the boxes in messages and the printed lines(). Failures are provoked by
 * arming a platform fault point just before the pass. Other tests feed scripted tick values to the
 * timed loop and the calibration, which take a pass as a callable that returns its ticks.
 */
#include "main/engine/pass_frame.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/processor_info.h"
#include "platform/stop_request.h"
#include "platform/tick_clock.h"
#include "support/engine_fixture.h"
#include "support/thread_state.h"

namespace {

using namespace std::chrono_literals;

using kxtest::CpusOfThisThread;
int CurrentNice() {
    return kxtest::NiceOfThisThread();
}

// Holds the record that jobs write and test bodies read. Workers write under the mutex; the tests
// read without it after RunPass has returned, which relies on RunPass waiting for the workers it
// started.
class PassFrameTest : public kxtest::EngineTest {
  protected:
    // A pass whose job j records which thread and CPU ran it.
    kx::PassJobs RecordingPass(std::uint32_t count) {
        // Sized before any job can run, since Record indexes by job number. The order list is not
        // reset here, so a test that makes several passes clears it itself.
        seen_threads.assign(count, {});
        kx::PassJobs jobs;
        jobs.count = count;
        jobs.prepare = [this] { prepared = std::this_thread::get_id(); };
        jobs.run_in_place = [this](std::uint32_t j) { Record(j); };
        // Building the body records nothing; Record is called when the body runs, so the id it
        // stores is that of the thread running the job.
        jobs.make_worker = [this](std::uint32_t j) -> kx::WorkerBody {
            return [this, j] { Record(j); };
        };
        return jobs;
    }
    void Record(std::uint32_t j) {
        std::lock_guard lock(mutex);
        seen_threads[j] = std::this_thread::get_id();
        order.push_back(j);
    }

    std::mutex mutex;
    // Indexed by job number; a default id means that the job did not run.
    std::vector<std::thread::id> seen_threads;
    // Job numbers in the order in which they took the lock, which for workers may be any order.
    std::vector<std::uint32_t> order;
    // Stays a default id until a preparation runs, which lets a test show that a pass failed
    // before that step.
    std::thread::id prepared;
};

TEST(NextProcessor, GoesRoundRobinFromOne) {
    std::vector<int> got;
    int k = 1;
    for (int j = 0; j < 10; ++j) {
        got.push_back(k);
        k = kx::NextProcessor(k, 4);
    }
    // Processor numbers start at 1, so with four of them the successor of 4 is 1, not 0.
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 1, 2, 3, 4, 1, 2}));
    EXPECT_EQ(kx::NextProcessor(1, 1), 1);
}

TEST(AddTicks, SaturatesSoThatAFailedPassEndsTheLoop) {
    EXPECT_EQ(kx::AddTicks(0, 61), 61u);
    EXPECT_EQ(kx::AddTicks(0, kx::kFailedPass), kx::kFailedPass);
    EXPECT_EQ(kx::AddTicks(4999, kx::kFailedPass), kx::kFailedPass);
    // In 32 bits this sum would wrap round to 0x10 and a timed loop would go on; the saturated
    // value ends it.
    EXPECT_EQ(kx::AddTicks(0xFFFFFFF0u, 0x20), kx::kFailedPass);
}

TEST_F(PassFrameTest, SingleThreadedPassRunsTheJobsInOrderOnTheCallingThread) {
    kx::SetMultiThreadedPasses(false);
    std::uint32_t elapsed = kx::RunPass(RecordingPass(5));
    EXPECT_LT(elapsed, 1000u);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{0, 1, 2, 3, 4}));
    for (auto id : seen_threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(prepared, std::this_thread::get_id());
}

TEST_F(PassFrameTest, MultiThreadedPassRunsEveryJobOnItsOwnWorker) {
    kx::SetMultiThreadedPasses(true);
    kx::SetPassProcessors(platform::ProcessorCount());
    kx::RunPass(RecordingPass(6));
    // A worker shared by two jobs would leave fewer than six ids, and a job run by the caller
    // would put the caller's own id in the set.
    std::set<std::thread::id> distinct(seen_threads.begin(), seen_threads.end());
    EXPECT_EQ(distinct.size(), 6u);
    EXPECT_EQ(distinct.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(order.size(), 6u);
    EXPECT_TRUE(messages.messages().empty());
}

// In both start orders (started before the clock, or created and started inside it)
// every worker runs its job on its processor of the round and at below-normal priority,
// the level of the test run's thread that runs the pass, not a step below it.
TEST_F(PassFrameTest, WorkersArePinnedRoundRobinToTheProcessors) {
    kx::SetMultiThreadedPasses(true);
    const int processors = platform::ProcessorCount();
    kx::SetPassProcessors(processors);
    // A higher nice value means a lower priority, so one step below a thread at 0 is 1; 19 is the
    // lowest priority Linux offers, hence the cap.
    const int expected_nice = std::min(CurrentNice() + 1, 19);
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "started inside the timing" : "started before the clock");
        // Two full rounds and one more, so that the numbering has to wrap: with 4 processors there
        // are 9 jobs, and worker 8 is back on processor 1.
        const std::uint32_t jobs = static_cast<std::uint32_t>(2 * processors + 1);
        std::vector<int> cpus(jobs, -1);
        // Outside the range of nice values, as -1 above is no CPU number, so a worker that never
        // ran fails the comparisons below.
        std::vector<int> nices(jobs, -100);
        kx::PassJobs pass;
        pass.count = jobs;
        pass.start_inside_timing = inside;
        pass.make_worker = [&](std::uint32_t j) -> kx::WorkerBody {
            return [&, j] {
                cpus[j] = sched_getcpu();
                nices[j] = CurrentNice();
            };
        };
        // The pass runs as in a test run: on a thread of its own at below normal.
        std::uint32_t elapsed = kx::kFailedPass;
        int runner_nice = -100;
        auto runner = platform::GatedThread::Create([&] {
            runner_nice = CurrentNice();
            elapsed = kx::RunPass(pass);
        });
        ASSERT_TRUE(runner.valid());
        // Lowered before Release lets the body go on, so RunPass already starts from the reduced
        // priority.
        runner.SetBelowNormalPriority();
        runner.Release();
        runner.Join();
        EXPECT_NE(elapsed, kx::kFailedPass);
        // Confirms the runner's own level first. The workers must then show the same value; one
        // lowered again relative to the runner would be a step higher.
        EXPECT_EQ(runner_nice, expected_nice);
        for (std::uint32_t j = 0; j < jobs; ++j) {
            // Worker j belongs to processor number j % processors + 1, so with 4 processors worker
            // 5 expects number 2. The number is looked up among the allowed CPUs because kernel
            // CPU numbers start at 0 and the allowed set may have gaps.
            EXPECT_EQ(cpus[j], *platform::CpuForProcessorNumber(
                                   platform::AllowedCpus(), static_cast<int>(j % processors) + 1))
                << "worker " << j;
            EXPECT_EQ(nices[j], expected_nice) << "worker " << j;
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

// A refused pin shows the affinity box; that worker runs unpinned, the pass goes on and
// the next worker takes the next processor.
TEST_F(PassFrameTest, ARefusedPinShowsTheAffinityBoxAndTheWorkerRunsUnpinned) {
    kx::SetMultiThreadedPasses(true);
    const int processors = platform::ProcessorCount();
    kx::SetPassProcessors(processors);
    for (bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "started inside the timing" : "started before the clock");
        messages.clear();
        // Three workers: one pinned before the refusal, the refused one, and one after it.
        std::vector<int> cpus(3, -1);
        std::vector<int> allowed(3, 0);
        kx::PassJobs pass;
        pass.count = 3;
        pass.start_inside_timing = inside;
        pass.make_worker = [&](std::uint32_t j) -> kx::WorkerBody {
            return [&, j] {
                cpus[j] = sched_getcpu();
                allowed[j] = CpusOfThisThread();
            };
        };
        // The number is how many calls still succeed before the fault: worker 0 is pinned and
        // worker 1 is refused.
        platform::fault::Arm(platform::fault::Point::Affinity, 1);
        EXPECT_NE(kx::RunPass(pass), kx::kFailedPass);
        platform::fault::DisarmAll();
        const auto& cpu_of = [](int k) {
            return *platform::CpuForProcessorNumber(platform::AllowedCpus(), k);
        };
        EXPECT_EQ(cpus[0], cpu_of(1));
        EXPECT_EQ(allowed[0], 1);
        // A pinned worker is allowed one CPU, while the refused one keeps as many as the test's
        // own thread. Which CPU it ran on is not compared, since it may be any of them.
        EXPECT_EQ(allowed[1], CpusOfThisThread()) << "the refused worker is pinned";
        // The refused worker still uses up its turn: with 4 processors worker 2 runs on number 3,
        // and with 2 it wraps to number 1.
        EXPECT_EQ(cpus[2], cpu_of(2 % processors + 1));
        EXPECT_EQ(allowed[2], 1);
        kxtest::ExpectMessages(messages, {{"Process Affinity Error!", "Thread Exception!",
                                           platform::MessageIcon::Warning}});
    }
}

TEST_F(PassFrameTest, CursorContinuesAcrossPassesWhenTheKernelKeepsIt) {
    kx::SetMultiThreadedPasses(true);
    const int n = platform::ProcessorCount();
    kx::SetPassProcessors(n);
    // Owned by the caller so that it outlives each PassJobs, which is built anew for every pass.
    int cursor = 1;
    std::vector<int> cpus;
    for (int pass_no = 0; pass_no < 3; ++pass_no) {
        kx::PassJobs pass;
        pass.count = 1;
        // Each pass has a single job, so without the shared cursor there would be nothing to carry
        // the round from one pass to the next.
        pass.next_processor = &cursor;
        pass.make_worker = [&](std::uint32_t) -> kx::WorkerBody {
            // Needs no lock: a pass has one worker, and the next pass starts after the previous
            // one has returned.
            return [&] { cpus.push_back(sched_getcpu()); };
        };
        kx::RunPass(pass);
    }
    ASSERT_EQ(cpus.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cpus[i], *platform::CpuForProcessorNumber(platform::AllowedCpus(), i % n + 1));
    // Left at the processor the next pass would use: with 2 processors the passes ran on 1, 2 and
    // 1, and the cursor stands at 2.
    EXPECT_EQ(cursor, 3 % n + 1);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PassFrameTest, WorkerThatCannotBeCreatedFailsThePassAndNoJobRuns) {
    kx::SetMultiThreadedPasses(true);
    kx::SetPassProcessors(platform::ProcessorCount());
    // Three workers are created and the fourth is refused.
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 3);
    EXPECT_EQ(kx::RunPass(RecordingPass(6)), kx::kFailedPass);
    // Empty although three workers already existed: when workers start before the clock, none may
    // enter its job until all of them have been created.
    EXPECT_TRUE(order.empty());
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
    // A missing thread costs this pass alone, unlike a missing array, which requests the shutdown
    // of the program.
    EXPECT_FALSE(kx::FatalShutdownRequested());
}

class PassFrameMissingArrayTest : public kxtest::PerCase<PassFrameTest, int> {};

TEST_P(PassFrameMissingArrayTest, MissingHandleArraysTakeTheFatalMemoryPath) {
    const int skip = GetParam();  // the handle array, then the id array
    // Lets that many allocations through first, so 0 refuses the handle array and 1 refuses the id
    // array.
    platform::fault::Arm(platform::fault::Point::Allocation, skip);
    kx::PassJobs pass = RecordingPass(3);
    // The two texts differ in the case of one letter, so the check on the box shows that it
    // carries the text given by the pass.
    pass.fatal_memory_text = skip == 0 ? "Allocation Error!" : "Allocation error!";
    EXPECT_EQ(kx::RunPass(pass), kx::kFailedPass);
    EXPECT_TRUE(order.empty());
    // Both arrays are obtained before the preparation, so a pass that lacks one never gets as far
    // as calling it.
    EXPECT_EQ(prepared, std::thread::id());
    EXPECT_TRUE(kx::FatalShutdownRequested());
    kxtest::ExpectMessages(messages, {{pass.fatal_memory_text, "Fatal Memory Exception",
                                       platform::MessageIcon::Error}});
    EXPECT_EQ(lines(), std::vector<std::string>{"Out of Memory"});
    // Once shutdown is requested no further pass runs.
    EXPECT_EQ(kx::RunPass(RecordingPass(1)), kx::kFailedPass);
    EXPECT_TRUE(order.empty());
}

INSTANTIATE_TEST_SUITE_P(Arrays, PassFrameMissingArrayTest, ::testing::Values(0, 1));

TEST_F(PassFrameTest, BoundedWaitTimesThePassAtTheBoundAndStillWaitsForTheWorker) {
    kx::SetMultiThreadedPasses(true);
    kx::SetPassProcessors(platform::ProcessorCount());
    std::atomic<bool> finished{false};
    kx::PassJobs pass;
    pass.count = 1;
    // Well below the worker's 600 ms, so the elapsed time tells which of the two stopped the
    // clock.
    pass.wait_bound_ms = 100;
    pass.make_worker = [&](std::uint32_t) -> kx::WorkerBody {
        return [&] {
            std::this_thread::sleep_for(600ms);
            finished = true;
        };
    };
    std::uint32_t elapsed = kx::RunPass(pass);
    EXPECT_GE(elapsed, 100u);
    // The clock stops at the bound; had it stopped at the worker's end, the result would be 600 or
    // more.
    EXPECT_LT(elapsed, 600u);
    EXPECT_TRUE(finished);  // never killed: waited for before the pass returned
}

TEST_F(PassFrameTest, TimedLoopRunsUntilTheRequestedSecondsAndCountsUnits) {
    std::vector<std::uint32_t> ticks{400, 300, 350, 10};
    std::size_t next = 0;
    // One second is the target and 2.5 the units credited for each pass, so three passes give 7.5.
    // The fourth tick value must stay unused.
    kx::TimedRun run = kx::RunTimedPasses(
        1, [&] { return ticks[next++]; }, 2.5);
    EXPECT_EQ(next, 3u);  // 400 + 300 + 350 = 1050 ticks >= 1 s
    EXPECT_EQ(run.accumtime, 1050u);
    EXPECT_EQ(run.iterations, 7.5);

    next = 0;
    ticks = {30, kx::kFailedPass, 5};
    run = kx::RunTimedPasses(5, [&] { return ticks[next++]; });
    // The failed pass saturates the total far beyond 5 seconds, so the loop ends there and the
    // third value is never asked for.
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(run.accumtime, kx::kFailedPass);
}

TEST_F(PassFrameTest, TimedLoopEndsAfterThePassInWhichAStopIsAsked) {
    std::size_t passes = 0;
    // At 10 ticks a pass the 1000 seconds are far away, so it is the stop request that ends this
    // loop.
    const kx::TimedRun run = kx::RunTimedPasses(1000, [&] {
        if (++passes == 2) platform::RequestStop();
        return 10u;
    });
    EXPECT_EQ(passes, 2u);
    // The pass during which the stop was asked still counts: 10 + 10.
    EXPECT_EQ(run.accumtime, 20u);
}

TEST_F(PassFrameTest, TimedLoopEndsOnWholeTicksAndSumsThePassesMicroseconds) {
    // Each pass notes its ticks and the microseconds of the same span; a pass that notes
    // nothing counts as its ticks. Whole ticks decide the end: 400 + 300 + 300 = 1000.
    struct Pass {
        std::uint32_t ticks;
        std::int64_t us;  // negative: the pass notes no precise time
    };
    const std::vector<Pass> passes{{400, 400900}, {300, -1}, {300, 299100}, {5, 5000}};
    std::size_t next = 0;
    kx::TimedRun run = kx::RunTimedPasses(1, [&] {
        const Pass& p = passes[next++];
        // Noted inside the pass, before its ticks are returned, so that the loop can match the
        // precise time to that pass.
        if (p.us >= 0) kx::NotePassTime(p.ticks, p.us);
        return p.ticks;
    });
    // After two passes the sum is 700 ticks; the third brings it to exactly 1000, which is enough,
    // so the target itself counts as reached.
    EXPECT_EQ(next, 3u);
    EXPECT_EQ(run.accumtime, 1000u);
    // The second pass noted nothing and counts as 300 ticks of 1000 microseconds. The three add up
    // to 1000000, which is the 1.0 second below.
    EXPECT_EQ(run.microseconds, 400900 + 300000 + 299100);
    EXPECT_DOUBLE_EQ(run.seconds(), 1.0);

    // A failed pass ends the run with the saturated ticks' seconds, whatever the passes
    // before it measured, so the rate stays near zero.
    next = 0;
    const std::vector<std::uint32_t> ticks{30, kx::kFailedPass};
    run = kx::RunTimedPasses(5, [&] {
        if (next == 0) kx::NotePassTime(30, 30400);
        return ticks[next++];
    });
    // The 30400 microseconds noted by the first pass must not be used here: so short a time would
    // turn a failed run into a very high rate.
    EXPECT_EQ(run.seconds(), kx::TicksToFracSecs(kx::kFailedPass));
}

TEST_F(PassFrameTest, APassWithinOneTickStillHasItsSeconds) {
    // A job that lasts at least 200 microseconds; passes are made until one starts and
    // ends within the same tick, and that pass still has its own seconds.
    auto spin = [] {
        const std::int64_t until = platform::ClockMicroseconds() + 200;
        while (platform::ClockMicroseconds() < until) {
        }
    };
    for (int multi : {0, 1}) {
        kx::SetMultiThreadedPasses(multi == 1);
        kx::PassJobs pass;
        pass.count = 1;
        // Both ways of running the job are filled in, since the mode decides which of them the
        // pass uses.
        pass.run_in_place = [&](std::uint32_t) { spin(); };
        pass.make_worker = [&](std::uint32_t) -> kx::WorkerBody { return spin; };
        bool within_a_tick = false;
        // A tick is a millisecond and the job takes at least a fifth of one, so some passes cross
        // a tick edge by chance; many attempts make it very likely that one does not.
        for (int attempt = 0; attempt < 10000 && !within_a_tick; ++attempt) {
            std::int64_t us = 0;
            // A nonzero result means that the tick changed during the pass, which is not the case
            // wanted here.
            if (kx::TimeOnePass([&] { return kx::RunPass(pass); }, &us) != 0) continue;
            within_a_tick = true;
            EXPECT_GE(us, 200) << multi;
            // A pass that starts and ends within one tick cannot have lasted a whole millisecond.
            EXPECT_LT(us, 1000) << multi;
        }
        // Without this the test would pass unnoticed if no attempt had ever reached the checks
        // above.
        EXPECT_TRUE(within_a_tick) << multi;
    }
}

TEST_F(PassFrameTest, AbortedTestShowsTheMemoryBoxAndWritesTestAborted) {
    kx::AbortTestForMemory();
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Memory Exception", platform::MessageIcon::Error}});
    EXPECT_EQ(lines(), std::vector<std::string>{"Test Aborted!"});
    EXPECT_TRUE(kx::TestAbortedThisRun());
}

}  // namespace

namespace {

TEST_F(PassFrameTest, APassCalledOffAfterItsPreparationRunsNoJob) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        kx::SetPassProcessors(platform::ProcessorCount());
        // The fixture lives through both modes, so jobs recorded in the first would show up in the
        // second.
        order.clear();
        kx::PassJobs pass = RecordingPass(3);
        // Asked after prepare has run. Answering false gives a failed pass without any box, unlike
        // the failures of threads or memory.
        pass.ready = [] { return false; };
        EXPECT_EQ(kx::RunPass(pass), kx::kFailedPass);
        EXPECT_TRUE(order.empty());
        EXPECT_EQ(prepared, std::this_thread::get_id());
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(PassFrameTest, WorkersStartedInsideTheTimingRunAndAFailureWaitsForTheStartedOnes) {
    kx::SetMultiThreadedPasses(true);
    kx::SetPassProcessors(platform::ProcessorCount());
    kx::PassJobs pass = RecordingPass(5);
    pass.start_inside_timing = true;
    EXPECT_NE(kx::RunPass(pass), kx::kFailedPass);
    EXPECT_EQ(order.size(), 5u);

    order.clear();
    // Workers 0 and 1 are created and the third creation fails. Here workers start as they are
    // created, so those two are already at work and must be waited for.
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 2);
    EXPECT_EQ(kx::RunPass(pass), kx::kFailedPass);
    // The two started before the failure ran to their end; none after it started.
    std::vector<std::uint32_t> ran = order;
    // Workers may finish in any order, so the record is sorted before it is compared.
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<std::uint32_t>{0, 1}));
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
}

// Records what the frame tells it, in order; each job's event is written by the body it
// handed back, right before the job itself.
class RecordingObserver : public kx::PassObserver {
  public:
    void Begins(std::uint32_t jobs, bool multi) override {
        Note("begins " + std::to_string(jobs) + (multi ? " multi" : " single"));
    }
    kx::WorkerBody Watch(std::uint32_t j, kx::WorkerBody job) override {
        // The returned body owns the job and is run in its place, so it has to call the job
        // itself; otherwise the pass would go through without doing its work.
        return [this, j, job = std::move(job)] {
            Note("job " + std::to_string(j));
            job();
        };
    }
    void ClockStarted() override { Note("clock"); }
    void Released() override { Note("released"); }
    void ClockStopped() override { Note("stopped"); }

    std::vector<std::string> events;

  private:
    void Note(std::string event) {
        // Workers report their jobs at the same time, and an unguarded push_back from several
        // threads would corrupt the vector.
        std::lock_guard lock(mutex_);
        events.push_back(std::move(event));
    }
    std::mutex mutex_;
};

TEST_F(PassFrameTest, AnObserverSeesEveryJobOnceBetweenTheClockReadings) {
    struct Case {
        int mode;
        bool start_inside_timing;
        std::vector<std::string> outline;  // the events other than the jobs, in order
    };
    // A single-threaded pass has no workers to release, so its outline lacks that event. Both
    // start orders of the multi-threaded pass give the same outline.
    const Case cases[] = {
        {0, false, {"begins 3 single", "clock", "stopped"}},
        {1, false, {"begins 3 multi", "clock", "released", "stopped"}},
        {1, true, {"begins 3 multi", "clock", "released", "stopped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << c.mode << " inside " << c.start_inside_timing);
        kx::SetMultiThreadedPasses(c.mode == 1);
        kx::SetPassProcessors(platform::ProcessorCount());
        order.clear();
        RecordingObserver observer;
        kx::SetPassObserver(&observer);
        kx::PassJobs pass = RecordingPass(3);
        pass.start_inside_timing = c.start_inside_timing;
        EXPECT_NE(kx::RunPass(pass), kx::kFailedPass);
        // The observer is a local of this round, so it is withdrawn before it is destroyed; a
        // later pass would otherwise call into a dead object.
        kx::SetPassObserver(nullptr);

        std::vector<std::uint32_t> ran = order;
        std::sort(ran.begin(), ran.end());
        EXPECT_EQ(ran, (std::vector<std::uint32_t>{0, 1, 2}));  // each job once, through its watch
        std::vector<std::string> outline, jobs;
        const auto& events = observer.events;
        // Finding the prefix at position 0 sends "job 2" to jobs and "clock" to outline. They are
        // split because job events may fall at varying places among the others.
        for (const auto& e : events) (e.rfind("job ", 0) == 0 ? jobs : outline).push_back(e);
        EXPECT_EQ(outline, c.outline);
        std::sort(jobs.begin(), jobs.end());
        EXPECT_EQ(jobs, (std::vector<std::string>{"job 0", "job 1", "job 2"}));
        const auto clock = std::find(events.begin(), events.end(), "clock");
        const auto stopped = std::find(events.begin(), events.end(), "stopped");
        for (const auto& job : jobs) {
            const auto at = std::find(events.begin(), events.end(), job);
            // Vector iterators compare by position, so this asks that the job lie strictly between
            // the two readings. A job event that is absent is found at end() and fails.
            EXPECT_TRUE(at > clock && at < stopped) << job;
        }
    }
    // Without an observer nothing is watched; the pass runs as before.
    order.clear();
    EXPECT_NE(kx::RunPass(RecordingPass(2)), kx::kFailedPass);
    EXPECT_EQ(order.size(), 2u);
}

TEST_F(PassFrameTest, TimedLoopTakesTheUnitsEachPassReports) {
    std::vector<std::uint32_t> ticks{600, 500};
    std::size_t next = 0;
    // This form of the callable reports its own units through the pointer, so no fixed number per
    // pass is given: 10 and then 20 make 30.
    kx::TimedRun run = kx::RunTimedPasses(1, [&](double* units) {
        *units = 10.0 * (next + 1);
        return ticks[next++];
    });
    EXPECT_EQ(run.iterations, 30.0);
    EXPECT_EQ(run.accumtime, 1100u);
}

}  // namespace

namespace {

// A calibration that reaches its largest count without a pass longer than
// global_min_ticks ends the test the memory way, but the box says why.
TEST_F(PassFrameTest, ACalibrationThatReachesItsLargestCountTellsThatTheMachineIsTooFast) {
    // The values 60 and 61 lie on either side of the limit: a pass of 60 ticks is still too short
    // to time, one of 61 is long enough.
    const struct {
        int mode;
        std::uint32_t ticks;  // of every calibration pass
        const char* detail;   // null: the calibration ends normally at the largest count
    } cases[] = {
        {1, 60,
         "5 arrays were sorted within 60 ms; this machine is too fast for the multi-threaded "
         "numeric sort; a single-threaded run times it"},
        {0, 60, "5 arrays were sorted within 60 ms; this machine is too fast for the numeric sort"},
        {1, 61, nullptr},
    };
    for (const auto& c : cases) {
        messages.clear();
        // Text and run status outlive a case, so they are reset here; otherwise lines() and
        // TestAbortedThisRun would still show the case before.
        kx::szGreeting().Clear();
        kx::ResetRunStatus();
        kx::SetMultiThreadedPasses(c.mode == 1);
        std::uint16_t count = 0;
        int passes = 0;
        kx::WorkBlock block;
        const bool calibrated = kx::CalibrateCount<std::uint16_t>(
            0, count, kx::CountLimit{5, "numeric sort"},
            [](std::uint16_t n) { return kx::WorkBlock(64u * n); }, block,
            [&] {
                ++passes;
                // Four short passes push the calibration on to its largest count, and the fifth
                // pass alone decides between success and failure.
                return passes < 5 ? 10u : c.ticks;
            });
        EXPECT_EQ(passes, 5);
        if (!c.detail) {
            EXPECT_TRUE(calibrated);
            // Reaching the largest count is no failure in itself: a long enough pass there leaves
            // the count at 5 and shows nothing.
            EXPECT_EQ(count, 5);
            EXPECT_TRUE(messages.messages().empty());
            EXPECT_TRUE(lines().empty());
            continue;
        }
        EXPECT_FALSE(calibrated);
        kxtest::ExpectMessages(
            messages, {{"Allocation Error!", "Memory Exception", platform::MessageIcon::Error}});
        // Fatal to the test on purpose, since the next line indexes the first message.
        ASSERT_EQ(messages.messages().size(), 1u);
        EXPECT_EQ(messages.messages()[0].detail, c.detail);
        EXPECT_EQ(lines(), std::vector<std::string>{"Test Aborted!"});
        EXPECT_TRUE(kx::TestAbortedThisRun());
    }
}

// A real allocation that fails is a memory shortage: the box carries no reason of its own.
TEST_F(PassFrameTest, ACalibrationWhoseBlockCannotBeHadShowsTheBoxWithoutADetail) {
    kx::SetMultiThreadedPasses(true);
    std::uint16_t count = 0;
    kx::WorkBlock block;
    // The block maker returns an empty block, which is how a failed allocation shows itself. Limit
    // and name are those of the test above, so the empty detail below is what tells the two causes
    // apart.
    const bool calibrated = kx::CalibrateCount<std::uint16_t>(
        0, count, kx::CountLimit{5, "numeric sort"}, [](std::uint16_t) { return kx::WorkBlock(); },
        block, [] { return 10u; });
    EXPECT_FALSE(calibrated);
    ASSERT_EQ(messages.messages().size(), 1u);
    EXPECT_EQ(messages.messages()[0].text, "Allocation Error!");
    EXPECT_EQ(messages.messages()[0].detail, "");
}

}  // namespace

namespace {

// A worker whose body throws shows the program's own box, with the exception's text as
// the detail, and fails its pass; the other workers finish and the program goes on.
TEST_F(PassFrameTest, WorkerThatThrowsFailsThePassWithTheProgramsOwnBox) {
    kx::SetMultiThreadedPasses(true);
    kx::SetPassProcessors(platform::ProcessorCount());
    kx::PassJobs pass = RecordingPass(4);
    // Replaces the recording body. Worker 2 throws before it reaches Record, so the three others
    // are the ones that leave an entry.
    pass.make_worker = [this](std::uint32_t j) -> kx::WorkerBody {
        return [this, j] {
            // An exception that escapes a C++ thread ends the whole program, so it has to be
            // caught on the worker and reported from there as a failed pass.
            if (j == 2) throw std::runtime_error("no room for the table");
            Record(j);
        };
    };
    EXPECT_EQ(kx::RunPass(pass), kx::kFailedPass);
    EXPECT_EQ(order.size(), 3u);
    kxtest::ExpectMessages(messages, {{"The operation ended with an unexpected error.",
                                       "Thread Exception", platform::MessageIcon::Error}});
    EXPECT_EQ(messages.messages().at(0).detail, "no room for the table");
}

}  // namespace
