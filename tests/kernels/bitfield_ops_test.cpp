#include "main/kernels/bitfield_ops.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/random_sequence.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "platform/threads.h"
#include "support/engine_fixture.h"

namespace {

constexpr std::uint32_t kRange = 262140;  // operations reach bits 0 .. 262139
constexpr std::uint32_t kWords = 32768;

using Words = std::vector<std::uint32_t>;
using Sequence = std::array<std::int32_t, 2>;

Sequence SavedSequence() {
    return {kx::randw[0], kx::randw[1]};
}
void RestoreSequence(const Sequence& s) {
    kx::randw[0] = s[0];
    kx::randw[1] = s[1];
}

struct Op {
    std::uint32_t start;
    std::uint32_t count;
    bool operator==(const Op&) const = default;
};

// The operations a pass of `n` should draw from the sequence's present state.
std::vector<Op> DrawOps(std::uint32_t n) {
    std::vector<Op> ops;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint32_t start = static_cast<std::uint32_t>(
            std::abs(kx::randnum(0) % static_cast<std::int32_t>(kRange)));
        std::uint32_t count = static_cast<std::uint32_t>(
            std::abs(kx::randnum(0) % static_cast<std::int32_t>(kRange - start)));
        ops.push_back({start, count});
    }
    return ops;
}

std::vector<Op> OpsOf(const Words& array) {
    std::vector<Op> ops;
    for (std::size_t i = 0; i + 1 < array.size(); i += 2) ops.push_back({array[i], array[i + 1]});
    return ops;
}

std::uint64_t BitsOf(const std::vector<Op>& ops) {
    std::uint64_t sum = 0;
    for (const Op& op : ops) sum += op.count;
    return sum;
}

// How many passes of `size` operations lead from `from` to `to` (-1 when none within
// `limit`); with `passes` the drawn bits of each pass. The sequence is left at `to`.
int PassesBetween(const Sequence& from, const Sequence& to, std::uint32_t size, int limit,
                  std::vector<std::uint64_t>* bits = nullptr) {
    RestoreSequence(from);
    int found = -1;
    for (int p = 0; p <= limit; ++p) {
        if (SavedSequence() == to) {
            found = p;
            break;
        }
        std::uint64_t drawn = BitsOf(DrawOps(size));
        if (bits) bits->push_back(drawn);
    }
    RestoreSequence(to);
    return found;
}

// One byte per bit: the reference model of the bitmap.
std::vector<std::uint8_t> Expand(const Words& words) {
    std::vector<std::uint8_t> bits(words.size() * 32);
    for (std::size_t n = 0; n < bits.size(); ++n) bits[n] = (words[n / 32] >> (n % 32)) & 1u;
    return bits;
}

void ApplyInOrder(std::vector<std::uint8_t>& bits, const std::vector<Op>& ops) {
    for (std::size_t i = 0; i < ops.size(); ++i)
        for (std::uint32_t n = ops[i].start; n < ops[i].start + ops[i].count; ++n)
            bits[n] = i % 3 == 0 ? 1 : i % 3 == 1 ? 0 : bits[n] ^ 1;
}

// For each reachable bit, how many set, clear and complement runs of `ops` cover it.
struct Coverage {
    std::vector<int> sets, clears, flips;
};
Coverage CoverageOf(const std::vector<Op>& ops) {
    std::array<std::vector<int>, 3> delta;
    for (auto& d : delta) d.assign(kRange + 1, 0);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        delta[i % 3][ops[i].start] += 1;
        delta[i % 3][ops[i].start + ops[i].count] -= 1;
    }
    for (auto& d : delta) std::partial_sum(d.begin(), d.end(), d.begin());
    return {delta[0], delta[1], delta[2]};
}

// Checks every bit whose final value does not depend on the order the workers ran in:
// untouched bits, bits only set, bits only cleared, and bits only complemented (whose
// value is the start value flipped once per run, as the updates commute).
void ExpectOrderIndependentBits(const Words& before, const Words& after,
                                const std::vector<Op>& ops) {
    const Coverage c = CoverageOf(ops);
    const auto start = Expand(before);
    const auto end = Expand(after);
    int checked = 0;
    for (std::uint32_t n = 0; n < kRange; ++n) {
        const int s = c.sets[n], z = c.clears[n], f = c.flips[n];
        int expected = -1;
        if (s == 0 && z == 0)
            expected = start[n] ^ (f % 2);
        else if (z == 0 && f == 0)
            expected = 1;
        else if (s == 0 && f == 0)
            expected = 0;
        if (expected < 0) continue;
        ++checked;
        ASSERT_EQ(end[n], expected)
            << "bit " << n << " sets " << s << " clears " << z << " flips " << f;
    }
    EXPECT_GT(checked, 0);
    for (std::size_t n = kRange; n < end.size(); ++n) ASSERT_EQ(end[n], start[n]) << "bit " << n;
}

