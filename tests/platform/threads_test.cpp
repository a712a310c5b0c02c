#include "platform/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/fault_injection.h"
#include "platform/processor_info.h"
#include "support/thread_state.h"

using namespace std::chrono_literals;

TEST(GatedThread, WaitsAtItsGateUntilReleased) {
    std::atomic<int> runs{0};
    auto t = platform::GatedThread::Create([&] { ++runs; });
    ASSERT_TRUE(t.valid());
    EXPECT_NE(t.id(), 0u);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(t.finished());
    t.Release();
    t.Join();
    EXPECT_EQ(runs, 1);
}

TEST(GatedThread, NeverReleasedThreadEndsWithoutRunning) {
    std::atomic<int> runs{0};
    {
        auto t = platform::GatedThread::Create([&] { ++runs; });
        ASSERT_TRUE(t.valid());
    }
    EXPECT_EQ(runs, 0);
}

namespace {
bool ThreadExists(std::uint64_t tid) {
    return std::filesystem::exists("/proc/self/task/" + std::to_string(tid));
}
}  // namespace

// A thread whose body has ended stays until its handle lets it go, so that its exit
// never lies between a pass's release and the end of its jobs; let go, it ends without
// a join.
TEST(GatedThread, AFinishedThreadIsHeldUntilItsHandleLetsItGo) {
    auto t = platform::GatedThread::Create([] {});
    ASSERT_TRUE(t.valid());
    const std::uint64_t tid = t.id();
    t.Release();
    for (int i = 0; i < 500 && !t.finished(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(t.finished());
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(ThreadExists(tid)) << "the thread ended before it was let go";
    t.LetGo();
    for (int i = 0; i < 500 && ThreadExists(tid); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(ThreadExists(tid)) << "the thread let go did not end";
    t.Join();
    EXPECT_FALSE(t.valid());
}

TEST(GatedThread, InjectedCreationFailureGivesEmptyHandle) {
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 1);
    auto first = platform::GatedThread::Create([] {});
    auto second = platform::GatedThread::Create([] {});
    auto third = platform::GatedThread::Create([] {});
    platform::fault::DisarmAll();
    EXPECT_TRUE(first.valid());
    EXPECT_FALSE(second.valid());
    EXPECT_TRUE(third.valid());
}

TEST(GatedThread, PinnedThreadRunsOnItsCpu) {
    int cpu = platform::AllowedCpus().back();
    std::atomic<int> seen{-1};
    auto t = platform::GatedThread::Create([&] { seen = sched_getcpu(); });
    ASSERT_TRUE(t.PinToCpu(cpu));
    t.SetBelowNormalPriority();
    t.Release();
    t.Join();
    EXPECT_EQ(seen, cpu);
}

TEST(GatedThread, PinningToACpuOutsideTheSystemIsRefused) {
    auto t = platform::GatedThread::Create([] {});
    EXPECT_FALSE(t.PinToCpu(-1));
    EXPECT_FALSE(t.PinToCpu(CPU_SETSIZE));
}

namespace {

using kxtest::CpusOfThisThread;
using kxtest::NiceOfThisThread;

// What a thread saw as its body began.
struct FirstSight {
    std::atomic<int> cpu{-1};
    std::atomic<int> cpus{-1};
    std::atomic<int> nice{-100};
};

std::function<void()> Look(FirstSight& sight) {
    return [&sight] {
        sight.cpu = sched_getcpu();
        sight.cpus = CpusOfThisThread();
        sight.nice = NiceOfThisThread();
    };
}

}  // namespace

// Below normal is one level, not a step from the caller: a thread given it by a thread
// at normal priority and one given it by a thread already below normal end at the
// same nice value, whether it takes it as it starts or is given it later.
TEST(GatedThread, BelowNormalIsOneLevelWhoeverGivesIt) {
    const int below_normal = std::min(NiceOfThisThread() + 1, 19);
    struct Case {
        const char* what;
        bool creator_below_normal;
        bool at_start;
    };
    const Case cases[] = {
        {"from a thread at normal, as it starts", false, true},
        {"from a thread at normal, afterwards", false, false},
        {"from a thread below normal, as it starts", true, true},
        {"from a thread below normal, afterwards", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FirstSight sight;
        std::atomic<int> creator_nice{-100};
        auto make = [&] {
            creator_nice = NiceOfThisThread();
            platform::StartOptions options;
            options.below_normal = c.at_start;
            auto t = platform::GatedThread::Create(Look(sight), options);
            if (!t.valid()) return;
            if (!c.at_start) t.SetBelowNormalPriority();
            t.Release();
            t.Join();
        };
        platform::StartOptions creator_options;
        creator_options.below_normal = c.creator_below_normal;
        auto creator = platform::GatedThread::Create(make, creator_options);
        ASSERT_TRUE(creator.valid());
        creator.Release();
        creator.Join();
        EXPECT_EQ(creator_nice, c.creator_below_normal ? below_normal : NiceOfThisThread());
        EXPECT_EQ(sight.nice, below_normal);
    }
}

// Created with a CPU and below-normal priority, a thread runs its body on that CPU only
// and one nice step below its creator at normal priority, every time and for every allowed CPU,
// with nothing done to it between creation and release.
TEST(GatedThread, CreatedPinnedAndLoweredRunsSoFromItsFirstInstruction) {
    const int expected_nice = std::min(NiceOfThisThread() + 1, 19);
    const std::vector<int>& allowed = platform::AllowedCpus();
    const std::size_t count = 4 * allowed.size();
    std::vector<FirstSight> sights(count);
    std::vector<platform::GatedThread> threads;
    for (std::size_t i = 0; i < count; ++i) {
        platform::StartOptions options;
        options.cpu = allowed[i % allowed.size()];
        options.below_normal = true;
        threads.push_back(platform::GatedThread::Create(Look(sights[i]), options));
        ASSERT_TRUE(threads.back().valid());
        EXPECT_TRUE(threads.back().pinned());
    }
    for (auto& t : threads) t.Release();
    for (auto& t : threads) t.Join();
    for (std::size_t i = 0; i < count; ++i) {
        EXPECT_EQ(sights[i].cpu, allowed[i % allowed.size()]) << "thread " << i;
        EXPECT_EQ(sights[i].cpus, 1) << "thread " << i;
        EXPECT_EQ(sights[i].nice, expected_nice) << "thread " << i;
    }
}

// Without options a thread keeps its creator's nice value and processors.
TEST(GatedThread, CreatedWithoutOptionsKeepsTheCreatorsPriorityAndProcessors) {
    FirstSight sight;
    auto t = platform::GatedThread::Create(Look(sight), platform::StartOptions{});
    ASSERT_TRUE(t.valid());
    EXPECT_FALSE(t.pinned());
    t.Release();
    t.Join();
    EXPECT_EQ(sight.nice, NiceOfThisThread());
    EXPECT_EQ(sight.cpus, CpusOfThisThread());
}

// A CPU the system refuses, or an injected affinity refusal, leaves the thread
// unpinned (pinned() says so) and it still runs, lowered, once released.
TEST(GatedThread, RefusedCpuLeavesTheThreadUnpinnedAndRunning) {
    const int expected_nice = std::min(NiceOfThisThread() + 1, 19);
    struct Case {
        const char* what;
        int cpu;
        bool inject;
    };
    const Case cases[] = {
        {"beyond the system's CPU numbers", CPU_SETSIZE, false},
        {"a CPU the machine does not have, refused by the system", CPU_SETSIZE - 1, false},
        {"negative", -1, false},
        {"injected refusal", platform::AllowedCpus().front(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inject) platform::fault::Arm(platform::fault::Point::Affinity, 0);
        FirstSight sight;
        platform::StartOptions options;
        options.cpu = c.cpu;
        options.below_normal = true;
        auto t = platform::GatedThread::Create(Look(sight), options);
        platform::fault::DisarmAll();
        ASSERT_TRUE(t.valid());
        EXPECT_FALSE(t.pinned());
        t.Release();
        t.Join();
        EXPECT_EQ(sight.cpus, CpusOfThisThread());
        EXPECT_EQ(sight.nice, expected_nice);
    }
}

namespace {

// The stack size a gated thread created with `stack_bytes` sees from inside.
std::size_t StackOfAThreadAskingFor(std::size_t stack_bytes) {
    std::atomic<std::size_t> size{0};
    platform::StartOptions options;
    options.stack_bytes = stack_bytes;
    auto t = platform::GatedThread::Create(
        [&] {
            pthread_attr_t attr;
            std::size_t bytes = 0;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                pthread_attr_getstacksize(&attr, &bytes);
                pthread_attr_destroy(&attr);
            }
            size = bytes;
        },
        options);
    if (!t.valid()) return 0;
    t.Release();
    t.Join();
    return size;
}

}  // namespace

// A thread asked for a small stack has at least that much and less than the system's
// default, which a thread asking for none gets.
TEST(GatedThread, StackIsTheOneAskedForOrTheDefault) {
    const std::size_t small = 64 * 1024;
    const std::size_t by_default = StackOfAThreadAskingFor(0);
    const std::size_t asked = StackOfAThreadAskingFor(small);
    EXPECT_GE(by_default, std::size_t{1024 * 1024});
    EXPECT_GE(asked, small);
    EXPECT_LT(asked, by_default);
}

// A pinned, lowered thread is still held at its gate until released, and one never
// released ends without running its body.
TEST(GatedThread, CreatedPinnedStillWaitsAtItsGate) {
    std::atomic<int> runs{0};
    platform::StartOptions options;
    options.cpu = platform::AllowedCpus().front();
    options.below_normal = true;
    {
        auto never = platform::GatedThread::Create([&] { ++runs; }, options);
        ASSERT_TRUE(never.valid());
        EXPECT_NE(never.id(), 0u);  // it has begun and waits at its gate
    }
    EXPECT_EQ(runs, 0);
    auto t = platform::GatedThread::Create([&] { ++runs; }, options);
    EXPECT_NE(t.id(), 0u);
    EXPECT_FALSE(t.finished());
    EXPECT_EQ(runs, 0);
    t.Release();
    t.Join();
    EXPECT_EQ(runs, 1);
}

TEST(WaitForAll, BoundExpiresWhileAThreadRunsAndTheThreadIsStillWaitedFor) {
    std::atomic<bool> done{false};
    auto slow = platform::GatedThread::Create([&] {
        std::this_thread::sleep_for(300ms);
        done = true;
    });
    auto fast = platform::GatedThread::Create([] {});
    std::vector<platform::GatedThread*> set{&slow, &fast};
    slow.Release();
    fast.Release();
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(platform::WaitForAll(set, 50));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 280ms);
    EXPECT_FALSE(done);
    EXPECT_TRUE(platform::WaitForAll(set, std::nullopt));
    EXPECT_TRUE(done);
}

namespace {

// Threads whose bodies each wait for their own signal, so a test decides the order in
// which they finish.
class HeldThreads {
  public:
    explicit HeldThreads(std::size_t count) : go_(count) {
        for (std::size_t i = 0; i < count; ++i)
            threads_.push_back(platform::GatedThread::Create([this, i] { go_[i].wait(false); }));
        for (auto& t : threads_) {
            t.Release();
            set_.push_back(&t);
        }
    }
    ~HeldThreads() {
        for (std::size_t i = 0; i < go_.size(); ++i) Finish(i);
    }
    // Lets thread i end and waits until it has.
    void Finish(std::size_t i) {
        go_[i] = true;
        go_[i].notify_one();
        while (!threads_[i].finished()) std::this_thread::yield();
    }
    const std::vector<platform::GatedThread*>& set() const { return set_; }

  private:
    std::vector<std::atomic<bool>> go_;
    std::vector<platform::GatedThread> threads_;
    std::vector<platform::GatedThread*> set_;
};

constexpr std::uint32_t kNeverMs = 20000;

}  // namespace

TEST(WaitForAll, ReturnsWhenTheLastThreadEndsInEveryOrder) {
    std::vector<std::size_t> order{0, 1, 2, 3};
    do {
        HeldThreads held(order.size());
        std::atomic<bool> returned{false};
        bool all = false;
        std::thread waiter([&] {
            all = platform::WaitForAll(held.set(), kNeverMs);
            returned = true;
        });
        for (std::size_t step = 0; step < order.size(); ++step) {
            held.Finish(order[step]);
            if (step + 1 < order.size()) {
                std::this_thread::sleep_for(1ms);  // room for a wrong wake-up to show
                EXPECT_FALSE(returned) << "returned after " << step + 1 << " of 4 ended";
            }
        }
        waiter.join();
        EXPECT_TRUE(all);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST(WaitForAll, BoundPassesWithLateThreadsRunningThenTheyAreWaitedFor) {
    HeldThreads held(5);
    held.Finish(1);
    held.Finish(3);
    EXPECT_FALSE(platform::WaitForAll(held.set(), 30));
    // A second bounded wait on the same late threads, then they end after both expired.
    EXPECT_FALSE(platform::WaitForAll(held.set(), 0));
    held.Finish(0);
    EXPECT_FALSE(platform::WaitForAll(held.set(), 10));
    std::thread late([&] {
        std::this_thread::sleep_for(20ms);
        held.Finish(4);
        held.Finish(2);
    });
    EXPECT_TRUE(platform::WaitForAll(held.set(), std::nullopt));
    late.join();
    EXPECT_TRUE(platform::WaitForAll(held.set(), 0));
}

TEST(WaitForAll, ThreadsThatEndedBeforeTheWaitAndEmptyHandlesCountAsEnded) {
    auto ended = platform::GatedThread::Create([] {});
    ended.Release();
    while (!ended.finished()) std::this_thread::yield();
    platform::GatedThread empty;
    EXPECT_TRUE(platform::WaitForAll({&ended, &empty, nullptr}, 0));
    EXPECT_TRUE(platform::WaitForAll({}, 0));
}

TEST(WaitForAll, SeveralWaitersOnTheSameThreadsAreAllWoken) {
    HeldThreads held(3);
    std::vector<std::thread> waiters;
    std::atomic<int> woken{0};
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (platform::WaitForAll(held.set(), kNeverMs)) ++woken;
        });
    for (std::size_t i = 0; i < 3; ++i) held.Finish(i);
    for (auto& w : waiters) w.join();
    EXPECT_EQ(woken, 3);
}

// Short bodies end while the waiter is still entering the set, while it tests the count
// and after it sleeps; every round must end with all threads seen.
TEST(WaitForAll, NoWakeUpIsLostWhenThreadsEndDuringTheWait) {
    for (int round = 0; round < 1500; ++round) {
        const std::size_t count = 1 + round % 8;
        std::vector<platform::GatedThread> threads;
        std::vector<platform::GatedThread*> set;
        std::atomic<int> ran{0};
        for (std::size_t i = 0; i < count; ++i)
            threads.push_back(platform::GatedThread::Create([&ran, round] {
                for (int spin = 0; spin < round % 50; ++spin) std::this_thread::yield();
                ++ran;
            }));
        for (auto& t : threads) set.push_back(&t);
        for (auto& t : threads) t.Release();
        ASSERT_TRUE(platform::WaitForAll(set, kNeverMs)) << "round " << round;
        ASSERT_EQ(ran, static_cast<int>(count)) << "round " << round;
    }
}
