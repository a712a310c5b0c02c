#include "main/kernels/flops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "main/engine/pass_frame.h"
#include "main/engine/run_mode.h"
#include "main/engine/support.h"
#include "platform/processor_info.h"
#include "platform/tick_clock.h"
#include "support/engine_fixture.h"

namespace {

constexpr int kN = 100;
constexpr int kLda = 201;
constexpr float kUntouched = 99.0f;

class FlopsTest : public kxtest::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        kx::SetPassProcessors(platform::ProcessorCount());
        kx::global_flopstruct = {};
        kx::global_flopstruct.request_secs = 5;
        kx::global_flopstruct.flops = 1234.5;
        kx::ResetFlopRun();
    }
};

// A column-major matrix from rows written the way one reads them.
std::vector<float> Columns(const std::vector<std::vector<float>>& rows, int ld) {
    const int n = static_cast<int>(rows.size());
    std::vector<float> a(static_cast<std::size_t>(ld) * n, kUntouched);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[ld * j + i] = rows[i][j];
    return a;
}

bool SameBits(const float* x, const float* y, std::size_t count) {
    return std::memcmp(x, y, count * sizeof(float)) == 0;
}

// ---- the data set ----

TEST_F(FlopsTest, MatgenStartsFromTheSeedAndFillsOnlyTheTopLeftSquare) {
    std::vector<float> a(kLda * 200, kUntouched), b(200, kUntouched);
    float norma = -7.0f;
    kx::matgen(a.data(), kLda, kN, b.data(), &norma);

    // init = 3125 * 1325 mod 65536 = 11857, then 3125 * 11857 mod 65536 = 25285.
    EXPECT_EQ(a[0], -1.27630615234375f);
    EXPECT_EQ(a[1], (25285 - 32768) / 16384.0f);

    float largest = 0.0f;
    for (int j = 0; j < 200; ++j) {
        for (int i = 0; i < kLda; ++i) {
            const float v = a[kLda * j + i];
            if (i < kN && j < kN) {
                EXPECT_GE(v, -2.0f);
                EXPECT_LT(v, 2.0f);
                EXPECT_EQ(v * 16384.0f, std::trunc(v * 16384.0f)) << i << "," << j;
                largest = std::max(largest, v);
            } else {
                ASSERT_EQ(v, kUntouched) << i << "," << j;
            }
        }
    }
    EXPECT_EQ(norma, largest);
    EXPECT_GT(norma, 1.9f);

    // b is the row sums, so that the exact solution is all ones.
    for (int i = 0; i < 200; ++i) {
        if (i >= kN) {
            EXPECT_EQ(b[i], kUntouched);
            continue;
        }
        double sum = 0.0;
        for (int j = 0; j < kN; ++j) sum += a[kLda * j + i];
        EXPECT_NEAR(b[i], sum, 1e-4) << i;
    }
}

TEST_F(FlopsTest, MatgenGivesTheSameSystemWhateverTheLeadingDimension) {
    std::vector<float> a1(kLda * kN), b1(kN), a2(200 * kN), b2(kN);
    float n1 = 0, n2 = 0;
    kx::matgen(a1.data(), kLda, kN, b1.data(), &n1);
    kx::matgen(a2.data(), 200, kN, b2.data(), &n2);
    for (int j = 0; j < kN; ++j)
        ASSERT_TRUE(SameBits(&a1[kLda * j], &a2[200 * j], kN)) << "column " << j;
    EXPECT_TRUE(SameBits(b1.data(), b2.data(), kN));
    EXPECT_EQ(n1, n2);
}

// ---- the vector kernels ----