Words Pattern() {
    Words words(kWords);
    for (std::uint32_t w = 0; w < kWords; ++w) words[w] = w * 2654435761u ^ 0x5A3C96E1u;
    return words;
}

class BitfieldTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        auto& s = kx::global_bitopstruct;
        s = {};
        s.bitfieldarraysize = kWords;
        s.request_secs = 0;  // one timed pass is enough here
        s.bitopspersec = 1234.5;
    }

    // Runs one pass of n operations; returns its ticks and leaves the drawn operations.
    std::uint32_t Pass(Words& bitmap, std::uint32_t n, std::vector<Op>* ops, std::uint64_t* bits) {
        Words array(2 * n, 0xDEADBEEFu);
        std::uint32_t ticks = kx::DoBitfieldIteration(bitmap.data(), array.data(), n, bits);
        *ops = OpsOf(array);
        return ticks;
    }
};

TEST_F(BitfieldTest, FirstOperationsAfterARestart) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        kx::randnum(13);
        Words bitmap(kWords, 0);
        std::vector<Op> ops;
        std::uint64_t bits = 0;
        EXPECT_NE(Pass(bitmap, 2, &ops, &bits), kx::kFailedPass);
        EXPECT_EQ(ops, (std::vector<Op>{{252905, 4649}, {200022, 55269}})) << "mode " << mode;
        EXPECT_EQ(bits, 4649u + 55269u);
        // Set 252905..257553, clear 200022..255290: the bits only in the set run end
        // set, all others outside it stay clear; in array order the overlap is clear.
        auto got = Expand(bitmap);
        for (std::uint32_t n = 0; n < kRange; ++n) {
            bool in_set = n >= 252905 && n <= 257553;
            bool in_clear = n >= 200022 && n <= 255290;
            if (in_set && !in_clear) {
                ASSERT_EQ(got[n], 1) << n;
            } else if (!in_set || mode == 0) {
                ASSERT_EQ(got[n], 0) << n;
            }
        }
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(BitfieldTest, PassesContinueTheSequenceWhereThePreviousUserLeftIt) {
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        kx::randnum(13);
        for (int i = 0; i < 7 + mode; ++i) kx::randnum(0);
        const Sequence before = SavedSequence();
        const std::vector<Op> first = DrawOps(5);
        const std::vector<Op> second = DrawOps(5);
        const Sequence after = SavedSequence();
        RestoreSequence(before);

        Words bitmap(kWords, 0);
        std::vector<Op> ops;
        std::uint64_t bits = 0;
        Pass(bitmap, 5, &ops, &bits);
        EXPECT_EQ(ops, first) << "mode " << mode;
        EXPECT_EQ(bits, BitsOf(first));
        Pass(bitmap, 5, &ops, &bits);
        EXPECT_EQ(ops, second) << "mode " << mode;
        EXPECT_EQ(bits, BitsOf(second));
        EXPECT_NE(first, second);
        EXPECT_EQ(SavedSequence(), after);
    }
}

TEST_F(BitfieldTest, SingleThreadedPassesMatchTheReferenceModel) {
    kx::SetMultiThreadedPasses(false);
    kx::randnum(13);
    Words bitmap(kWords, 0);
    auto model = Expand(bitmap);
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<Op> ops;
        std::uint64_t bits = 0;
        ASSERT_NE(Pass(bitmap, 20, &ops, &bits), kx::kFailedPass);
        for (const Op& op : ops) {
            EXPECT_LT(op.start, kRange);
            EXPECT_LE(op.start + op.count, kRange - 1);
        }
        EXPECT_EQ(bits, BitsOf(ops));
        ApplyInOrder(model, ops);
        ASSERT_EQ(Expand(bitmap), model) << "pass " << pass;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(BitfieldTest, MultiThreadedPassesLoseNoChange) {
    kx::SetMultiThreadedPasses(true);
    Words bitmap = Pattern();
    for (int pass = 0; pass < 2; ++pass) {
        const Words before = bitmap;
        std::vector<Op> ops;
        std::uint64_t bits = 0;
        ASSERT_NE(Pass(bitmap, 30, &ops, &bits), kx::kFailedPass);
        EXPECT_EQ(bits, BitsOf(ops));
        ExpectOrderIndependentBits(before, bitmap, ops);
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(BitfieldTest, AnOperationWithNoBitsChangesNothingAndCountsNothing) {
    // Find a place in the sequence where the next operation drawn has no bits.
    kx::randnum(13);
    Sequence at{};
    bool found = false;
    for (int i = 0; i < 2000000 && !found; ++i) {
        at = SavedSequence();
        found = DrawOps(1)[0].count == 0;
        RestoreSequence(at);
        kx::randnum(0);
    }
    ASSERT_TRUE(found);
    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        RestoreSequence(at);
        Words bitmap(kWords, 0);
        std::vector<Op> ops;
        std::uint64_t bits = 99;
        EXPECT_NE(Pass(bitmap, 1, &ops, &bits), kx::kFailedPass);
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].count, 0u);
        EXPECT_EQ(bits, 0u);
        EXPECT_EQ(bitmap, Words(kWords, 0)) << "mode " << mode;
    }
}

