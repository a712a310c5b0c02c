#include "platform/threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/fault_injection.h"
#include "platform/processor_info.h"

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