TEST_F(FlopsTest, IdamaxFindsTheFirstLargestMagnitude) {
    struct Case {
        std::vector<float> v;
        int n;
        int inc;
        int expected;
    } cases[] = {
        {{1, -3, 3}, 3, 1, 1},       {{1, 2, 3, 4}, 4, 1, 3},
        {{-4, 1}, 2, 1, 0},          {{2, -7, 7, -7}, 4, 1, 1},
        {{0, 0, 0}, 3, 1, 0},        {{-5}, 1, 1, 0},
        {{1, 2}, 0, 1, -1},          {{1, 2}, -3, 1, -1},
        {{1, 9, -5, 9, 2}, 3, 2, 1},  // looks at 1, -5, 2 only
        {{1, 2}, 2, 0, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kx::idamax(c.n, c.v.data(), c.inc), c.expected)
            << "n " << c.n << " inc " << c.inc << " first " << c.v[0];
}

TEST_F(FlopsTest, DdaxpyAddsAMultipleOfOneVectorToAnother) {
    struct Case {
        int n;
        float da;
        std::vector<float> x;
        int incx;
        std::vector<float> y;
        int incy;
        std::vector<float> expected;
    } cases[] = {
        {3, 2.0f, {1, 2, 3}, 1, {10, 20, 30}, 1, {12, 24, 36}},
        {3, 0.0f, {1, 2, 3}, 1, {10, 20, 30}, 1, {10, 20, 30}},
        {0, 2.0f, {1, 2, 3}, 1, {10, 20, 30}, 1, {10, 20, 30}},
        {2, 1.0f, {1, 2, 3}, 1, {10, 20, 30}, 1, {11, 22, 30}},
        {2, -1.0f, {1, 5, 3}, 2, {10, 20, 30}, 1, {9, 17, 30}},
        {3, 1.0f, {1, 2, 3}, -1, {10, 20, 30}, 1, {13, 22, 31}},
        {2, 1.0f, {1, 2}, 1, {10, 20, 30}, 2, {11, 20, 32}},
    };
    for (Case& c : cases) {
        kx::ddaxpy(c.n, c.da, c.x.data(), c.incx, c.y.data(), c.incy);
        EXPECT_EQ(c.y, c.expected) << "n " << c.n << " da " << c.da << " incx " << c.incx;
    }
}

TEST_F(FlopsTest, DdotAndDscal) {
    const std::vector<float> x{1, 2, 3, 4}, y{4, 5, 6, 7};
    EXPECT_EQ(kx::ddot(3, x.data(), 1, y.data(), 1), 32.0f);
    EXPECT_EQ(kx::ddot(0, x.data(), 1, y.data(), 1), 0.0f);
    EXPECT_EQ(kx::ddot(2, x.data(), 2, y.data(), 1), 1 * 4 + 3 * 5.0f);
    EXPECT_EQ(kx::ddot(3, x.data(), -1, y.data(), 1), 3 * 4 + 2 * 5 + 1 * 6.0f);

    struct Case {
        int n;
        float da;
        int inc;
        std::vector<float> expected;
    } cases[] = {
        {4, -2.0f, 1, {-2, -4, -6, -8}}, {2, 3.0f, 1, {3, 6, 3, 4}}, {2, 3.0f, 2, {3, 2, 9, 4}},
        {0, 3.0f, 1, {1, 2, 3, 4}},      {4, 3.0f, 0, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<float> v = x;
        kx::dscal(c.n, c.da, v.data(), c.inc);
        EXPECT_EQ(v, c.expected) << "n " << c.n << " inc " << c.inc;
    }
}

TEST_F(FlopsTest, EpslonIsTheSinglePrecisionEpsilonScaled) {
    EXPECT_EQ(kx::epslon(1.0f), FLT_EPSILON);
    EXPECT_EQ(kx::epslon(-2.5f), 2.5f * FLT_EPSILON);
    EXPECT_EQ(kx::epslon(0.0f), 0.0f);
}

// Every column of M enters y exactly once, whatever n2 leaves over after the groups of
// 16. Small whole numbers keep float sums exact, so a missed or doubled column shows.
TEST_F(FlopsTest, DmxpyAddsEveryColumnOnceForEveryWidth) {
    constexpr int kLdm = 9;
    for (int n1 : {1, 7}) {
        for (int n2 = 0; n2 <= 40; ++n2) {
            std::vector<float> m(kLdm * std::max(n2, 1)), x(std::max(n2, 1)), y(kLdm);
            for (int j = 0; j < n2; ++j) {
                x[j] = static_cast<float>(j % 5 + 1);
                for (int i = 0; i < kLdm; ++i)
                    m[kLdm * j + i] = static_cast<float>((i + 2 * j) % 7 - 3);
            }
            for (int i = 0; i < kLdm; ++i) y[i] = static_cast<float>(i + 100);
            std::vector<float> expected = y;
            for (int i = 0; i < n1; ++i)
                for (int j = 0; j < n2; ++j) expected[i] += x[j] * m[kLdm * j + i];
            kx::dmxpy(n1, y.data(), n2, kLdm, x.data(), m.data());
            EXPECT_EQ(y, expected) << "n1 " << n1 << " n2 " << n2;
        }
    }
}

// ---- the solver ----

TEST_F(FlopsTest, SmallSystemsFactorWithPartialPivoting) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        std::vector<int> ipvt;
        int info;
        std::vector<float> solution;  // empty for a singular matrix
    } cases[] = {
        {"one by one", {{4}}, {0}, 0, {2}},
        {"zero in the corner", {{0, 1}, {2, 3}}, {1, 1}, 0, {1, 2}},
        {"largest last", {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}}, {2, 2, 2}, 0, {1, -1, 2}},
        {"no interchange", {{8, 1, 0}, {1, 4, 1}, {0, 1, 2}}, {0, 1, 2}, 0, {0.5f, -1, 3}},
        {"singular, last pivot zero", {{1, 2}, {2, 4}}, {1, 1}, 1, {}},
        {"zero pivot in the middle", {{1, 2, 3}, {2, 4, 5}, {4, 8, 9}}, {2, 1, 2}, 1, {}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.rows.size());
        constexpr int kLd = 5;
        std::vector<float> a = Columns(c.rows, kLd);
        std::vector<int> ipvt(n, -9);
        int info = -9;
        kx::dgefa(a.data(), kLd, n, ipvt.data(), &info);
        EXPECT_EQ(ipvt, c.ipvt) << c.name;
        EXPECT_EQ(info, c.info) << c.name;
        for (int j = 0; j < n; ++j)
            for (int i = n; i < kLd; ++i) EXPECT_EQ(a[kLd * j + i], kUntouched) << c.name;
        if (c.solution.empty()) continue;

        std::vector<float> b(n, 0.0f);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) b[i] += c.rows[i][j] * c.solution[j];
        kx::dgesl(a.data(), kLd, n, ipvt.data(), b.data(), 0);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], c.solution[i], 1e-5) << c.name << " x" << i;

        // The transposed system with the same factors.
        std::vector<float> bt(n, 0.0f);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) bt[i] += c.rows[j][i] * c.solution[j];
        kx::dgesl(a.data(), kLd, n, ipvt.data(), bt.data(), 1);
        for (int i = 0; i < n; ++i) EXPECT_NEAR(bt[i], c.solution[i], 1e-5) << c.name << " xt" << i;
    }
}