// The bit routines, alone and as worker bodies, on three words.
TEST(BitRuns, ChangeExactlyTheirBitsOneAtATime) {
    enum Kind { Set, Clear, Flip };
    struct Case {
        Kind kind;
        std::uint32_t start, nbits;
        Words before, after;
    } cases[] = {
        {Set, 30, 4, {0, 0, 0}, {0xC0000000u, 0x00000003u, 0}},
        {Clear, 30, 4, {~0u, ~0u, ~0u}, {0x3FFFFFFFu, 0xFFFFFFFCu, ~0u}},
        {Flip, 30, 4, {0x40000000u, 0x00000002u, 0}, {0x80000000u, 0x00000001u, 0}},
        {Set, 0, 1, {0, 0, 0}, {1, 0, 0}},
        {Set, 31, 1, {0, 0, 0}, {0x80000000u, 0, 0}},
        {Set, 32, 32, {0, 0, 0}, {0, ~0u, 0}},
        {Flip, 16, 64, {0x0000FFFFu, 0x12345678u, 0xFFFF1234u}, {~0u, ~0x12345678u, 0xFFFFEDCBu}},
        {Clear, 5, 90, {~0u, ~0u, ~0u}, {0x1Fu, 0, 0xFFFFFFFFu << 31}},
        {Set, 40, 0, {0, 0, 0}, {0, 0, 0}},
        {Clear, 40, 0, {~0u, ~0u, ~0u}, {~0u, ~0u, ~0u}},
        {Flip, 40, 0, {0, 7, 0}, {0, 7, 0}},
    };
    for (const Case& c : cases) {
        Words plain = c.before;
        Words shared = c.before;
        if (c.kind == Flip) {
            kx::FlipBitRun(plain.data(), c.start, c.nbits);
            kx::array3 args{shared.data(), c.start, c.nbits};
            kx::FlipBitRun2(&args);
        } else {
            const unsigned val = c.kind == Set ? 1 : 0;
            kx::ToggleBitRun(plain.data(), c.start, c.nbits, val);
            kx::array4 args{shared.data(), c.start, c.nbits, val};
            kx::ToggleBitRun2(&args);
        }
        EXPECT_EQ(plain, c.after) << "kind " << c.kind << " start " << c.start << " bits "
                                  << c.nbits;
        EXPECT_EQ(shared, c.after)
            << "kind " << c.kind << " start " << c.start << " bits " << c.nbits;
    }
}

TEST(BitRuns, SetClearThenComplementLeavesTheRunAllOnes) {
    Words words(3, 0);
    kx::ToggleBitRun(words.data(), 20, 50, 1);
    kx::ToggleBitRun(words.data(), 20, 50, 0);
    kx::FlipBitRun(words.data(), 20, 50);
    EXPECT_EQ(words, (Words{0xFFF00000u, ~0u, 0x3Fu}));
}

// Workers started together on runs that share words, set and then checked.
TEST(BitRuns, ConcurrentWorkersOnSharedWordsKeepEveryBit) {
    constexpr std::uint32_t kWorkers = 48, kRun = 37;
    Words words(kWorkers * kRun / 32 + 2, 0);
    auto run_all = [&](auto make_body) {
        std::vector<platform::GatedThread> workers;
        for (std::uint32_t w = 0; w < kWorkers; ++w) {
            workers.push_back(platform::GatedThread::Create(make_body(w)));
            ASSERT_TRUE(workers.back().valid());
        }
        for (auto& worker : workers) worker.Release();
        for (auto& worker : workers) worker.Join();
    };
    auto toggles = [&](unsigned val) {
        return [&words, val](std::uint32_t w) {
            kx::array4 args{words.data(), 3 + w * kRun, kRun, val};
            return [args] { kx::ToggleBitRun2(&args); };
        };
    };
    run_all(toggles(1));
    auto bits = Expand(words);
    for (std::size_t n = 0; n < bits.size(); ++n)
        ASSERT_EQ(bits[n], n >= 3 && n < 3 + kWorkers * kRun ? 1 : 0) << n;
    run_all(toggles(0));
    EXPECT_EQ(words, Words(words.size(), 0));
}

