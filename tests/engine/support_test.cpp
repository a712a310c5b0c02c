/*
 * Checks the engine's low-level helpers: tick conversion and the tick clock, processor masks,
 * zero-filled allocation and pinning threads to processors. Failures are provoked by arming a
 * fault point just before the call, and the fixture then shows whether the helper reported through
 * the text output or a message box. The thread tests create a worker, pin it and only then release
 * it, so that what it observes reflects the pinning.
 */
#include "main/engine/support.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/processor_info.h"
#include "support/engine_fixture.h"

using SupportTest = kxtest::EngineTest;

TEST(TickConversion, WholeAndFractionalSeconds) {
    struct Case {
        std::uint32_t ticks;
        std::uint32_t secs;
        double frac;
    } cases[] = {{0, 0, 0.0},
                 {999, 0, 0.999},
                 {1000, 1, 1.0},
                 {1500, 1, 1.5},
                 {4999, 4, 4.999},
                 {5000, 5, 5.0},
                 {0xFFFFFFFFu, 4294967u, 4294967.295}};
    for (const Case& c : cases) {
        // Whole seconds drop the remainder instead of rounding: 4999 ticks give 4, while the
        // fractional form gives 4.999.
        EXPECT_EQ(kx::TicksToSecs(c.ticks), c.secs) << c.ticks;
        EXPECT_DOUBLE_EQ(kx::TicksToFracSecs(c.ticks), c.frac) << c.ticks;
    }
}

TEST(TickClock, IsMonotonicAndCountsMilliseconds) {
    std::uint32_t a = kx::ReadTicks();
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    std::uint32_t b = kx::ReadTicks();
    // Unsigned subtraction gives the right difference even if the 32-bit counter wraps between the
    // readings. The lower bound allows 5 ms for clock granularity, and the upper one is loose for
    // a busy machine.
    EXPECT_GE(b - a, 115u);
    EXPECT_LT(b - a, 5000u);
}

TEST(ProcessorMask, IsTheSingleBitOfTheProcessor) {
    struct Case {
        int k;
        std::uint64_t mask;
    } cases[] = {{1, 1}, {2, 2}, {3, 4}, {8, 128}, {32, 0x80000000u}};
    for (const Case& c : cases) EXPECT_EQ(kx::ProcessorMask(c.k), c.mask) << c.k;
}

TEST_F(SupportTest, AllocatedBlockIsZeroFilledWithTwentySpareBytes) {
    for (std::uint32_t n : {0u, 1u, 4096u, 100000u}) {
        // Starts at a value that is not success, so the check below proves the call wrote 0.
        int error = -1;
        auto* block = static_cast<unsigned char*>(kx::AllocateMemory(n, &error));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(error, 0);
        // A request for 0 bytes still returns a block, with its twenty spare bytes readable and
        // zero.
        for (std::uint32_t i = 0; i < n + 20; ++i) ASSERT_EQ(block[i], 0);
        block[n + 19] = 0xFF;
        kx::FreeMemory(block, &error);
        EXPECT_EQ(error, 0);
    }
    EXPECT_TRUE(lines().empty());
}

TEST_F(SupportTest, RefusedAllocationWritesOutOfMemoryAndShowsNoBox) {
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    int error = 0;
    EXPECT_EQ(kx::AllocateMemory(64, &error), nullptr);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(lines(), std::vector<std::string>{"Out of Memory"});
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(SupportTest, PinningAppliesTheProcessorOfTheAffinitySet) {
    int k = platform::ProcessorCount();
    int cpu = *platform::CpuForProcessorNumber(platform::AllowedCpus(), k);
    std::atomic<int> seen{-1};
    // The worker reads its processor only after Release, by which time the pinning has been
    // applied.
    auto t = platform::GatedThread::Create([&] { seen = sched_getcpu(); });
    kx::SetThreadToProcessor(t, k);
    t.Release();
    t.Join();
    EXPECT_EQ(seen, cpu);
    EXPECT_TRUE(messages.messages().empty());
}

// A worker created on processor k runs there from the start; k outside the affinity set
// or an injected refusal shows the affinity box and the worker runs unpinned.
TEST_F(SupportTest, WorkerCreatedOnAProcessorRunsThereOrShowsTheAffinityWarning) {
    const int processors = platform::ProcessorCount();
    for (int k = 1; k <= processors; ++k) {
        std::atomic<int> seen{-1};
        auto t = kx::CreateWorkerOnProcessor([&] { seen = sched_getcpu(); }, k);
        ASSERT_TRUE(t.valid());
        EXPECT_TRUE(t.pinned());
        t.Release();
        t.Join();
        EXPECT_EQ(seen, *platform::CpuForProcessorNumber(platform::AllowedCpus(), k))
            << "processor " << k;
    }
    EXPECT_TRUE(messages.messages().empty());

    std::atomic<int> runs{0};
    // One past the last processor number is outside the affinity set. The fault is armed only
    // after this call, so each worker fails for its own reason.
    auto outside = kx::CreateWorkerOnProcessor([&] { ++runs; }, processors + 1);
    platform::fault::Arm(platform::fault::Point::Affinity, 0);
    auto refused = kx::CreateWorkerOnProcessor([&] { ++runs; }, 1);
    for (platform::GatedThread* t : {&outside, &refused}) {
        ASSERT_TRUE(t->valid());
        EXPECT_FALSE(t->pinned());
        t->Release();
        t->Join();
    }
    EXPECT_EQ(runs, 2);
    // One warning per refused worker, and none from the valid processors in the loop above.
    kxtest::ExpectMessages(
        messages,
        {{"Process Affinity Error!", "Thread Exception!", platform::MessageIcon::Warning},
         {"Process Affinity Error!", "Thread Exception!", platform::MessageIcon::Warning}});
}

TEST_F(SupportTest, RefusedPinningShowsTheAffinityWarningAndTheThreadStillRuns) {
    std::atomic<bool> ran{false};
    auto t = platform::GatedThread::Create([&] { ran = true; });
    // The same two refusals as above, here on a thread that already exists; neither may keep it
    // from running.
    kx::SetThreadToProcessor(t, platform::ProcessorCount() + 1);
    platform::fault::Arm(platform::fault::Point::Affinity, 0);
    kx::SetThreadToProcessor(t, 1);
    t.Release();
    t.Join();
    EXPECT_TRUE(ran);
    kxtest::ExpectMessages(
        messages,
        {{"Process Affinity Error!", "Thread Exception!", platform::MessageIcon::Warning},
         {"Process Affinity Error!", "Thread Exception!", platform::MessageIcon::Warning}});
}