TEST_F(FlopsTest, TheGeneratedSystemSolvesToOnes) {
    for (int ld : {201, 200}) {
        std::vector<float> a(ld * 200), b(200);
        std::vector<int> ipvt(200);
        float norma = 0;
        int info = -1;
        kx::matgen(a.data(), ld, kN, b.data(), &norma);
        kx::dgefa(a.data(), ld, kN, ipvt.data(), &info);
        EXPECT_EQ(info, 0);
        kx::dgesl(a.data(), ld, kN, ipvt.data(), b.data(), 0);
        for (int i = 0; i < kN; ++i) EXPECT_NEAR(b[i], 1.0f, 1e-3) << "ld " << ld << " x" << i;
    }
}

TEST_F(FlopsTest, TheTransposedGeneratedSystemSolvesToOnes) {
    std::vector<float> a(kLda * kN), b(kN), bt(kN, 0.0f);
    std::vector<int> ipvt(kN);
    float norma = 0;
    int info = -1;
    kx::matgen(a.data(), kLda, kN, b.data(), &norma);
    for (int j = 0; j < kN; ++j)
        for (int i = 0; i < kN; ++i) bt[j] += a[kLda * j + i];  // column sums
    kx::dgefa(a.data(), kLda, kN, ipvt.data(), &info);
    kx::dgesl(a.data(), kLda, kN, ipvt.data(), bt.data(), 1);
    for (int i = 0; i < kN; ++i) EXPECT_NEAR(bt[i], 1.0f, 1e-3) << "x" << i;
}