// Complements of one run by several workers at once: each worker's change survives.
TEST(BitRuns, ConcurrentComplementsOfOneRunCommute) {
    for (std::uint32_t flips : {2u, 5u, 8u}) {
        Words words(kRange / 32 + 1, 0);
        std::vector<platform::GatedThread> workers;
        for (std::uint32_t w = 0; w < flips; ++w) {
            kx::array3 args{words.data(), 1, kRange - 2};
            workers.push_back(platform::GatedThread::Create([args] { kx::FlipBitRun2(&args); }));
        }
        for (auto& worker : workers) worker.Release();
        for (auto& worker : workers) worker.Join();
        auto bits = Expand(words);
        for (std::size_t n = 0; n < bits.size(); ++n)
            ASSERT_EQ(bits[n], n >= 1 && n < kRange - 1 ? flips % 2 : 0)
                << flips << " flips, bit " << n;
    }
}

// A calibration step whose operations array cannot be had, in one pass threading.
struct CalibrationFailure {
    int mode;
    std::uint32_t step;
};
void PrintTo(const CalibrationFailure& c, std::ostream* out) {
    *out << "mode " << c.mode << ", step " << c.step;
}

std::string CalibrationFailureName(const ::testing::TestParamInfo<CalibrationFailure>& info) {
    return (info.param.mode == 1 ? "MultiThreadedStep" : "SingleThreadedStep") +
           std::to_string(info.param.step);
}

class BitfieldCalibrationFailureTest : public kxtest::PerCase<BitfieldTest, CalibrationFailure> {};

TEST_P(BitfieldCalibrationFailureTest, CalibrationTriesThirtyThenStepsOfAHundred) {
    // The passes never last long enough; the operations array of step k cannot be had.
    // Each step allocates the operations array, then the pass its handle and id arrays.
    const int mode = GetParam().mode;
    const std::uint32_t k = GetParam().step;
    kx::global_min_ticks = 0xFFFFFFF0u;
    kx::SetMultiThreadedPasses(mode == 1);
    kx::randnum(13);
    const Sequence before = SavedSequence();
    platform::fault::Arm(platform::fault::Point::Allocation, 1 + 3 * static_cast<int>(k));
    kx::DoBitops();
    auto& s = kx::global_bitopstruct;
    EXPECT_EQ(s.bitoparraysize, 30 + 100 * k) << "mode " << mode;
    EXPECT_EQ(s.adjust, 0);
    EXPECT_EQ(s.bitopspersec, 1234.5);
    EXPECT_EQ(lines(), (std::vector<std::string>{"Out of Memory", "Test Aborted!"}));
    kxtest::ExpectMessages(
        messages, {{"Allocation Error!", "Memory Exception", platform::MessageIcon::Error}});
    // Every step before it ran one pass of its size.
    const Sequence after = SavedSequence();
    RestoreSequence(before);
    for (std::uint32_t step = 0; step < k; ++step) DrawOps(30 + 100 * step);
    EXPECT_EQ(SavedSequence(), after) << "mode " << mode << " step " << k;
}

// The multi-threaded cases stop at step 2, which keeps the thread count small.
INSTANTIATE_TEST_SUITE_P(Steps, BitfieldCalibrationFailureTest,
                         ::testing::Values(CalibrationFailure{0, 0}, CalibrationFailure{0, 1},
                                           CalibrationFailure{0, 2}, CalibrationFailure{0, 3},
                                           CalibrationFailure{1, 0}, CalibrationFailure{1, 1},
                                           CalibrationFailure{1, 2}),
                         CalibrationFailureName);

class BitfieldModeTest : public kxtest::PerCase<BitfieldTest, int> {};

