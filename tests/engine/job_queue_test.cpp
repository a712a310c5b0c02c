/*
 * Exercises a queue that receives its jobs once, as a vector of callables, and is drained by
 * whichever threads call RunUntilEmpty. The tests go from one taker, through two takers with one
 * of them stuck, to eight at once, and end with a bounded wait for the last job. The jobs write
 * into locals of the test by reference, so a test that starts takers joins them before it returns.
 */
#include "main/engine/job_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Jobs that count how often each of them ran.
struct CountedJobs {
    explicit CountedJobs(std::size_t count) : runs(count) {}
    // The jobs keep a pointer to this object, so it must outlive the queue that runs them.
    std::vector<std::function<void()>> Make() {
        std::vector<std::function<void()>> jobs;
        for (std::size_t j = 0; j < runs.size(); ++j) jobs.push_back([this, j] { ++runs[j]; });
        return jobs;
    }
    bool EachRanOnce() const {
        for (const auto& r : runs)
            if (r != 1) return false;
        return true;
    }
    // Atomic so that two takers running the same job would leave a 2 instead of losing a count.
    // The counts start at zero, and a skipped job is caught as well as a repeated one.
    std::vector<std::atomic<int>> runs;
};

}  // namespace

TEST(JobQueue, OneTakerRunsEveryJobInOrderAndALaterTakerFindsNone) {
    std::vector<int> order;
    std::vector<std::function<void()>> jobs;
    for (int j = 0; j < 5; ++j) jobs.push_back([&order, j] { order.push_back(j); });
    kx::JobQueue queue(std::move(jobs));
    queue.RunUntilEmpty();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    queue.RunUntilEmpty();
    EXPECT_EQ(order.size(), 5u);
}

// While the first job holds its taker, the other taker runs all the rest.
TEST(JobQueue, AFreeTakerRunsTheRemainingJobsWhileAnotherIsHeld) {
    constexpr int kJobs = 6;
    std::atomic<bool> first_taken{false};
    std::atomic<int> others_done{0};
    // Each job writes a slot of its own, so no lock is needed; the slots are read after both
    // joins.
    std::vector<std::thread::id> ran_on(kJobs);
    std::vector<std::function<void()>> jobs;
    jobs.push_back([&] {
        ran_on[0] = std::this_thread::get_id();
        first_taken = true;
        first_taken.notify_all();
        while (others_done < kJobs - 1) std::this_thread::yield();
    });
    for (int j = 1; j < kJobs; ++j)
        jobs.push_back([&, j] {
            ran_on[j] = std::this_thread::get_id();
            ++others_done;
        });
    kx::JobQueue queue(std::move(jobs));
    std::thread held([&] { queue.RunUntilEmpty(); });
    // Returns once job 0 is running on the held thread, so the second taker, started afterwards,
    // can never be the one that gets it.
    first_taken.wait(false);
    std::thread free_taker([&] { queue.RunUntilEmpty(); });
    // Read before the join, because a joined std::thread reports the empty id.
    const std::thread::id free_id = free_taker.get_id();
    free_taker.join();
    held.join();
    EXPECT_NE(ran_on[0], free_id);
    for (int j = 1; j < kJobs; ++j) EXPECT_EQ(ran_on[j], free_id) << "job " << j;
}

TEST(JobQueue, ManyTakersAtOnceRunEachJobExactlyOnce) {
    // With 0 jobs the takers must simply return.
    for (std::size_t count : {0u, 1u, 7u, 5000u}) {
        CountedJobs counted(count);
        kx::JobQueue queue(counted.Make());
        std::atomic<bool> go{false};
        std::vector<std::thread> takers;
        for (int t = 0; t < 8; ++t)
            takers.emplace_back([&] {
                // Holds the takers back so that they reach the queue close together.
                go.wait(false);
                queue.RunUntilEmpty();
            });
        go = true;
        go.notify_all();
        for (auto& t : takers) t.join();
        EXPECT_TRUE(counted.EachRanOnce()) << count << " jobs";
    }
}

TEST(JobQueue, WaitEndsWhenTheLastJobEndsOrAtTheBound) {
    std::atomic<bool> let_go{false};
    // The middle job blocks, so the first wait must run out whether or not the taker has started
    // yet.
    std::vector<std::function<void()>> jobs{[] {}, [&] { let_go.wait(false); }, [] {}};
    kx::JobQueue queue(std::move(jobs));
    std::thread taker([&] { queue.RunUntilEmpty(); });
    EXPECT_FALSE(queue.WaitUntilDone(20));  // the held job has not ended
    let_go = true;
    let_go.notify_all();
    // A generous bound: a working queue returns as soon as the last job ends.
    EXPECT_TRUE(queue.WaitUntilDone(20000));
    EXPECT_TRUE(queue.all_taken());
    taker.join();
}