// ---- one job ----

TEST_F(FlopsTest, AJobChecksItsFirstSolutionAndAddsItsRating) {
    auto w = std::make_unique<kx::FlopWorkingSet>();
    kx::AddFlopRating(40);
    const unsigned rating = kx::DoBeginFlops(*w);

    EXPECT_EQ(w->n, 100);
    EXPECT_EQ(w->lda, 201);
    EXPECT_EQ(w->ldaa, 200);
    EXPECT_EQ(w->ntimes, 100);
    EXPECT_EQ(w->cray, 0.056f);
    EXPECT_EQ(w->ops, 686666.6875f);
    EXPECT_EQ(w->info, 0);

    // The residual check: x keeps the first solution, which is close to all ones.
    for (int i = 0; i < kN; ++i) EXPECT_NEAR(w->x[i], 1.0f, 1e-3) << i;
    EXPECT_NEAR(w->normx, 1.0f, 1e-3);
    EXPECT_EQ(w->eps, FLT_EPSILON);
    EXPECT_GT(w->norma, 1.9f);
    EXPECT_TRUE(std::isfinite(w->residn));
    EXPECT_GE(w->residn, 0.0f);
    EXPECT_LT(w->residn, 10.0f);

    // The rating comes from the repeated measurements only.
    for (int c : {3, 7}) {
        EXPECT_GE(w->st[0][c] + w->st[1][c], 0.0) << c;
        EXPECT_EQ(w->st[3][c], kx::MeasurementRate(w->ops, w->st[0][c], w->st[1][c])) << c;
    }
    EXPECT_EQ(w->kf, kx::JobRate(static_cast<float>(w->st[3][3]), static_cast<float>(w->st[3][7])));
    EXPECT_EQ(static_cast<int>(rating), w->kflops);
    EXPECT_EQ(w->kflops,
              kx::FlopRating(static_cast<float>(w->st[3][3]), static_cast<float>(w->st[3][7])));
    EXPECT_GT(rating, 0u);
    EXPECT_EQ(kx::FlopRunSoFar().latest_rating, rating);
    EXPECT_EQ(kx::FlopRunSoFar().summed_ratings, 40u + rating);
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FlopsTest, AJobWithoutArgumentsWorksOnASetOfItsOwn) {
    const unsigned rating = kx::DoBeginFlops();
    EXPECT_GT(rating, 0u);
    EXPECT_EQ(kx::FlopRunSoFar().summed_ratings, rating);
    EXPECT_EQ(kx::FlopRunSoFar().latest_rating, rating);
}

TEST_F(FlopsTest, AJobWithoutWorkMemoryRatesNothing) {
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    EXPECT_EQ(kx::DoBeginFlops(), 0u);
    EXPECT_EQ(kx::FlopRunSoFar().summed_ratings, 0u);
    EXPECT_EQ(lines(), std::vector<std::string>{"Out of Memory"});
}

// The timings a job keeps are read to the microsecond: the loops of the repeated
// measurements (about a millisecond of solves, 10 to 20 of factorisations here) do not
// all come out as whole milliseconds, as they would with millisecond readings.
TEST_F(FlopsTest, AJobTimesItsRepeatedMeasurementsToTheMicrosecond) {
    if (platform::ClockResolutionSeconds() >= 1e-3)
        GTEST_SKIP() << "the clock counts whole milliseconds";
    auto w = std::make_unique<kx::FlopWorkingSet>();
    kx::DoBeginFlops(*w);
    bool fraction_seen = false;
    for (int c : {3, 7}) {
        for (int kind : {0, 1}) {
            const double loop_ms = w->st[kind][c] * w->ntimes * 1e3;
            fraction_seen = fraction_seen || std::fabs(loop_ms - std::round(loop_ms)) > 1e-6;
        }
    }
    EXPECT_TRUE(fraction_seen) << w->st[0][3] << " " << w->st[1][3] << " " << w->st[0][7] << " "
                               << w->st[1][7];
}