TEST_P(BitfieldModeTest, CalibrationIsKeptOnTheSecondRunWhichDrawsNewOperations) {
    const int mode = GetParam();
    kx::SetMultiThreadedPasses(mode == 1);
    auto& s = kx::global_bitopstruct;
    kx::global_min_ticks = 0;  // any pass that takes a tick ends calibration
    kx::randnum(13);
    const Sequence start = SavedSequence();
    kx::DoBitops();
    EXPECT_EQ(s.adjust, 1);
    const std::uint32_t calibrated = s.bitoparraysize;
    EXPECT_EQ((calibrated - 30) % 100, 0u);
    EXPECT_NE(s.bitopspersec, 1234.5);
    // Calibration passes of 30, 130, ... up to the kept size, then the timed pass(es).
    const Sequence first_run = SavedSequence();
    RestoreSequence(start);
    for (std::uint32_t size = 30; size <= calibrated; size += 100) DrawOps(size);
    EXPECT_GE(PassesBetween(SavedSequence(), first_run, calibrated, 1000), 1) << "mode " << mode;

    // Passes far shorter than the limit do not start calibration again; the second
    // run goes on with the sequence where the first run left it.
    kx::global_min_ticks = 0xFFFFFFF0u;
    s.bitopspersec = 1234.5;
    kx::DoBitops();
    EXPECT_EQ(s.bitoparraysize, calibrated);
    EXPECT_EQ(s.adjust, 1);
    EXPECT_NE(s.bitopspersec, 1234.5);
    EXPECT_GE(PassesBetween(first_run, SavedSequence(), calibrated, 1000), 1) << "mode " << mode;
    EXPECT_TRUE(lines().empty());
    EXPECT_TRUE(messages.messages().empty());
}

TEST_P(BitfieldModeTest, RateIsTheBitsOfEveryTimedPassOverTheTimedSeconds) {
    const int mode = GetParam();
    kx::SetMultiThreadedPasses(mode == 1);
    auto& s = kx::global_bitopstruct;
    s.adjust = 1;
    s.bitoparraysize = 12;
    s.request_secs = 1;
    const Sequence start = SavedSequence();
    const double taken = kxtest::SecondsTaken([] { kx::DoBitops(); });
    std::vector<std::uint64_t> bits;
    const int passes = PassesBetween(start, SavedSequence(), 12, 1000000, &bits);
    ASSERT_GE(passes, 1);
    const double iterations = std::accumulate(bits.begin(), bits.end(), 0.0);
    // iterations / rate gives back the timed seconds: more than the thousand whole
    // ticks that ended the loop less one tick per pass (a pass's ticks exceed its own
    // microseconds by less than one), at most what the call took.
    const double seconds = iterations / s.bitopspersec;
    EXPECT_GT(seconds, (1000.0 - passes) * 0.001) << "mode " << mode;
    EXPECT_LE(seconds, taken) << "mode " << mode << " passes " << passes;
    EXPECT_EQ(s.bitoparraysize, 12u);
}

INSTANTIATE_TEST_SUITE_P(Modes, BitfieldModeTest, ::testing::Values(0, 1), kxtest::ModeName);

TEST_F(BitfieldTest, BitmapCoversTheReachableBitsWhenFewerWordsAreAskedFor) {
    auto& s = kx::global_bitopstruct;
    s.bitfieldarraysize = 1;
    s.adjust = 1;
    s.bitoparraysize = 40;
    kx::DoBitops();
    EXPECT_NE(s.bitopspersec, 1234.5);
    EXPECT_TRUE(lines().empty());
}

TEST_F(BitfieldTest, WorkerThatCannotBeCreatedEndsThePassAfterTheStartedOnesFinish) {
    kx::SetMultiThreadedPasses(true);
    Words bitmap(kWords, 0);
    std::vector<Op> ops;
    std::uint64_t bits = 0;
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 2);
    EXPECT_EQ(Pass(bitmap, 9, &ops, &bits), kx::kFailedPass);
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
    // Operation 0 (set) and 1 (clear) ran to their end; none after them started.
    auto got = Expand(bitmap);
    for (std::uint32_t n = 0; n < kRange; ++n) {
        bool in0 = n >= ops[0].start && n < ops[0].start + ops[0].count;
        bool in1 = n >= ops[1].start && n < ops[1].start + ops[1].count;
        if (in0 && !in1) {
            ASSERT_EQ(got[n], 1) << n;
        } else if (!in0) {
            ASSERT_EQ(got[n], 0) << n;
        }
    }
}

TEST_F(BitfieldTest, RefusedPinningLeavesTheWorkerRunningUnpinned) {
    kx::SetMultiThreadedPasses(true);
    Words bitmap = Pattern();
    const Words before = bitmap;
    std::vector<Op> ops;
    std::uint64_t bits = 0;
    platform::fault::Arm(platform::fault::Point::Affinity, 1);
    EXPECT_NE(Pass(bitmap, 6, &ops, &bits), kx::kFailedPass);
    kxtest::ExpectMessages(messages, {{"Process Affinity Error!", "Thread Exception!",
                                       platform::MessageIcon::Warning}});
    ExpectOrderIndependentBits(before, bitmap, ops);
}

}  // namespace