TEST_F(FlopsTest, DtimeReadsMicrosecondsAndLeavesTheTickOfTheSameReading) {
    if (platform::ClockResolutionSeconds() >= 1e-3)
        GTEST_SKIP() << "the clock counts whole milliseconds";
    // The smallest step between two readings that differ, over many readings: a clock
    // read in whole milliseconds never steps by less than 0.001 s.
    double smallest_step = 1.0;
    double before = kx::dtime();
    for (int changes = 0; changes < 1000;) {
        const double now = kx::dtime();
        const double ms = now * 1e3 - kx::LatestReadingTick();
        ASSERT_GT(ms, -1e-6) << now;  // the tick is the whole milliseconds of that reading
        ASSERT_LT(ms, 1.0) << now;
        if (now == before) continue;
        ASSERT_GT(now, before);
        smallest_step = std::min(smallest_step, now - before);
        before = now;
        ++changes;
    }
    EXPECT_LT(smallest_step, 1e-3);
}

// ---- the working sets ----

// Every set starts on a page boundary of work memory, so that its arrays lie at the same
// offsets within their pages in every set and every run, whatever the heap held before.
TEST_F(FlopsTest, WorkingSetsLieAtTheSameOffsetsInTheirPagesWhateverTheHeapHeld) {
    auto offsets = [](const kx::FlopWorkingSet& w) {
        auto at = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) % 4096; };
        return std::vector<std::uintptr_t>{at(&w), at(w.a), at(w.aa), at(w.b), at(w.x), at(w.ipvt)};
    };
    std::vector<std::uintptr_t> first;
    for (std::size_t junk : {0u, 48u, 1000u, 200000u, 700000u}) {
        const auto held = std::make_unique<char[]>(junk);  // the heap in another state
        kx::FlopWorkingSets sets(2);
        ASSERT_TRUE(sets) << junk;
        const kx::FlopWorkingSet* w = sets.get();
        if (first.empty()) first = offsets(w[0]);
        EXPECT_EQ(first[0], 0u);
        EXPECT_EQ(offsets(w[0]), first) << junk;
        EXPECT_EQ(offsets(w[1]), first) << junk;
        // Apart, and each big enough for its arrays.
        EXPECT_GE(reinterpret_cast<const char*>(&w[1]),
                  reinterpret_cast<const char*>(w[0].a) + sizeof(kx::FlopWorkingSet));
    }
    // Work memory, not the heap: its allocation can be made to fail.
    platform::fault::Arm(platform::fault::Point::Allocation, 0);
    EXPECT_FALSE(kx::FlopWorkingSets(2));
    EXPECT_EQ(lines(), std::vector<std::string>{"Out of Memory"});
}

// A job on a set from work memory computes exactly what a job on any other set does.
TEST_F(FlopsTest, AJobOnAWorkMemorySetComputesTheSame) {
    auto elsewhere = std::make_unique<kx::FlopWorkingSet>();
    kx::DoBeginFlops(*elsewhere);
    kx::FlopWorkingSets sets(1);
    ASSERT_TRUE(sets);
    kx::FlopWorkingSet& w = *sets.get();
    kx::DoBeginFlops(w);
    EXPECT_TRUE(SameBits(w.a, elsewhere->a, std::size(w.a)));
    EXPECT_TRUE(SameBits(w.aa, elsewhere->aa, std::size(w.aa)));
    EXPECT_TRUE(SameBits(w.b, elsewhere->b, kN));
    EXPECT_TRUE(SameBits(w.x, elsewhere->x, kN));
    EXPECT_TRUE(std::equal(w.ipvt, w.ipvt + kN, elsewhere->ipvt));
    EXPECT_EQ(w.residn, elsewhere->residn);
}

// ---- rating arithmetic ----

TEST_F(FlopsTest, MeasurementRateIsOpsOverThousandTimesTheTotal) {
    const float ops = 686666.6875f;
    EXPECT_EQ(kx::MeasurementRate(ops, 0.00023, 0.00001),
              ops / (1000.0f * static_cast<float>(0.00024)));
    EXPECT_EQ(kx::MeasurementRate(ops, 0.5, 0.5), ops / 1000.0f);
    // Faster than the clock can tell: no rate rather than a division by zero.
    EXPECT_EQ(kx::MeasurementRate(ops, 0.0, 0.0), 0.0f);
    // The matgen time taken out exceeded the loop time.
    EXPECT_LT(kx::MeasurementRate(ops, -0.001, 0.0001), 0.0f);
}

// Measurement times read to the microsecond give a rating for every few microseconds a
// job takes; the same times read in whole milliseconds fall on a few levels far apart.
TEST_F(FlopsTest, RatingsFromMicrosecondTimesAreNotQuantised) {
    const float ops = 686666.6875f;
    // A factorisation loop of 100 matgen/dgefa rounds and a loop of 100 solves, both
    // measured in microseconds, as a job on a fast machine sees them; matgen's 100 own
    // readings sum to 2.1 ms.
    std::set<int> fine, whole;
    for (std::int64_t dgefa_us = 16000; dgefa_us < 16400; dgefa_us += 20) {
        for (std::int64_t dgesl_us : {930, 951, 978, 1004, 1039}) {
            const double matgen_s = 2100e-6;
            fine.insert(kx::FlopRating(
                kx::MeasurementRate(ops, (dgefa_us * 1e-6 - matgen_s) / 100, dgesl_us * 1e-6 / 100),
                1e9f));
            const double ms = 1e-3;  // the same spans read in whole ticks
            whole.insert(kx::FlopRating(
                kx::MeasurementRate(ops, (std::floor(dgefa_us / 1000.0) * ms - 2 * ms) / 100,
                                    std::floor(dgesl_us / 1000.0) * ms / 100),
                1e9f));
        }
    }
    EXPECT_EQ(fine.size(), 100u);  // 20 x 5 time pairs, each its own rating
    EXPECT_LE(whole.size(), 2u);
    // Neighbouring ratings are within 0.2 % of each other, not about 6 %.
    for (auto it = std::next(fine.begin()); it != fine.end(); ++it)
        EXPECT_LT(static_cast<double>(*it) / *std::prev(it), 1.002) << *it;
}

TEST_F(FlopsTest, TheRatingIsTheSmallerRepeatedRateRounded) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float r3, r7, kf;
        int rating;
    } cases[] = {
        {2000.4f, 1999.6f, 1999.6f, 2000},
        {1999.6f, 2000.4f, 1999.6f, 2000},
        {1500.0f, 1500.0f, 1500.0f, 1500},
        {1000.5f, 3000.0f, 1000.5f, 1001},
        {0.4f, 5.0f, 0.4f, 0},
        {-5.0f, 1000.0f, 0.0f, 0},  // a negative measurement 3 rates the job 0
        {1000.0f, -1.0f, 0.0f, 0},
        {nan, 1000.0f, 0.0f, 0},
        {1000.0f, nan, 0.0f, 0},
        {1e12f, 2e12f, 1e12f, INT_MAX},
        {inf, inf, inf, INT_MAX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kx::JobRate(c.r3, c.r7), c.kf) << c.r3 << " " << c.r7;
        EXPECT_EQ(kx::FlopRating(c.r3, c.r7), c.rating) << c.r3 << " " << c.r7;
    }
}

TEST_F(FlopsTest, FlopsPerSecondNeverDividesByZeroNorRatesAFailedRun) {
    EXPECT_EQ(kx::FlopsPerSecond(1000, 2.0), 500.0);
    EXPECT_EQ(kx::FlopsPerSecond(6000000000ull, 8.0), 750000000.0);
    EXPECT_DOUBLE_EQ(kx::FlopsPerSecond(1000, 8.0005), 1000 / 8.0005);
    EXPECT_EQ(kx::FlopsPerSecond(5, 0.0), 0.0);
    EXPECT_EQ(kx::FlopsPerSecond(kx::kFailedFlopRun, 0.0), 0.0);
    EXPECT_EQ(kx::FlopsPerSecond(kx::kFailedFlopRun, 3.0), 0.0);
}

// ---- the loop of passes, with scripted passes ----

struct ScriptedPasses {
    explicit ScriptedPasses(std::vector<std::uint32_t> pass_ticks, std::uint64_t rating = 1000)
        : ticks(std::move(pass_ticks)), rating_per_pass(rating) {}

    std::vector<std::uint32_t> ticks;
    std::uint64_t rating_per_pass;
    std::size_t run = 0;
    std::vector<int> cursors;
    std::vector<int*> cursor_slots;
    std::vector<std::uint64_t> sums_seen;

    std::uint32_t operator()(int* k) {
        cursors.push_back(*k);
        cursor_slots.push_back(k);
        sums_seen.push_back(kx::FlopRunSoFar().summed_ratings);
        *k += 2;  // as a pass of two pinned workers moves the cursor on
        kx::AddFlopRating(static_cast<unsigned>(rating_per_pass));
        return ticks.at(run++);
    }
};

TEST_F(FlopsTest, PassesRepeatUntilEightThousandTicksWhateverRequestSecsHolds) {
    struct Case {
        std::vector<std::uint32_t> ticks;
        std::size_t passes;
        std::uint32_t clicks;
    } cases[] = {
        {{8000}, 1, 8000},
        {{12000}, 1, 12000},
        {{7999, 1, 5}, 2, 8000},
        {{3000, 3000, 1999, 1, 500}, 4, 8000},
        {{3000, 3000, 1999, 2, 500}, 4, 8001},
        {{0, 0, 8000}, 3, 8000},
    };
    for (std::uint32_t request_secs : {0u, 1u, 100u}) {
        for (const Case& c : cases) {
            kx::global_flopstruct.request_secs = request_secs;
            // A tally left over from an earlier run: 77 ticks and a rating of 55.
            kx::RunFlopPasses(1, [](int*) { return 77u; });
            kx::AddFlopRating(55);
            ScriptedPasses script(c.ticks);
            const std::uint64_t result = kx::RunFlopPasses(kx::kFlopClicks, std::ref(script));
            EXPECT_EQ(script.run, c.passes) << request_secs << " " << c.ticks[0];
            EXPECT_EQ(kx::FlopRunSoFar().pass_ticks, c.clicks);
            EXPECT_EQ(result, 1000u * c.passes);
            EXPECT_EQ(script.sums_seen.front(), 0u);  // the run starts from nothing
        }
    }
    EXPECT_EQ(kx::kFlopClicks, 8000u);
}

TEST_F(FlopsTest, TheRunSumsThePassesMicrosecondsWhileWholeTicksEndIt) {
    // Passes of 3000, 2999 and 2001 ticks that lasted a little more or less than that.
    const std::vector<std::int64_t> us{3000400, 2999100, 2001200};
    std::size_t next = 0;
    auto pass = [&](int*) {
        const auto ticks = static_cast<std::uint32_t>(us[next] / 1000);
        kx::NotePassTime(ticks, us[next]);
        ++next;
        kx::AddFlopRating(1000);
        return ticks;
    };
    EXPECT_EQ(kx::RunFlopPasses(kx::kFlopClicks, pass), 3000u);
    EXPECT_EQ(kx::FlopRunSoFar().pass_ticks, 8000u);
    EXPECT_EQ(kx::FlopRunSoFar().pass_microseconds, 3000400 + 2999100 + 2001200);
}

TEST_F(FlopsTest, TheProcessorCursorRunsOnFromPassToPass) {
    ScriptedPasses script({2000, 2000, 2000, 2000});
    kx::RunFlopPasses(kx::kFlopClicks, std::ref(script));
    EXPECT_EQ(script.cursors, (std::vector<int>{1, 3, 5, 7}));
    for (int* slot : script.cursor_slots) EXPECT_EQ(slot, script.cursor_slots.front());
}

TEST_F(FlopsTest, TheRatingSumDoesNotWrapAtThirtyTwoBits) {
    ScriptedPasses script({4000, 4000}, 3000000000ull);
    EXPECT_EQ(kx::RunFlopPasses(kx::kFlopClicks, std::ref(script)), 6000000000ull);
}

TEST_F(FlopsTest, AFailedPassEndsTheRunAtOnce) {
    ScriptedPasses script({3000, kx::kFailedPass, 3000, 3000});
    EXPECT_EQ(kx::RunFlopPasses(kx::kFlopClicks, std::ref(script)), kx::kFailedFlopRun);
    EXPECT_EQ(script.run, 2u);
    EXPECT_EQ(kx::FlopRunSoFar().pass_ticks, 3000u);
}

// ---- real passes ----

// Both jobs of a pass end on exactly the state of a job run alone, in either mode: the
// two concurrent jobs share nothing they write but the rating sum.
TEST_F(FlopsTest, SingleAndMultiThreadedPassesComputeTheSame) {
    auto alone = std::make_unique<kx::FlopWorkingSet>();
    kx::DoBeginFlops(*alone);

    for (int mode : {0, 1}) {
        kx::SetMultiThreadedPasses(mode == 1);
        kx::ResetFlopRun();
        auto sets = std::make_unique<kx::FlopWorkingSet[]>(2);
        int cursor = 1;
        const std::uint32_t ticks = kx::DoFlopPass(sets.get(), &cursor);
        EXPECT_NE(ticks, kx::kFailedPass) << "mode " << mode;
        for (int j = 0; j < 2; ++j) {
            const kx::FlopWorkingSet& w = sets[j];
            EXPECT_TRUE(SameBits(w.a, alone->a, std::size(w.a))) << mode << " job " << j;
            EXPECT_TRUE(SameBits(w.aa, alone->aa, std::size(w.aa))) << mode << " job " << j;
            EXPECT_TRUE(SameBits(w.b, alone->b, kN)) << mode << " job " << j;
            EXPECT_TRUE(SameBits(w.x, alone->x, kN)) << mode << " job " << j;
            EXPECT_TRUE(std::equal(w.ipvt, w.ipvt + kN, alone->ipvt)) << mode << " job " << j;
            EXPECT_EQ(w.residn, alone->residn) << mode << " job " << j;
            EXPECT_EQ(w.i, 100) << mode << " job " << j;
            EXPECT_GT(w.kflops, 0) << mode << " job " << j;
        }
        EXPECT_EQ(kx::FlopRunSoFar().summed_ratings, static_cast<std::uint64_t>(sets[0].kflops) +
                                                         static_cast<std::uint64_t>(sets[1].kflops))
            << "mode " << mode;
    }
    EXPECT_TRUE(messages.messages().empty());
}

TEST_F(FlopsTest, AMultiThreadedPassMovesTheProcessorCursorOnByTwo) {
    kx::SetMultiThreadedPasses(true);
    const int n = std::min(3, platform::ProcessorCount());
    kx::SetPassProcessors(n);
    int cursor = 1;
    for (int pass = 1; pass <= 2; ++pass) {
        EXPECT_NE(kx::DoFlopPass(&cursor), kx::kFailedPass);
        EXPECT_EQ(cursor, (2 * pass) % n + 1) << "after pass " << pass;
    }
    EXPECT_TRUE(messages.messages().empty());
}

// ---- failure paths ----

class FlopsWorkerFailureTest : public kxtest::PerCase<FlopsTest, int> {};

TEST_P(FlopsWorkerFailureTest, AWorkerThatCannotBeCreatedRatesTheRunZero) {
    const int skip = GetParam();
    kx::SetMultiThreadedPasses(true);
    platform::fault::Arm(platform::fault::Point::ThreadCreation, skip);
    EXPECT_EQ(kx::DoFlopIteration(), kx::kFailedFlopRun) << skip;
    EXPECT_EQ(kx::FlopRunSoFar().pass_ticks, 0u);
    EXPECT_EQ(kx::FlopRunSoFar().summed_ratings, 0u);  // the gated first worker never ran
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
}

INSTANTIATE_TEST_SUITE_P(WorkersBefore, FlopsWorkerFailureTest, ::testing::Values(0, 1));

// After a good pass the all-bits-set result would read as an enormous rate; it reads 0.
TEST_F(FlopsTest, AWorkerFailingOnALaterPassStillRatesTheRunZero) {
    kx::SetMultiThreadedPasses(true);
    platform::fault::Arm(platform::fault::Point::ThreadCreation, 2);
    kx::DoFlops();
    EXPECT_GT(kx::FlopRunSoFar().pass_ticks, 0u);
    EXPECT_GT(kx::FlopRunSoFar().summed_ratings, 0u);
    EXPECT_EQ(kx::global_flopstruct.flops, 0.0);
    kxtest::ExpectMessages(
        messages, {{"Operation Failed!", "Thread Exception", platform::MessageIcon::Error}});
}

}  // namespace
